// The sound settings' per-character data of the game: the labels of the
// fifteen character voice channels (thirteen of the cast, then the other
// female and the other male voices) and the sample each channel's slider
// plays, with the samples of the groups. Plain data, shared with the
// writer of the game's pictures.
#pragma once
#include <cstdint>

namespace sound_page {

constexpr int32_t kCharacters = 15;
inline constexpr const char* kCharacterLabels[kCharacters] = {
    "真琴", "遥",   "茜",   "楓",   "陽菜", "紬",       "千尋",    "美咲",
    "葵",   "結衣", "彩花", "琴音", "沙織", "その他女", "その他男"};
inline constexpr const char* kCharacterSamples[kCharacters] = {
    "A9999.ogg", "B9999.ogg", "C9999.ogg", "D9999.ogg", "E9999.ogg",
    "F9999.ogg", "G9999.ogg", "H9999.ogg", "I9999.ogg", "J9999.ogg",
    "K9999.ogg", "L9999.ogg", "M9999.ogg", "N9999.ogg", "X9999.ogg"};
inline constexpr const char* kMusicSample = "jazz_op2.wav";
inline constexpr const char* kEffectSample = "TRURURU.wav";
inline constexpr const char* kVoiceSample = "r9999.ogg";

}  // namespace sound_page
