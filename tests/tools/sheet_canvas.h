// A picture sheet drawn in memory for the sample game's and the tests'
// pictures: filled boxes, bordered boxes, gradients and text set in the
// installed Japanese font, written out as an .akb picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class SheetCanvas {
public:
    // A transparent sheet.
    SheetCanvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Colours are 0xAARRGGBB; parts outside the sheet are left out.
    void Fill(int x, int y, int w, int h, uint32_t colour);
    // A filled box with a two-pixel border.
    void Box(int x, int y, int w, int h, uint32_t fill, uint32_t border);
    // A vertical gradient from the top colour to the bottom one.
    void Gradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom);
    // The text centred in the box, with the font's grey levels as coverage
    // over what is there. Throws std::runtime_error when no Japanese font can
    // be had.
    void Text(const std::string& utf8, int x, int y, int w, int h, int size,
              uint32_t colour = 0xFFFFFFFF);
    uint32_t& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    // The sheet as .akb bytes.
    std::string Build() const;

private:
    void Blend(int x, int y, unsigned coverage, uint32_t colour);

    int width_, height_;
    std::vector<uint32_t> pixels_;
};
