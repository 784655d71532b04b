/*
 * Stores, reloads and applies the reference that screenshots of one scene are judged against, and
 * holds two small tools for raw RGB pictures. SaveReference writes a Reference field by field
 * after a magic header, and LoadReference must read the fields back in exactly that order,
 * checking each count against a limit and the pixel arrays against width × height. Judge scores a
 * raw RGB shot against a reference in several passes: colour match, ink in glyph cells, likeness
 * of cells that name characters, the looks of variable parts, and near-white checks on story
 * pages. It prints a summary and passes only when every pass is clean. ConvertDump turns an X
 * window dump into raw RGB, and PrintSimilarity reports the PSNR of two such pictures.
 */
#include "tests/e2e/frame_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

namespace frame_reference {
namespace {

// Every reference file starts with these eight bytes, and LoadReference rejects a file whose first
// eight bytes differ.
constexpr char kMagic[8] = {'T', 'A', 'V', 'R', 'E', 'F', '3', '\n'};

// Writes the object's bytes as they lie in memory, so a file reads back correctly only on a build
// with the same byte order and type layout.
template <typename T>
void Put(std::ostream& out, const T& value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T>
void PutAll(std::ostream& out, const std::vector<T>& values) {
    // A 64-bit element count comes first, then the raw elements; GetAll reads this same shape.
    Put(out, static_cast<uint64_t>(values.size()));
    out.write(reinterpret_cast<const char*>(values.data()),
              static_cast<std::streamsize>(values.size() * sizeof(T)));
}
// Text is stored as a counted char vector, so GetText can bound it by the same count.
void PutText(std::ostream& out, const std::string& text) {
    PutAll(out, std::vector<char>(text.begin(), text.end()));
}
template <typename T>
bool Get(std::istream& in, T& value) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&value), sizeof value));
}
// At most `limit` values.
template <typename T>
bool GetAll(std::istream& in, std::vector<T>& values, uint64_t limit) {
    uint64_t size = 0;
    // The count is checked against the limit before the resize, so a corrupt count cannot request
    // a huge vector.
    if (!Get(in, size) || size > limit) return false;
    values.resize(size);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(values.data()),
                                     static_cast<std::streamsize>(size * sizeof(T))));
}
bool GetText(std::istream& in, std::string& text) {
    std::vector<char> bytes;
    // Any stored text longer than 1000 bytes makes the whole load fail.
    if (!GetAll(in, bytes, 1000)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// For example, the bytes 00 00 01 02 give 258.
uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

// A file that cannot be opened yields no bytes, and callers treat an empty result as bad input.
std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
}

void SaveReference(const Reference& reference, const std::string& path) {
    // The reference is written to path + ".part" and renamed only after the stream has closed. If
    // a write fails, the function returns before the rename and leaves any existing file at path
    // as it was.
    const std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(kMagic, sizeof kMagic);
        PutText(out, reference.scene);
        Put(out, reference.width), Put(out, reference.height), Put(out, reference.tolerance);
        PutAll(out, reference.expected);
        PutAll(out, reference.flags);
        Put(out, static_cast<uint64_t>(reference.cells.size()));
        for (const Reference::InkCell& cell : reference.cells) {
            Put(out, cell.box), Put(out, cell.line), Put(out, cell.column);
            PutText(out, cell.what);
            PutText(out, cell.character);
        }
        Put(out, static_cast<uint64_t>(reference.parts.size()));
        for (const Reference::Part& part : reference.parts) {
            PutText(out, part.what);
            Put(out, static_cast<uint64_t>(part.looks.size()));
            for (const auto& look : part.looks) PutAll(out, look);
        }
        // The bool is stored as a 32-bit integer; LoadReference reads it back as one.
        Put(out, static_cast<int32_t>(reference.story));
        PutAll(out, reference.inked);
        PutAll(out, reference.empty);
        Put(out, reference.name), Put(out, reference.nameRule);
        if (!out) return;
    }
    std::rename(partial.c_str(), path.c_str());
}

