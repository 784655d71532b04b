/*
 * Implements a UTF-8 string that keeps its bytes in one member, with a character count, display
 * width and character-to-byte-offset map cached beside it. Every mutating method ends with
 * Changed, which clears those caches so the next GetCharMetrics or BuildIndex walk recomputes
 * them. The walks step through characters with the virtual GetCharBytes and IsWideChar, which
 * CStringUTF8 overrides with UTF-8 lead-byte lengths and an East Asian Width lookup. Free
 * functions convert text through the platform layer, format printf-style text and route message
 * boxes through an optional callback.
 */
#include "core/string.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/system.h"
#include "resources/string_table.h"

namespace {

enum class EastAsianWidth : uint8_t { kFull, kWide, kAmbiguous, kHalf, kNarrow, kNeutral };
struct WidthRange {
    uint32_t first;
    uint32_t last;
    EastAsianWidth cls;
};
constexpr WidthRange kWidthTable[] = {
#include "east_asian_width.inc"
};

[[noreturn]] void ThrowPosition() {
    throw std::out_of_range("invalid string position");
}

}  // namespace

bool IsWideCodePoint(uint32_t cp) {
    // The table is sorted and disjoint: search by halving.
    const WidthRange* begin = std::begin(kWidthTable);
    const WidthRange* end = std::end(kWidthTable);
    // upper_bound yields the first range starting after cp, so only the range before it can
    // contain cp; a code point below every range or past that range's end counts as wide.
    const WidthRange* it = std::upper_bound(
        begin, end, cp, [](uint32_t v, const WidthRange& r) { return v < r.first; });
    if (it == begin) return true;
    --it;
    if (cp > it->last) return true;  // unassigned
    return it->cls == EastAsianWidth::kFull || it->cls == EastAsianWidth::kWide ||
           it->cls == EastAsianWidth::kAmbiguous;
}

// ---- CStringBase ----

void CStringBase::InvalidateCache() {
    index_.clear();
    count_ = -1;
    width_ = -1;
}

// Each attempt formats from a fresh va_list copy because vsnprintf consumes the one it is given.
void CStringBase::FormatV(const char* format, va_list args) {
    std::vector<char> buffer(1025);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buffer.size() - 1) break;
        // A length needing more than one 1024-byte step jumps straight to length plus two; a
        // smaller overrun or a negative error grows by 1024. Example: n = 3000 with 1025 bytes
        // resizes to 3002, and the next pass fits.
        if (n >= 0 && static_cast<size_t>(n) + 1 > buffer.size() + 1024) {
            buffer.resize(static_cast<size_t>(n) + 2);
        } else {
            buffer.resize(buffer.size() + 1024);
        }
    }
    text_.assign(buffer.data());
    Changed();
}

void CStringBase::LoadString(uint32_t id) {
    const char* s = resources::FindString(id);
    // An id with no string leaves the text empty instead of failing.
    text_ = s ? s : "";
    Changed();
}

// Steps by whole characters, so matches are found only at character boundaries; start must be a
// byte offset from 0 to the length or std::out_of_range is thrown. Returns a byte position or -1.
int CStringBase::FindFrom(const std::string& needle, int start) {
    if (start < 0 || static_cast<size_t>(start) > text_.size()) ThrowPosition();
    size_t pos = static_cast<size_t>(start);
    while (pos <= text_.size()) {
        if (text_.compare(pos, needle.size(), needle) == 0 && pos + needle.size() <= text_.size())
            return static_cast<int>(pos);
        // Testing the end position before stepping keeps the step from reading past the text; an
        // empty needle matches at start.
        if (pos == text_.size()) break;
        pos += static_cast<size_t>(GetCharBytes(static_cast<unsigned char>(text_[pos])));
    }
    return -1;
}

void CStringBase::ReplaceChar(char from, char to) {
    std::string out;
    out.reserve(text_.size());
    size_t pos = 0;
    while (pos < text_.size()) {
        size_t n = static_cast<size_t>(GetCharBytes(static_cast<unsigned char>(text_[pos])));
        n = std::min(n, text_.size() - pos);
        // Only one-byte characters equal to from are replaced, so bytes inside multi-byte
        // characters are kept; a to of 0 deletes the match.
        if (n == 1 && text_[pos] == from) {
            if (to != 0) out.push_back(to);
        } else {
            out.append(text_, pos, n);
        }
        pos += n;
    }
    text_ = std::move(out);
    Changed();
}

void CStringBase::ReplaceAll(const std::string& what, const std::string& with) {
    // An empty what would match at every position, so nothing is done.
    if (what.empty()) return;
    int pos = FindFrom(what, 0);
    while (pos >= 0) {
        text_.replace(static_cast<size_t>(pos), what.size(), with);
        Changed();
        // The search resumes after the inserted text, so replacing a with aa in ab gives aab
        // instead of looping.
        size_t next = static_cast<size_t>(pos) + with.size();
        // FindFrom throws for a start past the end, so the loop stops before calling it.
        if (next > text_.size()) break;
        pos = FindFrom(what, static_cast<int>(next));
    }
}

