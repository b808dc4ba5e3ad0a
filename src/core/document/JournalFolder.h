#pragma once

#include "document/JournalFormat.h"

#include <string>
#include <vector>

// The folder of recovery journals. Each running document writes its own
// file, "journal-<process>-<n>.tabrix", made under a hidden name, locked
// (flock) and only then given its name, so that a journal that can be
// locked is one that no live document holds. Journals kept aside for later
// go into the subfolder "journal-aside", where nothing offers them again.

struct CreatedJournal {
    int fd = -1; // locked, open for writing, mode 0600
    std::string path;
};
// A new journal file of this process; made the folder (mode 0700) when it is
// missing. Raises "Cannot create file" when it cannot.
CreatedJournal createJournalFile(const std::string& folder);

// A journal that no running document holds, locked by this object while it
// lives, so that no other process offers it at the same time.
class LeftJournal {
public:
    LeftJournal(int fd, std::string path, JournalContents contents, std::uint64_t wholeBytes);
    LeftJournal(LeftJournal&& other) noexcept;
    LeftJournal& operator=(LeftJournal&& other) noexcept;
    ~LeftJournal();

    const std::string& path() const { return path_; }
    const JournalContents& contents() const { return contents_; }
    // The bytes of whole records at its start.
    std::uint64_t wholeBytes() const { return wholeBytes_; }
    // Moves the file into the aside folder, kept whole; false when it could
    // not be moved (it then stays where it is).
    bool keepAside();
    // Gives the open, locked file to whoever goes on writing it.
    int release();

private:
    int fd_;
    std::string path_;
    JournalContents contents_;
    std::uint64_t wholeBytes_;
};

// The journals in `folder` that no live process holds and that hold at least
// one step, the oldest first. A journal with a base but no whole step has
// nothing to recover and is removed; a file that is no journal of this
// version is left alone. A hidden one that a crash left before it was named
// goes too.
std::vector<LeftJournal> leftJournals(const std::string& folder);
