// A small synthesiser for the sample game's music, effects and voices, read
// from a readable score, one instruction per line (";" starts a comment):
//
//   channels N                        1 or 2 (default 2)
//   seconds S                         the sound's length
//   loop A B                          a "smpl" loop from A to B seconds
//   peak DB                           the loudest sample at DB (0 or less)
//                                     below full scale, the tones' levels
//                                     keeping their proportions
//   tone AT LENGTH FREQUENCY LEVEL [sine|square|voice]
//
// A tone starts AT seconds in, lasts LENGTH seconds, has a short attack and
// release, and is added to every channel. "voice" is a sung vowel: the
// harmonics of FREQUENCY shaped by two formants, with a slow vibrato.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SynthSound {
    int channels = 2;
    int rate = 44100;
    std::vector<int16_t> samples;  // interleaved
    bool loop = false;
    uint32_t loopStart = 0, loopEnd = 0;  // frames
};

// Throws std::runtime_error on a line it does not know.
SynthSound Synthesize(const std::string& score);