void CStringBase::Replace(size_t pos, size_t count, const std::string& with) {
    if (pos > text_.size()) ThrowPosition();
    text_.replace(pos, count, with);
    Changed();
}

void CStringBase::MakeUpper() {
    for (char& c : text_) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    Changed();
}

void CStringBase::MakeLower() {
    for (char& c : text_) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    Changed();
}

// Keeps whole characters from the front while they fit, one column for narrow and two for wide.
// Example: 3 columns and two wide characters keep one, using 2 columns.
void CStringBase::TruncateToWidth(int columns) {
    std::string src = std::move(text_);
    text_.clear();
    int used = 0;
    size_t pos = 0;
    while (pos < src.size()) {
        if (used >= columns) break;
        size_t n = static_cast<size_t>(GetCharBytes(static_cast<unsigned char>(src[pos])));
        n = std::min(n, src.size() - pos);
        std::string ch = src.substr(pos, n);
        if (IsWideChar(ch)) {
            if (used + 2 > columns) break;
            used += 2;
        } else {
            used += 1;
        }
        text_ += ch;
        pos += n;
    }
    Changed();
}

void CStringBase::BuildIndex() {
    index_.clear();
    int32_t n = 0;
    size_t pos = 0;
    while (pos < text_.size()) {
        // Character numbers start at 0; the map is rebuilt lazily by GetCharOffset and
        // GetCharString once Changed has cleared it.
        index_[n++] = static_cast<int32_t>(pos);
        pos += static_cast<size_t>(GetCharBytes(static_cast<unsigned char>(text_[pos])));
    }
}

int CStringBase::GetCharOffset(int n) {
    if (index_.empty()) BuildIndex();
    auto it = index_.find(n);
    // An unknown character number, including any number on an empty text, gives offset 0.
    return it == index_.end() ? 0 : it->second;
}

int CStringBase::GetCharBytes(unsigned char) const {
    return -1;
}
bool CStringBase::IsWideChar(const std::string&) const {
    return true;
}

void CStringBase::Clear() {
    text_.clear();
    Changed();
}

void CStringBase::Erase(size_t pos, size_t count) {
    if (pos > text_.size()) ThrowPosition();
    text_.erase(pos, std::min(count, text_.size() - pos));
    Changed();
}

int CStringBase::GetCharCount() {
    return GetCharMetrics().first;
}
int CStringBase::GetWidth() {
    return GetCharMetrics().second;
}

