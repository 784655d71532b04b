/*
 * Reads and writes the game's settings as keys in XML documents owned by a host, which is
 * registered once through SetSettingsHost and held in an atomic pointer. Until a host is
 * registered, or when it offers no document, each getter returns its default and each write is
 * dropped. Getters turn stored integers into switches, fractions and sizes; CONFIG_STATE moves the
 * whole settings record in and out through LoadExtraConfig and WriteAllConfig. Writes only edit
 * the document in memory, and SaveConfigFile asks the host to store it. WriteDefaultConfig fills
 * an empty document by reading every getter's default and writing it back.
 */
#include "core/config.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "core/xml.h"
#include "platform/path.h"
#include "platform/system.h"

namespace {

// The one shared state of this file; every read and write of the settings goes through the host
// stored here, and it is null until SetSettingsHost runs.
std::atomic<ISettingsHost*> g_host{nullptr};

// The selector is passed to the host as it stands; the getters here use 0 and every write goes to
// document 0.
CXMLDocument* ConfigDocument(int selector) {
    // The acquire load pairs with SetSettingsHost's release store, so a thread that sees the
    // pointer also sees what the host set up before it was published.
    ISettingsHost* host = g_host.load(std::memory_order_acquire);
    return host != nullptr ? host->GetSettingsDocument(selector) : nullptr;
}

// A key with its number, formatted without allocating ("%02u").
class NumberedKey {
public:
    // Formats into a fixed 64-byte buffer on the stack, so building a numbered key such as
    // "/Config/CharVoice/03/Enable" from n = 3 needs no heap string.
    NumberedKey(const char* format, uint32_t n) {
        int len = std::snprintf(buf_, sizeof buf_, format, n);
        // snprintf returns the length the whole text would need: a negative result (formatting
        // failed) gives an empty key, and a result of 64 or more is cut to the 63 characters
        // actually stored before the terminator.
        len_ = len < 0 ? 0 : (static_cast<size_t>(len) < sizeof buf_ ? len : sizeof buf_ - 1);
    }
    // The view points into this object's buffer, so it is valid only while the NumberedKey lives;
    // each caller builds it as a temporary inside the call that reads or writes the key.
    operator std::string_view() const { return std::string_view(buf_, len_); }

private:
    char buf_[64];
    size_t len_;
};

// Every settings read here uses document 0, the same one Write edits.
int ReadInt(std::string_view key, int def) {
    return GetConfigInt(key, def, 0);
}
// A stored percentage as a fraction.
float ReadFraction(std::string_view key, int def) {
    // Divides in float: a stored 65 gives 0.65f and a stored 150 gives 1.5f; the range is not
    // clamped.
    return static_cast<float>(ReadInt(key, def)) / 100.0f;
}
// Any nonzero value counts as on, so a stored 2 or -1 is on here, while ReadOnIf1 treats them as
// off.
bool ReadOnIfNot0(std::string_view key, int def) {
    return ReadInt(key, def) != 0;
}
// Only exactly 1 is on: a stored 2 reads as off.
bool ReadOnIf1(std::string_view key, int def) {
    return ReadInt(key, def) == 1;
}
// Keeps the low 16 bits as an unsigned value: a stored -1 reads as 65535, and 65536 reads as 0.
int ReadLow16(std::string_view key, int def) {
    return static_cast<uint16_t>(ReadInt(key, def));
}

// With no host or no document the write is silently dropped, and the caller is not told.
void Write(std::string_view key, int value) {
    if (CXMLDocument* doc = ConfigDocument(0)) SetXmlValue(*doc, key, value);
}

// Converts back through FractionToPercent, so a value read by ReadFraction is written as the same
// whole percentage.
void WriteFraction(std::string_view key, float fraction) {
    Write(key, FractionToPercent(fraction));
}

// Normalises the getters' bools to the 1 or 0 that CONFIG_STATE stores and that WriteAllConfig
// later writes back.
int Switch(bool on) {
    return on ? 1 : 0;
}

// Factory defaults looked up by index through GetConfigDefault; the code here reads entries 41 to
// 55 as the per-character voice volume percentages and entry 71 as the per-character voice switch.
constexpr int kFactoryDefaults[72] = {
    1,  75, 1,   65,  1,  100, 1,  100, 1,  100, 1,  100, 1,  100, 1,  75,  50, 0,
    0,  0,  37,  1,   80, 1,   0,  100, 0,  50,  0,  0,   1,  0,   1,  1,   0,  0,
    0,  0,  100, 760, 0,  90,  90, 90,  90, 90,  90, 100, 90, 90,  90, 100, 90, 95,
    90, 95, 0,   0,   50, 50,  50, 50,  50, 50,  50, 50,  50, 50,  50, 50,  0,  1,
};

}  // namespace

