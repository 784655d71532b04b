// The Ogg Vorbis decoder of the voice channels: drives libogg and libvorbis
// page by page and packet by packet over an archive entry, turns the samples
// into 8- or 16-bit PCM in the channel's own buffers, measures the stream and
// reads the loop points its comments carry.
//
// Library failures are reported with a message box captioned "エラー" that
// names the failing call. The decoder runs on a channel's refill thread under
// the channel's lock, so the box is posted (logged at once, shown later by
// the main thread) and never waited for.
#pragma once
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <memory>
#include <string>

#include "media/ogg_file.h"
#include "media/wave_format.h"

// Loop points in samples as the stream's comments give them; -1 when the
// stream names none (or names points outside its data).
struct OGG_LOOP {
    int32_t start = -1;
    int32_t end = -1;
};

class COggDecodeBase {
public:
    enum : int32_t {
        kClosed = -1,
        kDecoding = 0,
        kExhaustedPending = 1,  // source exhausted, decoded bytes still pending
        kExhausted = 2,         // source exhausted, every decoded byte delivered
        kSilence = 3,           // source exhausted, the last block was silence only
    };
    static constexpr uint32_t kReadChunk = 4096;
    // The largest data size a stream may claim (positions are 32-bit signed).
    static constexpr uint32_t kMaxDataSize = 0x7FFFFFFF;

    COggDecodeBase();
    virtual ~COggDecodeBase();
    COggDecodeBase(const COggDecodeBase&) = delete;
    COggDecodeBase& operator=(const COggDecodeBase&) = delete;

    // Keeps the output format and the channel's buffers (not owned): the work
    // area takes decoded PCM that does not fit the output block yet. Once
    // only; a second call answers true.
    virtual bool Create(const WAVEFORMATEX& format, uint8_t* work, uint32_t workSize,
                        uint8_t* output, uint32_t outputSize);
    // Opens the entry of `size` bytes at `base` in the file (the handle is
    // not owned): measures it, reads its headers and its loop points. A null
    // handle restarts the entry already attached.
    virtual bool Open(plat::FileHandle handle, uint32_t size, uint32_t base, OGG_LOOP* loop);
    // Frees the libraries' state; the decoder is closed.
    virtual void Clear();
    virtual uint32_t Tell();
    // Decoded PCM bytes of the whole stream, in the output format.
    virtual uint32_t GetDataSize() { return dataSize_; }
    // Decodes until the output block is full or the source ends.
    virtual bool Decode(uint32_t* bytes, int32_t* ended);
    // The next block for the channel: decoded bytes in the output block, then
    // once the source is exhausted whole blocks padded with silence.
    virtual bool DecodeBlock(int32_t* state, uint32_t* bytes);
    virtual bool ScanLength();
    virtual bool ReadHeaders();
    virtual bool DecodeUntilFull(uint32_t* bytes);
    virtual void FlushPending();
    virtual void FlushFinal(uint32_t* bytes);
    virtual uint32_t BytesToSamples(uint32_t bytes);
    virtual uint64_t SamplesToBytes(uint64_t samples);
    virtual void ConvertTo8Bit(float** pcm, int samples, uint8_t* destination, uint32_t* counter);
    virtual void ConvertTo16Bit(float** pcm, int samples, uint8_t* destination, uint32_t* counter);
    virtual void ReadLoopPoints(OGG_LOOP* loop);

    int32_t State() const { return state_; }
    // Why the last Open (or the decoding after it) failed; empty when
    // nothing failed.
    const std::string& LastError() const { return lastError_; }

private:
    // Keep the library call's failure ("return error [ call ]") or another
    // text as the last error; false.
    bool Failed(const char* call);
    bool Invalid(const std::string& text);
    // Feeds the sync layer one read: the bytes read, 0 when the source is
    // exhausted, -1 on a failure (reported).
    int Feed();
    void EndOfSource();
    void ResetLibraries();

    bool created_ = false;
    WAVEFORMATEX format_{};
    uint32_t dataSize_ = 0;
    uint32_t readChunk_ = kReadChunk;
    uint8_t* work_ = nullptr;
    uint32_t workSize_ = 0;
    uint32_t pending_ = 0;
    uint8_t* output_ = nullptr;
    uint32_t outputSize_ = 0;
    uint32_t outputFill_ = 0;
    int32_t state_ = kClosed;
    bool pageEnded_ = false;  // the last page taken ended the stream
    ogg_sync_state sync_;
    ogg_page page_;
    ogg_stream_state stream_;
    ogg_packet packet_;
    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    std::unique_ptr<COggFileBase> file_;
    std::string lastError_;
};

class COggDecodeUser : public COggDecodeBase {};
