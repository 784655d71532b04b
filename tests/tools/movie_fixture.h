// What the movie tests share: the test movie's bytes (made at build time by
// the ffmpeg command, see tav_movie), a movie source over bytes in memory
// that can be made to fail, and a renderer that records what it is given.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/movie_graph.h"

inline std::string ReadMovieFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MemoryMovieSource : public plat::MovieSource {
public:
    explicit MemoryMovieSource(std::string bytes) : bytes_(std::move(bytes)) {}
    void Lock() override { lock_.lock(); }
    void Unlock() override { lock_.unlock(); }
    bool SetPointer(int64_t position) override {
        if (position < 0 || position > Size()) return false;
        position_ = position;
        return true;
    }
    int32_t Read(uint8_t* buffer, int32_t count) override {
        if (failAt_ >= 0 && position_ >= failAt_) return -1;
        const int64_t n = std::clamp<int64_t>(Size() - position_, 0, count);
        std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
        position_ += n;
        return static_cast<int32_t>(n);
    }
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    // Reads at or beyond the offset fail from now on.
    void FailFrom(int64_t offset) { failAt_ = offset; }

private:
    std::mutex lock_;
    std::string bytes_;
    int64_t position_ = 0;
    int64_t failAt_ = -1;
};

// B, G, R, A of a pixel.
struct Bgra {
    int b, g, r, a;
};
inline Bgra PixelAt(const uint8_t* p) {
    return {p[0], p[1], p[2], p[3]};
}
inline bool IsRed(Bgra c) {
    return c.r > 200 && c.g < 60 && c.b < 60;
}
inline bool IsBlue(Bgra c) {
    return c.b > 200 && c.g < 60 && c.r < 60;
}

class RecordingRenderer : public plat::MovieRenderer {
public:
    bool CheckMediaType(const plat::MovieFormat& format) override {
        offered = format;
        return accept;
    }
    void SetMediaType(const plat::MovieFormat&) override {}
    void DoRenderSample(const plat::MovieSample& sample) override {
        std::lock_guard<std::mutex> lock(m);
        if (frames.load() == 0) {
            top = PixelAt(sample.Row(2) + 4 * (sample.width / 2));
            bottom = PixelAt(sample.Row(sample.height - 3) + 4 * (sample.width / 2));
        }
        lastTime = sample.time;
        frames.fetch_add(1);
    }

    bool accept = true;
    plat::MovieFormat offered;
    std::mutex m;
    std::atomic<int> frames{0};
    Bgra top{}, bottom{};
    int64_t lastTime = -1;
};
