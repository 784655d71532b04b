/*
 * Loads, queries, edits and writes back the engine's XML documents. Raw file bytes are first
 * turned into UTF-8 by DecodeText, then CXMLParser walks the text once and builds CXMLElement
 * nodes owned by the document's deque, registering each named element in the path index. Lookups
 * and edits go through that index by whole slash path, with CreateElementPath filling in missing
 * parents. Serialize walks the tree back into text, replaying the recorded line breaks and
 * indenting with tabs. Save numbers each set of bytes it takes so that overlapping saves on
 * several threads never replace newer file contents with older ones.
 */
#include "core/xml.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/path.h"

// ---- CFilePath --------------------------------------------------------------

CStringUTF8 CFilePath::GetFolder() const {
    // Drive and folder are joined as the split returns them, so the folder keeps its trailing
    // separator, e.g. "Save/" for "Save/config.xml".
    plat::PathParts parts = plat::SplitPath(text_.ToWideString(), 260);
    return CStringUTF8(parts.drive + parts.dir);
}

void CFilePath::SplitFolderComponents() {
    // Cleared first so a second call does not append to the components of the first.
    ClearComponents();
    // Only the folder part is walked, and a run is stored only when a separator ends it, so
    // "/Config/Sound\" gives Config and Sound while "a/b" gives only a.
    std::u16string folder = plat::SplitPath(text_.ToWideString(), 260).dir;
    std::u16string run;
    for (char16_t c : folder) {
        if (c == u'/' || c == u'\\') {
            // Empty runs from leading or doubled separators are skipped.
            if (!run.empty()) components_.emplace_back(run);
            run.clear();
        } else {
            run.push_back(c);
        }
    }
}

// ---- elements ---------------------------------------------------------------

CXMLElement::CXMLElement(std::string_view name, CXMLElement* parentElement)
    : tag(name), parent(parentElement) {
    // The root has no parent and keeps an empty path, so its children's paths begin with "/", as
    // in "/Config".
    if (parent != nullptr) {
        path.reserve(parent->path.size() + 1 + name.size());
        path = parent->path;
        path += '/';
        path += name;
    }
}

namespace {

// The load fault messages; kNoEndTag and kTooDeep are printf formats that take the tag name
// through %s.
const char kNoHeader[] = "XML ヘッダーが存在しません。";
const char kNoHeaderEnd[] = "XML ヘッダーの終端子が存在しません。";
const char kBadVersion[] = "XML バージョン定義に不正な文字列が存在します。";
const char kBadEncoding[] = "XML エンコード定義に不正な文字列が存在します。";
const char kBadHeader[] = "XML ヘッダーに不正な文字列が存在します。";
const char kNoEndTag[] = "%s の終端子が見つかりません";
const char kNoCommentEnd[] = "コメントの終端子が見つかりません";
const char kTooDeep[] = "%s の階層が深すぎます";

// The characters of header names; ReadName stops at any other, so it returns an empty name when
// the current character is not one of these.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_';
}

// The three entities that values are saved with.
void DecodeEntities(std::string& s) {
    // Text without any '&' is left untouched and not copied.
    if (s.find('&') == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '&') {
            // Only the three entities are matched; anything else after '&', such as "&quot;", is
            // copied byte by byte, so "a&lt;b&x" becomes "a<b&x".
            std::string_view rest(s.data() + i, s.size() - i);
            if (rest.substr(0, 5) == "&amp;") {
                out += '&';
                i += 5;
                continue;
            }
            if (rest.substr(0, 4) == "&lt;") {
                out += '<';
                i += 4;
                continue;
            }
            if (rest.substr(0, 4) == "&gt;") {
                out += '>';
                i += 4;
                continue;
            }
        }
        out += s[i++];
    }
    s.swap(out);
}

