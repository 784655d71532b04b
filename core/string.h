// The engine's one text type: UTF-8 bytes that also answer in characters and
// display columns. Copied by value everywhere.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CStringBase {
public:
    CStringBase() = default;
    CStringBase(const CStringBase& other) : text_(other.text_) {}
    CStringBase(CStringBase&& other) noexcept : text_(std::move(other.text_)) {
        other.text_.clear();
        other.Changed();
    }
    CStringBase& operator=(const CStringBase& other) {
        if (this != &other) {
            text_ = other.text_;
            Changed();
        }
        return *this;
    }
    // A moved-from string is left empty with its caches cleared.
    CStringBase& operator=(CStringBase&& other) noexcept {
        if (this != &other) {
            text_ = std::move(other.text_);
            other.text_.clear();
            other.Changed();
            Changed();
        }
        return *this;
    }
    virtual ~CStringBase() = default;

    virtual void InvalidateCache();
    virtual void FormatV(const char* format, va_list args);
    virtual void LoadString(uint32_t id);
    virtual int FindFrom(const std::string& needle, int start);
    virtual void ReplaceChar(char from, char to);
    virtual void ReplaceAll(const std::string& what, const std::string& with);
    virtual void Replace(size_t pos, size_t count, const std::string& with);
    virtual void MakeUpper();
    virtual void MakeLower();
    virtual void TruncateToWidth(int columns);
    virtual int GetCharOffset(int n);
    virtual int GetCharBytes(unsigned char lead) const;
    virtual bool IsWideChar(const std::string& oneChar) const;
    virtual bool IsEmpty() const { return text_.empty(); }
    virtual std::string GetStdString() const { return text_; }
    virtual void Clear();
    virtual void Erase(size_t pos, size_t count);
    virtual const char* GetBuffer() const { return text_.c_str(); }
    virtual char GetByte(size_t i) const { return text_[i]; }
    virtual int GetCharCount();
    virtual int GetWidth();
    virtual int GetLength() const { return static_cast<int>(text_.size()); }
    virtual int Find(const std::string& needle) const;
    virtual int Find(const char* needle) const { return Find(std::string(needle)); }
    virtual int Find(char c) const;
    virtual int ReverseFind(const std::string& needle) const;
    virtual int ReverseFind(const char* needle) const { return ReverseFind(std::string(needle)); }
    virtual int ReverseFind(char c) const;
    virtual int ToInt() const;
    virtual long ToLong() const;
    virtual float ToFloat() const;
    virtual double ToDouble() const;
    virtual bool ToBool() const { return text_ == "1"; }
    // The text rebuilt as UTF-16 on each call (never cached between changes).
    virtual const char16_t* GetWide();
    virtual std::string GetCharAt(int n);
    virtual void Assign(const std::string& s);
    virtual void Assign(const char* s);
    virtual void Assign(char c);
    virtual void Append(const std::string& s);
    virtual void Append(const char* s);
    virtual void Append(char c);
    virtual bool Equals(const std::string& s) const { return text_ == s; }
    virtual bool Equals(const char* s) const { return text_ == s; }
    virtual bool NotEquals(const std::string& s) const { return !Equals(s); }
    virtual bool NotEquals(const char* s) const { return !Equals(s); }
    virtual std::string Concat(const std::string& s) const { return text_ + s; }
    virtual std::string Concat(const char* s) const { return text_ + s; }
    virtual std::string Concat(char c) const { return text_ + c; }
    virtual std::u16string ToWideString() const;
    virtual std::string ToAnsiString() const { return text_; }
    virtual std::u16string GetWideString() const { return std::u16string(); }
    virtual std::string FromWideString(const std::u16string&) const { return std::string(); }
    virtual void OnChanged() {}
    virtual std::string GetCharString(int n);
    virtual std::pair<int, int> GetCharMetrics();

    const std::string& Str() const { return text_; }
    const char* c_str() const { return text_.c_str(); }

protected:
    void Changed() {
        InvalidateCache();
        OnChanged();
    }
    void BuildIndex();

    std::string text_;
    std::u16string wide_;
    std::map<int32_t, int32_t> index_;
    int32_t count_ = -1;
    int32_t width_ = -1;
};

