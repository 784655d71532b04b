// What the screenshots of one scene of the sample game at one size are
// compared with, worked out once by reference_frame from the frame it
// composes, kept in a file, and read back by each comparison; and the
// screenshot tools of the end-to-end runs. Standard C++ only: the tool that
// polls the screen (screenshot.cpp) starts in a few milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frame_reference {

// A rectangle of shot pixels, the ends excluded.
struct Rect {
    int left, top, right, bottom;
};

struct Reference {
    static constexpr uint8_t kMixed = 1, kSoft = 2;
    std::string scene;
    int width = 0, height = 0, tolerance = 1;
    // The composed frame's bilinear sample at every shot pixel, three a
    // pixel, and whether the sample's footprint covers more than one picture
    // or a glyph cell (kMixed: left out) or a partly transparent pixel
    // (kSoft: compared within 3).
    std::vector<float> expected;
    std::vector<uint8_t> flags;
    // Glyph cells that must hold ink (pixels far from the frame). A cell
    // that names its character is also compared with the others that do:
    // cells of one character must show one picture and cells of different
    // characters different ones (a font that lacks characters draws one and
    // the same box for each of them).
    struct InkCell {
        Rect box;
        int line, column;
        std::string what;
        std::string character;
    };
    std::vector<InkCell> cells;
    // Variable parts, each of which must show one of its looks: the look's
    // expected colour at the shot pixels whose footprint lies inside it.
    struct Sample {
        uint32_t at;
        float rgb[3];
    };
    struct Part {
        std::string what;
        std::vector<std::vector<Sample>> looks;
    };
    std::vector<Part> parts;
    // A story page's text, judged by near-white pixels: cells that must be
    // inked, cells that must be empty, and the name plate (kAny: not judged,
    // kSome: inked, kNone: empty).
    enum NameRule : int32_t { kAny, kSome, kNone };
    bool story = false;
    std::vector<Rect> inked, empty;
    Rect name{0, 0, 0, 0};
    NameRule nameRule = kAny;
};

// Writes the reference to `path` through a file beside it renamed in place,
// so a reader never sees part of one.
void SaveReference(const Reference& reference, const std::string& path);

// Reads a reference written by SaveReference; false when there is none or
// it does not hold what it should.
bool LoadReference(const std::string& path, Reference& reference);

// Compares the shot (width x height raw 8-bit RGB) with the reference;
// prints what it found and returns whether the shot shows the scene.
bool Judge(const Reference& reference, const std::vector<unsigned char>& shot);

// Converts a window dump of a true-colour window into raw 8-bit RGB
// without its first `top` rows; prints "WIDTH=... HEIGHT=..." of the saved
// picture. Returns an exit code.
int ConvertDump(const std::string& from, const std::string& to, int top);

// Prints the peak signal-to-noise ratio of two raw RGB pictures of one size
// over all their channels, in dB ("inf" when equal). Returns an exit code.
int PrintSimilarity(const std::string& first, const std::string& second);

// The bytes of a file (empty when it cannot be read).
std::vector<unsigned char> ReadBytes(const std::string& path);

}  // namespace frame_reference