// The inverse of DecodeEntities; quotes stay as they are, since no attributes are ever written.
void AppendEscaped(std::string& out, const std::string& value) {
    for (char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
}

// The text by its first bytes: UTF-16LE, UTF-8 or the system code page.
// Each ends at its first zero character.
std::string DecodeText(const std::string& raw) {
    const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
    // A UTF-16LE byte-order mark: the bytes after it are read as little-endian pairs until a zero
    // unit.
    if (raw.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        std::u16string units;
        for (size_t i = 2; i + 1 < raw.size(); i += 2) {
            char16_t u = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
            if (u == 0) break;
            units.push_back(u);
        }
        // With an odd size the last byte has no partner; it is kept as a unit of its own only when
        // it is non-zero and no zero unit stopped the loop. Example: FF FE 41 00 42 reads unit
        // 0x0041, units.size() is 1 == (5-3)/2, so 0x42 is added and the text is "AB".
        if (raw.size() % 2 == 1 && b[raw.size() - 1] != 0 && units.size() == (raw.size() - 3) / 2) {
            units.push_back(static_cast<char16_t>(b[raw.size() - 1]));  // last odd byte
        }
        return plat::Utf16ToUtf8(units);
    }
    // The UTF-8 mark is dropped and the text cut at its first NUL; without a NUL, find gives npos
    // and substr keeps everything.
    if (raw.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        std::string_view text(raw.data() + 3, raw.size() - 3);
        return std::string(text.substr(0, text.find('\0')));
    }
    std::string_view text(raw);
    text = text.substr(0, text.find('\0'));
    // Pure ASCII is returned as it is; any byte of 0x80 or above makes the whole text be read as
    // the system code page and converted through UTF-16.
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return std::string(text);
    return plat::Utf16ToUtf8(plat::AnsiToUtf16(text));
}

}  // namespace

// Reads the text character by character. The syntax characters are all
// ASCII, so the UTF-8 bytes of any other character are taken one by one as
// ordinary text, which gives the same result as taking them whole.
class CXMLParser {
public:
    // The text is held by reference, so it must outlive the parser, as the local string in
    // LoadFromBytes does.
    CXMLParser(CXMLDocument& doc, const std::string& text) : doc_(doc), t_(text) {}

    void Parse() {
        ParseHeader();
        ParseBody();
    }

private:
    // The only way a parse stops early; LoadFromBytes catches the exception and keeps it as the
    // last error.
    [[noreturn]] void Fail(const CStringUTF8& message, uint32_t line) {
        throw CXMLException{message, line};
    }
    bool More() const { return pos_ < t_.size(); }
    char Cur() const { return More() ? t_[pos_] : '\0'; }
    void Advance() {
        if (!More()) return;
        // Lines are counted on '\n' alone, so a CRLF pair counts once.
        if (t_[pos_] == '\n') ++line_;
        ++pos_;
    }
    void Advance(int n) {
        while (n-- > 0) Advance();
    }
    void SkipSpaces() {
        while (More() && (t_[pos_] == ' ' || t_[pos_] == '\t')) Advance();
    }
    std::string ReadName() {
        size_t start = pos_;
        while (More() && IsNameChar(t_[pos_])) ++pos_;
        return t_.substr(start, pos_ - start);
    }
    // The characters after the current one, tabs skipped, match seq.
    bool FollowedBy(const char* seq) const {
        // Looks from the character after the current one, skipping tabs before each expected
        // character, so "<\t/" matches FollowedBy("/") at '<'.
        size_t p = pos_ + 1;
        for (; *seq != '\0'; ++seq, ++p) {
            while (p < t_.size() && t_[p] == '\t') ++p;
            if (p >= t_.size() || t_[p] != *seq) return false;
        }
        return true;
    }
    bool AtLineBreak() const { return More() && (t_[pos_] == '\r' || t_[pos_] == '\n'); }

