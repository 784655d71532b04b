// The settings: one accessor per configuration key (each carrying its key and
// default), the settings record that the settings screens edit, and the few
// helpers that depend on settings (language suffixes, screen sizes, files in
// the save folder).
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/folder_change.h"
#include "core/string.h"

class CXMLDocument;

// What the accessors need of the application, which owns the settings files.
// The application implements it and registers itself with SetSettingsHost at
// start-up (before any other thread runs). Without a host every getter gives
// its default and setters do nothing.
class ISettingsHost {
public:
    virtual ~ISettingsHost() = default;
    // Selector 0: config.xml; 1: the second settings document. Null when it
    // does not exist.
    virtual CXMLDocument* GetSettingsDocument(int selector) = 0;
    // FileInfo.xml, or null.
    virtual CXMLDocument* GetGameFileDocument() = 0;
    // The save folder in use, with its trailing separator.
    virtual CStringUTF8 GetSaveFolder() = 0;
    // The command line asked for the rotated screen ("rotate").
    virtual bool IsRotated() = 0;
    // Writes config.xml, the whole settings document, to its file now. False
    // when nothing was written; the host tells the player of a failed write.
    virtual bool SaveConfigFile() = 0;
    // The copies the start kept in the save folder in use with no journal
    // naming them (RecoverFolder).
    virtual std::vector<KEPT_COPY> CopiesKeptAtStart() { return {}; }
};
void SetSettingsHost(ISettingsHost* host);
ISettingsHost* GetSettingsHost();

// The application's settings accessors.
int GetConfigInt(std::string_view key, int def, int selector = 0);
CStringUTF8 GetSettingString(std::string_view key, const char* def, int selector = 0);
CStringUTF8 GetGameFileString(std::string_view key, const char* def);
// An integer of FileInfo.xml (atoi of the text), def when the key is missing.
int GetGameFileInt(std::string_view key, int def);

// ---- config.xml --------------------------------------------------------------
int GetConfigLanguage();  // 0 English, 1 Simplified Chinese, 2 Traditional Chinese, 3 Japanese
bool GetConfigSoundEnable();
float GetConfigMasterVolume();
bool GetConfigMusicEnable();
float GetConfigMusicVolume();
bool GetConfigEffectEnable();
float GetConfigEffectVolume();
bool GetConfigHEffectEnable();
float GetConfigVoiceVolume();
bool GetConfigVoiceEnable();
bool GetConfigVoiceLoop();
void SetConfigVoiceLoop(int value);
bool GetConfigVoiceCickEnd();
bool GetConfigCharVoiceEnable(uint32_t n);
float GetConfigCharVoiceVolume(uint32_t n);  // n = 15 gives 1.0
int GetConfigBackLogMode();
void SetConfigBackLogMode(int value);
bool GetConfigOneMes();
void SetConfigOneMes(int value);
float GetConfigOneMesSpeed();
bool GetConfigAllSkip();
bool GetConfigAutoRead();
void SetConfigAutoRead(int value);
float GetConfigAutoMesSpeed();
bool GetConfigAutoVoiceWait();
bool GetConfigSceneSkip();
void SetConfigSceneSkip(int value);
int GetConfigDisplayEffectSpeed();
int GetConfigMesWndPosY();
void SetConfigMesWndPosY(int value);
bool GetConfigMesWndIsMove();
void SetConfigMesWndIsMove(int value);
float GetConfigMesWndAlpha();
float GetConfigMesWndRed();
float GetConfigMesWndGreen();
float GetConfigMesWndBlue();
bool GetConfigMesWndShowSpeedEnable();
float GetConfigMesWndSpeed();
bool GetConfigMesWndKutoutenWait();
int GetConfigSystem();
void SetConfigTopPage(int value);
bool GetConfigDialogEnable(uint32_t n);
void SetConfigDialogEnable(uint32_t n, int value);
bool GetConfigAutoSaveEnable();
bool GetConfigAutoContinueEnable();
bool GetConfigMesHelpEnable();
bool GetConfigSkipContinueEnable();
// The DirectSound notification switch. Its key has no leading "/", so it
// always reads its default (on).
bool GetDirectSoundNotify();

