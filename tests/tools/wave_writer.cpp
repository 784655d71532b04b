/*
 * Builds a RIFF WAVE file as a little-endian byte string. It writes the form tag, a 16-bit PCM
 * "fmt " chunk, any extra chunks, then "data", with an optional "smpl" chunk before or after it.
 * The outer size is measured once the body is complete, unless the spec overrides it or a chunk
 * size to make a broken file.
 */
#include "tests/tools/wave_writer.h"

namespace {

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

void PutChunk(std::string& s, const std::string& id, const std::string& body,
              std::optional<uint32_t> size = std::nullopt) {
    s += id.substr(0, 4);
    Put32(s, size.value_or(static_cast<uint32_t>(body.size())));
    s += body;
    // The pad byte for an odd body follows the chunk but is not counted in its size field.
    if (body.size() % 2) s.push_back('\0');
}

}  // namespace

std::string WriteWave(const WaveSpec& spec) {
    std::string body = spec.formTag.substr(0, 4);
    std::string fmt;
    Put16(fmt, 1);
    Put16(fmt, spec.channels);
    Put32(fmt, spec.rate);
    // Bytes per second: 44100 Hz stereo gives 176400; the next field is bytes per frame.
    Put32(fmt, spec.rate * spec.channels * 2);
    Put16(fmt, static_cast<uint16_t>(spec.channels * 2));
    Put16(fmt, 16);
    PutChunk(body, "fmt ", fmt);
    for (const auto& [id, chunk] : spec.extraChunks) PutChunk(body, id, chunk);
    std::string smpl;
    if (spec.sampler) {
        for (int i = 0; i < 7; ++i) Put32(smpl, 0);  // maker .. SMPTE offset
        Put32(smpl, spec.loopCount);
        Put32(smpl, 0);  // sampler data
        // A loopCount of 0 leaves the chunk at its 36-byte header; any other count adds one
        // 24-byte loop record.
        if (spec.loopCount) {
            Put32(smpl, 0);  // identifier
            Put32(smpl, 0);  // type
            Put32(smpl, spec.loopStart);
            Put32(smpl, spec.loopEnd);
            Put32(smpl, 0);  // fraction
            Put32(smpl, 0);  // play count
        }
    }
    if (spec.sampler && !spec.samplerAfterData) PutChunk(body, "smpl", smpl, spec.samplerSize);
    if (spec.writeData) {
        std::string data;
        for (int16_t v : spec.samples) Put16(data, static_cast<uint16_t>(v));
        PutChunk(body, "data", data, spec.dataSize);
    }
    if (spec.sampler && spec.samplerAfterData) PutChunk(body, "smpl", smpl, spec.samplerSize);
    std::string file = spec.riffTag.substr(0, 4);
    Put32(file, spec.riffSize.value_or(static_cast<uint32_t>(body.size())));
    return file + body;
}

std::vector<int16_t> QuietPattern(uint32_t frames, int seed) {
    std::vector<int16_t> s(size_t{frames} * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        // Left runs from -2000 to 2000 plus seed and is computed in 64 bits; frame 100 gives 3700
        // - 2000 = 1700, and right gets -1700.
        auto v = static_cast<int16_t>(static_cast<int>((uint64_t{i} * 37) % 4001) - 2000 + seed);
        s[2 * i] = v;
        s[2 * i + 1] = static_cast<int16_t>(-v);
    }
    return s;
}
