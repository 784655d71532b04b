// The engine's XML documents (settings and game description): a small
// dialect of nested elements with text and comments, addressed by whole
// slash paths ("/Config/Sound/Enable") through an index.
//
// Not accepted: attributes, CDATA and entity references other than &amp;,
// &lt; and &gt; (which values are written with and read back from).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/file.h"
#include "core/string.h"

// A path split into its folder components.
class CFilePath {
public:
    explicit CFilePath(const CStringUTF8& text) : text_(text) {}
    explicit CFilePath(const char16_t* text) : text_(text) {}
    ~CFilePath() { ClearComponents(); }

    // Drive and folder of the text, the folder with its trailing separator.
    CStringUTF8 GetFolder() const;
    // Fills the components with the non-empty runs of the folder part
    // ("/" and "\" both separate); the name part is ignored.
    void SplitFolderComponents();
    void ClearComponents() { components_.clear(); }

    CStringUTF8& Text() { return text_; }
    const std::vector<CStringUTF8>& Components() const { return components_; }

private:
    CStringUTF8 text_;
    std::vector<CStringUTF8> components_;
};

class CXMLElement {
public:
    // The path is the parent's path + "/" + name. Does not link itself in.
    CXMLElement(std::string_view name, CXMLElement* parent);

    std::string path;   // index key
    std::string tag;    // empty for the root and for comments
    std::string value;  // text; for a comment the whole "<!--...-->"
    CXMLElement* parent;
    std::vector<CXMLElement*> children;  // in document order, owned by the document
    uint8_t breakAfterStart = 0;         // a line break follows the start tag
    uint8_t breakAfterEnd = 0;           // a line break follows the end tag (or "-->")
};

// A syntax fault found while loading: the message and the line (from 1).
struct CXMLException {
    CStringUTF8 message;
    uint32_t line = 0;
};

class CXMLDocument {
public:
    // The longest element path a file may hold, in bytes. Settings paths
    // are a few dozen; the limit bounds the nesting depth, and with it the
    // paths every element and the index keep, to a fixed multiple of the
    // file's size. A deeper file fails to load.
    static constexpr size_t kMaxPathLength = 512;

    explicit CXMLDocument(const CStringUTF8& path);
    ~CXMLDocument() = default;
    CXMLDocument(const CXMLDocument&) = delete;
    CXMLDocument& operator=(const CXMLDocument&) = delete;

    // Reads the file: 1 on success, 0 when it cannot be read or parsed (the
    // document is then empty and every lookup gives its default).
    int Load();
    // Parses file bytes as Load does after reading them.
    int LoadFromBytes(const std::string& bytes);
    // Writes the document as UTF-8 with a byte-order mark (and declares
    // UTF-8 in its header), through a
    // temporary file renamed over the old one; creates the folder when
    // missing. False when the file could not be written (the old one stays).
    // The bytes are taken under the lock and written outside it, so readers
    // are not held while the disk flushes. Saves on several threads land in
    // the order their bytes were taken: one whose bytes are older than those
    // already written writes nothing and gives true.
    bool Save();
    // The bytes Save writes.
    std::string Serialize();

    // The element's value read with atoi, or the default when no element has
    // exactly that path.
    int GetInt(std::string_view key, int def);
    int GetInt(const char* key, int def) { return GetInt(std::string_view(key), def); }
    int GetInt(const CStringUTF8& key, int def) { return GetInt(std::string_view(key.Str()), def); }
    CStringUTF8 GetString(std::string_view key, const char* def);
    CStringUTF8 GetString(std::string_view key, const CStringUTF8& def);
    CStringUTF8 GetString(const CStringUTF8& key, const CStringUTF8& def) {
        return GetString(std::string_view(key.Str()), def);
    }
    // Sets the element's value, creating the element and its parents; a
    // path longer than kMaxPathLength is not made and the value is dropped.
    void SetString(std::string_view key, const CStringUTF8& text);
    void SetString(const char* key, const CStringUTF8& text) {
        SetString(std::string_view(key), text);
    }
    void SetString(const CStringUTF8& key, const CStringUTF8& text) {
        SetString(std::string_view(key.Str()), text);
    }

    // The fault of the last failed parse (empty message when none).
    CXMLException GetLastError();
    CStringUTF8 GetVersion();
    CStringUTF8 GetEncoding();
    const CStringUTF8& GetPath() const { return path_; }

    // Exact, case-sensitive lookup; call with the lock held.
    CXMLElement* FindElement(std::string_view key);
    // Finds or makes every element of the path; call with the lock held.
    // Null, with nothing made, when the path is longer than kMaxPathLength.
    CXMLElement* CreateElementPath(std::string_view key);
    void ClearIndex() { index_.clear(); }
    CCriticalSection& Lock() { return lock_; }

private:
    struct PathLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
    };
    friend class CXMLParser;

    CXMLElement* NewElement(std::string_view name, CXMLElement* parent);
    void DeleteTree();

    CStringUTF8 path_;
    std::string encoding_ = "Shift_JIS";
    std::string version_ = "1.0";
    CXMLElement* root_ = nullptr;
    std::deque<CXMLElement> elements_;  // every element of the tree
    std::map<std::string, CXMLElement*, PathLess> index_;
    CXMLException lastError_;
    CCriticalSection lock_;
    // Save's file writes, one at a time. Each save numbers its bytes as it
    // takes them (under lock_); the file holds those of bytesWritten_
    // (under fileLock_).
    CCriticalSection fileLock_;
    uint64_t bytesTaken_ = 0;
    uint64_t bytesWritten_ = 0;
};

// For tests: called by Save on the saving thread once it has taken the
// bytes, before it writes them (outside the document's lock). Set while no
// Save runs; null: nothing.
void SetSaveBytesTakenForTesting(std::function<void(const CStringUTF8& path)> taken);

// SetString with the integer formatted as "%d".
void SetXmlValue(CXMLDocument& doc, std::string_view key, int value);
