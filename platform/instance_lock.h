// The single-instance lock: an exclusive lock on a file named after the
// program's instance name in the user's runtime folder. The lock goes with
// the process, so a crashed instance never blocks the next one.
#pragma once
#include <string>

namespace plat {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this object now holds the lock; false when another holder
    // (another process or another InstanceLock) has it or the file cannot be made.
    bool Acquire(const std::string& name);
    void Release();
    bool Held() const { return fd_ >= 0; }
    // After an Acquire that failed: true when another holder has the lock,
    // false when the lock file could not be made or locked (Error says why).
    bool HeldElsewhere() const { return heldElsewhere_; }
    const std::string& Error() const { return error_; }
    // The lock file's path (after Acquire).
    const std::string& Path() const { return path_; }

    // The folder of lock files: $XDG_RUNTIME_DIR when it is an absolute
    // folder, else /tmp. Ends in "/".
    static std::string RuntimeFolder();
    // The name as a single safe file-name part: letters, digits, "-" and "_"
    // stay; every other byte becomes "%XX". Never empty, never a separator or
    // a dot name, at most 200 bytes (long names end in a hash of the whole).
    static std::string SanitizeName(const std::string& name);

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
    std::string path_;
    std::string error_;
};

}  // namespace plat
