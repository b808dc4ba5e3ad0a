#pragma once

#include "files/WriteBehind.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// Writes a file so that the old content survives every failure, a kill or a
// power cut included, and keeps what the user had: the links to it, its
// owner, group and mode, its ACL and extended attributes.
//
// A symbolic link is followed to the file it names, which is the file
// written; the link stays a link. A file that the user may not write is
// refused at once with "Cannot create file" and EACCES, never replaced.
// Every open is non-blocking and checks what it opened, so that a name that
// is or becomes a pipe never holds the window.
//
// Then one of three ways, chosen when the writer is made:
// - Replace (a new file, or one with a single link): the bytes go to an
//   unnamed temporary file in the target's folder (O_TMPFILE), which gets the
//   old file's mode, owner, group and extended attributes (its ACL among
//   them), is synced, and is linked over the target only by commit(). The
//   folder is synced after the rename, so that a save reported as done
//   survives a power cut. A crash before that leaves the old file.
// - In place (a file with several hard links, a folder that refuses a
//   temporary file, or an owner, group or attribute that the user may not
//   give the temporary file): a rename would cut the other links or lose
//   what the file had, so the target itself is written. The bytes are first
//   made in full in a staging file elsewhere; commit() then copies the old
//   content whole to a recovery copy (".<name>.tabrix-old-XXXXXX" beside the
//   target, or under /var/tmp where the folder refuses it), synced, before
//   it overwrites a byte, and removes that copy only once the new content is
//   synced. A kill at any byte thus leaves the old content or the new one,
//   and a recovery copy found later marks a torn write: nothing here ever
//   removes one that it did not make. Room for the new content is reserved
//   in the target first, so that a full disk leaves the old content whole.
// - Direct: a character device such as /dev/null or /dev/full is written
//   straight, since renaming over it would replace the node. Any other
//   file that is not a regular one (a pipe, a socket, a block device) is
//   refused with "Cannot create file" and ENOTSUP, a folder with EISDIR.
//
// Errors carry the platform's wording: "Cannot create file" with the path as
// given when the file cannot be made, "Stream write error" with the system's
// reason when a write fails. A write may fail only at a later call, at
// commit() at the latest, since a large file is written behind on another
// thread.
class SafeFileWriter {
public:
    explicit SafeFileWriter(std::string path);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    void put(char c)
    {
        if (buffer_.size() == buffer_.capacity())
            flush();
        buffer_.push_back(c);
    }
    // Flushes and syncs, then puts the new content in the target's place.
    void commit();

    const std::string& path() const { return path_; }

    // The points of a commit between which a crash or a power cut may fall,
    // each told once it is reached.
    enum class Step {
        ContentSynced,      // the new content is on the disk, under no name of the target's yet
        Renamed,            // replace: the new content has the target's name
        FolderSynced,       // a folder's new or changed entry is on the disk
        RecoveryCopySynced, // in place: the old content whole in its recovery copy, on the disk
        PartWritten,        // in place: one more part of the target overwritten
        TargetSynced,       // in place: the new content on the disk
        RecoveryCopyRemoved,
    };
    // A test's seam: the observer hears every step of every commit, on the
    // thread that commits (a test kills the process at one of them).
    using StepObserver = void (*)(Step);
    static void observeSteps(StepObserver observer);

private:
    enum class Way { Replace, InPlace, Direct };

    void openExisting(const struct stat& st);
    bool openTemporary(mode_t mode, const struct stat* keep);
    void openStaging();
    void flush();
    void writeAll(const char* data, std::size_t size);
    void startWriteback();
    void replaceTarget();
    int linkTemporary(const std::string& name);
    void overwriteTarget();
    void makeRecoveryCopy(off_t size);
    void removeRecoveryCopy();
    // Closes what the bytes went to first, and removes it if it has a name.
    void dropTemporary();
    void discard();

    std::string path_;   // as given; errors name it
    std::string target_; // the file written, symbolic links followed
    Way way_ = Way::Replace;
    bool targetExisted_ = false;
    int fd_ = -1;       // where the bytes go first
    int targetFd_ = -1; // in place: the target, open for writing (and reading where allowed)
    bool targetReadable_ = false;
    int recoveryFd_ = -1; // in place: the old content's copy while the target is overwritten
    std::string recoveryPath_;
    std::string tempPath_;        // a named temporary, where O_TMPFILE is not supported
    long long replacedSize_ = 0;  // of the target the rename replaces
    long long written_ = 0;       // bytes handed to the system
    long long writebackFrom_ = 0; // where the disk has not been asked to write yet
    std::vector<char> buffer_;
    std::unique_ptr<WriteBehind> behind_; // from the first full buffer on
};

// Puts the entries of the folder that holds `path` on the disk, as a commit
// does after its rename, for a file that took its name some other way.
// False when the sync failed.
bool syncFolderOf(const std::string& path);