    void ParseHeader() {
        // The header must start at the very first character; leading spaces or line breaks fail.
        if (t_.size() < 2 || t_[0] != '<' || t_[1] != '?') Fail(kNoHeader, line_);
        Advance(2);
        SkipSpaces();
        if (ReadName() != "xml") Fail(kNoHeader, line_);
        SkipSpaces();
        std::string version, encoding;
        while (More()) {
            // An empty name on '?' ends the list; an unknown name, or an empty one on any other
            // character, fails, so the loop always consumes input or stops.
            char c = Cur();
            std::string name = ReadName();
            if (name == "version") {
                ReadAttribute(version, kBadVersion);
            } else if (name == "encoding") {
                ReadAttribute(encoding, kBadEncoding);
            } else if (c == '?') {
                break;
            } else {
                Fail(kBadHeader, line_);
            }
        }
        // The "?>" is checked by look-ahead that does not move pos_, tabs allowed before each
        // character.
        size_t p = pos_;
        for (char want : {'?', '>'}) {
            while (p < t_.size() && t_[p] == '\t') ++p;
            if (p >= t_.size() || t_[p] != want) Fail(kNoHeaderEnd, line_);
            ++p;
        }
        // Set only once the header is complete; an attribute that was absent leaves its string
        // empty and replaces the default.
        doc_.version_ = version;
        doc_.encoding_ = encoding;
        Advance(2);
        SkipSpaces();
        Advance();  // the line break that ends the header line, whatever it is
    }

    void ReadAttribute(std::string& out, const char* fault) {
        SkipSpaces();
        if (Cur() != '=') Fail(fault, line_);
        Advance();
        SkipSpaces();
        char quote = Cur();
        if (quote != '"' && quote != '\'') Fail(fault, line_);
        Advance();
        out.clear();
        // A value ends at its own quote or at the line end; a value left unclosed on its line is
        // kept without a fault.
        while (More() && t_[pos_] != quote && t_[pos_] != '\n') {
            out += t_[pos_];
            Advance();
        }
        if (Cur() == quote) Advance();
        SkipSpaces();
    }

    // Every character up to the next ">", which is consumed; a "<" met on
    // the way is dropped together with a "/" right behind it.
    std::string ReadTagName() {
        // Called at '<' or just after it: "</Sound>" and "Sound>" both give "Sound". Spaces are
        // kept, since everything before '>' belongs to the name.
        std::string name;
        while (More()) {
            char c = t_[pos_];
            if (c == '>') {
                Advance();
                break;
            }
            Advance();
            if (c == '<') {
                if (Cur() == '/') Advance();
                continue;
            }
            name += c;
        }
        return name;
    }

    // At "<!--": the comment with any nested comments, kept whole.
    std::string ReadComment() {
        std::string text;
        std::vector<uint32_t> openedAt;  // line of each open comment, innermost last
        while (More()) {
            char c = t_[pos_];
            // ReadComment is entered at "<!--", so the first pass always opens a level.
            if (c == '<' && FollowedBy("!--")) {
                openedAt.push_back(line_);
                text += "<!--";
                Advance(4);
            } else if (c == '-' && pos_ + 2 < t_.size() && t_[pos_ + 1] == '-' &&
                       t_[pos_ + 2] == '>') {
                // A "-->" closes the innermost open comment, and the text is complete when none
                // stays open, so "<!-- a <!-- b --> c -->" is returned whole.
                text += "-->";
                Advance(3);
                if (!openedAt.empty()) openedAt.pop_back();
                if (openedAt.empty()) return text;
            } else {
                text += c;
                Advance();
            }
        }
        // Reports the line where the innermost comment still open was started.
        Fail(kNoCommentEnd, openedAt.empty() ? line_ : openedAt.back());
    }

