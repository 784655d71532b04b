// Ogg streams written to a file as one entry between other bytes, the
// engine's decoder run over it, and a plain libvorbisfile decode to compare.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "media/ogg_decode.h"
#include "tests/tools/ogg_writer.h"
#include "tests/tools/temp_dir.h"

// The stream's samples as libvorbisfile decodes them, turned into bytes by
// the engine's rule (scaled, truncated toward zero, clamped), interleaved.
std::string ReferenceDecode(const std::string& stream, int bits);

WAVEFORMATEX PcmFormat(int channels, int bits, int rate = 44100);

// One decoder over one entry of a file in a temporary folder.
class OggEntry {
public:
    // The entry sits between `lead` filler bytes and some trailing bytes.
    OggEntry(const std::string& stream, const WAVEFORMATEX& format, uint32_t workSize = 1 << 20,
             uint32_t lead = 333);
    ~OggEntry();

    bool Open(OGG_LOOP* loop = nullptr);
    // Blocks from DecodeBlock until the decoder reports the silence state,
    // or `limit` blocks; the bytes and the last state.
    std::string DecodeAll(int32_t* lastState = nullptr, int limit = 1000);

    COggDecodeUser decoder;
    std::vector<uint8_t> work;
    std::vector<uint8_t> output;

private:
    TempDir dir_;
    plat::FileHandle file_ = plat::kNoHandle;
    uint32_t lead_ = 0;
    uint32_t size_ = 0;
};