// ---- screen sizes (width, height) -----------------------------------------------
std::pair<int, int> GetScreenOriginalSize(bool rotated);
std::pair<int, int> GetScreenWindowSize();
void SetScreenWindowSize(int width, int height);
std::pair<int, int> GetScreenFullSize();
void SetScreenFullSize(int width, int height);
int GetScreenFullDrawMode();
void SetScreenFullDrawMode(int mode);
int GetScreenChangeMode();
void SetScreenChangeMode(int mode);
void SetScreenStatus(int status);  // 1 window, 2 full screen, 3 minimised

// The factory default of a setting by index 0 to 71; 1 for any other index.
int GetConfigDefault(int index);
// The whole percentage a setting's fraction (a volume, a speed) shows and is
// stored as: truncated toward zero, and a fraction read from a stored
// percentage gives that percentage back.
int FractionToPercent(float fraction);

// ---- helpers ---------------------------------------------------------------------
// The language of a Windows language id: Chinese (primary 4) with sublanguage
// 1 or 3 gives 2, other Chinese 1, anything else 0.
int LanguageFromLangId(uint16_t langId);
// The name without its folder, with the language suffix before the extension.
CStringUTF8 LocalizeFileName(const CStringUTF8& name);
// Character voice of a voice file: "A" to "N" give 0 to 13, "W" 7, else 14.
int CharVoiceIndexFromFileName(const CStringUTF8& name);
// The name when the voice may play, else empty.
CStringUTF8 GetPlayableVoiceName(const CStringUTF8& name);
// The font face for the document's language word.
CStringUTF8 GetFontFaceName(int language);
CStringUTF8 GetOneMesFilePath();
CStringUTF8 GetSelectFilePath(uint32_t number);
CStringUTF8 GetEffectArchiveFileName();

// ---- the settings record -----------------------------------------------------------
// A plain copy of the player settings (108 words), filled from config.xml and
// written back as a whole by the settings screens. Fractions are the stored
// percentage / 100.
struct CONFIG_STATE {
    float mesWndAlpha, mesWndRed, mesWndGreen, mesWndBlue;  // 0-3
    int32_t autoContinue, skipContinue;                     // 4, 5
    int32_t word6;
    int32_t autoSave, mesHelp, mesWndIsMove, mesWndShowSpeedEnable;  // 7-10
    float mesWndSpeed;                                               // 11
    int32_t mesWndEnable, oneMes;                                    // 12, 13
    float oneMesSpeed;                                               // 14
    int32_t kutoutenWait, autoRead;                                  // 15, 16
    float autoMesSpeed;                                              // 17
    int32_t autoVoiceWait, sceneSkip;                                // 18, 19
    int32_t soundEnable, musicEnable, effectEnable, voiceEnable;     // 20-23
    float masterVolume, musicVolume, effectVolume, voiceVolume;      // 24-27
    int32_t words28to41[14];
    int32_t charVoiceEnable[15];  // 42-56
    float charVoiceVolume[15];    // 57-71
    int32_t words72to86[15];
    int32_t dialogEnable[9];                  // 87-95
    int32_t voiceCickEnd;                     // 96
    int32_t displayEffectSpeed, system;       // 97, 98
    int32_t autoSelect, allSkip, selectSame;  // 99-101
    int32_t moviePlay, movieVSync;            // 102, 103
    int32_t mesWndIsAutoMove;                 // 104
    int32_t gameMode, mapSpeed;               // 105, 106 (low 16 bits)
    int32_t language;                         // 107

    // The sound part back to its factory values; config.xml is not touched.
    void ResetSoundDefaults();
};
static_assert(sizeof(CONFIG_STATE) == 108 * 4);

// Fills the record from config.xml (words 6, 28-41 and 72-86 are kept).
void LoadExtraConfig(CONFIG_STATE& state);
// Writes the record back into the config.xml document, in memory only
// (SaveConfigFile writes the document to its file).
void WriteAllConfig(const CONFIG_STATE& state);
// Writes config.xml to its file now, through the settings host (a settings
// page was left); false without a host or when nothing was written. The
// program's end writes it too.
bool SaveConfigFile();
// Puts every config.xml key with its default into config.xml (in memory),
// for a settings file that could not be loaded: the one written at exit then
// shows a player every setting there is.
void WriteDefaultConfig();
