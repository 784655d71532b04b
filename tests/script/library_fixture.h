// A document for library tests: the backlog opens entries as in the game,
// the save folder is a fresh temporary folder and drawn text records are kept.
#pragma once
#include <string>
#include <vector>

#include "script/lib/save_path.h"
#include "script_fixture.h"
#include "tests/tools/temp_dir.h"
#include "tests/tools/value_bytes.h"

class LibraryDocument : public TestDocument {
public:
    TempDir dir;
    std::vector<tagDRAW_TEXT_PARAM> records;
    std::vector<std::string> boxes;  // plain message boxes

    LibraryDocument() { saveFolder = dir.Path(); }
    void RecordMessageEntry() override { CScriptDocument::RecordMessageEntry(); }
    void ShowPlainMessage(const CStringUTF8& text) override { boxes.push_back(text.Str()); }
    // Stands in for the glyph drawing: each character advances the pen by
    // its columns, as the drawer does.
    void DrawScriptText(tagDRAW_TEXT_PARAM& record, bool ruby) override {
        TestDocument::DrawScriptText(record, ruby);
        records.push_back(record);
        CStringUTF8 text(record.text);
        record.x += record.halfCellWidth * text.GetWidth();
    }
    // Errors, or plain boxes, that contain the text.
    size_t ErrorsWith(const std::string& text) const { return Containing(errors, text); }
    size_t BoxesWith(const std::string& text) const { return Containing(boxes, text); }

private:
    static size_t Containing(const std::vector<std::string>& texts, const std::string& text) {
        size_t n = 0;
        for (const std::string& e : texts) n += e.find(text) != std::string::npos;
        return n;
    }
};

// The assembler lines of a library call; the arguments in pop order.
inline std::string Call(int library, int sub, std::initializer_list<int64_t> args = {}) {
    std::string s;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it)
        s += "push " + std::to_string(*it) + "\n";
    return s + "push " + std::to_string(sub) + "\nlib " + std::to_string(library) + "\n";
}
