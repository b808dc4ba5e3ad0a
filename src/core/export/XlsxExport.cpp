#include "export/XlsxExport.h"

#include "files/SafeFileWriter.h"
#include "text/TextCodec.h"

#include <QByteArray>

#include <xlsxwriter.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

namespace {
// A cell in the worksheet's XML: its reference, type and tags around the
// text. Generous, since it only decides whether the zip needs ZIP64.
constexpr std::uint64_t CellXmlBytes = 64;
constexpr std::uint64_t RowXmlBytes = 32;
// An escape ("_x0000_") is the longest form a byte of text can take.
constexpr std::size_t EscapeLength = 7;
// A zip entry larger than this needs the ZIP64 extensions, which some
// readers warn about, so they are used only where the sheet may need them.
constexpr std::uint64_t Zip64From = 0xFFFFFFFFull;

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void failed(const std::string& path, const std::string& reason)
{
    throw TabrixError("Cannot export " + quoted(path) + " as an Excel workbook: " + reason);
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// "_xHHHH_" at `at`, which a reader of the workbook takes for an escape.
bool escapeAt(std::string_view text, std::size_t at)
{
    return at + 6 < text.size() && text[at] == '_' && text[at + 1] == 'x' && isHex(text[at + 2]) &&
           isHex(text[at + 3]) && isHex(text[at + 4]) && isHex(text[at + 5]) && text[at + 6] == '_';
}

// Appends valid UTF-8 text as the worksheet's text for libxlsxwriter.
//
// A worksheet's text is XML, and an Excel reader turns "_xHHHH_" in it into
// the character U+HHHH. libxlsxwriter writes CR and the other C0 controls
// (but tab and LF) that way, since XML would turn CR into LF and cannot hold
// the others at all. What it leaves is done here: a NUL, which would end its
// C string, U+FFFE and U+FFFF, which XML cannot hold either, and a "_"
// that starts a literal "_xHHHH_" in the text, which becomes "_x005F_" (a
// "_") so that the reader does not take the literal for an escape.
void appendSheetText(std::string& out, std::string_view utf8)
{
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = utf8[i];
        if (c == '\0') {
            out += "_x0000_";
        } else if (c == '_' && escapeAt(utf8, i)) {
            out += "_x005F_";
        } else if (c == '\xEF' && i + 2 < n && utf8[i + 1] == '\xBF' &&
                   (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF')) {
            out += utf8[i + 2] == '\xBE' ? "_xFFFE_" : "_xFFFF_";
            i += 2;
        } else {
            out += c;
        }
    }
}

bool isAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

// The cell's text as libxlsxwriter takes it, in `out`.
void sheetText(std::string_view stored, const DocumentEncoding& encoding, std::string& out)
{
    out.clear();
    if (isAscii(stored) || (!encoding.singleByte() && isValidUtf8(stored))) {
        appendSheetText(out, stored);
        return;
    }
    const QByteArray utf8 = encoding.decode(stored).toUtf8();
    appendSheetText(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// UTF-16 code units of valid UTF-8: one per character, two for a character
// of four bytes.
std::size_t utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

// A cell's length as a worksheet holds it: UTF-16 code units, as Excel
// counts, of the text as written. The escapes made above count as written,
// since libxlsxwriter counts them so (a cell that needs them thus holds a
// little less); those that libxlsxwriter makes itself count as one character.
std::size_t cellLength(std::string_view stored, const DocumentEncoding& encoding, std::string& scratch)
{
    sheetText(stored, encoding, scratch);
    return utf16Length(scratch);
}

// Every stored byte is at most one character, and a character at most one
// escape, so a cell of at most this many bytes cannot be too long.
constexpr std::size_t SurelyShort = XlsxMaxCellLength / EscapeLength;

// Checks what the worksheet cannot hold, before anything is made, and tells
// whether the sheet may need ZIP64.
bool checkFits(const CellTable& table, const std::string& path, WorkProgress& progress)
{
    const int cols = table.colCount();
    const int rows = table.rowCount();
    if (rows > XlsxMaxRows || cols > XlsxMaxCols)
        throw XlsxTableTooLarge(path, rows, cols);
    std::uint64_t sheetBound = 0;
    std::string scratch;
    for (int r = 0; r < rows; ++r) {
        progress.reach(0);
        sheetBound += RowXmlBytes;
        for (int c = 0; c < cols; ++c) {
            std::string_view stored = table.cell(c, r);
            if (stored.empty())
                continue;
            // A byte becomes at most three of UTF-8 and each of those at
            // most an escape or an XML entity of EscapeLength bytes.
            sheetBound += CellXmlBytes + 3 * EscapeLength * stored.size();
            if (stored.size() <= SurelyShort)
                continue;
            const std::size_t length = cellLength(stored, table.encoding(), scratch);
            if (length > static_cast<std::size_t>(XlsxMaxCellLength))
                throw XlsxCellTooLong(path, GridCoord{c, r}, length);
        }
    }
    return sheetBound >= Zip64From;
}

// A file without a name in the temporary folder, so that nothing of it is
// left however the process ends, which a name under /proc opens again.
class UnnamedFile {
public:
    explicit UnnamedFile(const std::string& path)
    {
        std::error_code ignored;
        const std::string folder = std::filesystem::temp_directory_path(ignored).string();
        fd_ = ::open(folder.empty() ? "/tmp" : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0)
            fd_ = ::memfd_create("tabrix-xlsx", MFD_CLOEXEC);
        if (fd_ < 0)
            throw TabrixError::cannotCreate(path, errno);
    }
    ~UnnamedFile() { ::close(fd_); }
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    int fd() const { return fd_; }
    // Opens this file in this process and in a child made by fork().
    std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

// libxlsxwriter's workbook of one worksheet, in constant-memory mode: each
// row goes to the worksheet's temporary file when the next one starts.
class Workbook {
public:
    Workbook(const std::string& path, const std::string& file, bool zip64) : path_(path)
    {
        std::error_code ignored;
        tmpdir_ = std::filesystem::temp_directory_path(ignored).string();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir_.empty() ? nullptr : tmpdir_.data();
        options.use_zip64 = zip64 ? LXW_TRUE : LXW_FALSE;
        book_ = workbook_new_opt(file.c_str(), &options);
        if (!book_)
            failed(path_, lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
        sheet_ = workbook_add_worksheet(book_, nullptr);
        if (!sheet_)
            failed(path_, lxw_strerror(LXW_ERROR_CREATING_TMPFILE));
    }
    ~Workbook()
    {
        if (!book_)
            return;
        // lxw_workbook_free() leaves the rows' temporary file open.
        if (sheet_ && sheet_->optimize_tmpfile) {
            std::fclose(sheet_->optimize_tmpfile);
            sheet_->optimize_tmpfile = nullptr;
        }
        lxw_workbook_free(book_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    void write(int row, int col, const std::string& text)
    {
        lxw_error error = worksheet_write_string(sheet_, static_cast<lxw_row_t>(row),
                                                 static_cast<lxw_col_t>(col), text.c_str(), nullptr);
        if (error != LXW_NO_ERROR)
            failed(path_, lxw_strerror(error));
    }

    // The bytes of rows written so far, all in the file after this.
    std::uint64_t sheetBytes()
    {
        struct stat st {};
        if (!sheet_->optimize_tmpfile || std::fflush(sheet_->optimize_tmpfile) != 0 ||
            ::fstat(::fileno(sheet_->optimize_tmpfile), &st) != 0)
            return 0;
        return static_cast<std::uint64_t>(st.st_size);
    }

    // Packs the workbook into its file; the workbook is gone afterwards.
    lxw_error close()
    {
        lxw_workbook* book = std::exchange(book_, nullptr);
        return workbook_close(book);
    }

private:
    std::string path_;
    std::string tmpdir_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
};

// Bytes that a process read so far, by /proc/<pid>/io; 0 when unknown.
std::uint64_t bytesRead(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// Ends a child that is still running when the work stops early.
class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ~ChildProcess()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void ended() { pid_ = -1; }

private:
    pid_t pid_;
};

constexpr auto PollInterval = std::chrono::milliseconds(20);

// Packs the workbook: the sheet's XML and the rest are zipped into the
// workbook's file, which takes longer than writing the rows and which
// libxlsxwriter does in one call that can be neither watched nor stopped.
// So a child process packs it from its copy of the workbook and is killed
// at a cancel request, while this one reports its progress from the bytes it
// read: the sheet is read twice, once to assemble it and once to zip it.
// The child runs nothing but libxlsxwriter and the C library and leaves by
// the exit system call itself: not even the exit checks that a sanitizer's
// runtime hangs on _exit() run in it, since they would judge threads that
// exist only in the parent. Where no
// child can be made, the workbook is packed here, without progress.
void pack(Workbook& book, const std::string& path, WorkProgress& progress, std::uint64_t from,
          std::uint64_t span)
{
    const std::uint64_t expectedReads = 2 * book.sheetBytes();
    const pid_t pid = ::fork();
    if (pid == 0)
        ::syscall(SYS_exit_group, static_cast<int>(book.close()));
    lxw_error error = LXW_NO_ERROR;
    if (pid < 0) {
        error = book.close();
    } else {
        ChildProcess child(pid);
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid)
                break;
            if (done < 0 && errno != EINTR)
                failed(path, std::string("the packing process was lost: ") + std::strerror(errno));
            const std::uint64_t read = std::min(bytesRead(pid), expectedReads);
            progress.reach(from + (expectedReads ? span * read / expectedReads : 0));
            std::this_thread::sleep_for(PollInterval);
        }
        child.ended();
        if (WIFSIGNALED(status))
            failed(path, "the packing process ended on signal " + std::to_string(WTERMSIG(status)));
        error = static_cast<lxw_error>(WEXITSTATUS(status));
    }
    if (error != LXW_NO_ERROR)
        failed(path, lxw_strerror(error));
    progress.reach(from + span);
}

// Copies the packed workbook to the target; nothing reaches it before
// commit().
void copyTo(SafeFileWriter& out, int fd, WorkProgress& progress)
{
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    for (;;) {
        progress.reach(progress.done());
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw TabrixError::streamRead();
        if (n == 0)
            break;
        out.write(buffer.data(), static_cast<std::size_t>(n));
        at += n;
    }
}
} // namespace

XlsxTableTooLarge::XlsxTableTooLarge(const std::string& path, int rows, int cols)
    : TabrixError("Cannot export " + quoted(path) + " as an Excel workbook: the table has " +
                  std::to_string(rows) + " rows and " + std::to_string(cols) +
                  " columns, and a worksheet holds at most " + std::to_string(XlsxMaxRows) + " rows and " +
                  std::to_string(XlsxMaxCols) + " columns"),
      rows(rows), cols(cols)
{
}

XlsxCellTooLong::XlsxCellTooLong(const std::string& path, GridCoord cell, std::size_t length)
    : TabrixError("Cannot export " + quoted(path) + " as an Excel workbook: the cell in column " +
                  std::to_string(cell.col + 1) + ", row " + std::to_string(cell.row + 1) + " holds " +
                  std::to_string(length) + " characters, and a worksheet cell holds at most " +
                  std::to_string(XlsxMaxCellLength)),
      cell(cell), length(length)
{
}

void ExportXlsx(const CellTable& table, const std::string& path, WorkProgress& progress)
{
    const bool zip64 = checkFits(table, path, progress);
    const int cols = table.colCount();
    const int rows = table.rowCount();
    const std::uint64_t cells = static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(rows);
    // And one step more for the copy to the target.
    progress.setTotal(3 * cells + 1);

    // Made first, so that a target that cannot be written is told at once.
    SafeFileWriter out(path);
    UnnamedFile packed(path);
    Workbook book(path, packed.name(), zip64);
    std::string text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            progress.reach(static_cast<std::uint64_t>(r) * static_cast<std::uint64_t>(cols) +
                           static_cast<std::uint64_t>(c));
            std::string_view stored = table.cell(c, r);
            if (stored.empty())
                continue;
            sheetText(stored, table.encoding(), text);
            book.write(r, c, text);
        }
    }
    pack(book, path, progress, cells, 2 * cells);
    copyTo(out, packed.fd(), progress);
    out.commit();
}
