#include "core/file.h"

#include <atomic>
#include <utility>

#include "platform/sync.h"

// The cross-subsystem locks are constant-initialised: they exist before any
// other global object is built, whatever the link order, and are destroyed
// after every one of them.
constinit CCriticalSection HeapLock;
constinit CRenderLock RenderLock;
constinit CCriticalSection DisplayListLock;

namespace {
std::atomic<bool> g_undeclaredChange{true};
thread_local int t_declaredDepth = 0;

// A failure a test asked for (SetReadFailureForTesting,
// SetWriteFailureForTesting): the error it makes a file operation on a path
// fail with, 0 for none.
class CInjectedFailure {
public:
    uint32_t For(const CStringUTF8& path) {
        if (!set_.load(std::memory_order_acquire)) return 0;
        std::lock_guard<std::mutex> lock(lock_);
        return fail_ ? fail_(path.Str()) : 0;
    }
    void Set(std::function<uint32_t(const std::string&)> fail) {
        std::lock_guard<std::mutex> lock(lock_);
        fail_ = std::move(fail);
        set_.store(static_cast<bool>(fail_), std::memory_order_release);
    }

private:
    std::atomic<bool> set_{false};
    std::mutex lock_;
    std::function<uint32_t(const std::string&)> fail_;
};

CInjectedFailure g_readFailure;
CInjectedFailure g_writeFailure;
}  // namespace

void SetReadFailureForTesting(std::function<uint32_t(const std::string& path)> fail) {
    g_readFailure.Set(std::move(fail));
}

void SetWriteFailureForTesting(std::function<uint32_t(const std::string& path)> fail) {
    g_writeFailure.Set(std::move(fail));
}

void CRenderLock::Leave() {
    // Marked before the lock is let go: whoever composes next under the
    // lock sees the mark of every change made while it was held.
    if (t_declaredDepth == 0) g_undeclaredChange.store(true, std::memory_order_relaxed);
    CCriticalSection::Leave();
}

CDeclaredChanges::CDeclaredChanges() {
    ++t_declaredDepth;
}

CDeclaredChanges::~CDeclaredChanges() {
    --t_declaredDepth;
}

void MarkUndeclaredChange() {
    g_undeclaredChange.store(true, std::memory_order_relaxed);
}

bool UndeclaredChangePending() {
    return g_undeclaredChange.load(std::memory_order_relaxed);
}

bool TakeUndeclaredChange() {
    return g_undeclaredChange.exchange(false, std::memory_order_relaxed);
}

void CFile::Attach(plat::FileHandle handle) {
    // A handle already held is closed first rather than lost.
    if (handle != handle_) CloseFileHandle(handle_);
    handle_ = handle;
}

bool CFile::OpenRead(CStringUTF8 path) {
    CloseFileHandle(handle_);
    handle_ = plat::OpenFile(path.Str(), plat::FileAccess::Read, plat::kOpenExisting);
    if (handle_ == plat::kNoHandle) return false;
    transferred_ = 0;
    sizeHigh_ = 0;
    return true;
}

bool CFile::OpenWrite(CStringUTF8 path, uint32_t disposition) {
    CloseFileHandle(handle_);
    for (int attempt = 0; attempt < 10; ++attempt) {
        handle_ = plat::OpenFile(path.Str(), plat::FileAccess::Write,
                                 static_cast<plat::FileDisposition>(disposition));
        if (handle_ != plat::kNoHandle) {
            transferred_ = 0;
            sizeHigh_ = 0;
            return true;
        }
        uint32_t e = plat::LastError();
        if (e != plat::kErrorSharingViolation && e != plat::kErrorUserMappedFile) break;
        plat::Sleep(10);
    }
    handle_ = plat::kNoHandle;
    return false;
}

bool CFile::CloseFileHandle(plat::FileHandle& handle) {
    if (handle == plat::kNoHandle) return true;
    // A failed close still releases the handle (the descriptor is gone either
    // way), so the field is cleared in both cases and only the result differs.
    bool ok = plat::CloseFile(handle);
    handle = plat::kNoHandle;
    transferred_ = 0;
    sizeHigh_ = 0;
    return ok;
}

bool CFile::Read(void* buffer, uint32_t count) {
    return plat::ReadFile(handle_, buffer, count, &transferred_);
}

bool CFile::Write(const void* buffer, uint32_t count) {
    return plat::WriteFile(handle_, buffer, count, &transferred_);
}