// Release order makes the host's setup visible to any thread that later loads the pointer with
// acquire.
void SetSettingsHost(ISettingsHost* host) {
    g_host.store(host, std::memory_order_release);
}
ISettingsHost* GetSettingsHost() {
    return g_host.load(std::memory_order_acquire);
}

// Falls back to `def` both when no host is set and when the host has no document for this
// selector.
int GetConfigInt(std::string_view key, int def, int selector) {
    CXMLDocument* doc = ConfigDocument(selector);
    return doc != nullptr ? doc->GetInt(key, def) : def;
}

CStringUTF8 GetSettingString(std::string_view key, const char* def, int selector) {
    CXMLDocument* doc = ConfigDocument(selector);
    return doc != nullptr ? doc->GetString(key, def) : CStringUTF8(def);
}

// Reads the game file document, kept apart from the settings documents, with the same fallback to
// the default when either the host or its document is missing.
CStringUTF8 GetGameFileString(std::string_view key, const char* def) {
    ISettingsHost* host = GetSettingsHost();
    CXMLDocument* doc = host != nullptr ? host->GetGameFileDocument() : nullptr;
    return doc != nullptr ? doc->GetString(key, def) : CStringUTF8(def);
}

int GetGameFileInt(std::string_view key, int def) {
    ISettingsHost* host = GetSettingsHost();
    CXMLDocument* doc = host != nullptr ? host->GetGameFileDocument() : nullptr;
    return doc != nullptr ? doc->GetInt(key, def) : def;
}

int FractionToPercent(float fraction) {
    // A stored 53 reads as 0.53f, a little below 0.53: a ten-thousandth of a
    // percent away from zero gives it back before the truncation. A
    // slider's own positions (a pixel of at most a few hundred along its
    // track) are never that close below a whole percentage.
    const double exact = static_cast<double>(fraction) * 100.0;
    // Beyond the nudge described above, the value rounds toward zero: 0.255f gives 25, and -0.25f
    // gives -25.
    const double v = std::trunc(exact + (exact < 0 ? -1e-4 : 1e-4));
    // Values past the int range clamp to its ends, so 3e7f (3e9 percent) gives 2147483647 and no
    // cast overflows.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    // v == v fails only for NaN, which gives 0.
    return v == v ? static_cast<int>(v) : 0;
}

// An index outside 0 to 71 gives 1, with no error.
int GetConfigDefault(int index) {
    return index >= 0 && index < 72 ? kFactoryDefaults[index] : 1;
}

// ---- config.xml --------------------------------------------------------------

int LanguageFromLangId(uint16_t langId) {
    // Only a language id whose low 10 bits equal 4 leads to a Chinese row; any other id gives 0.
    // For example 0x0411 has low bits 0x11 and gives 0.
    if ((langId & 0x3FF) != 4) return 0;
    int sub = langId >> 10;
    // The upper 6 bits pick the variant: 0x0404 (sub 1) and 0x0C04 (sub 3) give 2, while 0x0804
    // (sub 2) or any other sub-value gives 1.
    return sub == 1 || sub == 3 ? 2 : 1;
}

int GetConfigLanguage() {
    // A stored language wins; only when the key is missing does the system's default language id
    // decide.
    return ReadInt("/Config/Language", LanguageFromLangId(plat::UserDefaultLangId()));
}

