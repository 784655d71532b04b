/*
 * Gives the program Windows-style file calls on POSIX: handles that point to heap objects holding
 * a descriptor and their own position, a per-thread last-error code translated from errno, and
 * advisory locks in place of sharing modes, plus path and folder helpers. Reads and writes go
 * through pread and pwrite at the handle's position, so the descriptor's kernel offset is never
 * used. MoveFileNoReplace tries a no-replace rename, then a hard link, then a flushed copy claimed
 * under its new name, so the bytes stay under at least one name at every step. The ForTesting
 * switches force those fallbacks and failed flushes and report each copy step.
 */
#include "platform/file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

namespace plat {
namespace {

// Each thread has its own code, as with errno. Only OpenFile resets it to success; other calls set
// it just on failure, so read it right after a call reports false or an invalid value.
thread_local uint32_t t_lastError = kErrorSuccess;

// One open file: its descriptor and this handle's own position.
struct FileObject {
    int fd;
    // Kept apart from the descriptor's kernel offset, which pread and pwrite ignore;
    // SetFilePointer changes only this field.
    uint64_t position;
    // False for Read opens and for every duplicate; WriteFile then fails with access denied.
    bool writable;
};

// A FileHandle is the address of the FileObject that OpenFile or DuplicateHandle allocated, valid
// until CloseFile deletes it.
FileObject* FromHandle(FileHandle h) {
    return reinterpret_cast<FileObject*>(h);
}

// Tells a missing file from a missing folder after ENOENT: a bare name or a name just under the
// root has its folder taken as existing, otherwise the part before the last slash must be a
// directory, "saves" for "saves/a.dat".
bool FolderOfPathExists(const std::string& native) {
    size_t slash = native.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    struct stat st;
    return ::stat(native.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

uint32_t LastError() {
    return t_lastError;
}
void SetLastError(uint32_t error) {
    t_lastError = error;
}

// Any errno not listed becomes kErrorInvalidParameter.
uint32_t ErrorFromErrno(int e) {
    switch (e) {
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
            return kErrorAccessDenied;
        case EROFS:
            return kErrorWriteProtect;
        case EISDIR:
            return kErrorFolderInstead;
        case EEXIST:
            return kErrorFileExists;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kErrorDiskFull;
        case ENAMETOOLONG:
            return kErrorFilenameTooLong;
        case ELOOP:
            return kErrorCannotResolvePath;
        case EWOULDBLOCK:
            return kErrorSharingViolation;
        case EBADF:
            return kErrorInvalidHandle;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case EIO:
            return kErrorIoDevice;
        default:
            return kErrorInvalidParameter;
    }
}

// Only backslashes change: "saves\slot1.dat" becomes "saves/slot1.dat".
std::string NativePath(const std::string& utf8Path) {
    std::string p = utf8Path;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    return p;
}

FileHandle OpenFile(const std::string& utf8Path, FileAccess access, FileDisposition disposition) {
    const std::string path = NativePath(utf8Path);
    // Write access opens write-only, so a handle never both reads and writes.
    int flags = O_CLOEXEC | (access == FileAccess::Read ? O_RDONLY : O_WRONLY);
    bool truncate = false;
    switch (disposition) {
        case kCreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case kCreateAlways:
            flags |= O_CREAT;
            // Emptied with ftruncate only after the lock below is taken, so a file another handle
            // holds is refused without losing its bytes.
            truncate = true;
            break;
        case kOpenExisting:
            break;
        case kOpenAlways:
            flags |= O_CREAT;
            break;
        case kTruncateExisting:
            truncate = true;
            break;
        default:
            SetLastError(kErrorInvalidParameter);
            return kNoHandle;
    }
    if (path.empty()) {
        SetLastError(kErrorPathNotFound);
        return kNoHandle;
    }
    // The 0644 mode matters only when O_CREAT makes the file.
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        int e = errno;
        SetLastError(e == ENOENT && !FolderOfPathExists(path) ? kErrorPathNotFound
                                                              : ErrorFromErrno(e));
        return kNoHandle;
    }
    struct stat st;
    // A folder can be opened read-only, so it is refused here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(kErrorFolderInstead);
        return kNoHandle;
    }
    // Readers share with readers, a writer with nobody.
    int lockKind = access == FileAccess::Read ? LOCK_SH : LOCK_EX;
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, reported as a sharing
    // violation, instead of waiting.
    if (::flock(fd, lockKind | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        SetLastError(e == EWOULDBLOCK ? kErrorSharingViolation : ErrorFromErrno(e));
        return kNoHandle;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        SetLastError(ErrorFromErrno(e));
        return kNoHandle;
    }
    // The position starts at 0 for every disposition, kOpenAlways included; appending needs
    // SetFilePointer with kFileEnd.
    auto* f = new FileObject{fd, 0, access == FileAccess::Write};
    SetLastError(kErrorSuccess);
    return reinterpret_cast<FileHandle>(f);
}

bool CloseFile(FileHandle h) {
    if (h == kNoHandle) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    FileObject* f = FromHandle(h);
    // errno is saved before delete, and the object is freed whatever close returns, so the handle
    // is gone either way.
    int rc = ::close(f->fd);
    int e = errno;
    delete f;
    if (rc != 0) SetLastError(ErrorFromErrno(e));
    return rc == 0;
}

bool ReadFile(FileHandle h, void* buffer, uint32_t count, uint32_t* transferred) {
    if (transferred) *transferred = 0;
    if (h == kNoHandle) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    FileObject* f = FromHandle(h);
    uint32_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < count) {
        // EINTR retries, a partial read loops for the rest, and the position advances only by what
        // was read.
        ssize_t n = ::pread(f->fd, out + done, count - done, static_cast<off_t>(f->position));
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            // On an error `transferred` still reports the bytes read before it.
            if (transferred) *transferred = done;
            return false;
        }
        if (n == 0) break;  // end of file: a short read is still a success
        done += static_cast<uint32_t>(n);
        f->position += static_cast<uint64_t>(n);
    }
    if (transferred) *transferred = done;
    return true;
}

bool WriteFile(FileHandle h, const void* buffer, uint32_t count, uint32_t* transferred) {
    if (transferred) *transferred = 0;
    if (h == kNoHandle) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    FileObject* f = FromHandle(h);
    if (!f->writable) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    uint32_t done = 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    while (done < count) {
        // Written at the handle's own position, so two handles on one file never move each other.
        ssize_t n = ::pwrite(f->fd, in + done, count - done, static_cast<off_t>(f->position));
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            if (transferred) *transferred = done;
            return false;
        }
        done += static_cast<uint32_t>(n);
        f->position += static_cast<uint64_t>(n);
    }
    if (transferred) *transferred = done;
    return true;
}

