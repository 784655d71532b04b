/*
 * Decodes an Ogg Vorbis archive entry into fixed-size PCM blocks for a voice channel. Open first
 * measures the stream with ScanLength, which walks every page and then frees the libraries and
 * rewinds. It then reads the three headers again with ReadHeaders and starts synthesis.
 * DecodeBlock and Decode pull pages through Feed, packets through the stream layer and samples
 * through the dsp state. The samples are converted into the work area and then moved into the
 * output block by FlushPending. state_ goes from kClosed to kDecoding to an exhausted state, and
 * Clear returns it to kClosed.
 */
#include "media/ogg_decode.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/system.h"

namespace {

void Report(const char* text) {
    plat::PostMessageBox("エラー", text, plat::kMbIconError | plat::kMbTopMost);
}

// The decimal number right after `key` in the comment, as atoi reads it
// (0 when no digits follow); out-of-range values saturate.
bool FindNumber(std::string_view comment, std::string_view key, int64_t* value) {
    // Only the first occurrence of key counts: "SampleStart= -120" yields -120, and
    // "SampleStart=x" yields 0 and still returns true.
    size_t at = comment.find(key);
    if (at == std::string_view::npos) return false;
    std::string_view rest = comment.substr(at + key.size());
    size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || (rest[i] >= '\t' && rest[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
    int64_t v = 0;
    // Once v passes (INT64_MAX - 9) / 10 it is pinned to INT64_MAX and stays there, because
    // INT64_MAX itself is past that bound; a minus sign then gives -INT64_MAX.
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
        v = v > (INT64_MAX - 9) / 10 ? INT64_MAX : v * 10 + (rest[i] - '0');
    *value = negative ? -v : v;
    return true;
}

}  // namespace

bool COggDecodeBase::Failed(const char* call) {
    return Invalid(std::string("return error [ ") + call + " ]");
}

// Logs the text to stderr and keeps it for LastError; the false result is what callers return.
bool COggDecodeBase::Invalid(const std::string& text) {
    // Whoever opened the stream tells the player, naming the file; a failure
    // while playing only ends the stream (its log line stays).
    lastError_ = text;
    std::fprintf(stderr, "sound: %s\n", text.c_str());
    return false;
}

// Every library structure is zeroed first, so Clear's clear calls also work on a decoder whose
// headers were never read.
COggDecodeBase::COggDecodeBase() {
    ResetLibraries();
}

COggDecodeBase::~COggDecodeBase() {
    Clear();
}

void COggDecodeBase::ResetLibraries() {
    std::memset(&sync_, 0, sizeof sync_);
    std::memset(&page_, 0, sizeof page_);
    std::memset(&stream_, 0, sizeof stream_);
    std::memset(&packet_, 0, sizeof packet_);
    std::memset(&info_, 0, sizeof info_);
    std::memset(&comment_, 0, sizeof comment_);
    std::memset(&dsp_, 0, sizeof dsp_);
    std::memset(&block_, 0, sizeof block_);
}

bool COggDecodeBase::Create(const WAVEFORMATEX& format, uint8_t* work, uint32_t workSize,
                            uint8_t* output, uint32_t outputSize) {
    // Only file_ and the buffers are set here; state_ stays kClosed until Open succeeds.
    if (created_) return true;
    format_ = format;
    work_ = work;
    workSize_ = workSize;
    output_ = output;
    outputSize_ = outputSize;
    file_.reset(new (std::nothrow) COggFileUser);
    if (!file_) {
        Report("作業用メモリの確保に失敗しました。");
        return false;
    }
    created_ = true;
    return true;
}

void COggDecodeBase::Clear() {
    if (!created_) return;
    // Every structure is either initialised or zeroed, and the clear calls
    // accept both, so a decoder that failed half-way is freed the same way.
    ogg_stream_clear(&stream_);
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
    ogg_sync_clear(&sync_);
    ResetLibraries();
    state_ = kClosed;
    dataSize_ = 0;
}

bool COggDecodeBase::Open(plat::FileHandle handle, uint32_t size, uint32_t base, OGG_LOOP* loop) {
    if (!created_) return false;
    lastError_.clear();
    // Clear zeroes dataSize_, so the size measured by an earlier Open is saved here and restored
    // for a restart with no handle, which skips the scan.
    const uint32_t kept = dataSize_;
    Clear();
    if (handle != plat::kNoHandle) {
        file_->Attach(handle, size, base);
        // ScanLength leaves dataSize_ set, the file rewound and the libraries cleared, ready for
        // the header read below.
        if (!ScanLength()) return false;
    } else {
        dataSize_ = kept;
        if (!file_->Rewind()) return false;
    }
    const uint32_t measured = dataSize_;
    bool ok = ReadHeaders() && vorbis_synthesis_init(&dsp_, &info_) == 0 &&
              vorbis_block_init(&dsp_, &block_) == 0;
    // On failure the half-initialised libraries are freed and state_ stays kClosed.
    if (!ok) {
        Clear();
        return false;
    }
    dataSize_ = measured;
    // Loop points are read only on a fresh open, from the comment header just read; a restart
    // leaves the caller's OGG_LOOP untouched.
    if (handle != plat::kNoHandle && loop != nullptr) ReadLoopPoints(loop);
    outputFill_ = 0;
    pending_ = 0;
    pageEnded_ = false;
    state_ = kDecoding;
    return true;
}

uint32_t COggDecodeBase::Tell() {
    return file_ ? file_->Tell() : 0;
}

int COggDecodeBase::Feed() {
    // Asks the sync layer for readChunk_ bytes of buffer and reports how many the file filled; a
    // successful read of zero bytes returns 0, the same as the end.
    char* buffer = ogg_sync_buffer(&sync_, readChunk_);
    if (buffer == nullptr) {
        Failed("ogg_sync_buffer()");
        return -1;
    }
    // A failed read counts as the end of the source.
    if (!file_->Read(buffer, readChunk_)) return 0;
    const uint32_t got = file_->GetLastReadSize();
    if (ogg_sync_wrote(&sync_, static_cast<long>(got)) != 0) {
        Failed("ogg_sync_wrote()");
        return -1;
    }
    return static_cast<int>(got);
}

bool COggDecodeBase::ReadHeaders() {
    ogg_sync_init(&sync_);
    if (Feed() < 0) return false;
    // The first page must be complete within the first readChunk_ bytes, or the open fails here.
    if (ogg_sync_pageout(&sync_, &page_) != 1) return Failed("ogg_sync_pageout()");
    if (ogg_stream_init(&stream_, ogg_page_serialno(&page_)) != 0)
        return Failed("ogg_stream_init()");
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
    if (ogg_stream_pagein(&stream_, &page_) != 0) return Failed("ogg_stream_pagein()");
    // The first packet of the first page is taken as the identification header; the loop below
    // collects the next two header packets, which may span several pages.
    if (ogg_stream_packetout(&stream_, &packet_) != 1) return Failed("ogg_stream_packetout()");
    if (vorbis_synthesis_headerin(&info_, &comment_, &packet_) != 0)
        return Failed("vorbis_synthesis_headerin()");
    int headers = 0;
    while (headers < 2) {
        const int taken = ogg_sync_pageout(&sync_, &page_);
        if (taken < 0) continue;  // bytes skipped; the next call goes on
        if (taken == 0) {
            const int fed = Feed();
            if (fed < 0) return false;
            if (fed == 0) return Invalid("データの構築に失敗しました。ファイルが不正です");
            continue;
        }
        if (ogg_stream_pagein(&stream_, &page_) != 0) return Failed("ogg_stream_pagein()");
        while (headers < 2) {
            const int got = ogg_stream_packetout(&stream_, &packet_);
            if (got == 0) break;
            if (got < 0) return Failed("ogg_stream_packetout()");
            if (vorbis_synthesis_headerin(&info_, &comment_, &packet_) != 0)
                return Failed("vorbis_synthesis_headerin()");
            ++headers;
        }
    }
    return true;
}

bool COggDecodeBase::ScanLength() {
    if (!ReadHeaders()) return false;
    // The length is the granule position of the last page that has one: a
    // page that only carries the start of a packet says -1.
    int64_t last = 0;
    // Walks pages until the source ends or an end-of-stream page arrives, draining and discarding
    // each page's packets.
    for (;;) {
        const int taken = ogg_sync_pageout(&sync_, &page_);
        if (taken < 0) continue;
        if (taken == 0) {
            const int fed = Feed();
            if (fed < 0) return false;
            if (fed == 0) break;
            continue;
        }
        if (ogg_stream_pagein(&stream_, &page_) != 0) return Failed("ogg_stream_pagein()");
        while (ogg_stream_packetout(&stream_, &packet_) != 0) {
        }
        const int64_t granule = ogg_page_granulepos(&page_);
        if (granule >= 0) last = granule;
        if (ogg_page_eos(&page_)) break;
    }
    // Bytes per sample frame in the output format: 16-bit stereo gives 2 x 2 = 4, and a zero
    // result is raised to 1.
    const uint32_t frame = static_cast<uint32_t>(std::max<uint64_t>(SamplesToBytes(1), 1));
    const uint64_t bytes =
        std::min<uint64_t>(static_cast<uint64_t>(last), kMaxDataSize / frame) * frame;
    // Clear zeroes dataSize_, so the size is stored only after it; the rewind lets Open read the
    // headers from the start.
    Clear();
    dataSize_ = static_cast<uint32_t>(bytes);
    return file_->Rewind();
}

void COggDecodeBase::EndOfSource() {
    // Either state sends DecodeBlock to FlushFinal; while bytes are still pending, those blocks
    // carry them before any padding.
    state_ = pending_ > 0 ? kExhaustedPending : kExhausted;
}

bool COggDecodeBase::DecodeUntilFull(uint32_t* bytes) {
    *bytes = 0;
    bool ok = true;
    // Bytes left in the work area by the last call go to the output first, so their order is kept.
    FlushPending();
    // Samples already decoded are taken first, then the packets of the page
    // in hand, then the next page; so nothing is dropped when the work area
    // is full: decoding stops there and goes on at the next call.
    while (outputFill_ < outputSize_ && state_ == kDecoding) {
        float** pcm = nullptr;
        const int ready = vorbis_synthesis_pcmout(&dsp_, &pcm);
        if (ready > 0) {
            // Only as many samples as fit the work area are converted: with 8192 bytes free in
            // 16-bit stereo, BytesToSamples gives 2048, so 1024 ready samples are all taken.
            const uint32_t room = workSize_ - pending_;
            const int fit = static_cast<int>(
                std::min<uint32_t>(static_cast<uint32_t>(ready), BytesToSamples(room)));
            if (fit == 0) break;
            if (format_.wBitsPerSample == 8)
                ConvertTo8Bit(pcm, fit, work_ + pending_, &pending_);
            else
                ConvertTo16Bit(pcm, fit, work_ + pending_, &pending_);
            FlushPending();
            // Only the converted samples are marked read; the rest stay in the dsp state for the
            // next round.
            vorbis_synthesis_read(&dsp_, fit);
            continue;
        }
        const int got = ogg_stream_packetout(&stream_, &packet_);
        if (got > 0) {
            // A packet that fails synthesis is skipped without ending the stream.
            if (vorbis_synthesis(&block_, &packet_) == 0) vorbis_synthesis_blockin(&dsp_, &block_);
            continue;
        }
        if (got < 0) continue;  // a gap in the data: the next packet goes on
        // The end-of-stream page's packets are all drained, so the stream is over even if more
        // bytes follow in the file.
        if (pageEnded_) {
            EndOfSource();
            break;
        }
        const int taken = ogg_sync_pageout(&sync_, &page_);
        if (taken < 0) continue;
        if (taken == 0) {
            const int fed = Feed();
            // A failed read and the end of the data both end the source; only Feed's -1 makes the
            // result false, and the loop exits because state_ has left kDecoding.
            if (fed <= 0) {
                ok = fed == 0;
                EndOfSource();
            }
            continue;
        }
        if (ogg_stream_pagein(&stream_, &page_) != 0) {
            ok = Failed("ogg_stream_pagein()");
            EndOfSource();
            break;
        }
        pageEnded_ = ogg_page_eos(&page_) != 0;
    }
    // A partly filled block is held in outputFill_ until it is full or the source ends; until then
    // bytes stays 0.
    if (state_ > kDecoding || outputFill_ >= outputSize_) {
        *bytes = outputFill_;
        outputFill_ = 0;
    }
    return ok;
}

void COggDecodeBase::FlushPending() {
    // Moves what fits from the front of the work area and shifts the rest down: 3000 pending with
    // 1000 free moves 1000 and leaves 2000 at work_.
    const uint32_t moved = std::min(pending_, outputSize_ - outputFill_);
    if (moved > 0) {
        std::memcpy(output_ + outputFill_, work_, moved);
        outputFill_ += moved;
    }
    pending_ -= moved;
    if (pending_ > 0 && moved > 0) std::memmove(work_, work_ + moved, pending_);
}

void COggDecodeBase::FlushFinal(uint32_t* bytes) {
    const uint32_t before = outputFill_;
    FlushPending();
    const uint32_t moved = outputFill_ - before;
    // kExhausted is reached only once the work area is empty; the rest of the block is padded with
    // silence, 0x80 for unsigned 8-bit and 0 for signed 16-bit.
    if (pending_ == 0) state_ = kExhausted;
    std::memset(output_ + outputFill_, format_.wBitsPerSample == 8 ? 0x80 : 0,
                outputSize_ - outputFill_);
    // A block that received no decoded bytes is all silence, so kSilence overrides kExhausted; the
    // full block size is always reported.
    if (moved == 0) state_ = kSilence;
    outputFill_ = 0;
    *bytes = outputSize_;
}

bool COggDecodeBase::DecodeBlock(int32_t* state, uint32_t* bytes) {
    *bytes = 0;
    bool ok = true;
    if (state_ == kClosed) {
        ok = false;
    } else if (state_ > kDecoding) {
        FlushFinal(bytes);
    } else if (pending_ < outputSize_) {
        ok = DecodeUntilFull(bytes);
    } else {
        FlushPending();
        *bytes = outputFill_;
        outputFill_ = 0;
    }
    *state = state_;
    return ok;
}

bool COggDecodeBase::Decode(uint32_t* bytes, int32_t* ended) {
    if (!created_) return false;
    *bytes = 0;
    *ended = 0;
    if (state_ == kClosed) return false;
    const bool ok = DecodeUntilFull(bytes);
    *ended = state_ > kDecoding ? 1 : 0;
    return ok;
}

uint32_t COggDecodeBase::BytesToSamples(uint32_t bytes) {
    // Channels and sample width are floored at 1 so the division never divides by zero: 8192 bytes
    // of 16-bit stereo give 8192 / 2 / 2 = 2048 samples.
    const uint32_t channels = static_cast<uint32_t>(std::max(info_.channels, 1));
    const uint32_t width = std::max<uint32_t>(format_.wBitsPerSample / 8, 1);
    return bytes / channels / width;
}

uint64_t COggDecodeBase::SamplesToBytes(uint64_t samples) {
    // A negative channel count counts as 0, so the result can be 0; the callers raise the frame
    // size to 1.
    const uint64_t channels = static_cast<uint64_t>(std::max(info_.channels, 0));
    return format_.wBitsPerSample / 8 * channels * samples;
}

void COggDecodeBase::ConvertTo8Bit(float** pcm, int samples, uint8_t* destination,
                                   uint32_t* counter) {
    const int channels = info_.channels;
    for (int c = 0; c < channels; ++c) {
        const float* in = pcm[c];
        // Samples are interleaved: channel c starts at byte c, and consecutive samples of one
        // channel are channels bytes apart.
        uint8_t* out = destination + c;
        for (int i = 0; i < samples; ++i, out += channels) {
            const float v = in[i] * 128.0f;
            // Scaled by 128, clamped to -128..127 (a NaN fails the first test and becomes -128),
            // then biased to unsigned: 0.5 gives 64 and byte 192, while 1.0 clamps to 127 and byte
            // 255.
            const int s = !(v > -128.0f) ? -128 : !(v < 127.0f) ? 127 : static_cast<int>(v);
            *out = static_cast<uint8_t>(s + 128);
        }
    }
    *counter += static_cast<uint32_t>(channels * samples);
}

void COggDecodeBase::ConvertTo16Bit(float** pcm, int samples, uint8_t* destination,
                                    uint32_t* counter) {
    const int channels = info_.channels;
    for (int c = 0; c < channels; ++c) {
        const float* in = pcm[c];
        uint8_t* out = destination + 2 * c;
        for (int i = 0; i < samples; ++i, out += 2 * channels) {
            const float v = in[i] * 32768.0f;
            const int s = !(v > -32768.0f) ? -32768 : !(v < 32767.0f) ? 32767 : static_cast<int>(v);
            // Stored low byte first: -1.0 scales to -32768 and is written as 0x00 then 0x80.
            const auto u = static_cast<uint16_t>(s);
            out[0] = static_cast<uint8_t>(u);
            out[1] = static_cast<uint8_t>(u >> 8);
        }
    }
    *counter += static_cast<uint32_t>(channels * samples * 2);
}

void COggDecodeBase::ReadLoopPoints(OGG_LOOP* loop) {
    int64_t start = -1, end = -1;
    bool hasStart = false, hasEnd = false;
    // Every comment is searched for both keys; when several carry the same key, the last one found
    // wins.
    for (int i = 0; i < comment_.comments; ++i) {
        if (comment_.user_comments[i] == nullptr) continue;
        const std::string_view text(comment_.user_comments[i],
                                    static_cast<size_t>(std::max(comment_.comment_lengths[i], 0)));
        hasStart |= FindNumber(text, "SampleStart=", &start);
        hasEnd |= FindNumber(text, "SampleEnd=", &end);
    }
    // Points outside the data make no loop: a start past the end would
    // otherwise be reached by decoding seconds of silence.
    const uint64_t frame = std::max<uint64_t>(SamplesToBytes(1), 1);
    // total is the stream's length in sample frames; dataSize_ never exceeds kMaxDataSize, so
    // total and both points fit the int32_t fields.
    const int64_t total = static_cast<int64_t>(dataSize_ / frame);
    if (!hasEnd) end = total;
    // With 100000 frames, SampleStart=2000 and no SampleEnd loops from 2000 to 100000;
    // SampleEnd=150000, or a start of 100000, gives no loop.
    if (!hasStart || start < 0 || start >= end || end > total) {
        loop->start = loop->end = -1;
        return;
    }
    loop->start = static_cast<int32_t>(start);
    loop->end = static_cast<int32_t>(end);
}