bool GetConfigSoundEnable() {
    return ReadOnIfNot0("/Config/Sound/Enable", 1);
}
float GetConfigMasterVolume() {
    return ReadFraction("/Config/Master/Volume", 75);
}
bool GetConfigMusicEnable() {
    return ReadOnIfNot0("/Config/Music/Enable", 1);
}
float GetConfigMusicVolume() {
    return ReadFraction("/Config/Music/Volume", 65);
}
bool GetConfigEffectEnable() {
    return ReadOnIfNot0("/Config/Effect/Enable", 1);
}
float GetConfigEffectVolume() {
    return ReadFraction("/Config/Effect/Volume", 100);
}
bool GetConfigHEffectEnable() {
    return ReadOnIfNot0("/Config/HEffect/Enable", 1);
}
float GetConfigVoiceVolume() {
    return ReadFraction("/Config/Voice/Volume", 100);
}
bool GetConfigVoiceEnable() {
    return ReadOnIfNot0("/Config/Voice/Enable", 1);
}
bool GetConfigVoiceLoop() {
    return ReadOnIfNot0("/Config/Voice/Loop", 0);
}
void SetConfigVoiceLoop(int value) {
    Write("/Config/Voice/Loop", value);
}
bool GetConfigVoiceCickEnd() {
    return ReadOnIfNot0("/Config/Voice/CickEnd", 0);
}

// The key is numbered with two digits, so n = 7 reads "/Config/CharVoice/07/Enable"; a missing key
// counts as on.
bool GetConfigCharVoiceEnable(uint32_t n) {
    return ReadOnIfNot0(NumberedKey("/Config/CharVoice/%02u/Enable", n), 1);
}

float GetConfigCharVoiceVolume(uint32_t n) {
    // Slot 15 is not read and always plays at full volume.
    if (n == 15) return 1.0f;
    // The default comes from kFactoryDefaults at 41 + n (n = 0 uses entry 41), the same entries
    // ResetSoundDefaults uses, so a missing key and a reset give the same volume.
    return ReadFraction(NumberedKey("/Config/CharVoice/%02u/Volume", n),
                        GetConfigDefault(static_cast<int>(41 + n)));
}

int GetConfigBackLogMode() {
    return ReadInt("/Config/BackLogMode", 100);
}
void SetConfigBackLogMode(int value) {
    Write("/Config/BackLogMode", value);
}
bool GetConfigOneMes() {
    return ReadOnIf1("/Config/OneMes", 0);
}
void SetConfigOneMes(int value) {
    Write("/Config/OneMes", value);
}
float GetConfigOneMesSpeed() {
    return ReadFraction("/Config/OneMesSpeed", 100);
}
bool GetConfigAllSkip() {
    return ReadOnIf1("/Config/AllSkip", 0);
}
bool GetConfigAutoRead() {
    return ReadOnIf1("/Config/AutoRead", 0);
}
void SetConfigAutoRead(int value) {
    Write("/Config/AutoRead", value);
}
float GetConfigAutoMesSpeed() {
    return ReadFraction("/Config/AutoMesSpeed", 50);
}
bool GetConfigAutoVoiceWait() {
    return ReadOnIf1("/Config/AutoVoiceWait", 0);
}
bool GetConfigSceneSkip() {
    return ReadOnIf1("/Config/SceneSkip", 0);
}
void SetConfigSceneSkip(int value) {
    Write("/Config/SceneSkip", value);
}
int GetConfigDisplayEffectSpeed() {
    return ReadInt("/Config/DisplayEffect/Speed", 0);
}
int GetConfigMesWndPosY() {
    return ReadInt("/Config/MesWnd/PosY", 760);
}
void SetConfigMesWndPosY(int value) {
    Write("/Config/MesWnd/PosY", value);
}
bool GetConfigMesWndIsMove() {
    return ReadOnIf1("/Config/MesWnd/IsMove", 1);
}
void SetConfigMesWndIsMove(int value) {
    Write("/Config/MesWnd/IsMove", value);
}
float GetConfigMesWndAlpha() {
    return ReadFraction("/Config/MesWnd/Alpha", 37);
}
float GetConfigMesWndRed() {
    return ReadFraction("/Config/MesWnd/Red", 0);
}
float GetConfigMesWndGreen() {
    return ReadFraction("/Config/MesWnd/Green", 0);
}
float GetConfigMesWndBlue() {
    return ReadFraction("/Config/MesWnd/Blue", 0);
}
bool GetConfigMesWndShowSpeedEnable() {
    return ReadOnIfNot0("/Config/MesWnd/ShowSpeedEnable", 1);
}
float GetConfigMesWndSpeed() {
    return ReadFraction("/Config/MesWnd/Speed", 80);
}
bool GetConfigMesWndKutoutenWait() {
    return ReadOnIfNot0("/Config/MesWnd/KutoutenWait", 1);
}
int GetConfigSystem() {
    return ReadInt("/Config/System", 0);
}
void SetConfigTopPage(int value) {
    Write("/Config/TopPage", value);
}