    // Elements are parsed with an explicit stack, so that deep nesting in a
    // damaged file cannot exhaust the thread's stack.
    void ParseBody() {
        struct Frame {
            CXMLElement* element;
            // Gathers the element's character data, including what lies between its children.
            std::string text;
        };
        std::vector<Frame> stack;
        stack.push_back({doc_.root_, std::string()});
        for (;;) {
            // push_back may move the frames, so each branch that pushes ends with continue and the
            // reference is taken again.
            Frame& f = stack.back();
            bool ended = !More();
            if (!ended && Cur() == '<') {
                if (FollowedBy("!--")) {
                    std::string comment = ReadComment();
                    // A comment becomes a child with an empty tag; it is never put in the index,
                    // so lookups skip it.
                    CXMLElement* child = doc_.NewElement(std::string_view(), f.element);
                    child->value = std::move(comment);
                    f.element->children.push_back(child);
                    // The break after "-->" is recorded so that Serialize writes it back.
                    if (AtLineBreak()) child->breakAfterEnd = 1;
                    continue;
                }
                if (FollowedBy("/")) {
                    // Text is stored, decoded, only when some was gathered; otherwise the value
                    // stays empty.
                    if (!f.text.empty()) {
                        DecodeEntities(f.text);
                        f.element->value = std::move(f.text);
                    }
                    ended = true;
                } else {
                    Advance();
                    std::string name = ReadTagName();
                    // The child's path length, e.g. "/Config" (7) + 1 + "Sound" (5) = 13, which
                    // must not pass 512.
                    if (f.element->path.size() + 1 + name.size() > CXMLDocument::kMaxPathLength)
                        Fail(MakeFormattedString(kTooDeep, name.c_str()), line_);
                    CXMLElement* child = doc_.NewElement(name, f.element);
                    // FindElement therefore finds the first of two same-path siblings; the later
                    // one stays in the tree and is still written out.
                    doc_.index_.emplace(child->path, child);  // an earlier twin keeps the entry
                    f.element->children.push_back(child);
                    if (AtLineBreak()) child->breakAfterStart = 1;
                    stack.push_back({child, std::string()});
                    continue;
                }
            }
            // Reached at an end tag or at the end of the input. In a child's frame at the end of
            // the input, ReadTagName gives "", which differs from the tag and raises kNoEndTag; in
            // the root's frame the stack empties and parsing stops, with any text that follows
            // left unread.
            if (ended) {
                CXMLElement* done = f.element;
                stack.pop_back();
                if (stack.empty()) return;
                if (ReadTagName() != done->tag)
                    Fail(MakeFormattedString(kNoEndTag, done->tag.c_str()), line_);
                if (AtLineBreak()) done->breakAfterEnd = 1;
                continue;
            }
            char c = Cur();
            // Line breaks are dropped from text, and a tab begins a run of tabs and spaces that is
            // dropped as indentation; other spaces are kept.
            if (c == '\r' || c == '\n') {
                Advance();
            } else if (c == '\t') {
                while (More() && (t_[pos_] == '\t' || t_[pos_] == ' ')) Advance();
            } else {
                f.text += c;
                Advance();
            }
        }
    }

    CXMLDocument& doc_;
    const std::string& t_;
    size_t pos_ = 0;
    uint32_t line_ = 1;
};

// ---- the document -----------------------------------------------------------

CXMLDocument::CXMLDocument(const CStringUTF8& path) : path_(path) {}

// A deque keeps element addresses fixed as more are added, so the children lists and the index may
// hold plain pointers until DeleteTree.
CXMLElement* CXMLDocument::NewElement(std::string_view name, CXMLElement* parent) {
    elements_.emplace_back(name, parent);
    return &elements_.back();
}

void CXMLDocument::DeleteTree() {
    // The index points into the elements, so both go together.
    index_.clear();
    elements_.clear();
    root_ = nullptr;
}

int CXMLDocument::Load() {
    CLockGuard guard(lock_);
    std::string raw;
    // A file that cannot be read leaves the current tree untouched.
    if (!ReadWholeFile(path_, raw)) return 0;
    return LoadFromBytes(raw);
}