uint32_t SetFilePointer(FileHandle h, uint32_t distance, uint32_t origin) {
    if (h == kNoHandle) {
        SetLastError(kErrorInvalidHandle);
        return kInvalidSetFilePointer;
    }
    FileObject* f = FromHandle(h);
    uint64_t base = 0;
    // `distance` is unsigned, so every origin moves only forward: position 10 with kFileCurrent
    // and distance 5 gives 15.
    if (origin == kFileCurrent) {
        base = f->position;
    } else if (origin == kFileEnd) {
        struct stat st;
        if (::fstat(f->fd, &st) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return kInvalidSetFilePointer;
        }
        base = static_cast<uint64_t>(st.st_size);
    } else if (origin != kFileBegin) {
        SetLastError(kErrorInvalidParameter);
        return kInvalidSetFilePointer;
    }
    uint64_t pos = base + distance;
    // Positions from 0xFFFFFFFF up are refused and the position left as it was, so each result
    // fits below all ones; with kFileEnd on a 4 GiB file even distance 0 fails.
    if (pos >= 0xFFFFFFFFull) {
        SetLastError(kErrorInvalidParameter);
        return kInvalidSetFilePointer;
    }
    f->position = pos;
    return static_cast<uint32_t>(pos);
}

uint32_t GetFileSize(FileHandle h, uint32_t* high) {
    if (high) *high = 0;
    if (h == kNoHandle) {
        SetLastError(kErrorInvalidHandle);
        return 0xFFFFFFFFu;
    }
    struct stat st;
    if (::fstat(FromHandle(h)->fd, &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return 0xFFFFFFFFu;
    }
    auto size = static_cast<uint64_t>(st.st_size);
    // A 5 GiB file gives `high` 1 and a result of 1073741824; without `high` the upper part is
    // lost.
    if (high) *high = static_cast<uint32_t>(size >> 32);
    return static_cast<uint32_t>(size);
}

FileHandle DuplicateHandle(FileHandle h) {
    if (h == kNoHandle) {
        SetLastError(kErrorInvalidHandle);
        return kNoHandle;
    }
    FileObject* f = FromHandle(h);
    // The new descriptor is numbered 3 or above with close-on-exec and shares the open file
    // description, and with it the flock lock; the copy starts at the original's position but
    // moves on its own and is read-only.
    int fd = ::fcntl(f->fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return kNoHandle;
    }
    auto* d = new FileObject{fd, f->position, false};
    return reinterpret_cast<FileHandle>(d);
}

namespace {
std::atomic<bool> g_failFlushes{false};
}  // namespace

void FailFlushesForTesting(bool fail) {
    g_failFlushes = fail;
}

bool FlushFile(FileHandle h) {
    if (h == kNoHandle) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    // The test switch makes every flush fail as an I/O error before fsync is tried.
    if (g_failFlushes) {
        SetLastError(ErrorFromErrno(EIO));
        return false;
    }
    if (::fsync(FromHandle(h)->fd) == 0) return true;
    SetLastError(ErrorFromErrno(errno));
    return false;
}

bool PathExists(const std::string& utf8Path) {
    struct stat st;
    return ::stat(NativePath(utf8Path).c_str(), &st) == 0;
}

bool IsDirectory(const std::string& utf8Path) {
    struct stat st;
    return ::stat(NativePath(utf8Path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectory(const std::string& utf8Path) {
    std::string p = NativePath(utf8Path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (::mkdir(p.c_str(), 0755) == 0) return true;
    // A folder or file already at that name gives kErrorFileExists.
    SetLastError(errno == EEXIST ? kErrorFileExists : ErrorFromErrno(errno));
    return false;
}

bool DeleteFile(const std::string& utf8Path) {
    if (::unlink(NativePath(utf8Path).c_str()) == 0) return true;
    SetLastError(ErrorFromErrno(errno));
    return false;
}

bool MoveFileReplace(const std::string& from, const std::string& to) {
    // rename() replaces a file at `to` without asking.
    if (::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0) return true;
    SetLastError(ErrorFromErrno(errno));
    return false;
}

namespace {
std::atomic<bool> g_refuseLinks{false};
std::atomic<bool> g_refuseNoReplaceRenames{false};
// Called with each step constant that CopyFlushed, CopyToNewName and MoveFileNoReplace pass; empty
// unless a test set it.
std::function<void(int)> g_copyStepReached;

void ReachedCopyStep(int step) {
    if (g_copyStepReached) g_copyStepReached(step);
}

// The folder of a native path, "." for a bare name.
std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // The trailing slash stays: "saves/a.dat" gives "saves/".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// A rename that never replaces; EINVAL where the file system cannot refuse
// to replace in a rename.
int RenameNoReplace(const std::string& source, const std::string& target) {
    // The test switch sends MoveFileNoReplace down its link and copy fallbacks.
    if (g_refuseNoReplaceRenames) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
}

bool WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure, so the loop cannot spin.
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Copies `source` to `copy` (a file there is replaced) and flushes it. A
// copy left unfinished is removed; errno says why it failed.
bool CopyFlushed(const std::string& source, const std::string& copy) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        errno = e;
        return false;
    }
    ReachedCopyStep(kCopyOpened);
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0 || !WriteAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ReachedCopyStep(kCopyWritten);
    // fsync runs only if every byte arrived; errno is taken before close can change it.
    ok = ok && ::fsync(out) == 0;
    const int e = errno;
    // close comes first in the expression so it runs even when `ok` is already false.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(copy.c_str());
        // A failure that left errno at 0 is reported as EIO.
        errno = e != 0 ? e : EIO;
    }
    return ok;
}

// Gives `target` a whole, flushed copy of `source` where the file system
// can neither link nor refuse to replace in a rename. The bytes go to
// "<target>.tmp", a name the start's sweep of leftovers deletes, so a copy
// cut short is never found under `target`. Then `target` is claimed by
// creating it (a file there is never replaced) and the copy renamed over
// the claim at once. False (nothing left at `target`) on a failure; errno
// says why.
bool CopyToNewName(const std::string& source, const std::string& target) {
    // A name some file (or a link to nothing) has is passed over before
    // anything is copied; the claim below still decides.
    struct stat st;
    // lstat, not stat, so a link to nothing also counts as a taken name.
    if (::lstat(target.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    const std::string copy = target + ".tmp";
    if (!CopyFlushed(source, copy)) return false;
    ReachedCopyStep(kCopyFlushed);
    // O_EXCL fails if another file took the name since the check above; the copy is then dropped.
    const int claim = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (claim < 0) {
        const int e = errno;
        ::unlink(copy.c_str());
        errno = e;
        return false;
    }
    ::close(claim);
    ReachedCopyStep(kCopyClaimed);
    // The only step that replaces, and it replaces just the empty claim made above.
    if (::rename(copy.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(copy.c_str());
        ::unlink(target.c_str());
        errno = e;
        return false;
    }
    return true;
}

}  // namespace

void RefuseLinksForTesting(bool refuse) {
    g_refuseLinks = refuse;
}

void RefuseNoReplaceRenamesForTesting(bool refuse) {
    g_refuseNoReplaceRenames = refuse;
}

void SetCopyStepReachedForTesting(std::function<void(int step)> reached) {
    g_copyStepReached = std::move(reached);
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
    const std::string source = NativePath(from), target = NativePath(to);
    // The kernel refuses an existing target in the same step as the move.
    if (RenameNoReplace(source, target) == 0) return true;
    // A file system that cannot refuse to replace in a rename: a link, which
    // never replaces, then the old name let go.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    if (!LinkFileNoReplace(from, to)) {
        // A taken name ends the move; any other link failure tries the copy.
        if (LastError() == kErrorFileExists) return false;
        // Nor links (FAT drives): a whole copy takes the name, and its
        // folder is flushed before the old name is let go, so the bytes are
        // at one of the two names whenever the process stops.
        if (!CopyToNewName(source, target)) {
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
        // The folder flush's result is not checked.
        FlushFolder(FolderOfPath(target));
        ReachedCopyStep(kCopyInPlace);
    }
    // The old name is let go last; if that fails the new name is removed, so the file stays at
    // `from` alone.
    if (::unlink(source.c_str()) == 0) return true;
    const int e = errno;
    ::unlink(target.c_str());
    SetLastError(ErrorFromErrno(e));
    return false;
}

bool LinkFileNoReplace(const std::string& from, const std::string& to) {
    if (g_refuseLinks) {
        // The test switch reports EPERM, mapped to access denied, as a file system without links
        // fails.
        SetLastError(ErrorFromErrno(EPERM));
        return false;
    }
    if (::link(NativePath(from).c_str(), NativePath(to).c_str()) == 0) return true;
    SetLastError(ErrorFromErrno(errno));
    return false;
}

bool FlushFolder(const std::string& utf8Path) {
    std::string native = NativePath(utf8Path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    // Trailing slashes are trimmed as in CreateDirectory, and an empty path means the current
    // folder.
    const std::string p = native.empty() ? std::string(1, '.') : native;
    // O_DIRECTORY refuses a path that is not a folder.
    int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    // Some file systems cannot flush a folder (EINVAL); their renames are
    // then as safe as they get.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    const int e = errno;
    ::close(fd);
    if (!ok) SetLastError(ErrorFromErrno(e));
    return ok;
}

std::vector<std::string> ListFolder(const std::string& utf8Path) {
    std::vector<std::string> names;
    const std::string native = NativePath(utf8Path);
    const std::string p = native.empty() ? std::string(1, '.') : native;
    DIR* dir = ::opendir(p.c_str());
    if (dir == nullptr) {
        SetLastError(ErrorFromErrno(errno));
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // Names come in readdir's order. An empty result means an empty folder or a failure; only
        // the failure sets LastError.
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace plat