class CStringUTF8 : public CStringBase {
public:
    CStringUTF8() = default;
    CStringUTF8(const char* utf8) { text_ = utf8 ? utf8 : ""; }
    CStringUTF8(const std::string& utf8) { text_ = utf8; }
    CStringUTF8(const char16_t* utf16);
    CStringUTF8(const std::u16string& utf16);
    explicit CStringUTF8(const CStringBase& other) { text_ = other.Str(); }
    CStringUTF8(const CStringUTF8& other) = default;
    CStringUTF8(CStringUTF8&& other) noexcept = default;
    CStringUTF8& operator=(const CStringUTF8& other) = default;
    CStringUTF8& operator=(CStringUTF8&& other) noexcept = default;
    CStringUTF8& operator=(const char* s) {
        Assign(s);
        return *this;
    }
    CStringUTF8& operator=(const std::string& s) {
        Assign(s);
        return *this;
    }

    int GetCharBytes(unsigned char lead) const override;
    bool IsWideChar(const std::string& oneChar) const override;
    std::u16string ToWideString() const override;
    std::string ToAnsiString() const override;
    std::u16string GetWideString() const override { return ToWideString(); }
    std::string FromWideString(const std::u16string& wide) const override;

    CStringUTF8 Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CStringUTF8 AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CStringUTF8 GetPart(int n) { return CStringUTF8(GetCharAt(n)); }

    bool operator==(const CStringUTF8& o) const { return text_ == o.text_; }
    bool operator!=(const CStringUTF8& o) const { return text_ != o.text_; }
    bool operator<(const CStringUTF8& o) const;  // unsigned byte order
    CStringUTF8& operator+=(const std::string& s) {
        Append(s);
        return *this;
    }
    CStringUTF8& operator+=(const char* s) {
        Append(s);
        return *this;
    }
    CStringUTF8& operator+=(const CStringUTF8& s) {
        Append(s.Str());
        return *this;
    }
    CStringUTF8 operator+(const CStringUTF8& s) const { return CStringUTF8(text_ + s.text_); }
    CStringUTF8 operator+(const char* s) const { return CStringUTF8(text_ + s); }
};

// The key order of every string-keyed map: unsigned byte-wise, a prefix first.
struct CStringLess {
    bool operator()(const CStringBase& a, const CStringBase& b) const;
    bool operator()(const std::string& a, const std::string& b) const;
};

// Error-message exceptions: thrown by value, caught by reference.
class CString : public CStringUTF8 {
public:
    using CStringUTF8::CStringUTF8;
    CString(const CStringUTF8& s) : CStringUTF8(s) {}
};
class CExecException : public CStringUTF8 {
public:
    using CStringUTF8::CStringUTF8;
    CExecException(const CStringUTF8& s) : CStringUTF8(s) {}
};

CStringUTF8 MakeFormattedString(const char* format, ...) __attribute__((format(printf, 1, 2)));
CStringUTF8 MakeFormattedStringV(const char* format, va_list args);

// Conversions between UTF-8, UTF-16 and the system code page (CP932).
std::u16string AnsiToWide(const std::string& s);
std::string WideToAnsi(const std::u16string& s);
std::string WideToUtf8(const std::u16string& s);
std::u16string Utf8ToWide(const std::string& s);
// Code point of the first character; 0 for an unpaired high surrogate.
uint32_t CodePointFromUtf16(const std::u16string& s);
// True when the first character of s takes two display columns.
bool IsWideCharacter(const std::string& s);
// East Asian Width of a code point: true for F, W, A and unassigned.
bool IsWideCodePoint(uint32_t cp);

// Whether the system counts as at least this Windows version. The engine
// answers as a current system (10.0), the least form that keeps every
// "newer system" path of the settings.
bool IsWindowsVersionAtLeast(uint32_t major, uint32_t minor);

// Adds "\" when the path ends in a name; returns the (possibly changed) path.
CStringUTF8 EnsureTrailingBackslash(CStringUTF8& path);

// Shows a message box through the application (type is a Win32 box type).
int ShowMessageBox(uint32_t type, CStringUTF8 text);
// The application's message box that ShowMessageBox reaches; without one the
// box is captioned with the program's path. Set before other threads run.
using MessageBoxRoute = int (*)(uint32_t type, const CStringUTF8& text);
void SetMessageBoxRoute(MessageBoxRoute route);
