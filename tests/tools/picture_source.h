// The readable form of the sample game's pictures: one command a line, ";"
// starts a comment. The first command gives the size; the others draw, in
// order, each over what is there (source-over, straight alpha). The canvas
// starts transparent.
//
//   size W H                       the picture's size (1 to 4096 each way)
//   gradient TOP BOTTOM            the whole picture, a vertical gradient
//   rect X Y W H PAINT             a rectangle
//   ellipse CX CY RX RY PAINT      an ellipse (radii up to 4096)
//   polygon PAINT X1 Y1 X2 Y2 ...  a polygon of three or more corners,
//                                  filled by the non-zero winding rule
//   line X1 Y1 X2 Y2 WIDTH PAINT   a stroke with round ends
//   repeat N DX DY ... end         the lines between drawn N times (1 to
//                                  1000), the k-th shifted by k * (DX, DY);
//                                  repeats nest up to four deep
//
// Coordinates are whole pixels (-8192 to 8192) on the pixels' corners, so
// "rect 0 0 1 1" covers exactly the top-left pixel. A PAINT is a colour
// 0xAARRGGBB, or a gradient across the shape's bounding box: "vertical TOP
// BOTTOM", "horizontal LEFT RIGHT", or "radial CENTRE EDGE" from the box's
// centre out to the ellipse its edges touch (and beyond it the edge colour),
// which with a transparent edge colour makes a soft glow. Edges are smoothed by counting which of a
// fixed 4 x 4 grid of points in each pixel the shape covers; everything is
// integer arithmetic, so a source always gives the same pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SourcePicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row from the top
};

// Throws std::runtime_error naming the line on an unknown command, a wrong
// count or form of numbers, a value out of its range, a drawing before the
// size or an unmatched "repeat" / "end".
SourcePicture ParsePictureSource(const std::string& source);
// The same from a source file; a file that cannot be read throws too.
SourcePicture ReadPictureSource(const std::string& path);

// The picture scaled to w x h (at least 1 each): each pixel averages the
// source pixels it covers, weighted by their alpha (enlarging, it takes the
// one it falls in).
SourcePicture ScalePicture(const SourcePicture& picture, int w, int h);

// `top` composed over `bottom` at (x, y) (straight alpha, integer maths).
void ComposePicture(SourcePicture& bottom, const SourcePicture& top, int x, int y);
