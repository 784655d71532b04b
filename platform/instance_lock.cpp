/*
 * Implements the single-instance lock as an flock on a per-name file. Acquire drops any lock this
 * object holds and builds the path from RuntimeFolder and SanitizeName. It then opens or creates
 * the file and tries a non-blocking exclusive lock, and on failure it records why. The open
 * descriptor in fd_ is the lock itself, and Release or the destructor gives it up.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

std::string InstanceLock::RuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // The variable is used only when it is absolute and names an existing directory; anything else
    // falls back to /tmp. Since xdg starts with '/', the folder is never empty when back() is
    // read.
    if (xdg != nullptr && xdg[0] == '/' && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string folder = xdg;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    return "/tmp/";
}

std::string InstanceLock::SanitizeName(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    // An empty name still gives a file name of its own instead of just the prefix.
    if (out.empty()) out = "%00";
    constexpr size_t kMax = 200;
    // Keeps the first 183 bytes, drops a trailing partial "%XX", and appends "-" and 16 hex
    // digits, so the result is at most 200 bytes. Two long names that share a prefix still differ
    // by the hash.
    if (out.size() > kMax) {
        uint64_t hash = 1469598103934665603ull;  // FNV-1a of the whole name
        for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
        char tail[18];
        std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
        out = out.substr(0, kMax - 17);
        // Do not cut an escape in half.
        size_t pct = out.rfind('%');
        if (pct != std::string::npos && pct + 3 > out.size()) out.resize(pct);
        out += tail;
    }
    return out;
}

bool InstanceLock::Acquire(const std::string& name) {
    Release();
    heldElsewhere_ = false;
    error_.clear();
    std::string folder = RuntimeFolder();
    // /tmp is shared by every user: the user id keeps their locks apart.
    std::string prefix = folder == "/tmp/" ? "tavrosel_re-" + std::to_string(::getuid()) + "-"
                                           : std::string("tavrosel_re-");
    path_ = folder + prefix + SanitizeName(name) + ".lock";
    // O_NOFOLLOW makes the open fail on a symbolic link at the path. O_CLOEXEC keeps a started
    // child process from inheriting the descriptor.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    // With LOCK_NB, a held lock fails at once with EWOULDBLOCK instead of waiting, and any other
    // errno leaves heldElsewhere_ false. flock locks belong to the open file, so a second
    // InstanceLock in the same process also fails here.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere_ = errno == EWOULDBLOCK;
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void InstanceLock::Release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace plat
