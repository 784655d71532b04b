/*
 * Tests Mixer together with its SoundBuffer and stream objects. Buffers are created in a format,
 * filled through Lock/Unlock and started with Play. They advance only when Mix pulls frames, so
 * each test drives time by pulling exact frame counts and then checks cursors, notification events
 * and mixed samples. Volume, pan, frequency, effect chains, streams, locking from a second thread,
 * and SoundOutput are also covered. SoundOutput feeds the mixer to an SDL device, or to a null
 * output when the driver named in the environment cannot open.
 */
#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "platform/sound_output.h"
#include "tests/tools/temp_dir.h"

namespace {

using plat::Mixer;
using plat::SoundBuffer;
using plat::WaveFormat;

// 44100 frames of 4 bytes make 176400 bytes, so a 4 * kBlock buffer holds four seconds and offset
// kBlock is the one-second mark.
constexpr uint32_t kBlock = 176400;  // one second of 44100 Hz 16-bit stereo

// Only the rate and a byte rate of four bytes a frame are set; channels, sample size and block
// alignment come from WaveFormat's defaults.
WaveFormat Stereo16(uint32_t rate = 44100) {
    WaveFormat f;
    f.samplesPerSec = rate;
    f.avgBytesPerSec = rate * 4;
    return f;
}

// Fills the whole buffer through Lock/Unlock with a frame generator.
template <class Gen>
void Fill(SoundBuffer& b, Gen gen) {
    // Locking from offset 0 for the whole size cannot wrap, so only the first region is written.
    // gen receives each frame's index and its left and right samples.
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(b.Lock(0, b.Size(), &p1, &n1, &p2, &n2), plat::kSoundOk);
    auto* s = static_cast<int16_t*>(p1);
    for (uint32_t i = 0; i < n1 / 4; ++i) gen(i, s[2 * i], s[2 * i + 1]);
    ASSERT_EQ(b.Unlock(p1, n1, p2, n2), plat::kSoundOk);
}

// Output is interleaved stereo, so the vector needs two int16 slots per frame; Mix advances every
// playing buffer by that many frames.
std::vector<int16_t> Pull(Mixer& m, uint32_t frames) {
    std::vector<int16_t> out(2 * frames);
    m.Mix(out.data(), frames);
    return out;
}

uint32_t PlayCursor(SoundBuffer& b) {
    uint32_t play = 0, write = 0;
    b.GetCurrentPosition(&play, &write);
    return play;
}

TEST(MixerTest, CursorsAdvanceAndWrapAtTheBuffersRate) {
    Mixer m;
    auto b = m.CreateBuffer(Stereo16(), 4 * kBlock);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetStatus(), 0u);
    Pull(m, 1000);  // a stopped buffer does not move
    EXPECT_EQ(PlayCursor(*b), 0u);

    // Play alone reports looping as well as playing.
    ASSERT_EQ(b->Play(), plat::kSoundOk);
    EXPECT_EQ(b->GetStatus(), plat::kSoundStatusPlaying | plat::kSoundStatusLooping);
    Pull(m, 1000);
    uint32_t play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    // 1000 frames of 4 bytes move the play cursor to byte 4000.
    EXPECT_EQ(play, 4000u);
    // 441 frames is 10 ms at 44100 Hz, which is 1764 bytes.
    EXPECT_EQ(write, 4000u + 441 * 4);  // 10 ms ahead

    // Round the end: 4 s of buffer, 4 s + 1000 frames pulled in total.
    Pull(m, 4 * 44100);
    // 4 * 44100 frames are exactly the buffer's 4 * kBlock bytes, so the cursor goes round once
    // and lands back at 4000.
    EXPECT_EQ(PlayCursor(*b), 4000u);
    ASSERT_EQ(b->SetCurrentPosition(4 * kBlock - 400), plat::kSoundOk);
    b->GetCurrentPosition(&play, &write);
    // With play at 400 bytes before the end, adding 1764 passes the end and wraps to 1764 - 400 =
    // 1364.
    EXPECT_EQ(write, 441 * 4 - 400u);  // the write cursor wraps first

