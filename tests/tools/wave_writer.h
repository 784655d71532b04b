// Writes RIFF WAVE files for tests: 16-bit PCM, a "fmt " and a "data"
// chunk, an optional "smpl" chunk with one loop, extra chunks of any size
// (odd ones padded) and, for broken files, other tags and sizes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WaveSpec {
    uint16_t channels = 2;
    uint32_t rate = 44100;
    std::vector<int16_t> samples;  // interleaved
    // A "smpl" chunk: loops (0 writes the chunk without a loop record),
    // start and end in frames.
    bool sampler = false;
    uint32_t loopCount = 1;
    uint32_t loopStart = 0, loopEnd = 0;
    // The size the "smpl" chunk declares (else its true size), and whether
    // it comes after "data" instead of before it.
    std::optional<uint32_t> samplerSize;
    bool samplerAfterData = false;
    // Chunks written before "data": id and body.
    std::vector<std::pair<std::string, std::string>> extraChunks;
    // Broken files.
    std::string riffTag = "RIFF";
    std::string formTag = "WAVE";
    bool writeData = true;
    std::optional<uint32_t> riffSize;  // else the true size
    std::optional<uint32_t> dataSize;  // else the true size
};

std::string WriteWave(const WaveSpec& spec);

// A test pattern of `frames` stereo frames that stays below -20 dB of full
// scale, so that a default compressor leaves it untouched: left
// (i * 37) % 4001 - 2000 plus `seed`, right its negation.
std::vector<int16_t> QuietPattern(uint32_t frames, int seed = 0);
