/*
 * Turns JSON text into a tree of nodes and writes that tree back out. Parse feeds RapidJSON's
 * reader through a depth-limiting handler into the DOM held in Document. GetRootObject then walks
 * that DOM recursively, building object, array and scalar nodes; each scalar keeps its value as
 * text plus type flags. Serialize walks the node tree through the Write overrides, which all emit
 * into one shared JsonWriter. ReadFile, Load, ToText and Save wrap these steps with CFile input
 * and output.
 */
#include "core/json.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <string>

// The buffer is declared before the writer, so it is constructed first and the writer can bind to
// it.
class JsonWriter {
public:
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> out{buffer};  // 4-space indent
};

// Lives as long as the CProfileJson and is refilled by each Parse.
struct CProfileJson::Document {
    rapidjson::Document doc;  // UTF-8, memory-pool allocator
};

namespace {

// Names of RapidJSON's parse error codes as the error text shows them.
const char* const kParseErrorNames[] = {
    "ParseErrorNone",
    "",
    "ParseErrorDocumentRootNotSingular",
    "ParseErrorValueInvalid",
    "kParseErrorObjectMissName",
    "kParseErrorObjectMissColon",
    "ParseErrorObjectMissCommaOrCurlyBracket",
    "ParseErrorArrayMissCommaOrSquareBracket",
    "ParseErrorStringUnicodeEscapeInvalidHex",
    "ParseErrorStringUnicodeSurrogateInvalid",
    "ParseErrorStringEscapeInvalid",
    "ParseErrorStringMissQuotationMark",
    "ParseErrorStringInvalidEncoding",
    "ParseErrorNumberTooBig",
    "ParseErrorNumberMissFraction",
    "ParseErrorNumberMissExponent",
    "ParseErrorTermination",
    "ParseErrorUnspecificSyntaxError",
};

// A code past the end of the table yields an empty name instead of an out-of-bounds read.
const char* ParseErrorName(rapidjson::ParseErrorCode code) {
    size_t i = static_cast<size_t>(code);
    return i < std::size(kParseErrorNames) ? kParseErrorNames[i] : "";
}

// Passes the reader's events on to the document and stops the parse when
// objects and arrays nest deeper than CProfileJson::kMaxDepth: the tree
// build, the writer and RapidJSON's own parse all recurse once per level.
class DepthLimitedHandler {
public:
    explicit DepthLimitedHandler(rapidjson::Document& doc) : doc_(doc) {}

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned i) { return doc_.Uint(i); }
    bool Int64(int64_t i) { return doc_.Int64(i); }
    bool Uint64(uint64_t i) { return doc_.Uint64(i); }
    bool Double(double d) { return doc_.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) {
        return doc_.RawNumber(s, n, copy);
    }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    // Enter runs before the document sees the event, so a container that is too deep is never
    // started. Returning false makes the reader stop the parse.
    bool StartObject() { return Enter() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType n) {
        // Each accepted start gets a matching end, so depth_ is back at 0 after a complete
        // document.
        --depth_;
        return doc_.EndObject(n);
    }
    bool StartArray() { return Enter() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) {
        --depth_;
        return doc_.EndArray(n);
    }

private:
    // Example: the root object enters level 1, so with kMaxDepth at 512 the 513th nested container
    // is refused.
    bool Enter() { return ++depth_ <= CProfileJson::kMaxDepth; }

    rapidjson::Document& doc_;
    size_t depth_ = 0;
};

// Every test that holds sets its flag, so one value can carry several. The integer 5 sets both
// kJsonInt64 and kJsonInt; 2.5 sets kJsonDouble, and also kJsonFloat because it is within float
// range.
uint16_t TypeFlagsOf(const rapidjson::Value& v) {
    uint16_t flags = 0;
    if (v.IsArray()) flags |= kJsonArray;
    if (v.IsBool()) flags |= kJsonBool;
    if (v.IsDouble()) flags |= kJsonDouble;
    if (v.IsFloat()) flags |= kJsonFloat;
    if (v.IsInt64()) flags |= kJsonInt64;
    if (v.IsInt()) flags |= kJsonInt;
    if (v.IsObject()) flags |= kJsonObject;
    if (v.IsString()) flags |= kJsonString;
    return flags;
}

// The text a scalar is held as: the first of these kinds that it has decides.
std::string ScalarText(const rapidjson::Value& v, uint16_t flags) {
    // Double is tested before the integer kinds, so 2.5 becomes "2.500000". Testing int64 before
    // int gives the same text for 32-bit values.
    if (flags & kJsonBool) return v.GetBool() ? "1" : "0";
    if (flags & kJsonDouble) return MakeFormattedString("%f", v.GetDouble()).Str();
    if (flags & kJsonFloat)
        return MakeFormattedString("%f", static_cast<double>(v.GetFloat())).Str();
    if (flags & kJsonInt64) return std::to_string(v.GetInt64());
    if (flags & kJsonInt) return std::to_string(v.GetInt());
    if (flags & kJsonString) return std::string(v.GetString(), v.GetStringLength());
    return std::string();  // null
}

