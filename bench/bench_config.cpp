// Loading and saving a config.xml that holds every key, against the bare file
// read and safe write of the same bytes.
#include <benchmark/benchmark.h>

#include "core/config.h"
#include "core/xml.h"
#include "tests/tools/fake_settings.h"
#include "tests/tools/temp_dir.h"

namespace {

// A config.xml with every key the engine reads or writes.
std::string MakeFullConfig(const std::string& path) {
    FakeSettings settings("", path);
    CXMLDocument& doc = settings.config;
    // A value-initialized state goes through LoadExtraConfig and WriteAllConfig; the explicit sets
    // after them add further keys.
    CONFIG_STATE s{};
    LoadExtraConfig(s);
    WriteAllConfig(s);
    SetConfigVoiceLoop(0);
    SetConfigTopPage(0);
    SetXmlValue(doc, "/Config/HEffect/Enable", 1);
    SetXmlValue(doc, "/Config/HEffect/Volume", 100);
    SetXmlValue(doc, "/Config/BackLogMode", 100);
    SetXmlValue(doc, "/Config/MesWnd/PosY", 760);
    SetXmlValue(doc, "/Config/MesWnd/IsAutoMove", 0);
    SetXmlValue(doc, "/Config/Movie/Play", 1);
    for (const char* k : {"/Config/Music/Error", "/Config/Effect/Error", "/Config/HEffect/Error",
                          "/Config/Voice/Error"}) {
        SetXmlValue(doc, k, 1);
    }
    doc.SetString("/Config/Sound/OK", CStringUTF8("ses_001.wav"));
    doc.SetString("/Config/Sound/Cancel", CStringUTF8("ses_002.wav"));
    SetXmlValue(doc, "/Screen/Original/Width", 1920);
    SetXmlValue(doc, "/Screen/Original/Height", 1080);
    SetScreenWindowSize(1280, 720);
    SetScreenFullSize(1920, 1080);
    SetScreenFullDrawMode(1);
    SetScreenChangeMode(0);
    SetScreenStatus(1);
    SetXmlValue(doc, "/R18", 0);
    doc.SetString("/GameFile/Script/StartUp", CStringUTF8("start.mes"));
    // Saved to the path for the disk benchmarks; the returned text serves the in-memory benchmark
    // and the byte counter.
    doc.Save();
    return doc.Serialize();
}

void BM_ConfigLoadAndSave(benchmark::State& state) {
    TempDir dir;
    std::string path = dir.File("Save/config.xml");
    std::string bytes = MakeFullConfig(path);
    for (auto _ : state) {
        CXMLDocument doc{CStringUTF8(path)};
        // Each iteration builds a fresh document, so the time covers construction, a parse from
        // disk and a save; a Load other than 1 or a failed Save marks the run as failed.
        if (doc.Load() != 1 || !doc.Save()) state.SkipWithError("load or save failed");
    }
    // Reports the file size beside the time.
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ConfigLoadAndSave)->Unit(benchmark::kMicrosecond);

// The same load and save without the disk: parse and write the text.
void BM_ConfigParseAndSerialize(benchmark::State& state) {
    TempDir dir;
    // The temporary directory is still needed because MakeFullConfig saves the file; only the
    // returned text is used.
    std::string bytes = MakeFullConfig(dir.File("Save/config.xml"));
    for (auto _ : state) {
        // The document is filled by LoadFromBytes, not from this name.
        CXMLDocument doc{CStringUTF8("unused.xml")};
        doc.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(doc.Serialize());
    }
}
BENCHMARK(BM_ConfigParseAndSerialize)->Unit(benchmark::kMicrosecond);

// Reference: reading the file and writing it back safely, with no parsing.
void BM_ReferenceReadAndSafeWrite(benchmark::State& state) {
    TempDir dir;
    std::string path = dir.File("Save/config.xml");
    MakeFullConfig(path);
    for (auto _ : state) {
        std::string raw;
        // The same bytes with no XML: the reference the load-and-save time is read against.
        if (!ReadWholeFile(CStringUTF8(path), raw) ||
            !WriteFileAtomically(CStringUTF8(path), raw.data(),
                                 static_cast<uint32_t>(raw.size()))) {
            state.SkipWithError("file i/o failed");
        }
    }
}
BENCHMARK(BM_ReferenceReadAndSafeWrite)->Unit(benchmark::kMicrosecond);

void BM_ConfigGetter(benchmark::State& state) {
    TempDir dir;
    std::string path = dir.File("Save/config.xml");
    MakeFullConfig(path);
    FakeSettings settings("", path);
    // Loaded once before timing, so each iteration measures only the two getter calls.
    settings.config.Load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetConfigMesWndSpeed());
        benchmark::DoNotOptimize(GetConfigCharVoiceVolume(12));
    }
}
BENCHMARK(BM_ConfigGetter)->Unit(benchmark::kNanosecond);

}  // namespace
