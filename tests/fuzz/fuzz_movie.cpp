// Movie entries: the bytes as one entry of a movie archive, between other
// bytes, read through the movie file (which skips a "VSD1" header) and split
// and decoded by the movie graph with its sound into a mixer: a few frames,
// or up to the end. The graph decodes on this thread: a thread started and
// ended for every input would cost more than the input itself.
#include "media/media_file.h"
#include "platform/file.h"
#include "platform/mixer.h"
#include "platform/movie_graph.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

constexpr uint32_t kLead = 23;
constexpr int kFrames = 8;
constexpr uint32_t kMixFrames = 256;

class CountingRenderer : public plat::MovieRenderer {
public:
    bool CheckMediaType(const plat::MovieFormat&) override { return true; }
    void SetMediaType(const plat::MovieFormat&) override {}
    void DoRenderSample(const plat::MovieSample& sample) override {
        // Touch the first and the last byte of the frame.
        sum += sample.Row(0)[0] + sample.Row(sample.height - 1)[4 * sample.width - 1];
        ++frames;
    }
    int frames = 0;
    unsigned sum = 0;
};

// One graph and its mixer for every input: the graph is reset after each,
// keeping its stream of the mixer (two seconds of sound, which cost more to
// make than a small movie costs to read).
struct Player {
    Player() {
        graph.SetAudioOutput(&mixer);
        graph.SetOwnThread(false);
        graph.SetDecoderThreads(1);
    }
    plat::Mixer mixer;
    plat::MovieGraph graph;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Player player;
    const std::string path = fuzz::WriteInput(
        "movie.arc", std::string(kLead, 'x') + fuzz::Bytes(data, size) + std::string(9, 'y'));
    plat::FileHandle handle = plat::OpenFile(path, plat::FileAccess::Read, plat::kOpenExisting);
    if (handle == plat::kNoHandle) return 0;
    CMediaFile file;  // owns the handle from here
    if (file.SetEntry(handle, static_cast<uint32_t>(size), kLead) != kMediaOk) return 0;
    CMediaFileReader reader(file);
    CountingRenderer renderer;
    plat::MovieGraph& graph = player.graph;
    // The graph lets go of the file and the renderer before they end.
    struct ResetAtEnd {
        ~ResetAtEnd() { graph.Reset(); }
        plat::MovieGraph& graph;
    } resetAtEnd{graph};
    if (!graph.RenderSource(reader, renderer, nullptr)) return 0;
    graph.Run();
    // A few milliseconds of the sound are mixed after each frame: enough to
    // play what the graph queued, little beside the decoding.
    int16_t sound[2 * kMixFrames];
    while (renderer.frames < kFrames && graph.DecodeFrames(1) == 1)
        player.mixer.Mix(sound, kMixFrames);
    return 0;
}