    // Stop keeps the position; Play goes on from it.
    ASSERT_EQ(b->Stop(), plat::kSoundOk);
    Pull(m, 500);
    EXPECT_EQ(PlayCursor(*b), 4 * kBlock - 400);
    b->Play();
    Pull(m, 150);
    // 150 frames are 600 bytes; starting 400 bytes before the end, that wraps to 200.
    EXPECT_EQ(PlayCursor(*b), 200u);
    // Valid offsets stop at size - 1.
    EXPECT_EQ(b->SetCurrentPosition(4 * kBlock), plat::kSoundInvalidParam);
}

TEST(MixerTest, LockGivesTwoRegionsWhenTheRangeWraps) {
    Mixer m;
    auto b = m.CreateBuffer(Stereo16(), 4000);
    void *p1, *p2;
    uint32_t n1, n2;
    // 3992 is 8 bytes short of the 4000-byte end, so the 16 bytes split into 8 at the tail and 8
    // at the start.
    ASSERT_EQ(b->Lock(3992, 16, &p1, &n1, &p2, &n2), plat::kSoundOk);
    EXPECT_EQ(n1, 8u);
    EXPECT_EQ(n2, 8u);
    ASSERT_NE(p2, nullptr);
    const int16_t tail[4] = {1, 2, 3, 4}, head[4] = {5, 6, 7, 8};
    std::memcpy(p1, tail, 8);
    std::memcpy(p2, head, 8);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), plat::kSoundOk);

    // A range that fits returns one region and a null second pointer.
    ASSERT_EQ(b->Lock(100, 40, &p1, &n1, &p2, &n2), plat::kSoundOk);
    EXPECT_EQ(n1, 40u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), plat::kSoundOk);

    // The written frames come out at the mixer, across the wrap.
    b->SetCurrentPosition(3992);
    b->Play();
    std::vector<int16_t> out = Pull(m, 4);
    // Starting at 3992, the first two frames come from the tail bytes and the next two from the
    // start.
    EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    struct Bad {
        uint32_t offset, bytes;
    };
    // Three ranges are refused: an offset at the end, a length past the size, and a zero length.
    for (Bad bad : {Bad{4000, 4}, Bad{0, 4004}, Bad{0, 0}}) {
        EXPECT_EQ(b->Lock(bad.offset, bad.bytes, &p1, &n1, &p2, &n2), plat::kSoundInvalidParam)
            << bad.offset << "+" << bad.bytes;
    }
    int16_t outside[2];
    // Unlock refuses a pointer that lies outside the buffer.
    EXPECT_EQ(b->Unlock(outside, 4, nullptr, 0), plat::kSoundInvalidParam);
}

TEST(MixerTest, PositionEventsAtPlayWhenReachedAndAtStop) {
    Mixer m;
    auto b = m.CreateBuffer(Stereo16(), 4 * kBlock);
    plat::Event start(true, false), second(true, false), stop(true, false);
    // kNotifyOffsetStop stands for an event set by Stop instead of at a position.
    plat::SoundNotify n[] = {{0, &start}, {kBlock, &second}, {plat::kNotifyOffsetStop, &stop}};
    ASSERT_EQ(b->SetNotificationPositions(3, n), plat::kSoundOk);

    b->Play();
    EXPECT_TRUE(start.Wait(0));  // at once, before any mixing
    start.Reset();
    Pull(m, 44100 - 1);
    // 44099 frames leave the cursor one frame short of kBlock; the next frame reaches it.
    EXPECT_FALSE(second.Wait(0));
    Pull(m, 1);
    EXPECT_TRUE(second.Wait(0));
    EXPECT_FALSE(stop.Wait(0));
    // This brings the total to 4 * 44100 frames, the buffer's end, so the cursor wraps onto offset
    // 0 and start is set again.
    Pull(m, 3 * 44100);  // round to 0 again
    EXPECT_TRUE(start.Wait(0));
    b->Stop();
    EXPECT_TRUE(stop.Wait(0));

    plat::SoundNotify outside[] = {{4 * kBlock, &start}};
    // An offset equal to the buffer size is out of range.
    EXPECT_EQ(b->SetNotificationPositions(1, outside), plat::kSoundInvalidParam);
}

