/*
 * Tests the config getters, setters and record functions against the settings document a
 * FakeSettings provides, or, in the last test, with no settings host at all. The tests cover
 * defaults from an empty document, how stored text is read (flags that need exactly 1 or just
 * non-zero, percentages, non-numbers), LoadExtraConfig filling a CONFIG_STATE and WriteAllConfig
 * writing it back under one Config element, size swapping when the screen is rotated, and the
 * language, file-name, voice and font helpers. LocaleScope sets LC_ALL for a test, so the language
 * that comes from the system locale is fixed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/config.h"
#include "core/xml.h"
#include "tests/tools/fake_settings.h"

namespace {

// Sets the locale variables for one test.
class LocaleScope {
public:
    // Records whether LC_ALL was set and to what before overwriting it (setenv's third argument 1
    // replaces an existing value), so the destructor can put back exactly the earlier state.
    explicit LocaleScope(const char* locale) {
        const char* old = std::getenv("LC_ALL");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("LC_ALL", locale, 1);
    }
    // Restores the old value, or removes LC_ALL if it was unset, so a later test does not inherit
    // this test's locale.
    ~LocaleScope() {
        if (had_) {
            setenv("LC_ALL", old_.c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }

private:
    // Needed apart from old_ because an unset variable and one set to an empty string must be
    // restored differently.
    bool had_;
    std::string old_;
};

}  // namespace

// Every getter is wrapped to return double so that bool, int and float defaults share one table; a
// float default such as 0.75f is widened on both sides, so the getter must return exactly that
// float. Under ja_JP the language reads 0, while the zh_TW test below gets 2.
TEST(ConfigTest, EmptyConfigGivesEveryDefault) {
    FakeSettings settings;
    LocaleScope locale("ja_JP.UTF-8");
    struct Case {
        const char* what;
        std::function<double()> get;
        double expected;
    };
    const Case cases[] = {
        {"Language (Japanese system)", [] { return GetConfigLanguage(); }, 0},
        {"Sound/Enable", [] { return GetConfigSoundEnable(); }, 1},
        {"Master/Volume", [] { return GetConfigMasterVolume(); }, 0.75f},
        {"Music/Enable", [] { return GetConfigMusicEnable(); }, 1},
        {"Music/Volume", [] { return GetConfigMusicVolume(); }, 0.65f},
        {"Effect/Enable", [] { return GetConfigEffectEnable(); }, 1},
        {"Effect/Volume", [] { return GetConfigEffectVolume(); }, 1.0f},
        {"HEffect/Enable", [] { return GetConfigHEffectEnable(); }, 1},
        {"Voice/Volume", [] { return GetConfigVoiceVolume(); }, 1.0f},
        {"Voice/Enable", [] { return GetConfigVoiceEnable(); }, 1},
        {"Voice/Loop", [] { return GetConfigVoiceLoop(); }, 0},
        {"Voice/CickEnd", [] { return GetConfigVoiceCickEnd(); }, 0},
        {"CharVoice/03/Enable", [] { return GetConfigCharVoiceEnable(3); }, 1},
        {"CharVoice/06/Volume", [] { return GetConfigCharVoiceVolume(6); }, 1.0f},
        {"CharVoice/12/Volume", [] { return GetConfigCharVoiceVolume(12); }, 0.95f},
        {"CharVoice 15", [] { return GetConfigCharVoiceVolume(15); }, 1.0f},
        {"BackLogMode", [] { return GetConfigBackLogMode(); }, 100},
        {"OneMes", [] { return GetConfigOneMes(); }, 0},
        {"OneMesSpeed", [] { return GetConfigOneMesSpeed(); }, 1.0f},
        {"AllSkip", [] { return GetConfigAllSkip(); }, 0},
        {"AutoRead", [] { return GetConfigAutoRead(); }, 0},
        {"AutoMesSpeed", [] { return GetConfigAutoMesSpeed(); }, 0.5f},
        {"AutoVoiceWait", [] { return GetConfigAutoVoiceWait(); }, 0},
        {"SceneSkip", [] { return GetConfigSceneSkip(); }, 0},
        {"DisplayEffect/Speed", [] { return GetConfigDisplayEffectSpeed(); }, 0},
        {"MesWnd/PosY", [] { return GetConfigMesWndPosY(); }, 760},
        {"MesWnd/IsMove", [] { return GetConfigMesWndIsMove(); }, 1},
        {"MesWnd/Alpha", [] { return GetConfigMesWndAlpha(); }, 0.37f},
        {"MesWnd/Red", [] { return GetConfigMesWndRed(); }, 0},
        {"MesWnd/Green", [] { return GetConfigMesWndGreen(); }, 0},
        {"MesWnd/Blue", [] { return GetConfigMesWndBlue(); }, 0},
        {"MesWnd/ShowSpeedEnable", [] { return GetConfigMesWndShowSpeedEnable(); }, 1},
        {"MesWnd/Speed", [] { return GetConfigMesWndSpeed(); }, 0.8f},
        {"MesWnd/KutoutenWait", [] { return GetConfigMesWndKutoutenWait(); }, 1},
        {"System", [] { return GetConfigSystem(); }, 0},
        {"Dialog/08/Enable", [] { return GetConfigDialogEnable(8); }, 1},
        {"AutoSave/Enable", [] { return GetConfigAutoSaveEnable(); }, 1},
        {"AutoContinue/Enable", [] { return GetConfigAutoContinueEnable(); }, 1},
        {"MesHelp/Enable", [] { return GetConfigMesHelpEnable(); }, 1},
        {"SkipContinue/Enable", [] { return GetConfigSkipContinueEnable(); }, 1},
        {"DirectSound/Notify", [] { return GetDirectSoundNotify(); }, 1},
        {"Full/DrawMode", [] { return GetScreenFullDrawMode(); }, 1},
        {"ChangeMode", [] { return GetScreenChangeMode(); }, 0},
        {"Original width", [] { return GetScreenOriginalSize(true).first; }, 1920},
        {"Original height", [] { return GetScreenOriginalSize(true).second; }, 1080},
        {"Window width", [] { return GetScreenWindowSize().first; }, 1920},
        {"Full height", [] { return GetScreenFullSize().second; }, 1080},
        {"start script",
         [] {
             // A string result cannot go into a double column, so the comparison turns it into 1
             // for a match.
             return GetSettingString("/GameFile/Script/StartUp", "start.mes").Str() == "start.mes";
         },
         1},
        {"effect archive", [] { return GetEffectArchiveFileName().Str() == "effect.arc"; }, 1},
    };
    // c.what names the failing entry, since every case shares this one assertion.
    for (const Case& c : cases) EXPECT_EQ(c.get(), c.expected) << c.what;
}

// The stored text gives SceneSkip 2, Sound/Enable 2, GameMode 65537, MapSpeed -1, Master/Volume
// "x" and Music/Volume 53. The getters read flags and volumes differently, and LoadExtraConfig
// keeps only the low 16 bits of GameMode and MapSpeed: 65537 is 0x10001, so 1, and -1 becomes
// 0xFFFF.
TEST(ConfigTest, ResultKindsOfStoredValues) {
    FakeSettings settings(
        "\t<SceneSkip>2</SceneSkip>\n\t<Sound>\n\t\t<Enable>2</Enable>\n\t</Sound>\n"
        "\t<GameMode>65537</GameMode>\n\t<MapSpeed>-1</MapSpeed>\n\t<Master>\n\t\t<Volume>x</"
        "Volume>\n"
        "\t</Master>\n\t<Music>\n\t\t<Volume>53</Volume>\n\t</Music>\n");
    // These three values are written where the matching getters and LoadExtraConfig do not look,
    // so each still reads its default: Notify 1, VSync 0, ChangeMode 0.
    SetXmlValue(settings.config, "/DirectSound/Notify", 0);
    SetXmlValue(settings.config, "/Config/Movie/VSync", 1);
    SetXmlValue(settings.config, "/Screen/ChangeMode", 1);
    EXPECT_FALSE(GetConfigSceneSkip());        // on only when exactly 1
    EXPECT_TRUE(GetConfigSoundEnable());       // on when not 0
    EXPECT_EQ(GetConfigMasterVolume(), 0.0f);  // not a number reads as 0
    EXPECT_EQ(GetConfigMusicVolume(), 53 / 100.0f);
    EXPECT_TRUE(GetDirectSoundNotify());  // looked up without the leading "/"
    EXPECT_EQ(GetScreenChangeMode(), 0);
    // Value-initialised so every field starts at zero before LoadExtraConfig fills what it owns.
    CONFIG_STATE s{};
    LoadExtraConfig(s);
    EXPECT_EQ(s.gameMode, 1);
    EXPECT_EQ(s.mapSpeed, 0xFFFF);
    EXPECT_EQ(s.movieVSync, 0);  // looked up without the leading "/"
    EXPECT_EQ(s.sceneSkip, 0);
    EXPECT_EQ(s.soundEnable, 1);
}

// zh_TW gives language 2. Filling every byte with 0x5A first makes any field LoadExtraConfig
// leaves untouched read 0x5A5A5A5A, so the checks below can tell fields it sets from fields it
// skips.
TEST(ConfigTest, RecordFromAnEmptyConfigAndWrittenBack) {
    FakeSettings settings;
    LocaleScope locale("zh_TW.UTF-8");
    CONFIG_STATE s;
    std::memset(&s, 0x5A, sizeof s);
    LoadExtraConfig(s);
    // Default volume per character voice index; most are 0.90, with 1.00 at 6 and 10 and 0.95 at
    // 12 and 14.
    const float voices[15] = {0.90f, 0.90f, 0.90f, 0.90f, 0.90f, 0.90f, 1.00f, 0.90f,
                              0.90f, 0.90f, 1.00f, 0.90f, 0.95f, 0.90f, 0.95f};
    for (int n = 0; n < 15; ++n) {
        EXPECT_EQ(s.charVoiceVolume[n], voices[n]) << n;
        EXPECT_EQ(s.charVoiceEnable[n], 1) << n;
    }
    EXPECT_EQ(s.mesWndAlpha, 0.37f);
    EXPECT_EQ(s.masterVolume, 0.75f);
    EXPECT_EQ(s.moviePlay, 1);
    EXPECT_EQ(s.movieVSync, 0);
    EXPECT_EQ(s.mapSpeed, 1);
    EXPECT_EQ(s.language, 2);
    EXPECT_EQ(s.dialogEnable[8], 1);
    // Words this code does not own are left alone.
    EXPECT_EQ(s.word6, 0x5A5A5A5A);
    EXPECT_EQ(s.words28to41[13], 0x5A5A5A5A);
    EXPECT_EQ(s.words72to86[0], 0x5A5A5A5A);

    // Fractions are written as whole percentages: masterVolume 0.75 becomes 75, mesWndAlpha 0.37
    // becomes 37, AutoMesSpeed 0.5 becomes 50.
    WriteAllConfig(s);
    CXMLDocument& c = settings.config;
    const std::pair<const char*, int> written[] = {
        {"/Config/Sound/Enable", 1},
        {"/Config/Master/Volume", 75},
        {"/Config/Music/Volume", 65},
        {"/Config/OneMes", 0},
        {"/Config/MesWnd/Alpha", 37},
        {"/Config/MesWnd/Speed", 80},
        {"/Config/AutoMesSpeed", 50},
        {"/Config/Language", 2},
        {"/Config/CharVoice/12/Volume", 95},
        {"/Config/CharVoice/14/Enable", 1},
        {"/Config/Dialog/00/Enable", 1},
        {"/Config/GameMode", 0},
        {"/Config/MapSpeed", 1},
        {"/Config/MesWnd/IsMove", 1},
    };
    for (auto& [key, value] : written) EXPECT_EQ(c.GetInt(key, -99), value) << key;
    // WriteAllConfig does not create these keys when the document lacks them, so each lookup finds
    // no element.
    for (const char* key : {"/Config/HEffect/Enable", "/Config/Voice/Loop", "/Config/BackLogMode",
                            "/Config/MesWnd/PosY", "/Config/TopPage", "/Config/Movie/Play",
                            "/Config/MesWnd/IsAutoMove", "/Config/Movie/VSync"}) {
        EXPECT_EQ(c.FindElement(key), nullptr) << key;
    }
    // Everything written lands under the one Config element.
    std::string saved = c.Serialize();
    // find and rfind agree only when "<Config>" occurs at most once; the next check shows it does
    // occur.
    EXPECT_EQ(saved.find("<Config>"), saved.rfind("<Config>"));
    EXPECT_NE(saved.find("\t<Sound>\n\t\t<Enable>1</Enable>\n\t</Sound>\n\t<Master>\n"),
              std::string::npos);
    // The file written this way loads and saves back byte for byte.
    CXMLDocument reread(CStringUTF8("x.xml"));
    // LoadFromBytes returns 1 on success. Serialising the reloaded document to the same bytes
    // shows the written layout parses without change.
    ASSERT_EQ(reread.LoadFromBytes(saved), 1);
    EXPECT_EQ(reread.Serialize(), saved);

    // ResetSoundDefaults must put back every sound field changed here to the values
    // LoadExtraConfig gave. A whole-record memcmp also shows it touches nothing else, including
    // the 0x5A words.
    CONFIG_STATE sound = s;
    sound.masterVolume = 0.1f;
    sound.charVoiceVolume[6] = 0.2f;
    sound.soundEnable = 0;
    sound.voiceCickEnd = 1;
    sound.ResetSoundDefaults();
    EXPECT_EQ(std::memcmp(&sound, &s, sizeof s), 0);
}

// Each integer p from -5 to 300 is stored, read back as a fraction and written again through
// FractionToPercent three times. The stored value must stay p, so the conversion never slips by
// one over the whole range, negative and above-100 values included.
TEST(ConfigTest, PercentagesComeBackAsWritten) {
    FakeSettings settings;
    const char* keys[] = {"/Config/Master/Volume", "/Config/MesWnd/Alpha", "/Config/OneMesSpeed",
                          "/Config/CharVoice/07/Volume"};
    for (int p = -5; p <= 300; ++p) {
        for (const char* key : keys) SetXmlValue(settings.config, key, p);
        CONFIG_STATE s{};
        for (int round = 0; round < 3; ++round) {
            LoadExtraConfig(s);
            WriteAllConfig(s);
        }
        for (const char* key : keys) ASSERT_EQ(settings.config.GetInt(key, -99), p) << key;
    }
}

// Truncation is toward zero: 0.797 gives 79 and -0.057 gives -5, not -6. Values past the int32
// range clamp to its limits, and NaN gives 0.
TEST(ConfigTest, AFractionShowsAndIsStoredAsItsTruncatedPercentage) {
    const std::pair<float, int> cases[] = {
        {0.797f, 79},
        {0.8770f, 87},
        {0.998f, 99},
        {1.0f, 100},
        {0.53f, 53},
        {0.29f, 29},
        {0.0f, 0},
        {0.004f, 0},
        {-0.05f, -5},
        {-0.057f, -5},
        {3.0f, 300},
        {1e10f, 2147483647},
        {-1e10f, -2147483647 - 1},
        {std::nanf(""), 0},
    };
    for (const auto& [fraction, percent] : cases)
        EXPECT_EQ(FractionToPercent(fraction), percent) << fraction;
}

// With rotated set, the window size and GetScreenOriginalSize(true) come back swapped, while the
// full-screen size and GetScreenOriginalSize(false) do not.
TEST(ConfigTest, RotateSwapsTheSizesThatFollowIt) {
    FakeSettings settings("");
    SetScreenWindowSize(1280, 720);
    SetScreenFullSize(2560, 1440);
    EXPECT_EQ(GetScreenWindowSize(), std::make_pair(1280, 720));
    settings.rotated = true;
    EXPECT_EQ(GetScreenWindowSize(), std::make_pair(720, 1280));
    EXPECT_EQ(GetScreenFullSize(), std::make_pair(2560, 1440));
    EXPECT_EQ(GetScreenOriginalSize(true), std::make_pair(1080, 1920));
    EXPECT_EQ(GetScreenOriginalSize(false), std::make_pair(1920, 1080));
    // Missing sizes default to the (unturned) original size.
    FakeSettings other("");
    SetXmlValue(other.config, "/Screen/Original/Width", 800);
    SetXmlValue(other.config, "/Screen/Original/Height", 600);
    EXPECT_EQ(GetScreenFullSize(), std::make_pair(800, 600));
    other.rotated = true;
    EXPECT_EQ(GetScreenWindowSize(), std::make_pair(600, 800));
}

TEST(ConfigTest, LanguageAndFileNameHelpers) {
    // Each language ID must map to the engine language number beside it; std::hex prints a failing
    // ID in hex.
    const std::pair<uint16_t, int> ids[] = {
        {0x0411, 0}, {0x0409, 0}, {0x0404, 2}, {0x0C04, 2}, {0x0804, 1}, {0x1004, 1}, {0x1404, 1},
    };
    for (auto& [id, lang] : ids) EXPECT_EQ(LanguageFromLangId(id), lang) << std::hex << id;

    FakeSettings settings;
    settings.saveFolder = "/games/x/Save\\";
    // Language 0 adds _en, 1 _ch and 2 _tw before the extension, or at the end when there is none;
    // 3 and the unknown 7 add nothing. The folders are dropped with either separator, so
    // "Data\\title.png" becomes "title_en.png".
    struct Case {
        int language;
        const char* name;
        const char* localized;
    } names[] = {
        {0, "Data\\title.png", "title_en.png"},
        {1, "help.akb", "help_ch.akb"},
        {2, "help.akb", "help_tw.akb"},
        {3, "help.akb", "help.akb"},
        {2, "noext", "noext_tw"},
        {7, "a/b/c.d.e", "c.d.e"},
    };
    for (const Case& c : names) {
        SetXmlValue(settings.config, "/Config/Language", c.language);
        EXPECT_EQ(LocalizeFileName(CStringUTF8(c.name)).Str(), c.localized) << c.name;
    }

    // The first character of the file name picks the character voice index regardless of case
    // ("A001" and "a001" both give 0). Anything unmatched, including a digit, an empty name or a
    // non-ASCII character, gives 14.
    const std::pair<const char*, int> voices[] = {
        {"A001.ogg", 0}, {"a001.ogg", 0}, {"H_01", 7}, {"W_01", 7}, {"n9", 13},
        {"O1", 14},      {"Z01", 14},     {"9a", 14},  {"", 14},    {"あ", 14},
    };
    for (auto& [name, index] : voices)
        EXPECT_EQ(CharVoiceIndexFromFileName(CStringUTF8(name)), index) << name;

    // GetPlayableVoiceName returns the name while both that character's voice and voices as a
    // whole are enabled. It returns empty once either is off: disabling CharVoice/01 silences
    // "b01" but not "c01".
    EXPECT_EQ(GetPlayableVoiceName(CStringUTF8("b01")).Str(), "b01");
    SetXmlValue(settings.config, "/Config/CharVoice/01/Enable", 0);
    EXPECT_EQ(GetPlayableVoiceName(CStringUTF8("b01")).Str(), "");
    EXPECT_EQ(GetPlayableVoiceName(CStringUTF8("c01")).Str(), "c01");
    SetXmlValue(settings.config, "/Config/Voice/Enable", 0);
    EXPECT_EQ(GetPlayableVoiceName(CStringUTF8("c01")).Str(), "");

    // Languages 0 and 2 share a font face, while 3 and 4 each have their own.
    EXPECT_EQ(GetFontFaceName(0).Str(), "SimHei");
    EXPECT_EQ(GetFontFaceName(2).Str(), "SimHei");
    EXPECT_EQ(GetFontFaceName(3).Str(), "ＭＳ ゴシック");
    EXPECT_EQ(GetFontFaceName(4).Str(), "Arial Unicode MS");
    // The save folder is used exactly as stored, trailing backslash included, with the file name
    // appended. Select-file numbers are padded to three digits ("sel007"), and wider numbers are
    // kept whole ("sel1234").
    EXPECT_EQ(GetOneMesFilePath().Str(), "/games/x/Save\\onemes.dat");
    EXPECT_EQ(GetSelectFilePath(7).Str(), "/games/x/Save\\sel007");
    EXPECT_EQ(GetSelectFilePath(1234).Str(), "/games/x/Save\\sel1234");
}

// With no settings host, setters have nothing to write to and every getter returns its built-in
// default. GetConfigDefault(39) gives 760, the same as the MesWnd/PosY default above.
TEST(ConfigTest, WithoutSettingsEveryGetterGivesItsDefault) {
    ASSERT_EQ(GetSettingsHost(), nullptr);
    SetConfigSceneSkip(1);  // nothing to write to: ignored
    EXPECT_FALSE(GetConfigSceneSkip());
    EXPECT_EQ(GetConfigMesWndPosY(), 760);
    EXPECT_EQ(GetConfigInt("/Config/TopPage", 0, 1), 0);
    EXPECT_EQ(GetSettingString("/Config/Sound/OK", "ses_001.wav", 1).Str(), "ses_001.wav");
    EXPECT_EQ(GetConfigDefault(-1), 1);
    EXPECT_EQ(GetConfigDefault(39), 760);
    EXPECT_EQ(GetConfigDefault(72), 1);
}
