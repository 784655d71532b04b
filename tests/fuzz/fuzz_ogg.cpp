// Ogg Vorbis voices: the file as one entry of an archive, between other
// bytes, opened by the voice decoder in 16-bit stereo and in 8-bit mono and
// decoded block by block to its end.
#include <vector>

#include "media/ogg_decode.h"
#include "platform/file.h"
#include "platform/system.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

constexpr uint32_t kLead = 17;

WAVEFORMATEX Format(uint16_t channels, uint16_t bits) {
    WAVEFORMATEX f;
    f.nChannels = channels;
    f.nSamplesPerSec = 22050;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Folder().Write(
        "voice.arc", std::string(kLead, 'x') + fuzz::Bytes(data, size) + std::string(9, 'y'));
    plat::FileHandle file = plat::OpenFile(path, plat::FileAccess::Read, plat::kOpenExisting);
    if (file == plat::kNoHandle) return 0;
    for (const WAVEFORMATEX& format : {Format(2, 16), Format(1, 8)}) {
        std::vector<uint8_t> work(1 << 16), output(format.nAvgBytesPerSec / 4);
        COggDecodeUser decoder;
        if (!decoder.Create(format, work.data(), static_cast<uint32_t>(work.size()), output.data(),
                            static_cast<uint32_t>(output.size())))
            continue;
        plat::SetFilePointer(file, kLead, plat::kFileBegin);
        OGG_LOOP loop;
        if (decoder.Open(file, static_cast<uint32_t>(size), kLead, &loop)) {
            int32_t state = 0;
            for (int block = 0; block < 64 && state != COggDecodeBase::kSilence; ++block) {
                uint32_t bytes = 0;
                if (!decoder.DecodeBlock(&state, &bytes)) break;
            }
        }
        decoder.Clear();
    }
    plat::CloseFile(file);
    plat::TakePostedMessageBoxes();
    return 0;
}
