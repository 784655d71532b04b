// Settings and start-up files: the document loaded from the bytes, read
// through every settings accessor (as config.xml, the second settings file
// and FileInfo.xml at once) and the keys start-up reads, changed through the
// setters and the settings record, written back and read again.
#include "core/config.h"
#include "core/xml.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

class Host : public ISettingsHost {
public:
    CXMLDocument* document = nullptr;
    CXMLDocument* GetSettingsDocument(int) override { return document; }
    CXMLDocument* GetGameFileDocument() override { return document; }
    CStringUTF8 GetSaveFolder() override { return CStringUTF8(fuzz::Folder().Path()); }
    bool IsRotated() override { return false; }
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
    static Host host;
    static const std::string path = fuzz::Folder().File("config.xml");
    CXMLDocument doc{CStringUTF8(path)};
    doc.LoadFromBytes(fuzz::Bytes(data, size));
    host.document = &doc;
    SetSettingsHost(&host);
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
    SetSettingsHost(nullptr);
    return 0;
}
