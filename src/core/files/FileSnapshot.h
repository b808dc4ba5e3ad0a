#pragma once

#include "base/WorkProgress.h"
#include "files/ByteStream.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The bytes of an open file as they were when it was opened, in a copy that
// belongs to this process alone: an unnamed file (O_TMPFILE) beside the
// file, or in the temporary folder when that folder takes none, shared with
// the original's blocks where the file system clones (FICLONE), and mapped
// read-only. Where the file system does not clone, the copy is made piece
// by piece as its reader asks for the bytes (land()), so that the row index
// reads each piece while it is still in the cache and the copy runs on the
// index's two threads, not before them.
//
// Rows are read where they lie in that copy. Another program may append to
// the file, truncate it, rewrite it or rename another over it: the copy
// stays as it was, so what is shown and what a save copies from it is never
// part old and part new, and no access can fault on a page that a shorter
// file no longer has (SIGBUS). A save over the file itself replaces the file,
// never the copy. A file that changes while it is copied (it gives fewer
// bytes than it had, or its size, times or identity differ after the copy
// from before) is copied again, and read again by the reader, and after a
// few such tries the open fails with "Stream read error". Only a copy that
// held still all along is handed out, save one: on the last try, a file
// that only grew (the same file, no shorter) and still holds the copy's
// bytes at places spread over it is taken: as many of its first bytes as
// it had when that copy began, so that a file another program keeps
// appending to, a log being written, opens.
class FileSnapshot {
public:
    // What reads the copy while it is made: it must land every byte of it
    // once, and read no byte before it has landed.
    using Reader = std::function<void(FileSnapshot& copy)>;

    // Copies the file open in `file`, whose name is `path`, handing each try
    // to `read`; stops with WorkCancelled when `progress` asks, and passes
    // on what `read` raises. Null when there is no room for a copy (no
    // folder takes a temporary file; the copy would leave its file system
    // less free than a tenth of it or 2 GiB, which other programs need more;
    // or the disk or quota is full, which the copy's blocks, set aside before
    // any byte is copied, mostly tell at once): the caller then holds the
    // rows itself.
    static std::shared_ptr<const FileSnapshot> take(const FileInputStream& file, const std::string& path,
                                                    WorkProgress& progress, const Reader& read);
    // Copies the file whole, with nothing read meanwhile.
    static std::shared_ptr<const FileSnapshot> take(const FileInputStream& file, const std::string& path,
                                                    WorkProgress& progress = WorkProgress::unwatched());
    ~FileSnapshot();
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

    std::string_view bytes() const { return {static_cast<const char*>(map_), size_}; }

    // Copies bytes [from, to) of the file into the copy, unless the file
    // system cloned it whole; any thread may land a range of its own while
    // another lands another.
    void land(std::size_t from, std::size_t to);

    // A test's seam: called once the copy is made and before it is checked,
    // so that a test can change the file there.
    using CopiedHook = void (*)(const std::string& path);
    static void afterCopy(CopiedHook hook);

private:
    FileSnapshot() = default;

    void* map_ = nullptr;
    std::size_t size_ = 0;
    // While the copy is made: the file, the copy, and the bytes landed.
    int from_ = -1;
    int to_ = -1;
    bool cloned_ = false;
    std::atomic<std::size_t> landed_{0};
};
