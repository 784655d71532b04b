#pragma once
// The program's name and version as shown to the player.
inline constexpr const char* kProgramName = "tavrosel_re";
inline constexpr const char* kProgramVersion = "0.1.0";
