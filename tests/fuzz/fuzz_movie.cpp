// Movie entries: the bytes as one entry of a movie archive, between other
// bytes, read through the movie file (which skips a "VSD1" header) and split
// and decoded by the movie graph with its sound into a mixer: a few frames,
// or up to the end.
#include <atomic>

#include "media/media_file.h"
#include "platform/file.h"
#include "platform/mixer.h"
#include "platform/movie_graph.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

constexpr uint32_t kLead = 23;
constexpr int kFrames = 8;

class CountingRenderer : public plat::MovieRenderer {
public:
    bool CheckMediaType(const plat::MovieFormat&) override { return true; }
    void SetMediaType(const plat::MovieFormat&) override {}
    void DoRenderSample(const plat::MovieSample& sample) override {
        // Touch the first and the last byte of the frame.
        sum += sample.Row(0)[0] + sample.Row(sample.height - 1)[4 * sample.width - 1];
        ++frames;
    }
    std::atomic<int> frames{0};
    unsigned sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput(
        "movie.arc", std::string(kLead, 'x') + fuzz::Bytes(data, size) + std::string(9, 'y'));
    plat::FileHandle handle = plat::OpenFile(path, plat::FileAccess::Read, plat::kOpenExisting);
    if (handle == plat::kNoHandle) return 0;
    CMediaFile file;  // owns the handle from here
    if (file.SetEntry(handle, static_cast<uint32_t>(size), kLead) != kMediaOk) return 0;
    CMediaFileReader reader(file);
    CountingRenderer renderer;
    plat::Mixer mixer;
    plat::MovieGraph graph;
    graph.SetAudioOutput(&mixer);
    graph.SetPacing(false);
    graph.SetDecoderThreads(1);
    if (!graph.RenderSource(reader, renderer, nullptr)) return 0;
    graph.Run();
    int32_t code = 0;
    int16_t sound[2 * 1024];
    while (renderer.frames.load() < kFrames && !graph.GetEvent(&code, nullptr, nullptr, 5))
        mixer.Mix(sound, 1024);
    return 0;
}