bool GetConfigDialogEnable(uint32_t n) {
    return ReadOnIfNot0(NumberedKey("/Config/Dialog/%02u/Enable", n), 1);
}
void SetConfigDialogEnable(uint32_t n, int value) {
    Write(NumberedKey("/Config/Dialog/%02u/Enable", n), value);
}

bool GetConfigAutoSaveEnable() {
    return ReadOnIfNot0("/Config/AutoSave/Enable", 1);
}
bool GetConfigAutoContinueEnable() {
    return ReadOnIfNot0("/Config/AutoContinue/Enable", 1);
}
bool GetConfigMesHelpEnable() {
    return ReadOnIfNot0("/Config/MesHelp/Enable", 1);
}
bool GetConfigSkipContinueEnable() {
    return ReadOnIfNot0("/Config/SkipContinue/Enable", 1);
}
bool GetDirectSoundNotify() {
    return ReadOnIf1("DirectSound/Notify", 1);
}

// ---- screen sizes --------------------------------------------------------------

namespace {
// False with no host, so sizes are never swapped before a host is registered.
bool Rotated() {
    ISettingsHost* host = GetSettingsHost();
    return host != nullptr && host->IsRotated();
}
}  // namespace

std::pair<int, int> GetScreenOriginalSize(bool rotated) {
    int w = ReadInt("/Screen/Original/Width", 1920);
    int h = ReadInt("/Screen/Original/Height", 1080);
    // Swaps only when the caller asks for it and the host reports a rotated screen: a stored
    // 1920×1080 then gives {1080, 1920}.
    if (rotated && Rotated()) return {h, w};
    return {w, h};
}

// Reads the stored window size with the unrotated original size as its default, then swaps the
// pair when rotated, so the stored values are kept in unrotated order.
std::pair<int, int> GetScreenWindowSize() {
    auto base = GetScreenOriginalSize(false);
    int w = ReadInt("/Screen/Window/Width", base.first);
    int h = ReadInt("/Screen/Window/Height", base.second);
    if (Rotated()) return {h, w};
    return {w, h};
}

void SetScreenWindowSize(int width, int height) {
    Write("/Screen/Window/Width", width);
    Write("/Screen/Window/Height", height);
}

// Unlike the window size, the full-screen size is never swapped for rotation.
std::pair<int, int> GetScreenFullSize() {
    auto base = GetScreenOriginalSize(false);
    return {ReadInt("/Screen/Full/Width", base.first), ReadInt("/Screen/Full/Height", base.second)};
}

void SetScreenFullSize(int width, int height) {
    Write("/Screen/Full/Width", width);
    Write("/Screen/Full/Height", height);
}

int GetScreenFullDrawMode() {
    return ReadInt("/Screen/Full/DrawMode", 1);
}
void SetScreenFullDrawMode(int mode) {
    Write("/Screen/Full/DrawMode", mode);
}
// This system counts as a current desktop (version 6.2 or later), where the
// change method is fixed and the stored one is not read.
int GetScreenChangeMode() {
    // Always 0; SetScreenChangeMode still stores whatever it is given, but this getter does not
    // read it.
    return 0;
}
void SetScreenChangeMode(int mode) {
    Write("/Screen/ChangeMode", mode);
}
void SetScreenStatus(int status) {
    Write("/Screen/Status", status);
}

// ---- helpers -------------------------------------------------------------------

CStringUTF8 LocalizeFileName(const CStringUTF8& name) {
    // Only the name and extension are kept, so any folder part of `name` is dropped from the
    // result.
    plat::PathParts parts = plat::SplitPath(name.ToWideString(), 260);
    std::u16string out = parts.fname;
    // Adds a suffix between the name and the extension for languages 0 to 2: "title.png" becomes
    // "title_en.png" for 0 and "title_tw.png" for 2. For 3 or any other value the name is left
    // bare.
    switch (GetConfigLanguage()) {
        case 0:
            out += u"_en";
            break;
        case 1:
            out += u"_ch";
            break;
        case 2:
            out += u"_tw";
            break;
        default:
            break;
    }
    out += parts.ext;
    return CStringUTF8(out);
}

