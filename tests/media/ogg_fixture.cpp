/*
 * Supports the Ogg tests with a reference decoder built on libvorbisfile over memory, a PCM format
 * builder, and OggEntry. OggEntry places a stream inside a temporary file between lead bytes and
 * trailing bytes, so the decoder must honour the entry's offset and size. Create binds the decoder
 * to the entry's work and output buffers at construction. Open seeks to the entry and opens it.
 * DecodeAll then pulls blocks from the output buffer until silence or a failure.
 */
#include "tests/media/ogg_fixture.h"

#include <vorbis/vorbisfile.h>

#include <cstring>
#include <stdexcept>

namespace {

struct MemoryStream {
    const std::string* bytes;
    size_t at = 0;
};

// This works like fread: it copies whole bytes and returns the number of complete elements. It
// returns 0 at the end of the data, and also when size is 0, which avoids a division by zero.
size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    auto* s = static_cast<MemoryStream*>(source);
    const size_t n = std::min(size * count, s->bytes->size() - s->at);
    std::memcpy(out, s->bytes->data() + s->at, n);
    s->at += n;
    return size == 0 ? 0 : n / size;
}

}  // namespace

std::string ReferenceDecode(const std::string& stream, int bits) {
    MemoryStream source{&stream};
    OggVorbis_File vf;
    // Without seek, close or tell callbacks, vorbisfile treats the stream as unseekable and reads
    // it straight through.
    const ov_callbacks callbacks{ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0)
        throw std::runtime_error("ov_open_callbacks failed");
    const int channels = ov_info(&vf, -1)->channels;
    std::string out;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        // The call returns samples per channel, at most 4096. Zero means the end of the stream and
        // a negative value is an error; both stop the loop.
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0) break;
        for (long i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                if (bits == 8) {
                    const float v = pcm[c][i] * 128.0f;
                    // For 8 bits, a sample is scaled by 128, clamped, truncated toward zero, then
                    // offset by 128. For example, 0.5 becomes 64 and is stored as 192.
                    const int s = v <= -128.0f ? -128 : v >= 127.0f ? 127 : static_cast<int>(v);
                    out.push_back(static_cast<char>(s + 128));
                } else {
                    const float v = pcm[c][i] * 32768.0f;
                    const int s = v <= -32768.0f  ? -32768
                                  : v >= 32767.0f ? 32767
                                                  : static_cast<int>(v);
                    // Samples are stored little-endian, low byte first. For example, -1.0 clamps
                    // to -32768 and is stored as the bytes 0x00, 0x80.
                    out.push_back(static_cast<char>(s & 0xFF));
                    out.push_back(static_cast<char>((s >> 8) & 0xFF));
                }
            }
        }
    }
    ov_clear(&vf);
    return out;
}

WAVEFORMATEX PcmFormat(int channels, int bits, int rate) {
    WAVEFORMATEX f;
    f.nChannels = static_cast<uint16_t>(channels);
    f.nSamplesPerSec = static_cast<uint32_t>(rate);
    f.wBitsPerSample = static_cast<uint16_t>(bits);
    // For example, 2 channels at 16 bits give a block align of 4. At 44100 Hz that makes 176400
    // bytes per second.
    f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

OggEntry::OggEntry(const std::string& stream, const WAVEFORMATEX& format, uint32_t workSize,
                   uint32_t lead)
    : work(workSize),
      output(format.nAvgBytesPerSec),
      lead_(lead),
      size_(static_cast<uint32_t>(stream.size())) {
    const std::string path =
        dir_.Write("voice.arc", std::string(lead, 'x') + stream + std::string(77, 'y'));
    file_ = plat::OpenFile(path, plat::FileAccess::Read, plat::kOpenExisting);
    if (!decoder.Create(format, work.data(), workSize, output.data(),
                        static_cast<uint32_t>(output.size())))
        throw std::runtime_error("decoder Create failed");
}

OggEntry::~OggEntry() {
    decoder.Clear();
    plat::CloseFile(file_);
}

bool OggEntry::Open(OGG_LOOP* loop) {
    // The file pointer is placed at the entry's start before Open, which receives both the handle
    // and the lead as the entry's offset.
    plat::SetFilePointer(file_, lead_, plat::kFileBegin);
    return decoder.Open(file_, size_, lead_, loop);
}

std::string OggEntry::DecodeAll(int32_t* lastState, int limit) {
    std::string out;
    int32_t state = 0;
    // The block that first reports silence is still appended, because the state is checked only
    // when the next iteration begins.
    for (int i = 0; i < limit && state != COggDecodeBase::kSilence; ++i) {
        uint32_t bytes = 0;
        // A failed block ends decoding, and whatever was decoded before it is returned.
        if (!decoder.DecodeBlock(&state, &bytes)) break;
        out.append(reinterpret_cast<const char*>(output.data()), bytes);
    }
    // The last state is reported only when the caller passes somewhere to put it.
    if (lastState) *lastState = state;
    return out;
}
