/*
 * Checks the Ogg Vorbis decoder through the OggEntry fixture, which stores each stream in a
 * temporary archive file and decodes it one block at a time. Its output is compared byte for byte
 * with ReferenceDecode, a plain libvorbisfile decode of the same stream. The cases cover the
 * length reported before decoding, the silence that follows the data, restarting without a handle,
 * streams whose last pages lack the end markers, broken headers, streams cut inside the audio, and
 * loop points read from the comments. Most tests end by draining the posted message boxes and
 * expecting there to be none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/system.h"
#include "tests/media/ogg_fixture.h"

namespace {

// Builds a 440 Hz sine of the given length at 44100 Hz, so that 1.0 second gives 44100 frames per
// channel, with the given Vorbis comments.
std::string Stream(int channels, double seconds, std::vector<std::string> comments = {}) {
    OggWriterOptions o;
    o.channels = channels;
    o.comments = std::move(comments);
    return WriteOggVorbis(SineSamples(440, 44100, channels, static_cast<size_t>(seconds * 44100)),
                          o);
}

// Silence is 0x80 for 8-bit PCM, which is unsigned around its midpoint, and 0 for 16-bit PCM.
bool AllSilent(const std::string& bytes, char silence) {
    return std::all_of(bytes.begin(), bytes.end(), [&](char c) { return c == silence; });
}

// Taking the boxes empties the queue, so boxes posted by one case are not counted against the
// next. The caption is checked on each box that is taken.
std::vector<std::string> PostedTexts() {
    std::vector<std::string> texts;
    for (const auto& box : plat::TakePostedMessageBoxes()) {
        EXPECT_EQ(box.caption, "エラー");
        texts.push_back(box.text);
    }
    return texts;
}

TEST(OggDecodeTest, DecodesLikeLibvorbisThenSilence) {
    struct Case {
        int channels, bits;
        uint32_t workSize;  // a small work area fills up inside a page
    };
    // The last case uses a 4096-byte work area, which is too small for a whole page.
    const Case cases[] = {{1, 16, 1 << 20}, {2, 16, 1 << 20}, {1, 8, 1 << 20}, {2, 16, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.channels << " channels, " << c.bits << " bits, work " << c.workSize);
        const std::string stream = Stream(c.channels, 2.5);
        const std::string expected = ReferenceDecode(stream, c.bits);
        OggEntry entry(stream, PcmFormat(c.channels, c.bits), c.workSize);
        ASSERT_TRUE(entry.Open());
        // The size is known right after Open, before any block has been decoded, and it must equal
        // the reference byte count.
        EXPECT_EQ(entry.decoder.GetDataSize(), expected.size());
        int32_t state = 0;
        const std::string got = entry.DecodeAll(&state);
        EXPECT_EQ(state, COggDecodeBase::kSilence);
        ASSERT_GE(got.size(), expected.size());
        EXPECT_TRUE(got.compare(0, expected.size(), expected) == 0);
        // The rest of the last block and every block after it is silence.
        EXPECT_TRUE(AllSilent(got.substr(expected.size()), c.bits == 8 ? '\x80' : '\0'));
        // Any block asked for after silence is a full output buffer of silence. The fixture sizes
        // that buffer to one second of audio bytes.
        uint32_t bytes = 0;
        ASSERT_TRUE(entry.decoder.DecodeBlock(&state, &bytes));
        EXPECT_EQ(bytes, entry.output.size());
        EXPECT_TRUE(AllSilent(std::string(entry.output.begin(), entry.output.end()),
                              c.bits == 8 ? '\x80' : '\0'));
    }
    EXPECT_TRUE(PostedTexts().empty());
}

// After Clear, an Open with no handle and zero offset and size must still replay the entry that
// was opened first, with identical bytes.
TEST(OggDecodeTest, RestartWithoutHandleDecodesTheSameEntryAgain) {
    const std::string stream = Stream(1, 1.5);
    OggEntry entry(stream, PcmFormat(1, 16));
    ASSERT_TRUE(entry.Open());
    const std::string first = entry.DecodeAll();
    entry.decoder.Clear();
    ASSERT_TRUE(entry.decoder.Open(plat::kNoHandle, 0, 0, nullptr));
    EXPECT_EQ(entry.DecodeAll(), first);
}

TEST(OggDecodeTest, LengthComesFromTheLastPageWithAGranulePosition) {
    const std::string stream = Stream(1, 2.0);
    const std::string expected = ReferenceDecode(stream, 16);
    std::vector<OggPage> pages = SplitOggPages(stream);
    ASSERT_TRUE(pages.back().EndsStream());
    // With the end-of-stream flag cleared, the decoder can't rely on the flag and must find the
    // length from granule positions.
    pages.back().SetEndsStream(false);
    // A last page that only starts a packet: granule position -1.
    OggPage cut = pages.back();
    // The page is cut to the fixed 27-byte Ogg header, its flags byte is zeroed, and it is given
    // one lacing value of 255. A 255 lace means the packet continues, so nothing ends on this page
    // and its granule position is -1.
    cut.header.resize(27);
    cut.header[5] = 0;
    cut.header[26] = 1;
    cut.header.push_back(static_cast<char>(255));
    cut.body.assign(255, 'z');
    cut.SetGranule(-1);
    cut.header[18] = static_cast<char>(cut.header[18] + 1);  // next sequence number
    const struct {
        const char* name;
        std::vector<OggPage> pages;
    } cases[] = {{"no end-of-stream flag", {pages}},
                 {"then a page without a granule position", [&] {
                      auto p = pages;
                      p.push_back(cut);
                      return p;
                  }()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OggEntry entry(JoinOggPages(c.pages), PcmFormat(1, 16));
        ASSERT_TRUE(entry.Open());
        EXPECT_EQ(entry.decoder.GetDataSize(), expected.size());
        // Without the end-of-stream flag the last packet is not trimmed, so
        // only what comes before it is compared.
        const std::string got = entry.DecodeAll();
        // 8192 bytes is 4096 mono 16-bit samples. These are left out because the untrimmed last
        // packet may differ there.
        const size_t before = expected.size() - 8192;
        EXPECT_TRUE(got.compare(0, before, expected, 0, before) == 0);
    }
    EXPECT_TRUE(PostedTexts().empty());
}

TEST(OggDecodeTest, BrokenHeadersReportTheFailingCall) {
    const std::string good = Stream(1, 1.0);
    const std::vector<OggPage> pages = SplitOggPages(good);
    ASSERT_GE(pages.size(), 3u);
    // The identification header with its packet type changed.
    std::vector<OggPage> notVorbis = pages;
    // A Vorbis header packet starts with its type byte, and 9 is not one of the types.
    notVorbis[0].body[0] = 9;
    const struct {
        const char* name;
        std::string bytes;
        const char* report;
    } cases[] = {
        {"not an Ogg stream", std::string(5000, 'R'), "return error [ ogg_sync_pageout() ]"},
        {"too short for a page", good.substr(0, 20), "return error [ ogg_sync_pageout() ]"},
        {"not Vorbis", JoinOggPages(notVorbis), "return error [ vorbis_synthesis_headerin() ]"},
        {"cut after the first page", JoinOggPages({pages[0]}),
         "データの構築に失敗しました。ファイルが不正です"},
        {"cut inside the setup header",
         good.substr(0, pages[0].header.size() + pages[0].body.size() + 40),
         "データの構築に失敗しました。ファイルが不正です"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OggEntry entry(c.bytes, PcmFormat(1, 16));
        EXPECT_FALSE(entry.Open());
        // Kept for the one who opened it to tell, not shown here.
        EXPECT_EQ(entry.decoder.LastError(), c.report);
        EXPECT_TRUE(PostedTexts().empty());
        // A failed decoder gives nothing and never waits.
        int32_t state = 0;
        uint32_t bytes = 0;
        // A decoder that failed to open reports failure on every block and writes no bytes.
        EXPECT_FALSE(entry.decoder.DecodeBlock(&state, &bytes));
        EXPECT_EQ(bytes, 0u);
    }
}

TEST(OggDecodeTest, StreamCutInsideTheAudioEndsInSilence) {
    // Noise, so that the audio pages outweigh the headers.
    std::vector<int16_t> noise(3 * 44100);
    uint32_t seed = 1;
    // This is a linear congruential generator seeded with 1, so the noise is the same on every
    // run. Shifting right by 20 keeps the top 12 bits, which gives values from 0 to 4095.
    for (int16_t& v : noise) v = static_cast<int16_t>((seed = seed * 1664525 + 1013904223) >> 20);
    const std::string stream = WriteOggVorbis(noise, OggWriterOptions{});
    const std::string expected = ReferenceDecode(stream, 16);
    // Only the first half of the stream's bytes is given to the decoder.
    OggEntry entry(stream.substr(0, stream.size() / 2), PcmFormat(1, 16));
    ASSERT_TRUE(entry.Open());
    int32_t state = 0;
    const std::string got = entry.DecodeAll(&state);
    EXPECT_EQ(state, COggDecodeBase::kSilence);
    // What was there decodes as before.
    const size_t kept = got.find_last_not_of('\0') + 1;
    ASSERT_GT(kept, expected.size() / 4);
    EXPECT_TRUE(got.compare(0, kept, expected, 0, kept) == 0);
}

TEST(OggDecodeTest, LoopPointsFromTheComments) {
    const std::string plain = Stream(1, 1.0);
    // The count is in mono 16-bit samples. For 1.0 second that is 44100, the same length as each
    // case's stream.
    const int32_t total = static_cast<int32_t>(ReferenceDecode(plain, 16).size() / 2);
    const struct {
        std::vector<std::string> comments;
        // A result of -1 for both start and end means there is no loop. A start alone runs the
        // loop to the total length. An end without a start, an empty or reversed range, an end
        // past the data, or a negative start all give no loop.
        int32_t start, end;
    } cases[] = {
        {{}, -1, -1},
        {{"TITLE=none"}, -1, -1},
        {{"SampleStart=1000"}, 1000, total},
        {{"SampleStart=1000", "SampleEnd=20000"}, 1000, 20000},
        {{"LOOP:SampleStart=5 SampleEnd=6"}, 5, 6},      // found anywhere in a comment
        {{"SampleStart=1", "SampleStart=2"}, 2, total},  // the later comment wins
        {{"SampleEnd=20000"}, -1, -1},
        {{"SampleStart=0"}, 0, total},
        {{"SampleStart=20000", "SampleEnd=20000"}, -1, -1},  // empty loop
        {{"SampleStart=30000", "SampleEnd=20000"}, -1, -1},
        {{"SampleStart=100", "SampleEnd=99999999"}, -1, -1},  // end past the data
        {{"SampleStart=4000000000"}, -1, -1},                 // far past the data
        {{"SampleStart=-5"}, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.comments));
        OggWriterOptions o;
        o.comments = c.comments;
        // Each case writes a fresh one-second stream carrying only that case's comments.
        OggEntry entry(WriteOggVorbis(SineSamples(440, 44100, 1, 44100), o), PcmFormat(1, 16));
        OGG_LOOP loop;
        ASSERT_TRUE(entry.Open(&loop));
        EXPECT_EQ(loop.start, c.start);
        EXPECT_EQ(loop.end, c.end);
    }
}

}  // namespace
