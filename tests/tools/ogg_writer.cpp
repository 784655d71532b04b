/*
 * Encodes interleaved 16-bit samples into an Ogg Vorbis stream with libvorbisenc and libogg, and
 * takes raw Ogg streams apart and back together for tests. WriteOggVorbis feeds the samples to the
 * encoder in chunks and copies out every page libogg produces. SplitOggPages cuts a stream at page
 * boundaries into header and body strings, and the OggPage accessors read or change the granule
 * position and end-of-stream flag in those header bytes. JoinOggPages then recomputes each
 * checksum so altered pages stay valid. SineSamples makes simple input for the encoder.
 */
#include "tests/tools/ogg_writer.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace {

// The page only points into the stream's own buffers, so its header and body bytes are copied out
// before the stream is used again.
void Append(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

std::string WriteOggVorbis(const std::vector<int16_t>& samples, const OggWriterOptions& o) {
    vorbis_info info;
    vorbis_info_init(&info);
    // The quality, channel count and rate come from the options; a nonzero result means the
    // encoder rejected them and ends in an exception.
    if (vorbis_encode_init_vbr(&info, o.channels, o.rate, o.quality) != 0)
        throw std::runtime_error("vorbis_encode_init_vbr failed");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const std::string& c : o.comments) vorbis_comment_add(&comment, c.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(o.serial));

    std::string out;
    ogg_page page;
    ogg_packet header, commentPacket, code;
    // The three Vorbis header packets must lead the stream, and flushing here puts them on pages
    // of their own so that the first audio packet starts a fresh page.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &code);
    while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

    // Frames per channel; a trailing partial frame is dropped, so 5 samples on 2 channels give 2
    // frames.
    const size_t frames = samples.size() / static_cast<size_t>(o.channels);
    const size_t kChunk = 1024;
    ogg_packet packet;
    for (size_t done = 0;;) {
        // Each pass feeds up to 1024 frames. Once all are fed, n is 0 and writing 0 frames tells
        // the encoder the input has ended, so it releases its last blocks and marks the final
        // packet as the end of the stream.
        const size_t n = std::min(kChunk, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < o.channels; ++c)
                    buffer[c][i] = samples[(done + i) * o.channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        bool ended = false;
        // Drains every block the encoder has ready; pageout only returns full pages, so partly
        // filled pages wait for the flush after the loop.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        // Stops after the end-of-input pass, or as soon as a page carrying the end-of-stream flag
        // has been written.
        if (n == 0 || ended) break;
    }
    while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// The granule position is header bytes 6 to 13, little-endian, read here from the most significant
// byte down: byte 6 = 0x00 and byte 7 = 0x10 with the rest zero give 4096.
int64_t OggPage::Granule() const {
    uint64_t g = 0;
    for (int i = 7; i >= 0; --i) g = g << 8 | static_cast<uint8_t>(header[6 + i]);
    return static_cast<int64_t>(g);
}

// Writes the little-endian bytes back; the page checksum is stale until JoinOggPages recomputes
// it.
void OggPage::SetGranule(int64_t granule) {
    auto g = static_cast<uint64_t>(granule);
    for (int i = 0; i < 8; ++i) header[6 + i] = static_cast<char>((g >> (8 * i)) & 0xFF);
}

// Bit 0x04 of the header-type byte marks the last page of a logical stream.
bool OggPage::EndsStream() const {
    return (static_cast<uint8_t>(header[5]) & 0x04) != 0;
}

void OggPage::SetEndsStream(bool on) {
    auto flags = static_cast<uint8_t>(header[5]);
    header[5] = static_cast<char>(on ? flags | 0x04 : flags & ~0x04);
}

// Walks pages while the "OggS" pattern and the full 27-byte fixed header are present. Byte 26
// counts the lacing values, and their sum is the body length: two values 255 and 10 give a 29-byte
// header and a 265-byte body. A cut page or bytes that are not a page end the walk, and whatever
// follows is left out.
std::vector<OggPage> SplitOggPages(const std::string& stream) {
    std::vector<OggPage> pages;
    size_t at = 0;
    while (at + 27 <= stream.size() && stream.compare(at, 4, "OggS") == 0) {
        const size_t segments = static_cast<uint8_t>(stream[at + 26]);
        const size_t headerLength = 27 + segments;
        if (at + headerLength > stream.size()) break;
        size_t bodyLength = 0;
        for (size_t i = 0; i < segments; ++i)
            bodyLength += static_cast<uint8_t>(stream[at + 27 + i]);
        if (at + headerLength + bodyLength > stream.size()) break;
        pages.push_back(
            {stream.substr(at, headerLength), stream.substr(at + headerLength, bodyLength)});
        at += headerLength + bodyLength;
    }
    return pages;
}

// Takes the pages by value because ogg_page_checksum_set writes the new checksum into the header
// bytes through these non-const pointers.
std::string JoinOggPages(std::vector<OggPage> pages) {
    std::string out;
    for (OggPage& p : pages) {
        ogg_page page;
        page.header = reinterpret_cast<unsigned char*>(p.header.data());
        page.header_len = static_cast<long>(p.header.size());
        page.body = reinterpret_cast<unsigned char*>(p.body.data());
        page.body_len = static_cast<long>(p.body.size());
        ogg_page_checksum_set(&page);
        out += p.header;
        out += p.body;
    }
    return out;
}

// Each value is rounded with lrint after scaling to 32767, so amplitude 0.5 peaks at 16384
// (16383.5 rounds to even).
std::vector<int16_t> SineSamples(double frequency, int rate, int channels, size_t frames,
                                 double amplitude) {
    std::vector<int16_t> out(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = static_cast<int16_t>(std::lrint(v * 32767));
    }
    return out;
}
