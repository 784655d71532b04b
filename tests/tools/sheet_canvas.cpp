/*
 * Implements SheetCanvas, a grid of 0xAARRGGBB pixels that starts transparent. Fill and Paste
 * overwrite pixels, while every smoothed shape and glyph goes through Blend, which composes the
 * colour over what is already there. Panel, Disc, Ring and Triangle each describe their outline as
 * a function of a pixel's centre that returns a coverage. Disc, Ring and Triangle hand that
 * function to Shape, which scans a box and blends wherever the coverage is positive. Text takes
 * each glyph's grey bitmap from the platform font layer and blends it through the same path, and
 * Build and CanvasPicture read the finished pixels out.
 */
#include "tests/tools/sheet_canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/string.h"
#include "platform/font.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/picture_source.h"

namespace {

// The distance functions return values past both ends, so clamping keeps the coverage, and with it
// Blend's alpha, within 0 to 255.
double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Channel by channel between a and b at t (0.0 to 1.0).
unsigned Mix(unsigned a, unsigned b, double t) {
    unsigned out = 0;
    // Four 8-bit passes take blue, green, red and alpha in turn, so alpha is mixed like a colour;
    // 0xFF000000 to 0xFF0000FF at t 0.5 gives blue lround(127.5) = 128 and alpha 255.
    for (int shift = 0; shift < 32; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<unsigned>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// The code points of UTF-8 text.
std::u32string Codes(const std::string& utf8) {
    const std::u16string units = Utf8ToWide(utf8);
    std::u32string codes;
    // Joins a high surrogate with the unit after it: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200
    // = 0x1F600. A high surrogate in the last place is kept alone.
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        codes.push_back(c);
    }
    return codes;
}

}  // namespace

// All-zero pixels are transparent, so the first Blend onto one leaves the source colour with its
// own alpha.
SheetCanvas::SheetCanvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0) {}

void SheetCanvas::Fill(int x, int y, int w, int h, unsigned colour) {
    for (int j = std::max(y, 0); j < std::min(y + h, height_); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, width_); ++i)
            pixels_[static_cast<size_t>(j) * width_ + i] = colour;
}

void SheetCanvas::Paste(const std::vector<uint32_t>& picture, int w, int h, int x, int y) {
    // Starting at -x or -y skips the part hanging off the left or top, so the index j * w + i
    // still picks the matching source pixel. The picture must hold w * h values.
    for (int j = std::max(0, -y); j < h && y + j < height_; ++j)
        for (int i = std::max(0, -x); i < w && x + i < width_; ++i)
            pixels_[static_cast<size_t>(y + j) * width_ + x + i] =
                picture[static_cast<size_t>(j) * w + i];
}

void SheetCanvas::Box(int x, int y, int w, int h, unsigned fill, unsigned border) {
    // The inner fill overwrites all but a two-pixel frame, so a box 4 or fewer pixels wide or high
    // shows only the border.
    Fill(x, y, w, h, border);
    Fill(x + 2, y + 2, w - 4, h - 4, fill);
}

template <class Cover>
void SheetCanvas::Shape(int x0, int y0, int x1, int y1, unsigned colour, Cover cover) {
    // The box is half-open, covering x0 to x1 - 1 and y0 to y1 - 1, and it is clipped to the
    // canvas.
    for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) {
            const double c = Clamp01(cover(x + 0.5, y + 0.5));
            // A coverage of 0.3 becomes lround(76.5) = 77 of 255.
            if (c > 0.0) Blend(x, y, colour, static_cast<unsigned>(std::lround(c * 255.0)));
        }
}