// Declared ahead because FillObject and BuildNode call each other for nested containers.
std::unique_ptr<IProfileJson> BuildNode(const rapidjson::Value& v, const CStringUTF8& key);

void FillObject(IProfileJsonObject& object, const rapidjson::Value& v) {
    for (const auto& m : v.GetObject()) {
        CStringUTF8 name(std::string(m.name.GetString(), m.name.GetStringLength()));
        // Members go in in document order. A repeated name is stored twice, but Append's index
        // keeps only the first for lookups.
        object.Append(BuildNode(m.value, name));
    }
}

std::unique_ptr<IProfileJson> BuildNode(const rapidjson::Value& v, const CStringUTF8& key) {
    if (v.IsObject()) {
        auto object = std::make_unique<IProfileJsonObject>(key);
        FillObject(*object, v);
        return object;
    }
    if (v.IsArray()) {
        auto array = std::make_unique<IProfileJsonArray>(key);
        // Array elements get an empty key; only object members carry names.
        for (const auto& e : v.GetArray()) array->Append(BuildNode(e, CStringUTF8()));
        return array;
    }
    const uint16_t flags = TypeFlagsOf(v);
    auto node = std::make_unique<IProfileJson>(flags, key);
    // The kind comes from the flags and the value from the text. Example: true is stored as
    // kJsonBool with the text "1".
    node->SetString(CStringUTF8(ScalarText(v, flags)));
    return node;
}

}  // namespace

void IProfileJson::SetBool(bool v) {
    // Produces the same text ScalarText gives for booleans, so parsed and set values read back
    // alike.
    value_ = v ? "1" : "0";
}
void IProfileJson::SetDouble(double v) {
    value_ = MakeFormattedString("%f", v);
}
void IProfileJson::SetFloat(float v) {
    value_ = MakeFormattedString("%f", static_cast<double>(v));
}
void IProfileJson::SetInt(int v) {
    value_ = std::to_string(v);
}
void IProfileJson::SetInt64(int64_t v) {
    value_ = std::to_string(v);
}

// When several flags are set, the order of these tests picks the output kind, in the same order as
// ScalarText. A value flagged both double and float is written as a double.
void IProfileJson::Write(JsonWriter& writer) const {
    auto& out = writer.out;
    if (flags_ & kJsonBool) {
        out.Bool(GetBool());
    } else if (flags_ & kJsonDouble) {
        out.Double(GetDouble());
    } else if (flags_ & kJsonFloat) {
        out.Double(static_cast<double>(GetFloat()));
    } else if (flags_ & kJsonInt64) {
        out.Int64(GetInt64());
    } else if (flags_ & kJsonInt) {
        out.Int(GetInt());
    } else if (flags_ & kJsonString) {
        out.String(value_.c_str(), static_cast<rapidjson::SizeType>(value_.GetLength()), true);
    } else {
        out.Null();  // a JSON null, or a node made without a kind
    }
}

void IProfileJsonObject::Write(JsonWriter& writer) const {
    writer.out.StartObject();
    // Members are written from members_ in insertion order, so duplicate names all appear in the
    // output even though lookups find only the first.
    for (const auto& m : members_) {
        const CStringUTF8& key = m->GetKey();
        writer.out.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.GetLength()), true);
        m->Write(writer);
    }
    writer.out.EndObject();
}

IProfileJson* IProfileJsonObject::GetMember(const CStringUTF8& name) const {
    auto it = index_.find(name);
    // Looks the name up in index_, so a repeated name returns the first member appended.
    return it == index_.end() ? nullptr : it->second;
}

void IProfileJsonObject::Append(std::unique_ptr<IProfileJson> node) {
    // A null node is dropped. index_ keeps a raw pointer to the node that members_ then owns;
    // moving the unique_ptr does not move the node, so the pointer stays valid.
    if (!node) return;
    index_.emplace(node->GetKey(), node.get());
    members_.push_back(std::move(node));
}

IProfileJson* IProfileJsonObject::AddArray(const CStringUTF8& name) {
    Append(std::make_unique<IProfileJsonArray>(name));
    // Append never drops a freshly made node, so back() is the member just created.
    return members_.back().get();
}

IProfileJson* IProfileJsonObject::AddObject(const CStringUTF8& name) {
    Append(std::make_unique<IProfileJsonObject>(name));
    return members_.back().get();
}

IProfileJson* IProfileJsonObject::AddValue(const CStringUTF8& name, uint16_t flags) {
    Append(std::make_unique<IProfileJson>(flags, name));
    return members_.back().get();
}

void IProfileJsonArray::Write(JsonWriter& writer) const {
    writer.out.StartArray();
    for (const auto& e : elements_) e->Write(writer);
    writer.out.EndArray();
}

