// The PCM format of a sound buffer, with the usual field names.
#pragma once
#include <cstdint>

struct WAVEFORMATEX {
    uint16_t wFormatTag = 1;  // 1: PCM
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};