bool LoadReference(const std::string& path, Reference& reference) {
    std::ifstream in(path, std::ios::binary);
    char magic[sizeof kMagic] = {};
    if (!in.read(magic, sizeof magic) || !std::equal(magic, magic + sizeof magic, kMagic))
        return false;
    constexpr uint64_t kMost = uint64_t{1} << 28;
    uint64_t count = 0;
    // The size bounds keep pixels at or below 2^28, so the later size products stay within 64
    // bits.
    if (!GetText(in, reference.scene) || !Get(in, reference.width) || !Get(in, reference.height) ||
        !Get(in, reference.tolerance) || reference.width <= 0 || reference.height <= 0 ||
        reference.width > 1 << 14 || reference.height > 1 << 14)
        return false;
    const uint64_t pixels = uint64_t(reference.width) * reference.height;
    // The expected array needs exactly three floats and the flags array one byte per pixel. Any
    // other length fails here rather than as an out-of-range index in Judge.
    if (!GetAll(in, reference.expected, kMost) || !GetAll(in, reference.flags, kMost) ||
        reference.expected.size() != pixels * 3 || reference.flags.size() != pixels ||
        !Get(in, count) || count > 100000)
        return false;
    // Cells are read straight into the caller's reference; after a false return, the reference may
    // hold part of the file.
    reference.cells.resize(count);
    for (Reference::InkCell& cell : reference.cells)
        if (!Get(in, cell.box) || !Get(in, cell.line) || !Get(in, cell.column) ||
            !GetText(in, cell.what) || !GetText(in, cell.character))
            return false;
    if (!Get(in, count) || count > 1000) return false;
    reference.parts.resize(count);
    for (Reference::Part& part : reference.parts) {
        uint64_t looks = 0;
        if (!GetText(in, part.what) || !Get(in, looks) || looks > 1000) return false;
        part.looks.resize(looks);
        for (auto& look : part.looks) {
            // A look has at most one sample per pixel, and each sample's index must lie inside the
            // shot, so Judge can index the shot with it unchecked.
            if (!GetAll(in, look, pixels)) return false;
            for (const Reference::Sample& sample : look)
                if (sample.at >= pixels) return false;
        }
    }
    int32_t story = 0;
    // The comma expression assigns story only after every earlier read has succeeded, then yields
    // true.
    return Get(in, story) && GetAll(in, reference.inked, 1000) &&
           GetAll(in, reference.empty, 1000) && Get(in, reference.name) &&
           Get(in, reference.nameRule) && (reference.story = story != 0, true);
}