TEST(MixerTest, VolumeInHundredthsOfADecibelAndPanAttenuatesTheOtherSide) {
    struct Case {
        int32_t volume, pan;
        double left, right;  // gains
    };
    // The gain is 10^(hundredths / 2000): -600 is -6 dB, giving 10^-0.3 ≈ 0.501, and -2000 gives
    // 0.1. At -10000 the gain is 10^-5, under one step at this amplitude. A positive pan lowers
    // the left side by the same rule and a negative pan lowers the right. Volume and pan multiply,
    // so -2000 with pan 2000 gives 0.01 on the left and 0.1 on the right.
    const Case cases[] = {
        {0, 0, 1.0, 1.0},         {-600, 0, std::pow(10.0, -0.3), std::pow(10.0, -0.3)},
        {-2000, 0, 0.1, 0.1},     {-10000, 0, 0.0, 0.0},
        {0, 2000, 0.1, 1.0},      {0, -600, 1.0, std::pow(10.0, -0.3)},
        {-2000, 2000, 0.01, 0.1}, {0, 10000, 0.0, 1.0},
        {0, -10000, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        Mixer m;
        auto b = m.CreateBuffer(Stereo16(), 4000);
        Fill(*b, [](uint32_t, int16_t& l, int16_t& r) { l = r = 20000; });
        ASSERT_EQ(b->SetVolume(c.volume), plat::kSoundOk);
        ASSERT_EQ(b->SetPan(c.pan), plat::kSoundOk);
        b->Play();
        std::vector<int16_t> out = Pull(m, 10);
        // A tolerance of one covers rounding 20000 × gain to int16.
        EXPECT_NEAR(out[0], 20000 * c.left, 1.0) << c.volume << "/" << c.pan;
        EXPECT_NEAR(out[1], 20000 * c.right, 1.0) << c.volume << "/" << c.pan;
    }
    Mixer m;
    auto b = m.CreateBuffer(Stereo16(), 4000);
    // Volume above 0 or below -10000 is refused, and so is pan above 10000. Refused values leave
    // the volume at its initial 0.
    EXPECT_EQ(b->SetVolume(1), plat::kSoundInvalidParam);
    EXPECT_EQ(b->SetVolume(-10001), plat::kSoundInvalidParam);
    EXPECT_EQ(b->SetPan(10001), plat::kSoundInvalidParam);
    EXPECT_EQ(b->GetVolume(), 0);
}

TEST(MixerTest, FrequencyMovesTheCursorsAtTheNewRate) {
    Mixer m;
    auto b = m.CreateBuffer(Stereo16(), 4 * kBlock);
    // A ramp, so that resampled frames show where they were read.
    Fill(*b, [](uint32_t i, int16_t& l, int16_t& r) { l = r = static_cast<int16_t>(i % 20000); });
    EXPECT_EQ(b->GetFrequency(), 44100u);
    ASSERT_EQ(b->SetFrequency(88200), plat::kSoundOk);
    b->Play();
    std::vector<int16_t> out = Pull(m, 1000);
    // At 88200 each output frame consumes two source frames, so 1000 pulled frames move 2000
    // frames, or 8000 bytes.
    EXPECT_EQ(PlayCursor(*b), 8000u);
    // Output frame 10 reads source frame 20, whose ramp value is 20.
    EXPECT_EQ(out[2 * 10], 20);
    uint32_t play, write;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(write, play + 882 * 4);  // 10 ms at the new rate

    ASSERT_EQ(b->SetFrequency(22050), plat::kSoundOk);
    out = Pull(m, 1000);
    // At 22050 each output frame covers half a source frame: 1000 output frames move 500 frames,
    // or 2000 bytes.
    EXPECT_EQ(PlayCursor(*b), 8000u + 2000);
    EXPECT_EQ(out[2 * 1], 2001);  // half-way between 2000 and 2001, rounded up
    ASSERT_EQ(b->SetFrequency(0), plat::kSoundOk);
    // A frequency of 0 restores the format's own rate.
    EXPECT_EQ(b->GetFrequency(), 44100u);
    for (uint32_t bad : {99u, 100001u}) EXPECT_EQ(b->SetFrequency(bad), plat::kSoundInvalidParam);
}

TEST(MixerTest, FormatsAndMixing) {
    Mixer m;
    WaveFormat mono;
    mono.channels = 1;
    mono.avgBytesPerSec = 88200;
    mono.blockAlign = 2;
    // Mono 16-bit frames are 2 bytes, so 88200 bytes a second is 44100 frames a second, and the
    // buffer holds one second.
    auto voice = m.CreateBuffer(mono, 88200);
    ASSERT_TRUE(voice);
    void *p1, *p2;
    uint32_t n1, n2;
    // Only the first two mono frames are written.
    voice->Lock(0, 4, &p1, &n1, &p2, &n2);
    const int16_t samples[2] = {3000, -3000};
    std::memcpy(p1, samples, 4);
    voice->Unlock(p1, n1, p2, n2);
    auto music = m.CreateBuffer(Stereo16(), 4000);
    Fill(*music, [](uint32_t, int16_t& l, int16_t& r) {
        l = 30000;
        r = -100;
    });
    // The mono 3000 is added to both sides. Frame 0: 30000 + 3000 = 33000 on the left, clipped to
    // 32767, and -100 + 3000 = 2900 on the right. Frame 1: 27000 and -3100.
    voice->Play();
    music->Play();
    // Mono plays on both sides; the sum is clipped to 16 bits.
    EXPECT_EQ(Pull(m, 2), (std::vector<int16_t>{32767, 2900, 27000, -3100}));

    WaveFormat bad = Stereo16();
    bad.blockAlign = 2;
    // A stereo format whose blockAlign of 2 disagrees with its 4-byte frames is refused.
    EXPECT_FALSE(m.CreateBuffer(bad, 4000));
    // 4002 is not a whole number of 4-byte frames; a size of 0 and a rate of 99 are refused as
    // well.
    EXPECT_FALSE(m.CreateBuffer(Stereo16(), 4002));
    EXPECT_FALSE(m.CreateBuffer(Stereo16(), 0));
    EXPECT_FALSE(m.CreateBuffer(Stereo16(99), 4000));
}

std::unique_ptr<SoundBuffer> NoiseBuffer(Mixer& m, int amplitude) {
    auto b = m.CreateBuffer(Stereo16(), 4 * kBlock);
    // The fixed seed puts the same noise in every buffer made here, so two mixers can be compared
    // sample for sample; amplitude 32767 spans the full range.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(-amplitude, amplitude);
    Fill(*b, [&](uint32_t, int16_t& l, int16_t& r) {
        l = static_cast<int16_t>(d(rng));
        r = static_cast<int16_t>(d(rng));
    });
    return b;
}

TEST(MixerTest, NeutralEffectChainIsBitIdentical) {
    using K = plat::SoundEffectKind;
    Mixer plain, chained;
    auto a = NoiseBuffer(plain, 32767);
    auto b = NoiseBuffer(chained, 32767);
    // Echo with its mix at 0 and every equaliser band at 0 dB; no compressor.
    std::vector<K> chain = {K::Echo};
    // Ten ParamEq entries follow the echo, eleven effects in all.
    chain.insert(chain.end(), 10, K::ParamEq);
    ASSERT_EQ(b->SetEffects(static_cast<uint32_t>(chain.size()), chain.data()), plat::kSoundOk);
    plat::EchoParams echo;
    ASSERT_EQ(b->GetEcho(0, &echo), plat::kSoundOk);
    // The echo is read back first so that only its mix changes; at 0 the signal stays dry.
    echo.wetDryMix = 0;
    ASSERT_EQ(b->SetEcho(0, echo), plat::kSoundOk);
    a->Play();
    b->Play();
    // Both buffers hold identical samples and are pulled the same number of frames, so equal
    // output means the chain changed nothing.
    EXPECT_EQ(Pull(plain, 20000), Pull(chained, 20000));

    // A band with gain changes the samples.
    plat::ParamEqParams eq;
    b->GetParamEq(3, &eq);
    eq.gain = 6;
    ASSERT_EQ(b->SetParamEq(3, eq), plat::kSoundOk);
    // Both mixers carry on from frame 20000; now only the chained one has a band with gain.
    EXPECT_NE(Pull(plain, 2000), Pull(chained, 2000));
}

double Rms(const std::vector<int16_t>& s, size_t from) {
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
    // from counts int16 values, not frames, and must be less than the size, or the divisor is zero
    // or wraps.
    return std::sqrt(sum / static_cast<double>(s.size() - from));
}

TEST(MixerTest, CompressorWithItsDefaultsReducesALoudSineAndPassesAQuietOne) {
    using K = plat::SoundEffectKind;
    for (double amplitude : {30000.0, 2000.0}) {
        Mixer m;
        auto b = m.CreateBuffer(Stereo16(), 4 * kBlock);
        Fill(*b, [&](uint32_t i, int16_t& l, int16_t& r) {
            // 441 Hz at 44100 Hz gives exactly 100 frames per cycle.
            l = r = static_cast<int16_t>(amplitude * std::sin(i * 2 * M_PI * 441 / 44100));
        });
        K kind = K::Compressor;
        ASSERT_EQ(b->SetEffects(1, &kind), plat::kSoundOk);
        plat::CompressorParams c;
        ASSERT_EQ(b->GetCompressor(0, &c), plat::kSoundOk);
        EXPECT_EQ(c.threshold, -20.0f);
        EXPECT_EQ(c.ratio, 3.0f);
        b->Play();
        std::vector<int16_t> out = Pull(m, 44100);
        // A sine's RMS is its peak divided by √2.
        double in = amplitude / std::sqrt(2.0);
        // Peak 30000 is about -0.8 dBFS, above the -20 dB threshold, while 2000 is about -24 dBFS,
        // below it. The loud case measures from int16 index 44100, which is frame 22050, the
        // second half second.
        if (amplitude > 10000) {
            // About 19 dB over the threshold, of which a third is left.
            EXPECT_LT(Rms(out, 2 * 22050), in * 0.5);
        } else {
            EXPECT_NEAR(Rms(out, 0), in, 1.0);
        }
    }
}

TEST(MixerTest, EffectParametersAreCheckedAndTheEqualiserCentreClamped) {
    using K = plat::SoundEffectKind;
    Mixer m;
    auto b = m.CreateBuffer(Stereo16(), 4000);
    K chain[] = {K::Echo, K::Compressor, K::ParamEq, K::ParamEq};
    ASSERT_EQ(b->SetEffects(4, chain), plat::kSoundOk);

    plat::ParamEqParams eq;
    ASSERT_EQ(b->GetParamEq(1, &eq), plat::kSoundOk);
    // The band defaults are a centre of 8000 Hz and a bandwidth of 12.
    EXPECT_EQ(eq.center, 8000.0f);
    EXPECT_EQ(eq.bandwidth, 12.0f);
    eq.center = 16000;
    ASSERT_EQ(b->SetParamEq(1, eq), plat::kSoundOk);
    ASSERT_EQ(b->GetParamEq(1, &eq), plat::kSoundOk);
    // A centre of 16000 is stored clamped, not refused.
    EXPECT_EQ(eq.center, 14700.0f);  // a third of 44100
    // Band indices count only ParamEq entries. This chain has two, so index 2 is past the end,
    // although the chain's third effect (index 2) is a ParamEq.
    EXPECT_EQ(b->GetParamEq(2, &eq), plat::kSoundInvalidParam);

    plat::EchoParams echo;
    plat::CompressorParams comp;
    struct Bad {
        const char* what;
        plat::SoundResult result;
    };
    // Each helper starts from default parameters and changes one field, so a refusal comes from
    // that field alone; all of them target effect 0 of their kind.
    auto echoWith = [&](auto change) {
        plat::EchoParams p;
        change(p);
        return b->SetEcho(0, p);
    };
    auto compWith = [&](auto change) {
        plat::CompressorParams p;
        change(p);
        return b->SetCompressor(0, p);
    };
    auto eqWith = [&](auto change) {
        plat::ParamEqParams p;
        change(p);
        return b->SetParamEq(0, p);
    };
    const Bad bad[] = {
        {"echo mix 101", echoWith([](auto& p) { p.wetDryMix = 101; })},
        {"echo delay 0", echoWith([](auto& p) { p.leftDelay = 0; })},
        {"echo delay 2001", echoWith([](auto& p) { p.rightDelay = 2001; })},
        {"echo pan delay 2", echoWith([](auto& p) { p.panDelay = 2; })},
        {"compressor gain 61", compWith([](auto& p) { p.gain = 61; })},
        {"compressor release 49", compWith([](auto& p) { p.release = 49; })},
        {"compressor threshold 1", compWith([](auto& p) { p.threshold = 1; })},
        {"compressor ratio 0.5", compWith([](auto& p) { p.ratio = 0.5f; })},
        {"compressor predelay 5", compWith([](auto& p) { p.predelay = 5; })},
        {"eq centre 79", eqWith([](auto& p) { p.center = 79; })},
        {"eq bandwidth 37", eqWith([](auto& p) { p.bandwidth = 37; })},
        {"eq gain -16", eqWith([](auto& p) { p.gain = -16; })},
    };
    for (const Bad& c : bad) EXPECT_EQ(c.result, plat::kSoundInvalidParam) << c.what;
    ASSERT_EQ(b->GetEcho(0, &echo), plat::kSoundOk);
    // Refused sets leave the stored parameters as they were: the echo keeps a mix of 50 and the
    // compressor a predelay of 4.
    EXPECT_EQ(echo.wetDryMix, 50.0f);
    ASSERT_EQ(b->GetCompressor(0, &comp), plat::kSoundOk);
    EXPECT_EQ(comp.predelay, 4.0f);
    // The chain has one compressor, so index 1 is refused.
    EXPECT_EQ(b->GetCompressor(1, &comp), plat::kSoundInvalidParam);
}

TEST(MixerTest, StreamPlaysItsFramesOnceAtItsRateWithItsVolume) {
    Mixer m;
    // A stream with 3 channels is refused; 2 and 1 are accepted below.
    EXPECT_FALSE(m.CreateStream(44100, 3));
    auto s = m.CreateStream(44100, 2);
    ASSERT_TRUE(s);
    std::vector<int16_t> frames = {100, -100, 200, -200, 300, -300};
    // Write returns the number of frames it queued.
    EXPECT_EQ(s->Write(frames.data(), 3), 3u);
    // Frames play once and are not looped, so the fourth output frame is silent.
    EXPECT_EQ(Pull(m, 4), (std::vector<int16_t>{100, -100, 200, -200, 300, -300, 0, 0}));
    // Played counts the frames consumed and Queued those still waiting.
    EXPECT_EQ(s->Played(), 3u);
    EXPECT_EQ(s->Queued(), 0u);

    // Half the rate plays each frame twice as long; -2000 is a tenth.
    auto half = m.CreateStream(22050, 1);
    // At 22050 Hz each mono frame fills two 44100 Hz output frames on both sides, so two frames
    // become four. The gain of 0.1 turns 10000 into 1000, and the drained stream s adds nothing.
    const int16_t mono[] = {10000, 10000};
    half->Write(mono, 2);
    ASSERT_EQ(half->SetVolume(-2000), plat::kSoundOk);
    EXPECT_EQ(Pull(m, 4), (std::vector<int16_t>{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}));
    half->SetPaused(true);
    // While paused, Mix takes nothing from the queue, so the frame written here stays queued.
    half->Write(mono, 1);
    Pull(m, 4);
    EXPECT_EQ(half->Queued(), 1u);
    half->Clear();
    // Clear empties the queue and resets the played count.
    EXPECT_EQ(half->Played(), 0u);

    // The queue holds two seconds.
    std::vector<int16_t> lots(2 * 44100 * 3);
    // Two seconds at 44100 Hz is 88200 frames, which is all Write takes of the 132300 offered.
    EXPECT_EQ(s->Write(lots.data(), 44100 * 3), 2u * 44100);
}

// The output thread mixes while another thread writes blocks and polls the
// cursor, as a channel thread does.
TEST(MixerThreadedTest, LocksAndMixingFromTwoThreads) {
    Mixer m;
    auto b = m.CreateBuffer(Stereo16(), 4 * kBlock);
    plat::Event quarter(false, false);
    // One event is set at the start of each of the first three one-second blocks.
    plat::SoundNotify n[] = {{0, &quarter}, {kBlock, &quarter}, {2 * kBlock, &quarter}};
    b->SetNotificationPositions(3, n);
    b->Play();
    std::atomic<bool> done{false};
    std::thread mixer([&] {
        std::vector<int16_t> out(2 * 4096);
        // 200 pulls of 4096 frames make 819200 frames, about 18.6 s, so the four-second buffer
        // loops several times while the writer runs.
        for (int i = 0; i < 200; ++i) m.Mix(out.data(), 4096);
        done = true;
    });
    int refills = 0;
    while (!done) {
        // The 5 ms timeout makes the loop recheck done even when no event comes.
        if (!quarter.Wait(5)) continue;
        uint32_t play, write;
        b->GetCurrentPosition(&play, &write);
        // Picks the block two past the playing one, modulo four: with play in block 3, block 1 is
        // refilled, which keeps the writer off the region being mixed.
        uint32_t block = ((play / kBlock) + 2) % 4;
        void *p1, *p2;
        uint32_t n1, n2;
        // Only successful locks count as refills.
        if (b->Lock(block * kBlock, kBlock, &p1, &n1, &p2, &n2) == plat::kSoundOk) {
            std::memset(p1, refills & 0xFF, n1);
            b->Unlock(p1, n1, p2, n2);
            ++refills;
        }
    }
    mixer.join();
    EXPECT_GT(refills, 0);
}

TEST(SoundOutputThreadedTest, NullOutputAdvancesInRealTime) {
    // No driver of that name: the device does not open.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Mixer m;
    auto b = m.CreateBuffer(Stereo16(), 4 * kBlock);
    b->Play();
    {
        // The output is constructed after the variable is set and lives only in this block, so it
        // is destroyed before the cursor is read.
        plat::SoundOutput out(m);
        EXPECT_TRUE(out.IsNull());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    unsetenv("SDL_AUDIODRIVER");
    // Cursor bytes divided by 4 give the frames played. 300 ms would be 13230 frames; the bounds
    // accept anything from 4410 to 44100.
    uint32_t frames = PlayCursor(*b) / 4;
    EXPECT_GT(frames, 44100u / 10);  // at least 100 ms of the 300
    EXPECT_LT(frames, 44100u);
}

// SDL's disk driver stands in for a sound card: what it plays lands in a
// file.
TEST(SoundOutputThreadedTest, DeviceOutputPlaysTheMixedSamples) {
    TempDir dir;
    std::string file = dir.File("out.raw");
    // The disk driver writes the device's samples into SDL_DISKAUDIOFILE, here a file in the
    // temporary directory.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    Mixer m;
    auto b = m.CreateBuffer(Stereo16(), 4000);
    Fill(*b, [](uint32_t, int16_t& l, int16_t& r) {
        l = 1234;
        r = -4321;
    });
    b->Play();
    {
        plat::SoundOutput out(m);
        EXPECT_FALSE(out.IsNull());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::string bytes = dir.Read("out.raw");
    ASSERT_GE(bytes.size(), 16u);
    int16_t frame[2];
    // size / 8 * 4 is half the file rounded down to a whole 4-byte frame; for example, 10002 bytes
    // gives offset 5000.
    std::memcpy(frame, bytes.data() + bytes.size() / 8 * 4, 4);
    EXPECT_EQ(frame[0], 1234);
    EXPECT_EQ(frame[1], -4321);
}

}  // namespace
