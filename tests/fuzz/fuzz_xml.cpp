// Settings and start-up files: the document loaded from the bytes, read
// through every settings accessor (as config.xml, the second settings file
// and FileInfo.xml at once) and the keys start-up reads, changed through the
// setters and the settings record, written back and read again.
#include "core/config.h"
#include "core/xml.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/tools/fake_settings.h"

namespace {

// The one document as config.xml, the second settings file and FileInfo.xml.
class Host : public FakeSettings {
public:
    explicit Host(const std::string& path) : FakeSettings("", path) {
        saveFolder = fuzz::Folder().Path();
    }
    CXMLDocument* GetSettingsDocument(int) override { return &config; }
    CXMLDocument* GetGameFileDocument() override { return &config; }
};

void ReadEverything(CXMLDocument& doc) {
    GetConfigLanguage();
    GetConfigSoundEnable();
    GetConfigMasterVolume();
    GetConfigMusicEnable();
    GetConfigMusicVolume();
    GetConfigEffectEnable();
    GetConfigEffectVolume();
    GetConfigHEffectEnable();
    GetConfigVoiceVolume();
    GetConfigVoiceEnable();
    GetConfigVoiceLoop();
    GetConfigVoiceCickEnd();
    for (uint32_t n = 0; n < 16; ++n) {
        GetConfigCharVoiceEnable(n);
        GetConfigCharVoiceVolume(n);
        GetConfigDialogEnable(n);
    }
    GetConfigBackLogMode();
    GetConfigOneMes();
    GetConfigOneMesSpeed();
    GetConfigAllSkip();
    GetConfigAutoRead();
    GetConfigAutoMesSpeed();
    GetConfigAutoVoiceWait();
    GetConfigSceneSkip();
    GetConfigDisplayEffectSpeed();
    GetConfigMesWndPosY();
    GetConfigMesWndIsMove();
    GetConfigMesWndAlpha();
    GetConfigMesWndRed();
    GetConfigMesWndGreen();
    GetConfigMesWndBlue();
    GetConfigMesWndShowSpeedEnable();
    GetConfigMesWndSpeed();
    GetConfigMesWndKutoutenWait();
    GetConfigSystem();
    GetConfigAutoSaveEnable();
    GetConfigAutoContinueEnable();
    GetConfigMesHelpEnable();
    GetConfigSkipContinueEnable();
    GetDirectSoundNotify();
    GetScreenOriginalSize(false);
    GetScreenOriginalSize(true);
    GetScreenWindowSize();
    GetScreenFullSize();
    GetScreenFullDrawMode();
    GetScreenChangeMode();
    GetPlayableVoiceName("A0001.ogg");
    GetFontFaceName(GetConfigLanguage());
    GetEffectArchiveFileName();
    LocalizeFileName("title.akb");
    for (const char* key : {"/GameFile/UpdateArchive/File", "/GameFile/LayerArchive/File",
                            "/GameFile/DataArchive/File", "/GameFile/DataArchive/Encode",
                            "/GameFile/ScriptArchive/File", "/GameFile/ScriptArchive/Encode",
                            "/GameFile/Script/StartUp", "/GameTitle", "/MUTEX_NAME", "/GameFolder"})
        GetGameFileString(key, "");
    doc.GetInt("/GameFile/XmlVersion", 0);
    doc.GetVersion();
    doc.GetEncoding();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::Folder().File("config.xml");
    Host host(path);
    CXMLDocument& doc = host.config;
    doc.LoadFromBytes(fuzz::Bytes(data, size));
    ReadEverything(doc);
    CONFIG_STATE state{};
    LoadExtraConfig(state);
    WriteAllConfig(state);
    SetConfigVoiceLoop(1);
    SetConfigOneMes(0);
    SetScreenWindowSize(1280, 720);
    SetScreenStatus(1);
    doc.SetString("/Config/New/Key", CStringUTF8("a<&>b"));
    // The bytes Save writes (without the flush to disk), read back.
    CXMLDocument back{CStringUTF8(path)};
    back.LoadFromBytes(doc.Serialize());
    return 0;
}