int CStringBase::Find(const std::string& needle) const {
    size_t p = text_.find(needle);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CStringBase::Find(char c) const {
    size_t p = text_.find(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CStringBase::ReverseFind(const std::string& needle) const {
    size_t p = text_.rfind(needle);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CStringBase::ReverseFind(char c) const {
    size_t p = text_.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CStringBase::ToInt() const {
    return std::atoi(text_.c_str());
}
long CStringBase::ToLong() const {
    return std::atol(text_.c_str());
}
float CStringBase::ToFloat() const {
    return static_cast<float>(std::atof(text_.c_str()));
}
double CStringBase::ToDouble() const {
    return std::strtod(text_.c_str(), nullptr);
}

const char16_t* CStringBase::GetWide() {
    wide_ = ToWideString();
    return wide_.c_str();
}

std::string CStringBase::GetCharAt(int n) {
    return GetCharString(n);
}

void CStringBase::Assign(const std::string& s) {
    text_ = s;
    Changed();
}
void CStringBase::Assign(const char* s) {
    text_ = s ? s : "";
    Changed();
}
void CStringBase::Assign(char c) {
    text_.assign(1, c);
    Changed();
}
void CStringBase::Append(const std::string& s) {
    text_ += s;
    Changed();
}
void CStringBase::Append(const char* s) {
    if (s) text_ += s;
    Changed();
}
void CStringBase::Append(char c) {
    text_ += c;
    Changed();
}

std::u16string CStringBase::ToWideString() const {
    return AnsiToWide(text_);
}

std::string CStringBase::GetCharString(int n) {
    if (index_.empty()) BuildIndex();
    auto it = index_.find(n);
    // An out-of-range n gives an empty string; otherwise the character's bytes, clamped at the
    // text end.
    if (it == index_.end()) return std::string();
    size_t off = static_cast<size_t>(it->second);
    size_t len = static_cast<size_t>(GetCharBytes(static_cast<unsigned char>(text_[off])));
    return text_.substr(off, std::min(len, text_.size() - off));
}

std::pair<int, int> CStringBase::GetCharMetrics() {
    // A count_ of -1 marks the cache stale. One walk then counts characters and widths, and later
    // calls reuse the pair until Changed resets it.
    if (count_ == -1) {
        int32_t count = 0, width = 0;
        size_t pos = 0;
        while (pos < text_.size()) {
            size_t n = static_cast<size_t>(GetCharBytes(static_cast<unsigned char>(text_[pos])));
            n = std::min(n, text_.size() - pos);
            ++count;
            width += IsWideChar(text_.substr(pos, n)) ? 2 : 1;
            pos += n;
        }
        count_ = count;
        width_ = width;
    }
    return {count_, width_};
}

// ---- CStringUTF8 ----

CStringUTF8::CStringUTF8(const char16_t* utf16) {
    if (utf16) text_ = plat::Utf16ToUtf8(std::u16string_view(utf16));
}
CStringUTF8::CStringUTF8(const std::u16string& utf16) {
    text_ = WideToUtf8(utf16);
}

int CStringUTF8::GetCharBytes(unsigned char lead) const {
    // ASCII, continuation bytes and invalid leads count as one byte, so every walk advances.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

bool CStringUTF8::IsWideChar(const std::string& oneChar) const {
    // Every ASCII character is narrow or neutral: one column.
    if (!oneChar.empty() && static_cast<unsigned char>(oneChar[0]) < 0x80) return false;
    // The character goes through UTF-16 to a code point for the width table.
    return IsWideCodePoint(CodePointFromUtf16(Utf8ToWide(oneChar)));
}

std::u16string CStringUTF8::ToWideString() const {
    return Utf8ToWide(text_);
}
std::string CStringUTF8::ToAnsiString() const {
    return WideToAnsi(Utf8ToWide(text_));
}
std::string CStringUTF8::FromWideString(const std::u16string& wide) const {
    return WideToUtf8(wide);
}

CStringUTF8 CStringUTF8::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    // Returns a copy of the string after formatting it in place.
    return *this;
}

CStringUTF8 CStringUTF8::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CStringUTF8 tmp = MakeFormattedStringV(format, args);
    va_end(args);
    Append(tmp.Str());
    return *this;
}

bool CStringUTF8::operator<(const CStringUTF8& o) const {
    return CStringLess()(text_, o.text_);
}

bool CStringLess::operator()(const CStringBase& a, const CStringBase& b) const {
    return (*this)(a.Str(), b.Str());
}
bool CStringLess::operator()(const std::string& a, const std::string& b) const {
    // std::string compares chars with char_traits<char>, which is unsigned.
    return a.compare(b) < 0;
}

CStringUTF8 MakeFormattedStringV(const char* format, va_list args) {
    CStringUTF8 s;
    s.FormatV(format, args);
    return s;
}

CStringUTF8 MakeFormattedString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CStringUTF8 s = MakeFormattedStringV(format, args);
    va_end(args);
    return s;
}

// The conversions take their input as NUL-terminated text: anything after an
// embedded NUL is not part of the text.
namespace {
std::string_view UpToNul(const std::string& s) {
    return std::string_view(s.c_str());
}
std::u16string_view UpToNul(const std::u16string& s) {
    return std::u16string_view(s.c_str());
}
}  // namespace

std::u16string AnsiToWide(const std::string& s) {
    return plat::AnsiToUtf16(UpToNul(s));
}
std::string WideToAnsi(const std::u16string& s) {
    return plat::Utf16ToAnsi(UpToNul(s));
}
std::string WideToUtf8(const std::u16string& s) {
    return plat::Utf16ToUtf8(UpToNul(s));
}
std::u16string Utf8ToWide(const std::string& s) {
    return plat::Utf8ToUtf16(UpToNul(s));
}

uint32_t CodePointFromUtf16(const std::u16string& s) {
    if (s.empty()) return 0;
    char16_t hi = s[0];
    if (hi >= 0xD800 && hi <= 0xDBFF) {
        if (s.size() >= 2 && s[1] >= 0xDC00 && s[1] <= 0xDFFF)
            return 0x10000 + ((static_cast<uint32_t>(hi) - 0xD800) << 10) + (s[1] - 0xDC00u);
        return 0;
    }
    return hi;
}

bool IsWideCharacter(const std::string& s) {
    CStringUTF8 u(s);
    // GetCharAt(0) is empty for an empty s, so only the first character decides.
    return u.IsWideChar(u.GetCharAt(0));
}

CStringUTF8 EnsureTrailingBackslash(CStringUTF8& path) {
    plat::PathParts parts = plat::SplitPath(path.ToWideString(), 261);
    // Appends only when the split path has a file-name part, so a path that already ends in a
    // separator stays unchanged. The argument itself is changed, and a copy is returned.
    if (!parts.fname.empty()) path.Append('\\');
    return path;
}

bool IsWindowsVersionAtLeast(uint32_t major, uint32_t minor) {
    constexpr uint32_t kMajor = 10, kMinor = 0;
    // Example: 6.1 and 10.0 give true; 10.1 and 11.0 give false.
    return kMajor > major || (kMajor == major && kMinor >= minor);
}

namespace {
MessageBoxRoute g_messageBoxRoute = nullptr;
}  // namespace

void SetMessageBoxRoute(MessageBoxRoute route) {
    g_messageBoxRoute = route;
}

int ShowMessageBox(uint32_t type, CStringUTF8 text) {
    // An installed route handles the box; otherwise the platform box is shown, captioned with the
    // executable path.
    if (g_messageBoxRoute != nullptr) return g_messageBoxRoute(type, text);
    std::string exe = plat::ExecutablePath();
    return plat::MessageBox(exe, text.Str(), type);
}