bool Judge(const Reference& reference, const std::vector<unsigned char>& shot) {
    const int width = reference.width, height = reference.height;
    // A shot of the wrong size fails at once, before anything is printed.
    if (shot.size() != static_cast<size_t>(width) * height * 3) return false;
    auto seen = [&](size_t at, int c) { return static_cast<int>(shot[at * 3 + c]); };
    auto expected = [&](size_t at, int c) {
        return static_cast<double>(reference.expected[at * 3 + c]);
    };

    // Every pixel whose footprint lies on one picture must match.
    int worst = 0, differing = 0, compared = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * width + x;
            // Pixels whose footprint mixes pictures or touches a glyph cell are not compared at
            // all.
            if (reference.flags[at] & Reference::kMixed) continue;
            const int tolerance = reference.flags[at] & Reference::kSoft
                                      ? std::max(reference.tolerance, 3)
                                      : reference.tolerance;
            ++compared;
            for (int c = 0; c < 3; ++c) {
                // Each channel's difference is rounded. For example, a seen 120 against an
                // expected 121.6 gives 2, which fails the default tolerance of 1 but passes the
                // soft minimum of 3.
                const int diff =
                    static_cast<int>(std::lround(std::fabs(seen(at, c) - expected(at, c))));
                if (diff > tolerance) {
                    if (differing == 0) firstX = x, firstY = y;
                    // differing counts channels, not pixels, so one pixel can add up to 3.
                    ++differing;
                }
                worst = std::max(worst, diff);
            }
        }
    }
    std::printf("%s scene: %d pixels compared, largest difference %d, %d channels off",
                reference.scene.c_str(), compared, worst, differing);
    if (differing) std::printf(" (first at %d,%d)", firstX, firstY);

    // Ink: shot pixels whose centre falls in the cell and that stand at least
    // kInk from the frame on some channel. A glyph of the page's smallest
    // size leaves well over kMinInk such pixels.
    constexpr int kInk = 64, kMinInk = 4;
    // Pixels outside the shot never count as ink, so a cell box that reaches past the edge only
    // loses pixels.
    auto inked = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const size_t at = static_cast<size_t>(y) * width + x;
        for (int c = 0; c < 3; ++c)
            if (std::fabs(seen(at, c) - expected(at, c)) >= kInk) return true;
        return false;
    };
    int blank = 0;
    for (const Reference::InkCell& cell : reference.cells) {
        int ink = 0;
        for (int y = cell.box.top; y < cell.box.bottom; ++y)
            for (int x = cell.box.left; x < cell.box.right; ++x) ink += inked(x, y);
        // Fewer than kMinInk inked pixels marks the cell blank, but only the first blank cell is
        // described.
        if (ink < kMinInk) {
            if (blank == 0)
                std::printf("; no ink in the %s cell of line %d, column %d (%d pixels)",
                            cell.what.c_str(), cell.line + 1, cell.column + 1, ink);
            ++blank;
        }
    }
    if (!reference.cells.empty())
        std::printf("; %zu of %zu glyph cells inked", reference.cells.size() - blank,
                    reference.cells.size());

    // Cells that name their character, by their light pixels (light text
    // over a dark box: every channel at least kLight, whatever the box's
    // shading beside the strokes): one character, one picture (at most
    // kSameMost pixels apart); different characters, pictures at least
    // kDifferentLeast pixels apart (the smallest marks, "，" and "。", lie 7
    // apart at half size).
    constexpr int kLight = 128, kSameMost = 2, kDifferentLeast = 4;
    auto light = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const size_t at = static_cast<size_t>(y) * width + x;
        return seen(at, 0) >= kLight && seen(at, 1) >= kLight && seen(at, 2) >= kLight;
    };
    // Compares the top-left overlap of the two boxes, the smaller width and height, counting
    // positions where one is light and the other is not.
    auto apart = [&](const Reference::InkCell& a, const Reference::InkCell& b) {
        const int w = std::min(a.box.right - a.box.left, b.box.right - b.box.left);
        const int h = std::min(a.box.bottom - a.box.top, b.box.bottom - b.box.top);
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += light(a.box.left + x, a.box.top + y) != light(b.box.left + x, b.box.top + y);
        return n;
    };
    int alike = 0, unlike = 0;
    for (size_t i = 0; i < reference.cells.size(); ++i) {
        const Reference::InkCell& a = reference.cells[i];
        if (a.character.empty()) continue;
        for (size_t j = i + 1; j < reference.cells.size(); ++j) {
            const Reference::InkCell& b = reference.cells[j];
            if (b.character.empty()) continue;
            const int n = apart(a, b);
            const bool same = a.character == b.character;
            // A pair passes when one character is at most 2 pixels apart, or different characters
            // are at least 4 apart. Different characters 3 apart count as alike.
            if (same ? n <= kSameMost : n >= kDifferentLeast) continue;
            if (alike + unlike == 0)
                std::printf(
                    "; %s (line %d, column %d) and %s (line %d, column %d) are %d pixels "
                    "apart",
                    a.character.c_str(), a.line + 1, a.column + 1, b.character.c_str(), b.line + 1,
                    b.column + 1, n);
            // A failing pair of one character counts as unlike, and a failing pair of different
            // characters counts as alike.
            ++(same ? unlike : alike);
        }
    }
    if (alike) std::printf("; %d pairs of different characters look alike", alike);
    if (unlike) std::printf("; %d pairs of one character look different", unlike);

    // Each variable part must show one of its looks.
    int unmatched = 0;
    for (const Reference::Part& part : reference.parts) {
        bool matched = false;
        for (const auto& look : part.looks) {
            // An empty look never matches, so a part whose looks are all empty always fails.
            bool same = !look.empty();
            for (size_t k = 0; k < look.size() && same; ++k)
                for (int c = 0; c < 3; ++c)
                    if (std::fabs(seen(look[k].at, c) - static_cast<double>(look[k].rgb[c])) > 3.5)
                        same = false;
            if (same) {
                matched = true;
                break;
            }
        }
        if (!matched) {
            if (unmatched == 0) std::printf("; the %s shows none of its looks", part.what.c_str());
            ++unmatched;
        }
    }
    if (!reference.parts.empty())
        std::printf("; %zu of %zu window parts in one of their looks",
                    reference.parts.size() - unmatched, reference.parts.size());
    std::printf("\n");

    // A story page's text and name: near-white pixels of the shot.
    bool inkRight = true;
    if (reference.story) {
        auto bright = [&](const Rect& box) {
            int n = 0;
            // The box is clipped to the shot, so a box partly outside it is judged on its inside
            // pixels only.
            for (int y = std::max(box.top, 0); y < std::min(box.bottom, height); ++y)
                for (int x = std::max(box.left, 0); x < std::min(box.right, width); ++x) {
                    const size_t at = static_cast<size_t>(y) * width + x;
                    n += seen(at, 0) >= 200 && seen(at, 1) >= 200 && seen(at, 2) >= 200;
                }
            return n;
        };
        int unlit = 0, early = 0;
        // An inked cell needs at least 4 near-white pixels, while an empty cell fails on a single
        // one.
        for (const Rect& box : reference.inked) unlit += bright(box) < 4;
        for (const Rect& box : reference.empty) early += bright(box) > 0;
        const int nameInk = bright(reference.name);
        // With kAny the plate is not judged; with kSome it needs any near-white pixel; with kNone
        // it must have none.
        const bool nameRight =
            reference.nameRule == Reference::kAny ||
            (reference.nameRule == Reference::kSome ? nameInk > 0 : nameInk == 0);
        std::printf("%s: %zu of %zu cells inked, %d of %zu cells shown early, name plate ink %d\n",
                    reference.scene.c_str(), reference.inked.size() - unlit, reference.inked.size(),
                    early, reference.empty.size(), nameInk);
        inkRight = unlit == 0 && early == 0 && nameRight;
    }
    // compared > 0 makes a reference whose pixels are all left out fail instead of passing
    // vacuously.
    return differing == 0 && blank == 0 && alike == 0 && unlike == 0 && unmatched == 0 &&
           inkRight && compared > 0;
}

