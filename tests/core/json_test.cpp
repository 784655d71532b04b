/*
 * Tests CProfileJson, which parses text or a file into a tree of IProfileJson nodes under an
 * object root, reports failures as a formatted error text, and writes the tree back with
 * four-space indenting. The cases cover syntax errors with their codes and offsets, the nesting
 * limit, roots of the wrong kind, scalars that keep their text and type flags, member order and
 * index checks, documents built by hand, and the byte order mark in files.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/file.h"
#include "core/json.h"
#include "tests/tools/temp_dir.h"

namespace {

const char kNoObject[] = "ParseError no Object in the Document";

// Builds the expected error text from the parser's code name and the byte offset where it stopped;
// an empty input gives an empty code and offset 0.
std::string SyntaxError(const std::string& code, int offset) {
    return "JSON 構文エラー\ncode:" + code + "\noffset:" + std::to_string(offset);
}

}  // namespace

TEST(JsonTest, SyntaxErrorsNameTheirCodeAndOffset) {
    // An object holding n nested arrays.
    auto deep = [](int n) { return "{\"a\":" + std::string(n, '[') + std::string(n, ']') + "}"; };
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"{", SyntaxError("kParseErrorObjectMissName", 1)},
        {"", SyntaxError("", 0)},
        {"{} {}", SyntaxError("ParseErrorDocumentRootNotSingular", 3)},
        {"{\"a\" 1}", SyntaxError("kParseErrorObjectMissColon", 5)},
        {"{\"a\": 1 \"b\": 2}", SyntaxError("ParseErrorObjectMissCommaOrCurlyBracket", 8)},
        {"{\"a\": [1 2]}", SyntaxError("ParseErrorArrayMissCommaOrSquareBracket", 9)},
        {"{\"a\": tru}", SyntaxError("ParseErrorValueInvalid", 9)},
        {"{\"a\": \"x}", SyntaxError("ParseErrorStringMissQuotationMark", 9)},
        {"{\"a\": 1.}", SyntaxError("ParseErrorNumberMissFraction", 8)},
        // Nesting deeper than 512 levels stops at the first level too many
        // (the root object is level 1; the 512th "[" is at offset 516).
        {deep(512), SyntaxError("ParseErrorTermination", 517)},
        {deep(16000), SyntaxError("ParseErrorTermination", 517)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        CProfileJson json;
        EXPECT_FALSE(json.Parse(c.text)) << c.text;
        EXPECT_TRUE(json.HasError()) << c.text;
        EXPECT_EQ(json.GetErrorText().Str(), c.error) << c.text;
        // A syntax error on a fresh object leaves no root at all, unlike a root of the wrong kind
        // below.
        EXPECT_EQ(json.GetRoot(), nullptr) << c.text;
    }
}

TEST(JsonTest, NestingUpToTheLimitReadsAndWritesBack) {
    const std::string text = "{\"a\":" + std::string(511, '[') + std::string(511, ']') + "}";
    CProfileJson json;
    ASSERT_TRUE(json.Parse(text));
    const IProfileJson* node = json.GetRoot()->GetMember("a");
    // "a" is level 2, so 510 steps down reach the innermost of the 511 arrays, which is empty; a
    // null node stays null and fails the next assertion.
    for (int level = 2; level < 512; ++level) node = node ? node->GetAt(0) : nullptr;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetTypeFlags(), kJsonArray);
    EXPECT_EQ(node->GetAt(0), nullptr);
    CProfileJson back;
    // The written text must parse again, so writing back does not push past the nesting limit.
    EXPECT_TRUE(back.Parse(json.Serialize()));
}

TEST(JsonTest, RootThatIsNotAnObjectIsAnErrorWithAnEmptyRoot) {
    for (const char* text : {"[]", "[1, {\"a\": 2}]", "5", "\"text\"", "null", "true"}) {
        CProfileJson json;
        EXPECT_FALSE(json.Parse(text)) << text;
        EXPECT_TRUE(json.HasError()) << text;
        EXPECT_EQ(json.GetErrorText().Str(), kNoObject) << text;
        // Unlike a syntax error, a root of the wrong kind still leaves an empty object root, which
        // writes back as {}.
        ASSERT_NE(json.GetRoot(), nullptr) << text;
        EXPECT_TRUE(json.GetRoot()->Members().empty()) << text;
        EXPECT_EQ(json.Serialize().Str(), "{}") << text;
    }
}

TEST(JsonTest, SyntaxErrorKeepsThePreviousRoot) {
    CProfileJson json;
    ASSERT_TRUE(json.Parse("{\"kept\": 1}"));
    EXPECT_FALSE(json.HasError());
    // A failed parse leaves the earlier tree in place rather than clearing it.
    EXPECT_FALSE(json.Parse("{"));
    ASSERT_NE(json.GetRoot(), nullptr);
    EXPECT_TRUE(json.GetRoot()->HasMember("kept"));
}

TEST(JsonTest, ScalarsAreHeldAsTextWithTheirTypeFlags) {
    CProfileJson json;
    ASSERT_TRUE(json.Parse(
        R"({"int": 5, "half": 1.5, "yes": true, "no": false, "name": "絵", "big": 3000000000,)"
        R"( "huge": 1e300, "nothing": null})"));
    IProfileJsonObject* root = json.GetRoot();
    struct Case {
        const char* key;
        const char* text;
        uint16_t flags;
    };
    // Integers that fit 32 bits carry both integer flags, 3000000000 only the 64-bit one, and
    // 1e300 only the double flag, its text unchecked; a double reads as six decimals, a bool as 1
    // or 0, and null has no flags and empty text.
    const Case cases[] = {
        {"int", "5", kJsonInt64 | kJsonInt},
        {"half", "1.500000", kJsonDouble | kJsonFloat},
        {"yes", "1", kJsonBool},
        {"no", "0", kJsonBool},
        {"name", "絵", kJsonString},
        {"big", "3000000000", kJsonInt64},
        {"huge", nullptr, kJsonDouble},
        {"nothing", "", 0},
    };
    for (const Case& c : cases) {
        IProfileJson* node = root->GetMember(c.key);
        ASSERT_NE(node, nullptr) << c.key;
        EXPECT_EQ(node->GetTypeFlags(), c.flags) << c.key;
        if (c.text) {
            EXPECT_EQ(node->GetString().Str(), c.text) << c.key;
        }
        EXPECT_EQ(node->GetKey().Str(), c.key);
    }
    EXPECT_EQ(root->GetMember("int")->GetInt(), 5);
    EXPECT_EQ(root->GetMember("int")->GetInt64(), 5);
    EXPECT_DOUBLE_EQ(root->GetMember("half")->GetDouble(), 1.5);
    EXPECT_FLOAT_EQ(root->GetMember("half")->GetFloat(), 1.5f);
    EXPECT_TRUE(root->GetMember("yes")->GetBool());
    EXPECT_FALSE(root->GetMember("no")->GetBool());
    EXPECT_EQ(root->GetMember("absent"), nullptr);
    EXPECT_FALSE(root->HasMember("absent"));
    // A null member still counts as present.
    EXPECT_TRUE(root->HasMember("nothing"));
}

TEST(JsonTest, TreeKeepsOrderAndChecksIndexes) {
    CProfileJson json;
    ASSERT_TRUE(json.Parse(R"({"z": {"inner": [10, 20]}, "a": [], "m": [{"k": "v"}]})"));
    IProfileJsonObject* root = json.GetRoot();
    // Members keep document order, not key order.
    ASSERT_EQ(root->Members().size(), 3u);
    EXPECT_EQ(root->Members()[0]->GetKey().Str(), "z");
    EXPECT_EQ(root->Members()[1]->GetKey().Str(), "a");
    EXPECT_EQ(root->Members()[2]->GetKey().Str(), "m");

    IProfileJson* inner = root->GetMember("z")->GetMember("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetTypeFlags(), kJsonArray);
    EXPECT_EQ(inner->GetAt(1)->GetInt(), 20);
    // Array elements have an empty key.
    EXPECT_EQ(inner->GetAt(1)->GetKey().Str(), "");
    EXPECT_EQ(inner->GetAt(2), nullptr);
    // Index -1 as size_t is the largest index, which must not wrap round to a valid element.
    EXPECT_EQ(inner->GetAt(static_cast<size_t>(-1)), nullptr);
    EXPECT_EQ(root->GetMember("a")->GetAt(0), nullptr);
    EXPECT_EQ(root->GetMember("m")->GetAt(0)->GetMember("k")->GetString().Str(), "v");

    // Operations of the other kinds give nothing.
    IProfileJson* scalar = inner->GetAt(0);
    EXPECT_EQ(scalar->GetMember("x"), nullptr);
    EXPECT_EQ(scalar->GetAt(0), nullptr);
    EXPECT_EQ(scalar->AddObject("x"), nullptr);
    EXPECT_EQ(scalar->AddValue(kJsonInt), nullptr);
    EXPECT_EQ(root->GetAt(0), nullptr);
    EXPECT_EQ(inner->GetMember("x"), nullptr);
    EXPECT_FALSE(inner->HasMember("x"));
}

TEST(JsonTest, WritesBackByTheNodesKind) {
    CProfileJson json;
    ASSERT_TRUE(
        json.Parse(R"({"n": 5, "d": 1.5, "b": false, "s": "x", "nil": null, "a": [1, "t"]})"));
    // Each node is written by its kind: numbers and bools bare, strings quoted, null as null, four
    // spaces per level and no newline after the last brace; 1.5 writes as 1.5 though its text
    // reads 1.500000.
    EXPECT_EQ(json.Serialize().Str(),
              "{\n"
              "    \"n\": 5,\n"
              "    \"d\": 1.5,\n"
              "    \"b\": false,\n"
              "    \"s\": \"x\",\n"
              "    \"nil\": null,\n"
              "    \"a\": [\n"
              "        1,\n"
              "        \"t\"\n"
              "    ]\n"
              "}");

    // The setters change the text, never the kind.
    IProfileJsonObject* root = json.GetRoot();
    root->GetMember("b")->SetBool(true);
    // SetBool on a string node keeps it a string, so it writes back as the quoted text "1".
    root->GetMember("s")->SetBool(true);
    root->GetMember("n")->SetInt(-7);
    root->GetMember("d")->SetDouble(0.25);
    CProfileJson again;
    ASSERT_TRUE(again.Parse(json.Serialize()));
    EXPECT_EQ(again.GetRoot()->GetMember("b")->GetTypeFlags(), kJsonBool);
    EXPECT_TRUE(again.GetRoot()->GetMember("b")->GetBool());
    EXPECT_EQ(again.GetRoot()->GetMember("s")->GetTypeFlags(), kJsonString);
    EXPECT_EQ(again.GetRoot()->GetMember("s")->GetString().Str(), "1");
    EXPECT_EQ(again.GetRoot()->GetMember("n")->GetInt(), -7);
    // A value set through SetDouble keeps its six-decimal text after the round trip.
    EXPECT_EQ(again.GetRoot()->GetMember("d")->GetString().Str(), "0.250000");
}

TEST(JsonTest, BuiltDocumentSavesInOrderAndLoadsBack) {
    TempDir dir;
    CProfileJson json;
    // NewObject gives an empty root to build on; each Add call returns the new node so it can be
    // set in the same expression.
    json.NewObject();
    IProfileJsonObject* root = json.GetRoot();
    root->AddValue("second", kJsonInt)->SetInt(2);
    root->AddValue("first", kJsonString)->SetString("一");
    IProfileJson* flags = root->AddArray("flag");
    flags->AddValue(kJsonInt)->SetInt(1);
    flags->AddObject()->AddValue("k", kJsonBool)->SetBool(false);
    flags->AddArray();
    // A node made outside the tree is handed over by Append, which takes the unique_ptr.
    auto made = std::make_unique<IProfileJson>(kJsonDouble, "made");
    made->SetFloat(0.5f);
    root->Append(std::move(made));
    // An empty key is kept and written as "".
    root->AddValue("", kJsonInt)->SetInt(3);

    const std::string path = dir.File("cgflag.json");
    json.Save(path);
    // Save writes the same layout as Serialize, with members in the order they were added.
    EXPECT_EQ(dir.Read("cgflag.json"),
              "{\n"
              "    \"second\": 2,\n"
              "    \"first\": \"一\",\n"
              "    \"flag\": [\n"
              "        1,\n"
              "        {\n"
              "            \"k\": false\n"
              "        },\n"
              "        []\n"
              "    ],\n"
              "    \"made\": 0.5,\n"
              "    \"\": 3\n"
              "}");

    CProfileJson loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_FALSE(loaded.HasError());
    EXPECT_EQ(loaded.Serialize(), json.Serialize());
    EXPECT_FALSE(loaded.Load(dir.File("missing.json")));
}

TEST(JsonTest, ByteOrderMarkIsSkippedInFilesOnly) {
    TempDir dir;
    const std::string body = "{\"flag\": [1, 0]}";
    const std::string withMark = dir.Write("bom.json", "\xEF\xBB\xBF" + body);
    const std::string plain = dir.Write("plain.json", body);
    // Load and ReadFile both accept a file with or without the UTF-8 byte order mark.
    for (const std::string& path : {withMark, plain}) {
        CProfileJson json;
        ASSERT_TRUE(json.Load(path));
        EXPECT_FALSE(json.HasError()) << path;
        EXPECT_EQ(json.GetRoot()->GetMember("flag")->GetAt(0)->GetInt(), 1);

        CFile file;
        ASSERT_TRUE(file.OpenRead(path));
        CProfileJson viaReadFile;
        viaReadFile.ReadFile(file);
        EXPECT_FALSE(viaReadFile.HasError());
    }
    CProfileJson json;
    EXPECT_FALSE(json.Parse("\xEF\xBB\xBF" + body));
    // Parse sees the mark as text and fails at offset 0.
    EXPECT_EQ(json.GetErrorText().Str(), SyntaxError("ParseErrorValueInvalid", 0));

    // An empty file is an empty document.
    CProfileJson empty;
    // Load of an empty file succeeds, yet the error text is the empty-code syntax error.
    EXPECT_TRUE(empty.Load(dir.Write("empty.json", "")));
    EXPECT_EQ(empty.GetErrorText().Str(), SyntaxError("", 0));
}

TEST(JsonTest, ToTextWritesWithoutMarkOrTerminator) {
    TempDir dir;
    CProfileJson json;
    ASSERT_TRUE(json.Parse("{\"a\": 1}"));
    {
        CFile file;
        ASSERT_TRUE(file.OpenWrite(dir.File("out.json"), plat::kCreateAlways));
        EXPECT_TRUE(json.ToText(file));
    }
    EXPECT_EQ(dir.Read("out.json"), "{\n    \"a\": 1\n}");
}