bool CFile::Seek(uint32_t distance, uint32_t origin) {
    return plat::SetFilePointer(handle_, distance, origin) != plat::kInvalidSetFilePointer;
}

uint32_t CFile::GetSize() {
    return plat::GetFileSize(handle_, &sizeHigh_);
}

plat::FileHandle CFile::DuplicateForRead() {
    return plat::DuplicateHandle(handle_);
}

uint32_t CFile::Tell() {
    return plat::SetFilePointer(handle_, 0, plat::kFileCurrent);
}

bool WriteFileAtomically(const CStringUTF8& path, const void* data, uint32_t size) {
    if (const uint32_t error = g_writeFailure.For(path)) {
        plat::SetLastError(error);
        return false;
    }
    CStringUTF8 tmp = path + ".tmp";
    {
        CFile f;
        if (!f.OpenWrite(tmp, plat::kCreateAlways)) return false;
        bool ok = f.Write(data, size) && f.Transferred() == size && plat::FlushFile(f.Handle());
        if (!f.Close() || !ok) {
            plat::DeleteFile(tmp.Str());
            return false;
        }
    }
    if (!plat::MoveFileReplace(tmp.Str(), path.Str())) {
        plat::DeleteFile(tmp.Str());
        return false;
    }
    // The rename itself reaches the disk only with its folder.
    const std::string folder = FolderOf(path.Str());
    plat::FlushFolder(folder.empty() ? std::string(".") : folder);
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

// The last name of a path, without the separator it may end in.
std::string LastName(std::string path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CStringUTF8 ShownPath(const CStringUTF8& folder, const CStringUTF8& path) {
    const std::string folderName = LastName(folder.Str());
    const std::string name = LastName(path.Str());
    return CStringUTF8(folderName.empty() ? name : folderName + "/" + name);
}

namespace {

std::function<void(const CStringUTF8&)>& KeptNameChosen() {
    static std::function<void(const CStringUTF8&)> chosen;
    return chosen;
}

}  // namespace

void SetKeptNameChosenForTesting(std::function<void(const CStringUTF8& kept)> chosen) {
    KeptNameChosen() = std::move(chosen);
}

CStringUTF8 KeepDamagedFile(const CStringUTF8& path, const ClaimKeptName& claim) {
    return KeepFileAs(path, path + ".bad", claim);
}

CStringUTF8 KeepFileAs(const CStringUTF8& path, const CStringUTF8& first,
                       const ClaimKeptName& claim) {
    // Far more kept files than any player makes: past them the folder is
    // taken to be full of names.
    constexpr uint32_t kLastNumber = 100000;
    for (uint32_t n = 1; n <= kLastNumber; ++n) {
        const CStringUTF8 kept = n == 1 ? first : MakeFormattedString("%s.%u", first.c_str(), n);
        if (KeptNameChosen()) KeptNameChosen()(kept);
        const bool claimed = claim ? claim(kept) : plat::MoveFileNoReplace(path.Str(), kept.Str());
        if (claimed) return kept;
        if (plat::LastError() != plat::kErrorFileExists) return CStringUTF8();
    }
    return CStringUTF8();
}

bool ReadWholeFile(const CStringUTF8& path, std::string& out) {
    out.clear();
    CFile f;
    if (!f.OpenRead(path)) return false;
    uint32_t size = f.GetSize();
    if (size == 0xFFFFFFFFu && plat::LastError() != plat::kErrorSuccess) return false;
    // Files are addressed by 32-bit sizes: a larger one is refused, saying so.
    if (size == 0xFFFFFFFFu || f.SizeHigh() != 0) {
        plat::SetLastError(plat::kErrorFileTooLarge);
        return false;
    }
    if (const uint32_t error = g_readFailure.For(path)) {
        plat::SetLastError(error);
        return false;
    }
    out.resize(size);
    if (size == 0) return true;
    const bool read = f.Read(out.data(), size);
    if (!read || f.Transferred() != size) {
        // A file cut short while it was read says so.
        if (read) plat::SetLastError(plat::kErrorHandleEof);
        out.clear();
        return false;
    }
    return true;
}

CEvent::~CEvent() {
    delete event_;
}

void CEvent::Create(bool manualReset, bool initialState) {
    delete event_;
    event_ = new plat::Event(manualReset, initialState);
}

void CEvent::Set() {
    if (event_) event_->Set();
}
void CEvent::Reset() {
    if (event_) event_->Reset();
}
bool CEvent::Wait(uint32_t timeoutMs) {
    return event_ && event_->Wait(timeoutMs);
}
