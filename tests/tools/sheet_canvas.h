// A canvas for drawing the screens' picture sheets: filled and bordered
// boxes, rounded panels with a vertical gradient, discs and rings with
// smoothed edges, and text set in the installed Japanese font, composed
// source-over. The sheet writers build on it and store the result as .akb.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SourcePicture;

class SheetCanvas {
public:
    // A transparent canvas.
    SheetCanvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // 0xAARRGGBB, top row first.
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    // Sets the pixels of the rectangle (clipped to the canvas).
    void Fill(int x, int y, int w, int h, unsigned colour);
    // Sets the pixels from a w x h picture (0xAARRGGBB, top row first)
    // placed at (x, y), clipped to the canvas.
    void Paste(const std::vector<uint32_t>& picture, int w, int h, int x, int y);
    // A filled box with a two-pixel border.
    void Box(int x, int y, int w, int h, unsigned fill, unsigned border);
    // A rounded panel over what is there: the fill runs from `top` at the
    // first row to `bottom` at the last, inside a border of `borderWidth`
    // pixels; corners of `radius`, edges smoothed.
    void Panel(int x, int y, int w, int h, int radius, unsigned top, unsigned bottom,
               unsigned border, int borderWidth);
    // A disc, and a ring of the thickness around the radius, centred on
    // (cx, cy); only the part between rows `fromY` and `toY` of the ring is
    // drawn.
    void Disc(double cx, double cy, double radius, unsigned colour);
    void Ring(double cx, double cy, double radius, double thickness, int fromY, int toY,
              unsigned colour);
    // A triangle given by its corners, edges smoothed.
    void Triangle(double x0, double y0, double x1, double y1, double x2, double y2,
                  unsigned colour);
    // The text (UTF-8; "\n" starts a line) centred in the box, in the font
    // size (pixels) and colour. Throws std::runtime_error when no Japanese
    // font can be had.
    void Text(const std::string& utf8, int x, int y, int w, int h, int size,
              unsigned colour = 0xFFFFFFFF);
    // Composes the colour over the pixel with the coverage 0 to 255.
    void Blend(int x, int y, unsigned colour, unsigned coverage);

    // The canvas as .akb bytes.
    std::string Build() const;

private:
    // Calls cover(px, py) for every pixel of the box and blends the colour
    // with the coverage it returns (0.0 to 1.0).
    template <class Cover>
    void Shape(int x0, int y0, int x1, int y1, unsigned colour, Cover cover);

    int width_, height_;
    std::vector<uint32_t> pixels_;
};

// The canvas's pixels as a picture in the readable pictures' form.
SourcePicture CanvasPicture(const SheetCanvas& canvas);
