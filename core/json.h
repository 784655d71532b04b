// JSON documents as a tree of nodes, read and written with RapidJSON.
//
// Every scalar is held as text and converted on each get; a node's type flags
// decide how it is written back. Integers are 32-bit values as far as the
// getters are concerned.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/file.h"
#include "core/string.h"

// Type flags of a node: every RapidJSON type test that holds for the value.
enum : uint16_t {
    kJsonArray = 0x01,
    kJsonBool = 0x02,
    kJsonDouble = 0x04,
    kJsonFloat = 0x08,  // a double within the range of float
    kJsonInt64 = 0x10,
    kJsonInt = 0x20,
    kJsonObject = 0x40,
    kJsonString = 0x80,
};

class JsonWriter;  // the serialiser, private to json.cpp

// A node: a scalar (IProfileJson itself), an object or an array. The
// operations of the other kinds do nothing and give null or false.
class IProfileJson {
public:
    IProfileJson(uint16_t flags, const CStringUTF8& key) : flags_(flags), key_(key) {}
    virtual ~IProfileJson() = default;
    IProfileJson(const IProfileJson&) = delete;
    IProfileJson& operator=(const IProfileJson&) = delete;

    // Writes the node's value (its key is written by the object holding it).
    virtual void Write(JsonWriter& writer) const;
    // Object: the member of that name, or null.
    virtual IProfileJson* GetMember(const CStringUTF8&) const { return nullptr; }
    // Array: element n, or null when n is not below the element count.
    virtual IProfileJson* GetAt(size_t) const { return nullptr; }
    virtual bool HasMember(const CStringUTF8&) const { return false; }
    // New empty members (object, by name) or elements (array), appended and
    // returned.
    virtual IProfileJson* AddArray(const CStringUTF8&) { return nullptr; }
    virtual IProfileJson* AddArray() { return nullptr; }
    virtual IProfileJson* AddObject(const CStringUTF8&) { return nullptr; }
    virtual IProfileJson* AddObject() { return nullptr; }
    // New scalar members or elements with empty text and the flags given.
    virtual IProfileJson* AddValue(const CStringUTF8&, uint16_t) { return nullptr; }
    virtual IProfileJson* AddValue(uint16_t) { return nullptr; }
    // Takes a node made by the caller: an object files it under the node's
    // own key. Scalars delete it.
    virtual void Append(std::unique_ptr<IProfileJson> node) { (void)node; }

    bool GetBool() const { return value_.ToBool(); }
    double GetDouble() const { return value_.ToDouble(); }
    float GetFloat() const { return value_.ToFloat(); }
    int64_t GetInt64() const { return value_.ToInt(); }
    int GetInt() const { return value_.ToInt(); }
    CStringUTF8 GetString() const { return value_; }

    // The setters change the text only; the node keeps its kind.
    void SetBool(bool v);
    void SetDouble(double v);
    void SetFloat(float v);
    void SetInt(int v);
    void SetInt64(int64_t v);
    void SetString(const CStringUTF8& v) { value_ = v; }

    uint16_t GetTypeFlags() const { return flags_; }
    const CStringUTF8& GetKey() const { return key_; }

protected:
    uint16_t flags_;
    CStringUTF8 key_;
    CStringUTF8 value_;
};

class IProfileJsonObject : public IProfileJson {
public:
    explicit IProfileJsonObject(const CStringUTF8& key = CStringUTF8())
        : IProfileJson(kJsonObject, key) {}

    void Write(JsonWriter& writer) const override;
    IProfileJson* GetMember(const CStringUTF8& name) const override;
    bool HasMember(const CStringUTF8& name) const override { return index_.count(name) != 0; }
    IProfileJson* AddArray(const CStringUTF8& name) override;
    IProfileJson* AddObject(const CStringUTF8& name) override;
    IProfileJson* AddValue(const CStringUTF8& name, uint16_t flags) override;
    void Append(std::unique_ptr<IProfileJson> node) override;
    using IProfileJson::AddArray;
    using IProfileJson::AddObject;
    using IProfileJson::AddValue;

    // The members in the order they were read or added.
    const std::vector<std::unique_ptr<IProfileJson>>& Members() const { return members_; }

private:
    std::vector<std::unique_ptr<IProfileJson>> members_;
    // When a name repeats, the first member keeps it.
    std::map<CStringUTF8, IProfileJson*, CStringLess> index_;
};

class IProfileJsonArray : public IProfileJson {
public:
    explicit IProfileJsonArray(const CStringUTF8& key = CStringUTF8())
        : IProfileJson(kJsonArray, key) {}

    void Write(JsonWriter& writer) const override;
    IProfileJson* GetAt(size_t n) const override {
        return n < elements_.size() ? elements_[n].get() : nullptr;
    }
    IProfileJson* AddArray() override;
    IProfileJson* AddObject() override;
    IProfileJson* AddValue(uint16_t flags) override;
    void Append(std::unique_ptr<IProfileJson> node) override;
    using IProfileJson::AddArray;
    using IProfileJson::AddObject;
    using IProfileJson::AddValue;

    size_t Count() const { return elements_.size(); }
    const std::vector<std::unique_ptr<IProfileJson>>& Elements() const { return elements_; }

private:
    std::vector<std::unique_ptr<IProfileJson>> elements_;
};

// One JSON document: parses text into the node tree and writes the tree back
// with a 4-space indent. Parse errors never throw; they set the error flag
// and text.
class CProfileJson {
public:
    // The deepest nesting of objects and arrays read (the root object is
    // level 1); a deeper document fails with the parse error of a stopped
    // parse ("ParseErrorTermination").
    static constexpr size_t kMaxDepth = 512;

    CProfileJson();
    virtual ~CProfileJson();
    CProfileJson(const CProfileJson&) = delete;
    CProfileJson& operator=(const CProfileJson&) = delete;

    // Reads the whole open file, skips a UTF-8 byte-order mark and parses.
    virtual void ReadFile(CFile& file);
    // Opens and reads a file; false when it cannot be opened (the parse
    // outcome is in the error flag).
    virtual bool Load(const CStringUTF8& path);
    // Writes the serialised root (UTF-8, no byte-order mark) to an open file.
    virtual bool ToText(CFile& file);
    // Replaces the file with the serialised root; nothing is reported.
    virtual void Save(const CStringUTF8& path);
    // Parses text. On a syntax error the root stays as it was; a root that is
    // not an object is an error too and leaves an empty root object. True on
    // success.
    virtual bool Parse(CStringUTF8 text);
    // Builds a new root from the parsed document.
    virtual void GetRootObject();
    // Makes a new empty root.
    virtual void NewObject();

    bool HasError() const { return error_; }
    const CStringUTF8& GetErrorText() const { return errorText_; }
    IProfileJsonObject* GetRoot() const { return root_.get(); }
    // The root as JSON text; empty when there is no root.
    CStringUTF8 Serialize() const;

private:
    struct Document;
    bool error_ = false;
    CStringUTF8 errorText_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<IProfileJsonObject> root_;
};