// A window dump as the X tool writes it: a header of 32-bit big-endian
// fields, the window's name, the colour table, then the rows.
int ConvertDump(const std::string& from, const std::string& to, int top) {
    const std::vector<unsigned char> dump = ReadBytes(from);
    constexpr size_t kHeaderFields = 25;
    // The header is 25 fields of 4 bytes, so a dump shorter than 100 bytes is rejected.
    if (dump.size() < kHeaderFields * 4) {
        std::cerr << from << " is not a window dump\n";
        return 2;
    }
    uint32_t field[kHeaderFields];
    for (size_t k = 0; k < kHeaderFields; ++k) field[k] = BigEndian32(&dump[k * 4]);
    const uint32_t headerSize = field[0], version = field[1], format = field[2];
    const uint32_t width = field[4], height = field[5], byteOrder = field[7];
    const uint32_t bitsPerPixel = field[11], bytesPerLine = field[12];
    const uint32_t masks[3] = {field[14], field[15], field[16]};
    const uint32_t colours = field[19];
    constexpr uint32_t kZPixmap = 2, kVersion = 7, kColourSize = 12;
    // The rows begin after the header and the colour table, whose entries are 12 bytes each.
    const uint64_t start = uint64_t{headerSize} + uint64_t{colours} * kColourSize;
    // Checking start + bytesPerLine × height against the dump size keeps every row read below
    // inside the buffer.
    if (version != kVersion || format != kZPixmap || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        top < 0 || width == 0 || height <= static_cast<uint32_t>(top) || width > 1 << 16 ||
        height > 1 << 16 || bytesPerLine < width * (bitsPerPixel / 8) ||
        start + uint64_t{bytesPerLine} * height > dump.size() || masks[0] == 0 || masks[1] == 0 ||
        masks[2] == 0) {
        std::cerr << from << " is not a true-colour window dump this tool reads\n";
        return 2;
    }
    int shift[3];
    // Each shift is the count of trailing zero bits in its mask; a mask of 0x00FF0000 gives 16.
    // The nonzero-mask check above guarantees the loop ends.
    for (int c = 0; c < 3; ++c) {
        shift[c] = 0;
        while (((masks[c] >> shift[c]) & 1) == 0) ++shift[c];
    }
    const uint32_t bytes = bitsPerPixel / 8;
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<size_t>(width) * (height - top) * 3);
    for (uint32_t y = top; y < height; ++y) {
        const unsigned char* row = &dump[start + static_cast<uint64_t>(bytesPerLine) * y];
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + x * bytes;
            uint32_t value = 0;
            for (uint32_t b = 0; b < bytes; ++b)
                value |= uint32_t{p[byteOrder == 0 ? b : bytes - 1 - b]} << (8 * b);
            for (int c = 0; c < 3; ++c)
                rgb.push_back(static_cast<unsigned char>((value & masks[c]) >> shift[c]));
        }
    }
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!out) {
        std::cerr << "cannot write " << to << "\n";
        return 2;
    }
    // The printed height excludes the dropped top rows; for example, a dump 1080 high with top 30
    // prints HEIGHT=1050.
    std::printf("WIDTH=%u HEIGHT=%u\n", width, height - top);
    return 0;
}

int PrintSimilarity(const std::string& first, const std::string& second) {
    const std::vector<unsigned char> a = ReadBytes(first), b = ReadBytes(second);
    if (a.empty() || a.size() != b.size()) {
        std::cerr << first << " and " << second << " are not pictures of one size\n";
        return 2;
    }
    double squares = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        const double d = static_cast<double>(a[k]) - static_cast<double>(b[k]);
        squares += d * d;
    }
    // Identical pictures have no error, so the ratio would divide by zero; they print "inf"
    // instead.
    if (squares == 0.0) {
        std::printf("inf\n");
    } else {
        // PSNR is 10·log10(255² · N / Σd²) over all N bytes; if every byte differs by 1, Σd² = N
        // and the result is about 48.13.
        std::printf("%.2f\n",
                    10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares));
    }
    return 0;
}

}  // namespace frame_reference