void SheetCanvas::Panel(int x, int y, int w, int h, int radius, unsigned top, unsigned bottom,
                        unsigned border, int borderWidth) {
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    // hx and hy are the half-sizes of the inner rectangle whose corners are the centres of the
    // rounded corners.
    const double hx = w / 2.0 - radius, hy = h / 2.0 - radius;
    // Signed distance to the rounded outline: negative inside.
    auto distance = [=](double px, double py) {
        const double qx = std::abs(px - cx) - hx, qy = std::abs(py - cy) - hy;
        const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
        // Outside the inner rectangle this is the distance to that rectangle minus the radius.
        // Inside it, the larger of the two axis gaps minus the radius.
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
    };
    for (int py = std::max(y, 0); py < std::min(y + h, height_); ++py) {
        // The gradient steps once per row: row y takes top and row y + h - 1 takes bottom. A panel
        // one row high takes top.
        const unsigned fill = Mix(top, bottom, h > 1 ? double(py - y) / (h - 1) : 0.0);
        for (int px = std::max(x, 0); px < std::min(x + w, width_); ++px) {
            const double d = distance(px + 0.5, py + 0.5);
            // The coverage is 1 for d up to -0.5 and 0 from d = 0.5, which smooths the outline
            // over one pixel.
            const double inside = Clamp01(0.5 - d);
            if (inside <= 0.0) continue;
            // The border blends into the fill over one pixel.
            const double edge = Clamp01(d + borderWidth + 0.5);
            const unsigned colour = Mix(fill, border, edge);
            Blend(px, py, colour, static_cast<unsigned>(std::lround(inside * 255.0)));
        }
    }
}

void SheetCanvas::Disc(double cx, double cy, double radius, unsigned colour) {
    // The box reaches one pixel further up-left and two further down-right, so integer truncation
    // never cuts the rim. The coverage is 1 at radius - 0.5 from the centre, 0.5 at the radius and
    // 0 at radius + 0.5.
    Shape(int(cx - radius) - 1, int(cy - radius) - 1, int(cx + radius) + 2, int(cy + radius) + 2,
          colour,
          [=](double px, double py) { return radius + 0.5 - std::hypot(px - cx, py - cy); });
}

void SheetCanvas::Ring(double cx, double cy, double radius, double thickness, int fromY, int toY,
                       unsigned colour) {
    const double outer = radius + thickness / 2.0;
    // fromY and toY only narrow the rows of the box, half-open as in Shape, so the ring can be cut
    // to a horizontal band. The coverage falls off half a pixel either side of radius ± thickness
    // / 2.
    Shape(int(cx - outer) - 1, std::max(fromY, int(cy - outer) - 1), int(cx + outer) + 2,
          std::min(toY, int(cy + outer) + 2), colour, [=](double px, double py) {
              return thickness / 2.0 + 0.5 - std::abs(std::hypot(px - cx, py - cy) - radius);
          });
}

void SheetCanvas::Triangle(double x0, double y0, double x1, double y1, double x2, double y2,
                           unsigned colour) {
    // Distance inside each edge, with the corners in either turning order.
    const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    // The sign of twice the signed area flips each edge distance so that it is positive inside,
    // whether the corners turn clockwise or anticlockwise.
    const double sign = area < 0 ? -1.0 : 1.0;
    auto edge = [sign](double ax, double ay, double bx, double by, double px, double py) {
        const double len = std::hypot(bx - ax, by - ay);
        // The cross product divided by the edge's length is the perpendicular distance from the
        // pixel to the edge's line.
        return sign * ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / len;
    };
    const int left = int(std::min({x0, x1, x2})) - 1, right = int(std::max({x0, x1, x2})) + 2;
    const int top = int(std::min({y0, y1, y2})) - 1, bottom = int(std::max({y0, y1, y2})) + 2;
    Shape(left, top, right, bottom, colour, [=](double px, double py) {
        // The coverage comes from the nearest edge, so it reaches 1 half a pixel inside all three
        // edges.
        return 0.5 + std::min({edge(x0, y0, x1, y1, px, py), edge(x1, y1, x2, y2, px, py),
                               edge(x2, y2, x0, y0, px, py)});
    });
}

