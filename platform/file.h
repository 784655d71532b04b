// Files for the engine: handles with their own read/write position, so that a
// duplicated handle never moves the position of the one it came from.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// Win32-compatible error numbers reported through LastError().
enum : uint32_t {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorWriteProtect = 19,  // the drive is read-only
    kErrorSharingViolation = 32,
    kErrorHandleEof = 38,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorDiskFull = 112,
    kErrorFilenameTooLong = 206,
    kErrorFileTooLarge = 223,   // past the 32-bit sizes files are addressed by
    kErrorFolderInstead = 336,  // a folder stands where a file is asked for
    kErrorIoDevice = 1117,
    kErrorUserMappedFile = 1224,
    kErrorCannotResolvePath = 1921,  // the path's links lead round in a loop
};

// The error of the last failed platform call on this thread.
uint32_t LastError();
void SetLastError(uint32_t error);
// The error number a system call's errno is reported as.
uint32_t ErrorFromErrno(int e);

using FileHandle = std::uintptr_t;  // 0 is "no handle"; never a raw descriptor
constexpr FileHandle kNoHandle = 0;

enum class FileAccess { Read, Write };
// Creation dispositions with their usual numbers.
enum FileDisposition : uint32_t {
    kCreateNew = 1,
    kCreateAlways = 2,
    kOpenExisting = 3,
    kOpenAlways = 4,
    kTruncateExisting = 5,
};
enum FileOrigin : uint32_t { kFileBegin = 0, kFileCurrent = 1, kFileEnd = 2 };
constexpr uint32_t kInvalidSetFilePointer = 0xFFFFFFFFu;

// Opens a file. Paths may use "\" or "/" as separators. Reading shares with
// other readers; writing shares with nobody: a conflicting open fails with
// kErrorSharingViolation (emulated with advisory locks between our handles
// and processes).
FileHandle OpenFile(const std::string& utf8Path, FileAccess access, FileDisposition disposition);
// Releases the handle; it is gone afterwards even when false reports that
// the close itself failed (for example a write error surfacing late).
bool CloseFile(FileHandle h);
bool ReadFile(FileHandle h, void* buffer, uint32_t count, uint32_t* transferred);
bool WriteFile(FileHandle h, const void* buffer, uint32_t count, uint32_t* transferred);
// Moves the position; the distance is unsigned. Returns the new position or
// kInvalidSetFilePointer.
uint32_t SetFilePointer(FileHandle h, uint32_t distance, uint32_t origin);
// Low 32 bits of the size; the high part goes to *high when given.
uint32_t GetFileSize(FileHandle h, uint32_t* high);
// A second read handle on the same file with its own position (copied from h).
FileHandle DuplicateHandle(FileHandle h);

// Whole-path helpers. All accept "\" and "/" as separators.
bool PathExists(const std::string& utf8Path);
bool IsDirectory(const std::string& utf8Path);
bool CreateDirectory(const std::string& utf8Path);
bool DeleteFile(const std::string& utf8Path);
// Atomically replaces `to` with `from` (both on one file system).
bool MoveFileReplace(const std::string& from, const std::string& to);
// Gives the file `from` the name `to` only while no file has that name: a
// file at `to` is never replaced (kErrorFileExists). The move takes the file
// off its old name, in one step where the file system can; where it can
// neither refuse to replace in a rename nor link, the file is copied to
// "<to>.tmp" (a leftover the start's sweep deletes) and flushed, `to` is
// claimed by creating it and the copy renamed over the claim, and only then
// does the old name go: the bytes are at one name or both whenever the
// process stops, and a copy cut short is never found at `to`. The link
// gives it a second name and leaves the first (both on one file system).
bool MoveFileNoReplace(const std::string& from, const std::string& to);
bool LinkFileNoReplace(const std::string& from, const std::string& to);
// For tests: while set, every link is refused as a drive without hard links
// (vfat, exFAT) refuses it (kErrorAccessDenied).
void RefuseLinksForTesting(bool refuse);
// For tests: while set, every rename that must not replace is refused as a
// file system that cannot do one refuses it (EINVAL).
void RefuseNoReplaceRenamesForTesting(bool refuse);
// The steps of the copy a move makes on a drive that neither links nor
// refuses to replace in a rename.
enum : int {
    kCopyOpened = 1,  // "<to>.tmp" created, nothing written
    kCopyWritten,     // every byte written, not yet flushed
    kCopyFlushed,     // the copy flushed and closed
    kCopyClaimed,     // `to` claimed (an empty file), the copy not yet there
    kCopyInPlace,     // the copy at `to`, the old name not yet gone
};
// For tests: called at each of those steps (a test's child process is
// killed there). Null: nothing.
void SetCopyStepReachedForTesting(std::function<void(int step)> reached);
// Flushes a written file to disk before it is renamed over an old one.
bool FlushFile(FileHandle h);
// For tests: while set, every flush of a file fails as a failing disk fails
// it (kErrorIoDevice).
void FailFlushesForTesting(bool fail);
// Flushes a folder's entries to disk, so that the renames and deletions made
// in it last through a power cut. The path may end in a separator.
bool FlushFolder(const std::string& utf8Path);
// The names of a folder's entries (not "." or ".."), in no order; empty when
// the folder cannot be read.
std::vector<std::string> ListFolder(const std::string& utf8Path);

// The path with every "\" turned into "/".
std::string NativePath(const std::string& utf8Path);

}  // namespace plat
