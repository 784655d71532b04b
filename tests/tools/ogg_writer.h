// Writes Ogg Vorbis streams for tests and the sample game (libvorbisenc), and
// takes streams apart into pages so that tests can cut or alter them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct OggWriterOptions {
    int channels = 1;
    int rate = 44100;
    float quality = 0.3f;               // libvorbisenc's VBR quality, -0.1 to 1
    std::vector<std::string> comments;  // "KEY=value" user comments
    uint32_t serial = 0x5EED;
};

// Encodes 16-bit interleaved samples.
std::string WriteOggVorbis(const std::vector<int16_t>& samples, const OggWriterOptions& options);

// One page: its header (27 bytes plus the lacing table) and its body.
struct OggPage {
    std::string header;
    std::string body;

    int64_t Granule() const;
    void SetGranule(int64_t granule);
    bool EndsStream() const;
    void SetEndsStream(bool on);
};
std::vector<OggPage> SplitOggPages(const std::string& stream);
// Joins pages back into a stream, with each page's checksum made anew.
std::string JoinOggPages(std::vector<OggPage> pages);

// A sine of the frequency, `frames` samples per channel, the same on every
// channel, at the amplitude (0 to 1 of full scale).
std::vector<int16_t> SineSamples(double frequency, int rate, int channels, size_t frames,
                                 double amplitude = 0.5);