void SheetCanvas::Text(const std::string& utf8, int x, int y, int w, int h, int size,
                       unsigned colour) {
    plat::LogFont lf;
    lf.height = -size;
    lf.faceName = u"ＭＳ ゴシック";
    plat::FontHandle font = plat::CreateFontIndirect(lf);
    // The throw comes before anything is drawn, so a failed call leaves the canvas as it was.
    if (font == plat::kNoFont) throw std::runtime_error("no Japanese font");
    plat::TextMetrics tm{};
    plat::GetTextMetrics(font, &tm);
    // Starting with one empty line means text without a newline, even empty text, makes one line.
    // A trailing newline adds an empty line that takes up height but draws nothing.
    std::vector<std::u32string> lines(1);
    for (char32_t c : Codes(utf8)) {
        if (c == U'\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    const int lineHeight = tm.height;
    // Centres the whole block of lines: h 57, one line of height 30 and ascent 26 put the first
    // baseline at y + 13 + 26.
    int baseline = y + (h - lineHeight * static_cast<int>(lines.size())) / 2 + tm.ascent;
    for (const std::u32string& line : lines) {
        int advance = 0;
        for (char32_t c : line) {
            plat::GlyphMetrics gm{};
            // The first pass asks only for the metrics (no buffer) to total the line's advance.
            // The second pass fetches the bitmaps.
            plat::GetGlyphOutline(font, c, plat::kGgoGray8Bitmap, &gm, 0, nullptr);
            advance += gm.cellIncX;
        }
        // A line wider than the box starts at x rather than spilling left of it.
        int penX = x + std::max(0, (w - advance) / 2);
        for (char32_t c : line) {
            plat::GlyphMetrics gm{};
            const uint32_t bytes =
                plat::GetGlyphOutline(font, c, plat::kGgoGray8Bitmap, &gm, 0, nullptr);
            // Glyphs without ink, such as spaces, report no bytes and only move the pen.
            if (bytes != plat::kGdiError && bytes > 0) {
                std::vector<uint8_t> grey(bytes);
                plat::GetGlyphOutline(font, c, plat::kGgoGray8Bitmap, &gm, bytes, grey.data());
                // Bitmap rows are padded to a multiple of four bytes: blackBoxX 13 gives a pitch
                // of 16. The grey levels run from 0 to 64, hence the scaling by 255 / 64.
                const uint32_t pitch = (gm.blackBoxX + 3) & ~3u;
                for (uint32_t row = 0; row < gm.blackBoxY; ++row)
                    for (uint32_t col = 0; col < gm.blackBoxX; ++col)
                        Blend(penX + gm.originX + static_cast<int>(col),
                              baseline - gm.originY + static_cast<int>(row), colour,
                              std::min(255u, grey[row * pitch + col] * 255u / 64u));
            }
            penX += gm.cellIncX;
        }
        baseline += lineHeight;
    }
    plat::DeleteFont(font);
}

void SheetCanvas::Blend(int x, int y, unsigned colour, unsigned coverage) {
    // The colour's alpha is scaled by the coverage, which is capped at 255. Off-canvas pixels and
    // zero alpha leave the pixel untouched.
    const unsigned a = ((colour >> 24) & 0xFF) * std::min(coverage, 255u) / 255;
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || a == 0) return;
    unsigned& p = pixels_[static_cast<size_t>(y) * width_ + x];
    const unsigned da = p >> 24;
    // Source-over on unpremultiplied pixels. For example, a = 128 over an opaque pixel gives outA
    // = 128 + 255 * 127 / 255 = 255.
    const unsigned outA = a + da * (255 - a) / 255;
    unsigned out = outA << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned s = (colour >> shift) & 0xFF, d = (p >> shift) & 0xFF;
        // outA is 0 only when both alphas are 0, and then the channels are set to 0.
        const unsigned c = outA ? (s * a + d * da * (255 - a) / 255) / outA : 0;
        out |= std::min(c, 255u) << shift;
    }
    p = out;
}

std::string SheetCanvas::Build() const {
    // The size is cast to 16 bits for the .akb picture, so each side must be at most 65535.
    return AkbPicture::Full(static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), pixels_)
        .Build();
}

SourcePicture CanvasPicture(const SheetCanvas& canvas) {
    SourcePicture picture;
    picture.width = canvas.Width(), picture.height = canvas.Height();
    picture.pixels = canvas.Pixels();
    return picture;
}
