/*
 * Reads game files out of .arc archives whose table comes first in the file: a little-endian table
 * length, then records each made of a length byte, a shifted name and three big-endian words
 * (stored size, decoded size, offset). CArchiveFile checks every record against the file size
 * while loading it into an entry vector and a name index. It then serves one entry at a time:
 * OpenEntry makes it current and seeks to it, GetSize gives the bytes to allocate, and ReadEntry
 * copies or LZSS-decodes it, with a plain file of the same name taking precedence. CArchiveManager
 * owns a list of such archives and searches the update archive first, then the list in order.
 * Read, GetSize, Tell and DuplicateHandle go to whichever archive opened the entry last.
 */
#include "core/archive.h"

#include "core/broken_file_text.h"
#include "core/lzss.h"
#include "platform/file.h"

namespace {

const char kMissingError[] = "ファイルが見つかりません\n%s";
const char kTableError[] = "ファイル情報の読み込みに失敗しました\n%s";
const char kSizeError[] = "ファイルサイズの取得に失敗しました\n%s";
const char kTellError[] = "ファイルポインタの取得に失敗しました\n%s";
const char kHandleError[] = "ファイルハンドルの取得に失敗しました\n%s";
const char kOpenError[] = "ファイルオープンエラー\n%s";

// Each reading thread has its own input buffer for compressed entries, kept
// between reads so that decoding allocates nothing once it has grown.
thread_local std::vector<uint8_t> tScratch;

uint32_t BigEndian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

// Null until SetUpdateArchive stores one; shared by every manager that has not been given its own.
std::atomic<CArchiveFile*> CArchiveManager::updateArchive_{nullptr};

CArchiveFile::~CArchiveFile() {
    loose_.Close();
    CloseArchive();
}

// Closing first clears the entries and index already parsed, so a half-read table is never left in
// place.
void CArchiveFile::ThrowTableError(const CStringUTF8& name) {
    CloseArchive();
    throw CExecException(MakeFormattedString(kTableError, name.c_str()));
}

void CArchiveFile::OpenArchive(CStringUTF8 name, bool compressed, bool reportErrors) {
    // Reopening drops the previous table; flags_ is then assigned rather than or-ed, which also
    // clears kOpened and kBroken from the earlier open.
    CloseArchive();
    flags_ =
        (compressed ? uint32_t{kCompressed} : 0u) | (reportErrors ? uint32_t{kReportErrors} : 0u);

    // Reset so an error from an earlier open does not outlive a successful one.
    openError_ = plat::kErrorSuccess;
    if (!CFile::OpenRead(name)) {
        openError_ = plat::LastError();
        if (reportErrors) throw CExecException(MissingArchiveMessage(name, openError_));
        return;
    }
    uint8_t header[4];
    if (!ReadExact(header, sizeof header)) {
        CFile::Close();
        // Throws a CString here, not CExecException; kBroken is set only on the non-reporting
        // path.
        if (reportErrors) throw CString(HeaderErrorMessage(name));
        flags_ |= kBroken;
        return;
    }
    // Little-endian, unlike the record words: bytes 10 00 00 00 give a table of 16 bytes.
    const uint32_t tableLength = header[0] | (uint32_t{header[1]} << 8) |
                                 (uint32_t{header[2]} << 16) | (uint32_t{header[3]} << 24);
    // A table longer than the file cannot be read; refuse it before
    // allocating its length.
    const uint32_t fileSize = CFile::GetSize();
    // The four header bytes were read, so fileSize is at least 4 and fileSize - 4 cannot wrap.
    // 0xFFFFFFFF is refused as a failed size query.
    if (fileSize == 0xFFFFFFFFu || tableLength > fileSize - 4) ThrowTableError(name);
    std::vector<uint8_t> table(tableLength);
    if (tableLength != 0 && !ReadExact(table.data(), tableLength)) ThrowTableError(name);

    size_t pos = 0;
    while (pos < tableLength) {
        const size_t n = table[pos];
        // A record is one length byte, n name bytes and three 4-byte words, so n + 13 bytes. With
        // n = 8, at least 21 bytes must remain from pos.
        if (tableLength - pos < n + 13) ThrowTableError(name);  // a record cut short
        // Refusing the record once kMaxEntries are stored caps the table at that many entries.
        if (entries_.size() == kMaxEntries) ThrowTableError(name);
        ARCHIVE_ENTRY entry;
        entry.nameLength = static_cast<uint8_t>(n);
        entry.name.assign(reinterpret_cast<const char*>(&table[pos + 1]), n);
        // Each name byte is raised by its distance from the end, modulo 256. With n = 3 the bytes
        // gain 3, 2 and 1.
        for (size_t i = 0; i < n; ++i)
            entry.name[i] = static_cast<char>(static_cast<uint8_t>(entry.name[i]) + (n - i));
        const uint8_t* words = &table[pos + 1 + n];
        entry.storedSize = BigEndian(words);
        entry.decodedSize = BigEndian(words + 4);
        entry.offset = BigEndian(words + 8);
        pos += n + 13;
        // Every entry must lie inside the file, and a compressed one must be
        // able to decode to its size: readers allocate GetSize() bytes before
        // reading, so a size the file cannot back is refused here.
        if (entry.offset > fileSize || entry.storedSize > fileSize - entry.offset)
            ThrowTableError(name);
        // LzssMaxDecodedSize gives the largest output storedSize bytes can decode to; a claimed
        // decodedSize above it is refused.
        if (compressed && entry.decodedSize > LzssMaxDecodedSize(entry.storedSize))
            ThrowTableError(name);
        // When a name repeats, the first record keeps it.
        index_.emplace(CStringUTF8(entry.name), entries_.size());
        // A duplicate name is still appended, so it counts toward kMaxEntries and EntryCount,
        // though the index never points to it.
        entries_.push_back(std::move(entry));
    }
    flags_ |= kOpened;
    archiveName_ = name;
}

void CArchiveFile::CloseArchive() {
    CFile::Close();
    index_.clear();
    entries_.clear();
    flags_ &= ~kOpened;
}

const ARCHIVE_ENTRY* CArchiveFile::FindEntry(const CStringUTF8& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

const ARCHIVE_ENTRY* CArchiveFile::CurrentEntry() const {
    return IsOpened() ? FindEntry(current_) : nullptr;
}

bool CArchiveFile::OpenEntry(CStringUTF8 name) {
    current_ = name;
    current_.MakeUpper();
    // Closing the previous plain file first means a failed lookup leaves none open.
    loose_.Close();
    // The plain file is looked for under the name as given: case follows the
    // file system.
    if (loose_.OpenRead(name)) return true;
    // CurrentEntry looks up the upper-cased current_, so archived names are matched in upper case.
    const ARCHIVE_ENTRY* entry = CurrentEntry();
    if (entry == nullptr) return false;
    // The seek is what lets ReadEntry read the entry's bytes straight from the current position.
    return CFile::Seek(entry->offset, plat::kFileBegin);
}

// Leaves the .arc file and its table open for the next entry.
bool CArchiveFile::Close() {
    loose_.Close();
    return true;
}

uint32_t CArchiveFile::GetSize() {
    if (loose_.IsOpen()) return loose_.GetSize();
    if (const ARCHIVE_ENTRY* entry = CurrentEntry())
        return (flags_ & kCompressed) ? entry->decodedSize : entry->storedSize;
    throw CString(MakeFormattedString(kSizeError, current_.c_str()));
}

uint32_t CArchiveFile::Tell() {
    if (loose_.IsOpen()) return loose_.Tell();
    if (CurrentEntry() != nullptr) return CFile::Tell();
    throw CString(MakeFormattedString(kTellError, current_.c_str()));
}

bool CArchiveFile::Exists(CStringUTF8 name) {
    // Checked even when the archive did not open, so plain files are still found.
    if (plat::PathExists(name.Str())) return true;
    return IsOpened() && FindEntry(name) != nullptr;
}

void CArchiveFile::ReadEntry(void* destination) {
    auto fail = [this]() { throw CString(ReadErrorMessage(current_)); };
    if (loose_.IsOpen()) {
        const uint32_t size = loose_.GetSize();
        if (size == 0xFFFFFFFFu || !loose_.ReadExact(destination, size)) fail();
        return;
    }
    // With no archive and no plain file there is nothing to read, and no error is raised.
    if (!IsOpened()) return;
    const ARCHIVE_ENTRY* entry = CurrentEntry();
    if (entry == nullptr) fail();
    if ((flags_ & kCompressed) == 0) {
        if (!ReadExact(destination, entry->storedSize)) fail();
        return;
    }
    // Only grows the thread's buffer when needed; its capacity is kept for later reads.
    tScratch.resize(entry->storedSize);
    if (!ReadExact(tScratch.data(), entry->storedSize)) fail();
    // Every byte of the destination must come from the stream: a stream that
    // is cut short, overruns the decoded size or falls short of it fails.
    size_t produced = 0;
    // Checking produced against decodedSize makes a stream that ends early fail, even if
    // LzssDecode itself succeeds.
    if (!LzssDecode(tScratch.data(), tScratch.size(), static_cast<uint8_t*>(destination),
                    entry->decodedSize, &produced) ||
        produced != entry->decodedSize)
        fail();
}

plat::FileHandle CArchiveFile::DuplicateHandle() {
    plat::FileHandle h = plat::kNoHandle;
    // The plain file's handle comes first, matching the order OpenEntry and GetSize use.
    if (loose_.IsOpen())
        h = loose_.DuplicateForRead();
    else if (CurrentEntry() != nullptr)
        h = DuplicateForRead();
    if (h == plat::kNoHandle) throw CString(MakeFormattedString(kHandleError, current_.c_str()));
    return h;
}

std::vector<CStringUTF8> SplitArchiveList(const CStringUTF8& text) {
    std::vector<CStringUTF8> names;
    std::string name;
    // Characters are kept as they are, spaces included; only ';' splits.
    for (char c : text.Str()) {
        if (c == ';') {
            names.emplace_back(name);
            name.clear();
        } else {
            name.push_back(c);
        }
    }
    names.emplace_back(name);
    return names;
}

CArchiveManager::CArchiveManager(CStringUTF8 list, bool compressed, bool reportErrors) {
    Open(list, compressed, reportErrors);
}

CArchiveManager::~CArchiveManager() {
    CloseAll();
}

void CArchiveManager::Open(CStringUTF8 list, bool compressed, bool reportErrors) {
    compressed_ = compressed;
    for (const CStringUTF8& name : SplitArchiveList(list)) {
        auto archive = std::make_unique<CArchiveFile>();
        // A throwing open leaves this archive out while the archives already added stay.
        archive->OpenArchive(name, compressed, reportErrors);
        // Appended even when unopened, so names_[i] always names archives_[i], which
        // UnopenedArchiveMessage relies on.
        names_.push_back(name);
        archives_.push_back(std::move(archive));
    }
}

CStringUTF8 CArchiveManager::ArchiveList() const {
    CStringUTF8 list;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (i > 0) list += ";";
        list += names_[i];
    }
    return list;
}

void CArchiveManager::UseOwnUpdateArchive(std::unique_ptr<CArchiveFile> archive) {
    // Set even for a null archive, so a manager given null searches no update archive at all.
    ownUpdate_ = true;
    ownUpdateArchive_ = std::move(archive);
}

CArchiveFile* CArchiveManager::SearchedUpdateArchive() const {
    return ownUpdate_ ? ownUpdateArchive_.get() : UpdateArchive();
}

CStringUTF8 CArchiveManager::UnopenedArchiveMessage() const {
    for (size_t i = 0; i < archives_.size(); ++i) {
        if (archives_[i]->IsOpened()) continue;
        // kBroken tells a short header apart from a file that could not be opened.
        if (archives_[i]->Flags() & CArchiveFile::kBroken) return HeaderErrorMessage(names_[i]);
        return MissingArchiveMessage(names_[i], archives_[i]->OpenError());
    }
    return CStringUTF8();
}

CStringUTF8 MissingArchiveMessage(const CStringUTF8& archive, uint32_t error) {
    const int32_t language = PlayerLanguage();
    return TellFixedText(MakeFormattedString(kMissingError, archive.c_str()), 3,
                         BrokenFile::kArchiveNotOpened, language, FileErrorText(error, language));
}

CStringUTF8 ReadErrorMessage(const CStringUTF8& name) {
    return MakeFormattedString(BrokenFileFormat(BrokenFile::kReadFailure, PlayerLanguage()),
                               name.c_str());
}

CStringUTF8 HeaderErrorMessage(const CStringUTF8& archive) {
    return MakeFormattedString(BrokenFileFormat(BrokenFile::kArchiveHeader, PlayerLanguage()),
                               archive.c_str());
}

void CArchiveManager::CloseAll() {
    // Cleared first because current_ points into archives_, which is destroyed next; the manager's
    // own update archive is kept.
    current_ = nullptr;
    archives_.clear();
    names_.clear();
}

bool CArchiveManager::Exists(CStringUTF8 name) {
    if (CArchiveFile* update = SearchedUpdateArchive(); update && update->Exists(name)) return true;
    for (auto& archive : archives_)
        if (archive->Exists(name)) return true;
    return false;
}

void CArchiveManager::OpenEntry(CStringUTF8 name) {
    // Each OpenEntry also tries a plain file, so a plain file found here is preferred over every
    // archived entry.
    if (CArchiveFile* update = SearchedUpdateArchive(); update && update->OpenEntry(name)) {
        current_ = update;
        return;
    }
    for (auto& archive : archives_) {
        if (archive->OpenEntry(name)) {
            current_ = archive.get();
            return;
        }
    }
    throw CString(MakeFormattedString(kOpenError, name.c_str()));
}

void CArchiveManager::CloseEntry() {
    if (current_) current_->Close();
    current_ = nullptr;
}

// The buffer must hold GetSize() bytes of the entry made current by OpenEntry.
void CArchiveManager::Read(void* buffer) {
    if (current_) current_->ReadEntry(buffer);
}

uint32_t CArchiveManager::GetSize() {
    return current_ ? current_->GetSize() : 0;
}

uint32_t CArchiveManager::Tell() {
    return current_ ? current_->Tell() : 0;
}

plat::FileHandle CArchiveManager::DuplicateHandle() {
    return current_ ? current_->DuplicateHandle() : plat::kNoHandle;
}
