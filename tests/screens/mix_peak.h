// The loudest sample of the next tenth of a second of the device's mix,
// pulled by the test in ten pieces with the refill threads running between
// them (the screens' channels play on a mixer without output).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/direct_sound.h"
#include "platform/sync.h"

inline int MixPeak() {
    std::vector<int16_t> out(2 * 441);
    int peak = 0;
    for (int i = 0; i < 10; ++i) {
        plat::Sleep(5);
        GetDirectSound()->Mix(out.data(), 441);
        for (int16_t s : out) peak = std::max(peak, std::abs(int{s}));
    }
    return peak;
}