int CXMLDocument::LoadFromBytes(const std::string& bytes) {
    CLockGuard guard(lock_);
    std::string text = DecodeText(bytes);
    DeleteTree();
    // Each load starts from a fresh root and an empty error. After a failure DeleteTree leaves
    // root_ null, so lookups give their defaults and CreateElementPath makes a new root.
    root_ = NewElement(std::string_view(), nullptr);
    lastError_ = CXMLException{};
    try {
        CXMLParser(*this, text).Parse();
    } catch (const CXMLException& e) {
        lastError_ = e;
        DeleteTree();
        return 0;
    }
    return 1;
}

std::string CXMLDocument::Serialize() {
    CLockGuard guard(lock_);
    // The bytes are always UTF-8, so that is the encoding declared, whatever
    // the file that was read declared.
    std::string out = "\xEF\xBB\xBF<?xml version=\"";
    out += version_;
    out += "\" encoding=\"UTF-8\" ?>\n";
    // After a failed load only the header is written.
    if (root_ == nullptr) return out;

    // Depth-first with an explicit stack; the root's children are depth 0.
    struct Frame {
        const CXMLElement* element;
        size_t next;
        int depth;
    };
    auto tabs = [&out](int depth) { out.append(static_cast<size_t>(depth), '\t'); };
    auto close = [&out](const CXMLElement* e) {
        out += "</";
        out += e->tag;
        out += '>';
        if (e->breakAfterEnd) out += '\n';
    };
    std::vector<Frame> stack;
    // The root starts at depth -1 so that its children are indented by zero tabs; the root writes
    // no tags of its own.
    stack.push_back({root_, 0, -1});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.element->children.size()) {
            if (f.element != root_) {
                // A parent's end tag is indented to its own depth after its last child.
                tabs(f.depth);
                close(f.element);
            }
            stack.pop_back();
            continue;
        }
        const CXMLElement* c = f.element->children[f.next++];
        int depth = f.depth + 1;
        if (c->tag.empty()) {  // a comment
            // Comments are written unindented, exactly as stored.
            out += c->value;
            if (c->breakAfterEnd) out += '\n';
            continue;
        }
        tabs(depth);
        out += '<';
        out += c->tag;
        out += '>';
        if (c->breakAfterStart) out += '\n';
        // A parent's own value is not written; only its children are.
        if (!c->children.empty()) {
            stack.push_back({c, 0, depth});
            continue;
        }
        // A leaf is written as "\t<Enable>1</Enable>\n" at depth 1 with an end break; an empty
        // leaf with a start break gets tabs so that its end tag lines up.
        if (!c->value.empty()) {
            AppendEscaped(out, c->value);
        } else if (c->breakAfterStart) {
            tabs(depth);
        }
        close(c);
    }
    return out;
}

namespace {
// The test hook Save calls; empty by default.
std::function<void(const CStringUTF8&)> g_saveBytesTaken;
}  // namespace

void SetSaveBytesTakenForTesting(std::function<void(const CStringUTF8& path)> taken) {
    g_saveBytesTaken = std::move(taken);
}

bool CXMLDocument::Save() {
    std::string bytes;
    uint64_t number = 0;
    {
        CLockGuard guard(lock_);
        bytes = Serialize();
        // Numbers are taken under lock_ together with the bytes, so their order is the order of
        // the snapshots.
        number = ++bytesTaken_;
    }
    if (g_saveBytesTaken) g_saveBytesTaken(path_);
    CLockGuard guard(fileLock_);
    // A save that took its bytes later has written them: they hold these
    // changes and newer ones.
    if (number < bytesWritten_) return true;
    // Make the folder (and any missing parent) first: a fresh install has no
    // save folder yet.
    std::string folder = CFilePath(path_).GetFolder().Str();
    // Each prefix that ends before a separator is made, parents first: folder "Save/" makes
    // "Save".
    for (size_t i = 0; i < folder.size(); ++i) {
        if (folder[i] != '/' && folder[i] != '\\') continue;
        std::string part = folder.substr(0, i);
        if (!part.empty() && !plat::IsDirectory(part)) plat::CreateDirectory(part);
    }
    // After a failed write bytesWritten_ is unchanged, so a save holding older bytes may still
    // write them.
    if (!WriteFileAtomically(path_, bytes.data(), static_cast<uint32_t>(bytes.size())))
        return false;
    bytesWritten_ = number;
    return true;
}