// Maps a voice file name to the character slot that GetConfigCharVoiceEnable checks, using the
// first byte only.
int CharVoiceIndexFromFileName(const CStringUTF8& name) {
    if (name.IsEmpty()) return 14;
    char c = name.GetByte(0);
    // Case is folded by hand and only for ASCII, so "c012.ogg" and "C012.ogg" both give slot 2.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // A to N give slots 0 to 13.
    if (c >= 'A' && c <= 'N') return c - 'A';
    // W shares slot 7 with H, so one switch covers both; an empty name or any other first byte
    // falls to slot 14.
    if (c == 'W') return 7;
    return 14;
}

// An empty result means the voice is not played: first the global voice switch, then the switch of
// the slot the name maps to.
CStringUTF8 GetPlayableVoiceName(const CStringUTF8& name) {
    if (!GetConfigVoiceEnable()) return CStringUTF8();
    if (GetConfigCharVoiceEnable(static_cast<uint32_t>(CharVoiceIndexFromFileName(name))))
        return name;
    return CStringUTF8();
}

CStringUTF8 GetFontFaceName(int language) {
    switch (language) {
        case 0:
        case 1:
        case 2:
            return CStringUTF8("SimHei");
        case 3:
            return CStringUTF8("ＭＳ ゴシック");
        default:
            return CStringUTF8("Arial Unicode MS");
    }
}

namespace {
// The host's folder is joined to file names with no separator added, so it has to end in one; with
// no host the result is empty and the paths below become bare file names.
CStringUTF8 SaveFolder() {
    ISettingsHost* host = GetSettingsHost();
    return host != nullptr ? host->GetSaveFolder() : CStringUTF8();
}
}  // namespace

CStringUTF8 GetOneMesFilePath() {
    return MakeFormattedString("%sonemes.dat", SaveFolder().c_str());
}

// The number is padded to three digits: 5 gives "<folder>sel005", while 1234 gives "sel1234".
CStringUTF8 GetSelectFilePath(uint32_t number) {
    return MakeFormattedString("%ssel%03u", SaveFolder().c_str(), number);
}

CStringUTF8 GetEffectArchiveFileName() {
    return GetGameFileString("/GameFile/EffectArchive/File", "effect.arc");
}

// ---- the settings record ---------------------------------------------------------

void CONFIG_STATE::ResetSoundDefaults() {
    // Resets only the sound fields; the literal values match the defaults of the matching getters
    // (75 and 65 percent), so a reset equals a fresh document.
    soundEnable = musicEnable = effectEnable = voiceEnable = 1;
    masterVolume = 0.75f;
    musicVolume = 0.65f;
    effectVolume = 1.0f;
    voiceVolume = 1.0f;
    for (int n = 0; n < 15; ++n) {
        charVoiceEnable[n] = GetConfigDefault(71);
        // The entry is divided as a double, then narrowed to float.
        charVoiceVolume[n] = static_cast<float>(GetConfigDefault(41 + n) / 100.0);
    }
    voiceCickEnd = 0;
}

