// The readable picture language the sample game's scenes are drawn in.
#include "tests/tools/picture_source.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// A pixel position and the ARGB word expected at that index of SourcePicture::pixels.
struct Expected {
    int x, y;
    uint32_t colour;
};

// A case names itself for the trace, gives the picture text, and spot-checks only the listed
// pixels; no other pixel is checked.
struct DrawCase {
    const char* what;
    const char* source;
    std::vector<Expected> pixels;
};

// The expected words are worked values. The 3-row gradient from 0x00 to 0xFE puts 0x7F in the
// middle. A diagonal edge covering 6 of 16 points gives alpha 0x60, which is 96 = 6 * 16. A 0x80
// white over opaque black gives 0x80 in each channel. Two 0x80 layers give alpha 0xC0, with red
// 0x55 under blue 0xAA because the upper colour weighs more. The radial gradient is expected to
// mirror across the centre, with 0xBF at the ends and 0x3F inside.
TEST(PictureSource, DrawsShapesWithSmoothedEdges) {
    const DrawCase cases[] = {
        {"the vertical gradient runs from the first row to the last",
         "size 1 3\ngradient 0xFF000000 0xFF0000FE",
         {{0, 0, 0xFF000000}, {0, 1, 0xFF00007F}, {0, 2, 0xFF0000FE}}},
        {"a rectangle on pixel corners covers whole pixels and nothing around them",
         "size 4 4\nrect 1 1 2 2 0xFFFF0000",
         {{1, 1, 0xFFFF0000}, {2, 2, 0xFFFF0000}, {0, 0, 0}, {3, 1, 0}, {1, 3, 0}}},
        {"a diagonal edge leaves 6 of 16 points of its pixel (those on the edge are outside)",
         "size 2 1\npolygon 0xFFFFFFFF 0 0 1 0 1 1",
         {{0, 0, 0x60FFFFFF}, {1, 0, 0}}},
        {"the same triangle turning the other way is filled alike",
         "size 2 1\npolygon 0xFFFFFFFF 1 1 1 0 0 0",
         {{0, 0, 0x60FFFFFF}}},
        {"an ellipse covers its inside whole and its rim in part",
         "size 4 4\nellipse 2 2 2 2 0xFF0000FF",
         {{1, 1, 0xFF0000FF}, {2, 2, 0xFF0000FF}, {0, 0, 0x600000FF}, {3, 3, 0x600000FF}}},
        {"a flat ellipse draws nothing", "size 2 2\nellipse 1 1 0 1 0xFFFFFFFF", {{0, 0, 0}}},
        {"a line is as wide as asked, its ends rounded",
         "size 7 4\nline 2 2 5 2 2 0xFFFFFFFF",
         {{3, 1, 0xFFFFFFFF}, {3, 2, 0xFFFFFFFF}, {3, 0, 0}, {3, 3, 0}, {0, 1, 0}}},
        {"a translucent line is one shape: where its ends overlap its body it is no darker",
         "size 7 4\nline 2 2 5 2 2 0x80FFFFFF",
         {{2, 1, 0x80FFFFFF}, {4, 2, 0x80FFFFFF}}},
        {"a horizontal gradient spans the shape's own box",
         "size 5 1\nrect 1 0 3 1 horizontal 0xFF000000 0xFF0000FE",
         {{0, 0, 0}, {1, 0, 0xFF000000}, {2, 0, 0xFF00007F}, {3, 0, 0xFF0000FE}}},
        {"a vertical gradient in a shape spans the shape, not the picture",
         "size 1 4\nrect 0 2 1 2 vertical 0xFFFF0000 0xFF0000FF",
         {{0, 1, 0}, {0, 2, 0xFFFF0000}, {0, 3, 0xFF0000FF}}},
        {"a radial gradient runs from the box's centre out, alike on both sides",
         "size 4 1\nrect 0 0 4 1 radial 0xFF000000 0xFF0000FF",
         {{0, 0, 0xFF0000BF}, {1, 0, 0xFF00003F}, {2, 0, 0xFF00003F}, {3, 0, 0xFF0000BF}}},
        {"a translucent colour over an opaque one mixes them",
         "size 1 1\ngradient 0xFF000000 0xFF000000\nrect 0 0 1 1 0x80FFFFFF",
         {{0, 0, 0xFF808080}}},
        {"a translucent colour over nothing keeps its colour and its alpha",
         "size 1 1\nrect 0 0 1 1 0x80FF0000",
         {{0, 0, 0x80FF0000}}},
        {"translucent over translucent adds up the alpha and weighs the colours",
         "size 1 1\nrect 0 0 1 1 0x80FF0000\nrect 0 0 1 1 0x800000FF",
         {{0, 0, 0xC05500AA}}},
        {"shapes past the edges are clipped",
         "size 2 2\nellipse -100 -100 50 50 0xFFFFFFFF\nrect -5 -5 6 6 0xFF00FF00",
         {{0, 0, 0xFF00FF00}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
        {"repeat shifts each copy, nested repeats add their shifts",
         "size 4 4\nrepeat 2 2 0\n repeat 2 0 2\n  rect 0 0 1 1 0xFFFFFFFF\n end\nend",
         {{0, 0, 0xFFFFFFFF},
          {2, 0, 0xFFFFFFFF},
          {0, 2, 0xFFFFFFFF},
          {2, 2, 0xFFFFFFFF},
          {1, 0, 0},
          {1, 1, 0}}},
        {"comments and blank lines are skipped",
         "; a comment\n\nsize 1 1 ; the size\nrect 0 0 1 1 0xFF123456 ; red-ish",
         {{0, 0, 0xFF123456}}},
    };
    // Each case is parsed afresh; pixels are stored row-major, so a position's index is y * width
    // + x.
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SourcePicture picture = ParsePictureSource(c.source);
        for (const Expected& e : c.pixels)
            EXPECT_EQ(picture.pixels[static_cast<size_t>(e.y) * picture.width + e.x], e.colour)
                << "at " << e.x << "," << e.y;
    }
}

// Each source must throw a std::runtime_error whose text contains the given fragment. Where a
// fragment starts with "line N", the message names the offending line.
TEST(PictureSource, RejectsBadLinesNamingThem) {
    struct BadCase {
        const char* source;
        const char* message;
    };
    const BadCase cases[] = {
        {"rect 0 0 1 1 0xFFFFFFFF", "starts with its size"},
        {"", "starts with its size"},
        {"size 0 5", "line 1: 0 is outside"},
        {"size 5000 5", "outside 1 to 4096"},
        {"size 2 2\nsize 2 2", "line 2: a second size"},
        {"size 2 2\nrect 0 0 1 0xFFFFFFFF", "line 2: a paint is missing"},
        {"size 2 2\nrect 0 0 1 1 0xFFFFFFFF 7", "takes 5 values"},
        {"size 2 2\nrect 0 0 1 1 red", "not a colour"},
        {"size 2 2\nrect 0 0 1 1 0xFFFFFF", "not a colour"},
        {"size 2 2\nrect 1.5 0 1 1 0xFFFFFFFF", "not a whole number"},
        {"size 2 2\nrect 0 0 -1 1 0xFFFFFFFF", "outside"},
        {"size 2 2\nrect 0 0 1 1 vertical 0xFF000000", "two colours"},
        {"size 2 2\ncircle 1 1 1 0xFFFFFFFF", "unknown command \"circle\""},
        {"size 2 2\nellipse 0 0 5000 1 0xFFFFFFFF", "outside 0 to 4096"},
        {"size 2 2\nrect 9000 0 1 1 0xFFFFFFFF", "outside -8192 to 8192"},
        {"size 2 2\npolygon 0xFFFFFFFF 0 0 1 1", "three or more corners"},
        {"size 2 2\npolygon 0xFFFFFFFF 0 0 1 1 2", "three or more corners"},
        {"size 2 2\nline 0 0 1 1 0 0xFFFFFFFF", "outside 1 to 4096"},
        {"size 2 2\nrepeat 2 0 0\nrect 0 0 1 1 0xFFFFFFFF", "line 2: \"repeat\" without"},
        {"size 2 2\nend", "\"end\" without"},
        {"size 2 2\nrepeat 0 0 0\nend", "outside 1 to 1000"},
        {"size 2 2\nrepeat 2 0 0\nrepeat 2 0 0\nrepeat 2 0 0\nrepeat 2 0 0\nrepeat 2 0 0\n"
         "end\nend\nend\nend\nend",
         "line 6: repeats nest more than four deep"},
        {"size 2 2\nrepeat 1000 0 0\nrepeat 1000 0 0\nrect 0 0 1 1 0xFFFFFFFF\nend\nend",
         "more than 200000 shapes"},
    };
    // A source that parses fails the case as "accepted"; an exception of any other type escapes
    // and fails the whole test.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.source);
        try {
            ParsePictureSource(c.source);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Scaling to 1x1 averages all four pixels. Alpha becomes (255 + 0 + 255 + 0) / 4, about 0x80.
// Colour is weighted by alpha, so the two transparent pixels add nothing, and red and blue each
// keep half, 0x80. At 1x2 each row averages alone, so the red stays at full 0xFF with alpha 0x80.
TEST(PictureSource, ScalesByAveragingWeightedByAlpha) {
    SourcePicture picture;
    picture.width = 2, picture.height = 2;
    // Red and nothing on top, blue and nothing below: the transparent pixels
    // thin the alpha but do not darken the colour.
    picture.pixels = {0xFFFF0000, 0x00000000, 0xFF0000FF, 0x00000000};
    const SourcePicture small = ScalePicture(picture, 1, 1);
    EXPECT_EQ(small.pixels[0], 0x80800080u);
    const SourcePicture tall = ScalePicture(picture, 1, 2);
    EXPECT_EQ(tall.pixels[0], 0x80FF0000u);
    EXPECT_EQ(tall.pixels[1], 0x800000FFu);
}

// The upper picture is placed at (1, 0). Its transparent pixel 0 lands on below[1] and leaves it
// black, while its 0x80 white pixel lands on below[2] and mixes to 0x80 grey. below[0] is outside
// the placed picture.
TEST(PictureSource, ComposesATranslucentPictureOverAnother) {
    SourcePicture below = ParsePictureSource("size 3 1\ngradient 0xFF000000 0xFF000000");
    const SourcePicture above = ParsePictureSource("size 2 1\nrect 1 0 1 1 0x80FFFFFF");
    ComposePicture(below, above, 1, 0);
    EXPECT_EQ(below.pixels[0], 0xFF000000u);
    EXPECT_EQ(below.pixels[1], 0xFF000000u);  // the top picture's transparent pixel
    EXPECT_EQ(below.pixels[2], 0xFF808080u);
}

}  // namespace