CXMLElement* CXMLDocument::FindElement(std::string_view key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : it->second;
}

CXMLElement* CXMLDocument::CreateElementPath(std::string_view key) {
    // After a failed load the root is null and has to be made first.
    if (root_ == nullptr) root_ = NewElement(std::string_view(), nullptr);
    CFilePath path{CStringUTF8(std::string(key))};
    // The trailing separator makes the last component count as a folder run for
    // SplitFolderComponents, so "/Config/Sound/Enable" gives Config, Sound and Enable.
    EnsureTrailingBackslash(path.Text());
    path.SplitFolderComponents();
    // A path that a load would refuse is not made either.
    size_t length = 0;
    // Measured as the parser measures it: "/Config/Sound/Enable" is 20 bytes.
    for (const CStringUTF8& component : path.Components()) length += 1 + component.Str().size();
    if (length > kMaxPathLength) return nullptr;
    CXMLElement* current = root_;
    std::string running;
    for (const CStringUTF8& component : path.Components()) {
        running += '/';
        running += component.Str();
        // Each prefix is looked up whole, and an existing element is reused rather than
        // duplicated.
        if (CXMLElement* found = FindElement(running)) {
            current = found;
            continue;
        }
        CXMLElement* child = NewElement(component.Str(), current);
        index_.emplace(child->path, child);
        current->children.push_back(child);
        // New elements get both breaks so that Serialize puts each on its own line.
        child->breakAfterStart = 1;
        child->breakAfterEnd = 1;
        current = child;
    }
    // The target's start break is cleared, even when it already existed, so its value sits between
    // its tags.
    if (current != root_) current->breakAfterStart = 0;
    return current;
}

int CXMLDocument::GetInt(std::string_view key, int def) {
    CLockGuard guard(lock_);
    CXMLElement* e = FindElement(key);
    // A value that is not a number gives 0, not the default.
    return e == nullptr ? def : std::atoi(e->value.c_str());
}

CStringUTF8 CXMLDocument::GetString(std::string_view key, const char* def) {
    CLockGuard guard(lock_);
    CXMLElement* e = FindElement(key);
    return e == nullptr ? CStringUTF8(def) : CStringUTF8(e->value);
}

CStringUTF8 CXMLDocument::GetString(std::string_view key, const CStringUTF8& def) {
    CLockGuard guard(lock_);
    CXMLElement* e = FindElement(key);
    return e == nullptr ? def : CStringUTF8(e->value);
}

void CXMLDocument::SetString(std::string_view key, const CStringUTF8& text) {
    CLockGuard guard(lock_);
    CXMLElement* e = FindElement(key);
    // Null comes back only for a path longer than kMaxPathLength, and the value is then dropped.
    if (e == nullptr) e = CreateElementPath(key);
    if (e != nullptr) e->value = text.Str();
}

CXMLException CXMLDocument::GetLastError() {
    CLockGuard guard(lock_);
    return lastError_;
}

CStringUTF8 CXMLDocument::GetVersion() {
    CLockGuard guard(lock_);
    return CStringUTF8(version_);
}

CStringUTF8 CXMLDocument::GetEncoding() {
    CLockGuard guard(lock_);
    return CStringUTF8(encoding_);
}

void SetXmlValue(CXMLDocument& doc, std::string_view key, int value) {
    // Room for the 11 characters of "-2147483648" and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    doc.SetString(key, CStringUTF8(buf));
}