// Each getter returns its default where the key is missing, so the record is complete even from an
// empty document.
void LoadExtraConfig(CONFIG_STATE& s) {
    s.soundEnable = Switch(GetConfigSoundEnable());
    s.masterVolume = GetConfigMasterVolume();
    s.musicEnable = Switch(GetConfigMusicEnable());
    s.musicVolume = GetConfigMusicVolume();
    s.effectEnable = Switch(GetConfigEffectEnable());
    s.effectVolume = GetConfigEffectVolume();
    s.voiceEnable = Switch(GetConfigVoiceEnable());
    s.voiceVolume = GetConfigVoiceVolume();
    s.oneMes = Switch(GetConfigOneMes());
    s.oneMesSpeed = GetConfigOneMesSpeed();
    s.autoRead = Switch(GetConfigAutoRead());
    s.autoMesSpeed = GetConfigAutoMesSpeed();
    s.autoVoiceWait = Switch(GetConfigAutoVoiceWait());
    s.sceneSkip = Switch(GetConfigSceneSkip());
    s.mesWndShowSpeedEnable = Switch(GetConfigMesWndShowSpeedEnable());
    s.mesWndSpeed = GetConfigMesWndSpeed();
    s.mesWndEnable = Switch(ReadOnIfNot0("/Config/MesWnd/Enable", 1));
    s.kutoutenWait = Switch(GetConfigMesWndKutoutenWait());
    s.mesWndAlpha = GetConfigMesWndAlpha();
    s.mesWndRed = GetConfigMesWndRed();
    s.mesWndGreen = GetConfigMesWndGreen();
    s.mesWndBlue = GetConfigMesWndBlue();
    s.displayEffectSpeed = GetConfigDisplayEffectSpeed();
    s.system = GetConfigSystem();
    s.moviePlay = Switch(ReadOnIfNot0("/Config/Movie/Play", 1));
    // Kept without a leading "/" as the key has always been looked up, so
    // it reads its default (off).
    s.movieVSync = Switch(ReadOnIfNot0("Config/Movie/VSync", 0));
    s.voiceCickEnd = Switch(GetConfigVoiceCickEnd());
    s.autoSave = Switch(GetConfigAutoSaveEnable());
    s.autoContinue = Switch(GetConfigAutoContinueEnable());
    s.skipContinue = Switch(GetConfigSkipContinueEnable());
    s.mesHelp = Switch(GetConfigMesHelpEnable());
    s.mesWndIsMove = Switch(GetConfigMesWndIsMove());
    s.autoSelect = Switch(ReadOnIf1("/Config/AutoSelect", 0));
    s.selectSame = Switch(ReadOnIf1("/Config/SelectSame", 0));
    s.allSkip = Switch(GetConfigAllSkip());
    s.mesWndIsAutoMove = Switch(ReadOnIf1("/Config/MesWnd/IsAutoMove", 0));
    s.gameMode = ReadLow16("/Config/GameMode", 0);
    s.mapSpeed = ReadLow16("/Config/MapSpeed", 1);
    s.language = GetConfigLanguage();
    for (uint32_t n = 0; n < 15; ++n) {
        s.charVoiceEnable[n] = Switch(GetConfigCharVoiceEnable(n));
        s.charVoiceVolume[n] = GetConfigCharVoiceVolume(n);
    }
    for (uint32_t n = 0; n < 9; ++n) s.dialogEnable[n] = Switch(GetConfigDialogEnable(n));
}

// Every write only edits document 0 in memory; nothing is stored until SaveConfigFile runs.
// Fractions become whole percentages through FractionToPercent.
void WriteAllConfig(const CONFIG_STATE& s) {
    Write("/Config/Sound/Enable", s.soundEnable);
    WriteFraction("/Config/Master/Volume", s.masterVolume);
    Write("/Config/Music/Enable", s.musicEnable);
    WriteFraction("/Config/Music/Volume", s.musicVolume);
    Write("/Config/Effect/Enable", s.effectEnable);
    WriteFraction("/Config/Effect/Volume", s.effectVolume);
    Write("/Config/Voice/Enable", s.voiceEnable);
    WriteFraction("/Config/Voice/Volume", s.voiceVolume);
    SetConfigOneMes(s.oneMes);
    WriteFraction("/Config/OneMesSpeed", s.oneMesSpeed);
    SetConfigAutoRead(s.autoRead);
    WriteFraction("/Config/AutoMesSpeed", s.autoMesSpeed);
    Write("/Config/AutoVoiceWait", s.autoVoiceWait);
    SetConfigSceneSkip(s.sceneSkip);
    Write("/Config/MesWnd/ShowSpeedEnable", s.mesWndShowSpeedEnable);
    WriteFraction("/Config/MesWnd/Speed", s.mesWndSpeed);
    Write("/Config/MesWnd/Enable", s.mesWndEnable);
    Write("/Config/MesWnd/KutoutenWait", s.kutoutenWait);
    Write("/Config/AllSkip", s.allSkip);
    Write("/Config/AutoSelect", s.autoSelect);
    Write("/Config/SelectSame", s.selectSame);
    WriteFraction("/Config/MesWnd/Alpha", s.mesWndAlpha);
    WriteFraction("/Config/MesWnd/Red", s.mesWndRed);
    WriteFraction("/Config/MesWnd/Green", s.mesWndGreen);
    WriteFraction("/Config/MesWnd/Blue", s.mesWndBlue);
    Write("/Config/DisplayEffect/Speed", s.displayEffectSpeed);
    Write("/Config/System", s.system);
    Write("/Config/Voice/CickEnd", s.voiceCickEnd);
    Write("/Config/AutoSave/Enable", s.autoSave);
    Write("/Config/AutoContinue/Enable", s.autoContinue);
    Write("/Config/SkipContinue/Enable", s.skipContinue);
    Write("/Config/MesHelp/Enable", s.mesHelp);
    SetConfigMesWndIsMove(s.mesWndIsMove);
    Write("/Config/Language", s.language);
    for (uint32_t n = 0; n < 15; ++n) {
        Write(NumberedKey("/Config/CharVoice/%02u/Enable", n), s.charVoiceEnable[n]);
        WriteFraction(NumberedKey("/Config/CharVoice/%02u/Volume", n), s.charVoiceVolume[n]);
    }
    for (uint32_t n = 0; n < 9; ++n) SetConfigDialogEnable(n, s.dialogEnable[n]);
    Write("/Config/GameMode", s.gameMode);
    Write("/Config/MapSpeed", s.mapSpeed);
}

