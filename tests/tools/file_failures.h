// Whole-file reads and writes that fail, as a failing or a full disk makes
// them, while the object lives: each path for which `fail` gives an error
// number (see SetReadFailureForTesting, SetWriteFailureForTesting).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/file.h"

using FileFailure = std::function<uint32_t(const std::string& path)>;

// The one path fails with the error.
inline FileFailure FailingPath(std::string path, uint32_t error) {
    return [path = std::move(path), error](const std::string& p) { return p == path ? error : 0u; };
}

class FailingReads {
public:
    explicit FailingReads(FileFailure fail) { SetReadFailureForTesting(std::move(fail)); }
    ~FailingReads() { SetReadFailureForTesting(nullptr); }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
};

class FailingWrites {
public:
    explicit FailingWrites(FileFailure fail) { SetWriteFailureForTesting(std::move(fail)); }
    ~FailingWrites() { SetWriteFailureForTesting(nullptr); }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
};