// As in the object version, null nodes are ignored.
void IProfileJsonArray::Append(std::unique_ptr<IProfileJson> node) {
    if (node) elements_.push_back(std::move(node));
}

IProfileJson* IProfileJsonArray::AddArray() {
    Append(std::make_unique<IProfileJsonArray>());
    return elements_.back().get();
}

IProfileJson* IProfileJsonArray::AddObject() {
    Append(std::make_unique<IProfileJsonObject>());
    return elements_.back().get();
}

IProfileJson* IProfileJsonArray::AddValue(uint16_t flags) {
    Append(std::make_unique<IProfileJson>(flags, CStringUTF8()));
    return elements_.back().get();
}

// root_ starts null, so Serialize gives empty text until Parse, GetRootObject or NewObject sets a
// root.
CProfileJson::CProfileJson() : document_(std::make_unique<Document>()) {}

CProfileJson::~CProfileJson() = default;

bool CProfileJson::Parse(CStringUTF8 text) {
    rapidjson::Document& doc = document_->doc;
    rapidjson::ParseResult result;
    // The result is stored outside the lambda, so the error code and offset are still available
    // after Populate returns.
    auto parse = [&](rapidjson::Document& target) {
        // The stream reads only up to the first NUL byte in text.
        rapidjson::StringStream stream(text.c_str());
        rapidjson::Reader reader;
        DepthLimitedHandler handler(target);
        result = reader.Parse(stream, handler);
        return !result.IsError();
    };
    // Populate passes the DOM itself as target, and the parsed value becomes the DOM's root only
    // when the lambda returns true.
    doc.Populate(parse);
    error_ = result.IsError();
    if (error_) {
        // Reports the error name and the byte offset where the reader stopped. root_ is not
        // touched on this path.
        errorText_ =
            MakeFormattedString("JSON 構文エラー\ncode:%s\noffset:%d",
                                ParseErrorName(result.Code()), static_cast<int>(result.Offset()));
        return false;
    }
    errorText_.Clear();
    // A valid document whose root is an array or a scalar still counts as an error, but the code
    // goes on to build an empty root object.
    if (!doc.IsObject()) {
        error_ = true;
        errorText_ = "ParseError no Object in the Document";
    }
    // Runs on both the success path and the not-an-object path, so root_ is replaced in each case.
    GetRootObject();
    return !error_;
}

void CProfileJson::GetRootObject() {
    // Replacing root_ destroys the previous tree, so any node pointers taken from it become
    // invalid.
    auto root = std::make_unique<IProfileJsonObject>();
    // Any other root value leaves the root empty.
    if (document_->doc.IsObject()) FillObject(*root, document_->doc);
    root_ = std::move(root);
}

void CProfileJson::NewObject() {
    root_ = std::make_unique<IProfileJsonObject>();
}

void CProfileJson::ReadFile(CFile& file) {
    uint32_t size = file.GetSize();
    // A reported size of 0xFFFFFFFF is treated like an empty file.
    if (size == 0xFFFFFFFFu) size = 0;
    std::string bytes(size_t{size} + 1, '\0');
    uint32_t got = 0;
    // If the read fails, got stays 0 and empty text is parsed, which fails. A short read keeps
    // only the bytes actually transferred.
    if (size != 0 && file.Read(bytes.data(), size)) got = file.Transferred();
    bytes.resize(got);
    // An input shorter than three bytes does not match, so skip stays 0 and substr is in range.
    size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    Parse(CStringUTF8(bytes.substr(skip)));
}

bool CProfileJson::Load(const CStringUTF8& path) {
    CFile file;
    if (!file.OpenRead(path)) return false;
    ReadFile(file);
    file.Close();
    return true;
}

CStringUTF8 CProfileJson::Serialize() const {
    if (!root_) return CStringUTF8();
    JsonWriter writer;
    root_->Write(writer);
    // The length is passed explicitly: GetSize is the byte count of the UTF-8 output.
    return CStringUTF8(std::string(writer.buffer.GetString(), writer.buffer.GetSize()));
}

bool CProfileJson::ToText(CFile& file) {
    CStringUTF8 text = Serialize();
    const auto size = static_cast<uint32_t>(text.GetLength());
    // Success needs both the write call and a full transfer. With no root, the text is empty and
    // size is 0.
    return file.Write(text.c_str(), size) && file.Transferred() == size;
}

void CProfileJson::Save(const CStringUTF8& path) {
    // Unlike ToText, a missing root writes nothing, so any existing file is left as it is.
    if (!root_) return;
    CStringUTF8 text = Serialize();
    // Written to a temporary file and renamed, so a failed write never
    // leaves a cut-short file in place of the old one.
    WriteFileAtomically(path, text.c_str(), static_cast<uint32_t>(text.GetLength()));
}