// False with no host; otherwise the host's own result.
bool SaveConfigFile() {
    ISettingsHost* host = GetSettingsHost();
    return host != nullptr && host->SaveConfigFile();
}

void WriteDefaultConfig() {
    CXMLDocument* doc = ConfigDocument(0);
    // With no document there is nothing to fill, and none of the defaults are written.
    if (doc == nullptr) return;
    // Each key the record holds, read through its getter (which gives the
    // default where the key is missing) and written back as the settings
    // screens write it.
    CONFIG_STATE state{};
    // Loading first turns each missing key into its default, so WriteAllConfig below writes
    // defaults rather than a zeroed record.
    LoadExtraConfig(state);
    WriteAllConfig(state);
    // The keys the record does not write back. Called on an empty document,
    // so each is written with its default.
    const std::pair<const char*, int> numbers[] = {
        {"/Config/HEffect/Enable", 1},
        {"/Config/HEffect/Volume", 100},
        {"/Config/Voice/Loop", 0},
        {"/Config/Music/Error", 1},
        {"/Config/Effect/Error", 1},
        {"/Config/HEffect/Error", 1},
        {"/Config/Voice/Error", 1},
        {"/Config/BackLogMode", GetConfigBackLogMode()},
        {"/Config/MesWnd/PosY", GetConfigMesWndPosY()},
        {"/Config/MesWnd/IsAutoMove", state.mesWndIsAutoMove},
        {"/Config/Movie/Play", state.moviePlay},
        {"/Config/TopPage", 0},
        {"/R18", 0},
    };
    // The values in the array are read when it is built, before any of these writes, so the
    // getters in it still see the empty document and give their defaults.
    for (const auto& [key, value] : numbers) Write(key, value);
    // Read and written back so a missing key gets its default file name and an existing value is
    // kept.
    doc->SetString("/Config/Sound/OK", GetSettingString("/Config/Sound/OK", "ses_001.wav"));
    doc->SetString("/Config/Sound/Cancel", GetSettingString("/Config/Sound/Cancel", "ses_002.wav"));
    doc->SetString("/GameFile/Script/StartUp",
                   GetSettingString("/GameFile/Script/StartUp", "start.mes"));

    // Unrotated on purpose, so the stored screen sizes keep width before height whatever the host
    // reports.
    const auto [width, height] = GetScreenOriginalSize(false);
    Write("/Screen/Original/Width", width);
    Write("/Screen/Original/Height", height);
    // Each window dimension defaults to the original size, so an empty document stores the
    // original size as the window size too.
    Write("/Screen/Window/Width", ReadInt("/Screen/Window/Width", width));
    Write("/Screen/Window/Height", ReadInt("/Screen/Window/Height", height));
    const auto [fullWidth, fullHeight] = GetScreenFullSize();
    Write("/Screen/Full/Width", fullWidth);
    Write("/Screen/Full/Height", fullHeight);
    SetScreenFullDrawMode(GetScreenFullDrawMode());
    // GetScreenChangeMode always returns 0, so 0 is written here.
    SetScreenChangeMode(GetScreenChangeMode());
    // Written as 1 in every case, whatever was stored before.
    SetScreenStatus(1);
}
