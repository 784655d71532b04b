// A document for interpreter tests: scripts come from an in-memory archive
// built with the assembler, script errors and drawn texts are collected.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/document_code.h"
#include "script/lib/library_registry.h"
#include "script/lib/script_document.h"
#include "tests/tools/script_assembler.h"

class MemoryScriptArchive : public IScriptArchive {
public:
    using Files = std::map<std::string, std::vector<uint8_t>>;
    explicit MemoryScriptArchive(std::shared_ptr<Files> files) : files_(std::move(files)) {}
    std::vector<uint8_t> ReadEntry(const CStringUTF8& name) override {
        auto it = files_->find(name.Str());
        if (it == files_->end())
            throw CString(MakeFormattedString("ファイルオープンエラー\n%s", name.c_str()));
        return it->second;
    }

private:
    std::shared_ptr<Files> files_;
};

class TestDocument : public CScriptDocument {
public:
    TestDocument() { RegisterScriptLibraries(*this); }

    std::shared_ptr<MemoryScriptArchive::Files> files =
        std::make_shared<MemoryScriptArchive::Files>();
    std::vector<std::string> errors;
    std::vector<std::string> drawn;
    int pumpsLeft = -1;  // < 0: the program never closes
    bool sceneSkip = false;

    std::unique_ptr<IScriptArchive> CreateScriptArchive() override {
        return std::make_unique<MemoryScriptArchive>(files);
    }
    bool PumpMessages() override { return pumpsLeft < 0 || pumpsLeft-- > 0; }
    bool IsSceneSkip() const override { return sceneSkip; }
    void DrawScriptText(tagDRAW_TEXT_PARAM& record, bool) override {
        drawn.push_back(record.text.Str());
    }
    // The interpreter's own tests run without the backlog opening entries.
    void RecordMessageEntry() override {}
    void ReportScriptError(const CStringUTF8& message) override {
        errors.push_back(ShowScriptError(message).Str());
    }

    void AddScript(const std::string& name, const std::string& source) {
        (*files)[name] = AssembleScriptFile(source);
    }
    void Start(const std::string& name) { StartScript(OpenScriptArchive(name)); }
    // Frame steps until the run ends; returns the number of steps taken.
    int Run(int limit = 100000) {
        int steps = 0;
        while (steps < limit && ScriptFrame() != 0) ++steps;
        return steps;
    }
    // Starts a one-script program from source and runs it to its end.
    void RunSource(const std::string& source, const std::string& name = "test.mes") {
        AddScript(name, source);
        Start(name);
        Run();
    }
    std::vector<SCRIPT_VALUE>& Stack() { return Manager().Stack(); }
};
