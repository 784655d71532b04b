// A canvas for the picture sheets of the sample game's screens: filled
// rectangles, framed boxes, gradients and text set in the installed Japanese
// font, written out as an .akb picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class SheetPainter {
public:
    // Transparent to begin with.
    SheetPainter(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Colours are 0xAARRGGBB; pieces outside the sheet are cut off.
    void Fill(int x, int y, int w, int h, uint32_t colour);
    // A filled box with a border `border` pixels wide (two by default).
    void Box(int x, int y, int w, int h, uint32_t fill, uint32_t border, int width = 2);
    // A vertical gradient from `top` to `bottom`, channel by channel.
    void Gradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom);
    // One line of UTF-8 text in glyphs `size` pixels high, centred in the box
    // (or from its left edge when `centred` is false), in `colour`, blended
    // over what is there. Throws std::runtime_error when no Japanese font can
    // be had.
    void Text(const std::string& utf8, int x, int y, int w, int h, int size,
              uint32_t colour = 0xFFFFFFFF, bool centred = true);
    // The colour at a pixel (0 outside).
    uint32_t At(int x, int y) const;

    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    // The sheet as .akb bytes.
    std::string Build() const;

private:
    void Blend(int x, int y, unsigned coverage, uint32_t colour);

    int width_, height_;
    std::vector<uint32_t> pixels_;
};
