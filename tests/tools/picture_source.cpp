/*
 * Parses a small line-based drawing language into a picture of 0xAARRGGBB pixels, and scales and
 * composes such pictures. Reader splits the source into lines of words with ';' comments removed,
 * checks the leading "size" line, pairs each "repeat" with its "end", and then Execute turns each
 * command into a Shape in fixed-point units plus a Paint. Painter rasterises the shape with 4 by 4
 * sample points per pixel: for each sample row it gathers spans from polygons (non-zero rule) and
 * ellipses, merges them, and counts covered points per pixel, and Over blends the paint by that
 * coverage. Errors throw std::runtime_error naming the source line.
 */
#include "tests/tools/picture_source.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

// Shapes are measured in units of 1/kUnit pixel; the points tested in pixel
// x are the odd units kUnit * x + 1, + 3, ... (kSamples of them each way).
constexpr int kSamples = 4;
// Eight units per pixel, with samples at units 1, 3, 5 and 7 of each pixel, the centres of four
// equal parts; kFull is the 16 points of a pixel.
constexpr int64_t kUnit = 2 * kSamples;
constexpr int kFull = kSamples * kSamples;
// Limits that Int applies to parsed numbers and that Run and Execute apply to repeat nesting and
// the number of shapes drawn.
constexpr int kMaxSize = 4096, kMaxCoordinate = 8192, kMaxRadius = 4096;
constexpr int kMaxRepeat = 1000, kMaxDepth = 4;
constexpr long kMaxShapes = 200000;

// Rounds toward negative infinity, where built-in division truncates toward zero: FloorDiv(-3, 8)
// is 0 - 1 = -1, while -3 / 8 is 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

struct Point {
    int64_t x, y;
};
struct Ellipse {
    int64_t cx, cy, rx, ry;
};

// A shape: the union of its polygons and ellipses, in units.
struct Shape {
    std::vector<std::vector<Point>> polygons;
    std::vector<Ellipse> ellipses;
    // The bounds start inverted, so a shape with nothing added keeps minX > maxX, which Draw takes
    // as empty.
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;

    void Take(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        minX = std::min(minX, x0), minY = std::min(minY, y0);
        maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
    }
    void Add(std::vector<Point> polygon) {
        for (const Point& p : polygon) Take(p.x, p.y, p.x, p.y);
        polygons.push_back(std::move(polygon));
    }
    void Add(const Ellipse& e) {
        // An ellipse with a zero radius covers no sample point and is dropped; polygons are kept
        // however thin.
        if (e.rx <= 0 || e.ry <= 0) return;
        Take(e.cx - e.rx, e.cy - e.ry, e.cx + e.rx, e.cy + e.ry);
        ellipses.push_back(e);
    }
};

struct Paint {
    enum Kind { kSolid, kVertical, kHorizontal, kRadial } kind = kSolid;
    // Colours are 0xAARRGGBB; a solid paint uses only `from`.
    uint32_t from = 0, to = 0;
};

// Channel by channel from `from` at step 0 to `to` at step `last`.
uint32_t Lerp(uint32_t from, uint32_t to, int64_t step, int64_t last) {
    // Callers always pass last of at least 1. Integer division truncates: a channel going from
    // 0x00 to 0xFF at step 1 of 3 gives (0 * 2 + 255 * 1) / 3 = 85.
    step = std::clamp<int64_t>(step, 0, last);
    uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int64_t a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
        colour |= static_cast<uint32_t>((a * (last - step) + b * step) / last) << shift;
    }
    return colour;
}

// `colour` over `dst` with `cover` of kFull sample points covered.
uint32_t Over(uint32_t dst, uint32_t colour, unsigned cover) {
    // The source alpha is scaled by coverage and rounded: alpha 255 with 8 of 16 points covered
    // gives (2040 + 8) / 16 = 128.
    const uint32_t a = ((colour >> 24) * cover + kFull / 2) / kFull;
    if (a == 0) return dst;
    if (a == 255) return colour;
    const uint32_t da = dst >> 24;
    // Over an opaque destination the result stays opaque and each channel is a plain weighted mix.
    if (da == 255) {
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t s = (colour >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
            out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
        }
        return out;
    }
    // The general case is source-over on unpremultiplied colours: the result alpha is a + da(255 -
    // a)/255, and the channels are weighted by a * 255 and kept. A source alpha of 128 over a
    // fully transparent pixel gives kept = 0, so the result is the source colour at alpha 128.
    const uint32_t kept = da * (255 - a);  // the destination's weight, times 255
    const uint32_t total = a * 255 + kept;
    uint32_t out = ((total + 127) / 255) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (colour >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        out |= ((s * a * 255 + d * kept + total / 2) / total) << shift;
    }
    return out;
}

// The double estimate can be off by one for large n, so it is corrected in both directions to the
// exact floor: ISqrt(15) is 3.
int64_t ISqrt(int64_t n) {
    if (n <= 0) return 0;
    auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

class Painter {
public:
    explicit Painter(SourcePicture& picture) : picture_(picture) {}

    void Draw(const Shape& shape, const Paint& paint) {
        if (shape.minX > shape.maxX) return;
        // The pixels holding a sample point inside the bounds.
        const int64_t left = FloorDiv(shape.minX, kUnit);
        // Bounds are half-open in units, so a shape from 0 to 16 units gives right = FloorDiv(15,
        // 8) + 1 = 2 and does not visit pixel 2, which it only touches at its edge.
        const int64_t right = FloorDiv(shape.maxX - 1, kUnit) + 1;
        const int64_t top = FloorDiv(shape.minY, kUnit);
        const int64_t bottom = FloorDiv(shape.maxY - 1, kUnit) + 1;
        // The pixel range is clipped to the picture, and nothing is drawn when the clip leaves no
        // pixel.
        const int x0 = static_cast<int>(std::max<int64_t>(left, 0));
        const int x1 = static_cast<int>(std::min<int64_t>(right, picture_.width));
        const int y0 = static_cast<int>(std::max<int64_t>(top, 0));
        const int y1 = static_cast<int>(std::min<int64_t>(bottom, picture_.height));
        if (x0 >= x1 || y0 >= y1) return;
        // One coverage counter per visited column, cleared again for each row.
        cover_.assign(static_cast<size_t>(x1 - x0), 0);
        // Colours across a horizontal gradient, by column.
        std::vector<uint32_t> across;
        // The step is measured from the unclipped left edge, so clipping does not shift the
        // gradient, and the last column of the shape gets exactly `to`.
        if (paint.kind == Paint::kHorizontal) {
            for (int x = x0; x < x1; ++x)
                across.push_back(
                    Lerp(paint.from, paint.to, x - left, std::max<int64_t>(right - left - 1, 1)));
        }
        for (int y = y0; y < y1; ++y) {
            std::fill(cover_.begin(), cover_.end(), 0);
            bool any = false;
            // Four sample rows per pixel row, each adding up to four points per pixel, so a fully
            // covered pixel reaches kFull.
            for (int s = 0; s < kSamples; ++s) any |= Row(shape, y * kUnit + 2 * s + 1, x0, x1);
            if (!any) continue;
            uint32_t* row = &picture_.pixels[static_cast<size_t>(y) * picture_.width];
            // A vertical gradient steps once per pixel row, from `from` at the shape's top row to
            // `to` at its bottom row.
            const uint32_t solid =
                paint.kind == Paint::kVertical
                    ? Lerp(paint.from, paint.to, y - top, std::max<int64_t>(bottom - top - 1, 1))
                    : paint.from;
            for (int x = x0; x < x1; ++x) {
                const unsigned c = cover_[static_cast<size_t>(x - x0)];
                if (c == 0) continue;
                uint32_t colour = solid;
                if (paint.kind == Paint::kHorizontal) {
                    colour = across[static_cast<size_t>(x - x0)];
                } else if (paint.kind == Paint::kRadial) {
                    // 256 steps from the box's centre to its edge, along
                    // each axis in proportion to the box.
                    const int64_t dx = (x * kUnit + kUnit / 2) * 2 - (shape.minX + shape.maxX);
                    const int64_t dy = (y * kUnit + kUnit / 2) * 2 - (shape.minY + shape.maxY);
                    const int64_t w = std::max<int64_t>(shape.maxX - shape.minX, 1);
                    const int64_t h = std::max<int64_t>(shape.maxY - shape.minY, 1);
                    const int64_t step =
                        ISqrt((dx * 256 / w) * (dx * 256 / w) + (dy * 256 / h) * (dy * 256 / h));
                    colour = Lerp(paint.from, paint.to, step, 256);
                }
                row[x] = Over(row[x], colour, c);
            }
        }
    }

private:
    // Adds the sample points of row `ys` (units) that the shape covers to
    // cover_; false when it covers none.
    bool Row(const Shape& shape, int64_t ys, int x0, int x1) {
        spans_.clear();
        for (const std::vector<Point>& polygon : shape.polygons) PolygonSpans(polygon, ys);
        for (const Ellipse& e : shape.ellipses) {
            const int64_t dy = ys - e.cy;
            if (dy < -e.ry || dy > e.ry) continue;
            // |x - cx| <= d exactly where (x - cx)^2 ry^2 + dy^2 rx^2 <= rx^2 ry^2.
            const int64_t d = ISqrt(e.rx * e.rx * (e.ry * e.ry - dy * dy) / (e.ry * e.ry));
            spans_.push_back({e.cx - d, e.cx + d});
        }
        if (spans_.empty()) return false;
        // After sorting, spans that overlap or touch (start at most b + 1) are merged, so a point
        // covered by several parts of the shape is counted once.
        std::sort(spans_.begin(), spans_.end());
        // Spans are clipped to the units of the visited columns before they are counted.
        const int64_t lo = x0 * kUnit, hi = x1 * kUnit - 1;
        bool any = false;
        int64_t a = spans_[0].first, b = spans_[0].second;
        auto add = [&](int64_t from, int64_t to) {
            from = std::max(from, lo), to = std::min(to, hi);
            if (from > to) return;
            any = true;
            // Odd units in [p, q]: FloorDiv(q + 1, 2) - FloorDiv(p, 2).
            auto count = [](int64_t p, int64_t q) {
                return static_cast<int>(FloorDiv(q + 1, 2) - FloorDiv(p, 2));
            };
            const int64_t first = FloorDiv(from, kUnit), last = FloorDiv(to, kUnit);
            // Offsetting the pointer by x0 lets the pixel column index the counters directly.
            uint8_t* cover = cover_.data() - x0;
            if (first == last) {
                cover[first] = static_cast<uint8_t>(cover[first] + count(from, to));
                return;
            }
            // The first and last pixels count only their points inside the span; each pixel
            // between them gains all four points of this sample row.
            cover[first] =
                static_cast<uint8_t>(cover[first] + count(from, first * kUnit + kUnit - 1));
            for (int64_t x = first + 1; x < last; ++x)
                cover[x] = static_cast<uint8_t>(cover[x] + kSamples);
            cover[last] = static_cast<uint8_t>(cover[last] + count(last * kUnit, to));
        };
        for (size_t i = 1; i < spans_.size(); ++i) {
            if (spans_[i].first <= b + 1) {
                b = std::max(b, spans_[i].second);
            } else {
                add(a, b);
                a = spans_[i].first, b = spans_[i].second;
            }
        }
        add(a, b);
        return any;
    }

    // The spans of row `ys` inside the polygon by the non-zero rule. A point
    // x lies right of an edge's crossing exactly when x > floor(crossing).
    void PolygonSpans(const std::vector<Point>& polygon, int64_t ys) {
        crossings_.clear();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Point& p = polygon[i];
            const Point& q = polygon[(i + 1) % polygon.size()];
            // Only edges with endpoints on different sides of the row count. The <= comparison
            // counts a corner on the row once and skips horizontal edges.
            if ((p.y <= ys) == (q.y <= ys)) continue;
            // The crossing x = p.x + (ys - p.y)(q.x - p.x)/(q.y - p.y) is written as one fraction
            // and floored with a positive denominator: p = (0, 0), q = (8, 16), ys = 5 gives 40 /
            // 16, floored to 2.
            int64_t num = p.x * (q.y - p.y) + (ys - p.y) * (q.x - p.x), den = q.y - p.y;
            if (den < 0) num = -num, den = -den;
            crossings_.push_back({FloorDiv(num, den), q.y > p.y ? 1 : -1});
        }
        std::sort(crossings_.begin(), crossings_.end());
        int winding = 0;
        int64_t start = 0;
        // The pairs are sorted by position, then direction. A span runs from the first point right
        // of the crossing where the winding leaves zero to the floor of the crossing where it
        // returns to zero. For example, crossings at 2 (+1) and 9 (-1) cover points 3 to 9; spans
        // with start > at cover no point and are skipped.
        for (const auto& [at, direction] : crossings_) {
            const int before = winding;
            winding += direction;
            if (before == 0 && winding != 0) start = at + 1;
            if (before != 0 && winding == 0 && start <= at) spans_.push_back({start, at});
        }
    }

    SourcePicture& picture_;
    std::vector<uint8_t> cover_;
    std::vector<std::pair<int64_t, int64_t>> spans_;
    std::vector<std::pair<int64_t, int>> crossings_;
};

struct Line {
    int number;
    std::vector<std::string> words;
};

class Reader {
public:
    // Keeps each line's 1-based number for error messages, cuts it at ';', and splits it on
    // whitespace. Blank lines are dropped, so every stored line has a first word.
    explicit Reader(const std::string& source) {
        std::istringstream lines(source);
        std::string text;
        int number = 0;
        while (std::getline(lines, text)) {
            ++number;
            std::istringstream words(text.substr(0, text.find(';')));
            Line line{number, {}};
            std::string word;
            while (words >> word) line.words.push_back(word);
            if (!line.words.empty()) lines_.push_back(std::move(line));
        }
    }

    SourcePicture Run() {
        // The first non-blank line must be exactly "size W H", each from 1 to 4096.
        if (lines_.empty() || lines_[0].words[0] != "size")
            throw std::runtime_error("a picture starts with its size");
        at_ = 0;
        Expect(3);
        picture_.width = Int(1, 1, kMaxSize);
        picture_.height = Int(2, 1, kMaxSize);
        // Every pixel starts at 0, transparent black.
        picture_.pixels.assign(static_cast<size_t>(picture_.width) * picture_.height, 0);
        // Match each "repeat" with its "end".
        match_.assign(lines_.size(), 0);
        std::vector<size_t> open;
        for (size_t i = 1; i < lines_.size(); ++i) {
            at_ = i;
            const std::string& word = lines_[i].words[0];
            if (word == "repeat") {
                if (open.size() == kMaxDepth) Fail("repeats nest more than four deep");
                open.push_back(i);
            } else if (word == "end") {
                if (open.empty()) Fail("\"end\" without \"repeat\"");
                Expect(1);
                match_[open.back()] = i;
                open.pop_back();
            } else if (word == "size") {
                Fail("a second size");
            }
        }
        if (!open.empty()) {
            at_ = open.back();
            Fail("\"repeat\" without \"end\"");
        }
        Painter painter(picture_);
        // Starts after the "size" line with no offset.
        Execute(painter, 1, lines_.size(), 0, 0);
        return std::move(picture_);
    }

private:
    // Runs the lines in [begin, end), adding the offset dx, dy (pixels) to every coordinate.
    void Execute(Painter& painter, size_t begin, size_t end, int64_t dx, int64_t dy) {
        for (size_t i = begin; i < end; ++i) {
            at_ = i;
            const std::vector<std::string>& w = lines_[i].words;
            if (w[0] == "repeat") {
                // "repeat n stepX stepY" runs its body n times, the k-th pass with the offset
                // moved by k steps; nested repeats add their offsets.
                Expect(4);
                const int n = Int(1, 1, kMaxRepeat);
                const int64_t stepX = Int(2, -kMaxCoordinate, kMaxCoordinate);
                const int64_t stepY = Int(3, -kMaxCoordinate, kMaxCoordinate);
                for (int k = 0; k < n; ++k)
                    Execute(painter, i + 1, match_[i], dx + k * stepX, dy + k * stepY);
                // Jumps to the matching "end", and the loop's increment moves past it.
                i = match_[i];
                continue;
            }
            // Counts every drawn command, including each pass of a repeat, since four nested
            // repeats of 1000 could otherwise draw 10^12 shapes.
            if (++shapes_ > kMaxShapes) Fail("more than 200000 shapes");
            Shape shape;
            Paint paint;
            // Coordinates are whole pixels that land on pixel edges in units: x = 3 becomes 24.
            auto at = [&](size_t word, int64_t offset) {
                return (Int(word, -kMaxCoordinate, kMaxCoordinate) + offset) * kUnit;
            };
            // "gradient c1 c2" fills the whole picture top to bottom.
            if (w[0] == "gradient") {
                Expect(3);
                paint = {Paint::kVertical, Colour(1), Colour(2)};
                shape.Add({{0, 0},
                           {picture_.width * kUnit, 0},
                           {picture_.width * kUnit, picture_.height * kUnit},
                           {0, picture_.height * kUnit}});
            } else if (w[0] == "rect") {
                // "rect x y w h paint", with width and height from 0 to 8192.
                paint = ReadPaint(5);
                const int64_t x = at(1, dx), y = at(2, dy);
                const int64_t right = x + Int(3, 0, kMaxSize * 2) * kUnit;
                const int64_t bottom = y + Int(4, 0, kMaxSize * 2) * kUnit;
                shape.Add({{x, y}, {right, y}, {right, bottom}, {x, bottom}});
            } else if (w[0] == "ellipse") {
                // "ellipse cx cy rx ry paint", with the centre and radii in pixels.
                paint = ReadPaint(5);
                shape.Add(Ellipse{at(1, dx), at(2, dy), Int(3, 0, kMaxRadius) * kUnit,
                                  Int(4, 0, kMaxRadius) * kUnit});
            } else if (w[0] == "polygon") {
                // "polygon paint x y x y ...": the paint comes first and the corners follow it.
                const size_t corners = PaintEnd(1);
                paint = ReadPaint(1);
                const size_t count = w.size() - corners;
                if (count < 6 || count % 2 != 0)
                    Fail("a polygon needs three or more corners, two numbers each");
                std::vector<Point> polygon;
                for (size_t k = corners; k < w.size(); k += 2)
                    polygon.push_back({at(k, dx), at(k + 1, dy)});
                shape.Add(std::move(polygon));
            } else if (w[0] == "line") {
                // "line x0 y0 x1 y1 width paint" is two round caps of radius width/2 joined by a
                // rectangle. Width 3 gives half = 12 units (1.5 pixels), and a horizontal line
                // gets ox = 0 and oy = half.
                paint = ReadPaint(6);
                const int64_t x0 = at(1, dx), y0 = at(2, dy), x1 = at(3, dx), y1 = at(4, dy);
                const int64_t half = Int(5, 1, kMaxRadius) * kUnit / 2;
                shape.Add(Ellipse{x0, y0, half, half});
                shape.Add(Ellipse{x1, y1, half, half});
                const double length =
                    std::hypot(static_cast<double>(x1 - x0), static_cast<double>(y1 - y0));
                if (length > 0) {
                    // Half the width across the line, rounded to whole units.
                    const int64_t ox = std::llround(-(y1 - y0) * (half / length));
                    const int64_t oy = std::llround((x1 - x0) * (half / length));
                    shape.Add({{x0 + ox, y0 + oy},
                               {x1 + ox, y1 + oy},
                               {x1 - ox, y1 - oy},
                               {x0 - ox, y0 - oy}});
                }
            } else {
                Fail("unknown command \"" + w[0] + "\"");
            }
            // Each command is drawn as soon as it is read, so later commands paint over earlier
            // ones.
            painter.Draw(shape, paint);
        }
    }

    // Where the paint that starts at word `first` ends.
    size_t PaintEnd(size_t first) {
        const std::vector<std::string>& w = lines_[at_].words;
        if (first >= w.size()) Fail("a paint is missing");
        const bool gradient =
            w[first] == "vertical" || w[first] == "horizontal" || w[first] == "radial";
        // A gradient kind word takes two colour words after it; a solid paint is one colour word.
        return first + (gradient ? 3 : 1);
    }

    // The paint at word `first`; unless the command is a polygon it must end
    // the line.
    Paint ReadPaint(size_t first) {
        const std::vector<std::string>& w = lines_[at_].words;
        const size_t end = PaintEnd(first);
        // An end past the line means a gradient's colours are missing.
        if (end > w.size()) Fail("a gradient needs two colours");
        // A polygon's corners follow its paint, so only the other commands must end exactly where
        // the paint ends.
        if (w[0] != "polygon") Expect(end);
        if (w[first] == "vertical") return {Paint::kVertical, Colour(first + 1), Colour(first + 2)};
        if (w[first] == "horizontal")
            return {Paint::kHorizontal, Colour(first + 1), Colour(first + 2)};
        if (w[first] == "radial") return {Paint::kRadial, Colour(first + 1), Colour(first + 2)};
        const uint32_t c = Colour(first);
        return {Paint::kSolid, c, c};
    }

    void Expect(size_t words) {
        // The count includes the command word, so "end" expects 1.
        if (lines_[at_].words.size() != words)
            Fail("\"" + lines_[at_].words[0] + "\" takes " + std::to_string(words - 1) + " values");
    }

    int Int(size_t word, int lo, int hi) {
        const std::string& text = lines_[at_].words[word];
        int value = 0;
        // The whole word must parse; from_chars takes an optional minus but no plus sign, and a
        // value too large for int is an error.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            Fail("\"" + text + "\" is not a whole number");
        if (value < lo || value > hi)
            Fail(text + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
        return value;
    }

    uint32_t Colour(size_t word) {
        const std::string& text = lines_[at_].words[word];
        uint32_t value = 0;
        const char* digits = text.data() + 2;
        const char* last = text.data() + text.size();
        // Exactly "0x" and eight hex digits, alpha first, as in 0x80FFFFFF.
        if (text.size() != 10 || text.compare(0, 2, "0x") != 0 ||
            std::from_chars(digits, last, value, 16).ptr != last)
            Fail("\"" + text + "\" is not a colour 0xAARRGGBB");
        return value;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("picture line " + std::to_string(lines_[at_].number) + ": " +
                                 what);
    }

    // lines_ holds only non-blank lines; match_ is zero for lines that are not "repeat"; at_ is
    // the line that Int, Colour, Expect and Fail read; shapes_ counts drawn commands.
    std::vector<Line> lines_;
    std::vector<size_t> match_;
    size_t at_ = 0;
    long shapes_ = 0;
    SourcePicture picture_;
};

}  // namespace

SourcePicture ParsePictureSource(const std::string& source) {
    return Reader(source).Run();
}

SourcePicture ReadPictureSource(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    try {
        // Parse errors are thrown again with the file path in front.
        return ParsePictureSource(text.str());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// Box-filters into w by h, so w and h must be positive. Each output pixel averages the source
// rectangle [sx0, sx1) by [sy0, sy1), at least one pixel wide, so enlarging repeats pixels.
// Colours are weighted by alpha, so transparent pixels add no colour: an opaque red pixel and a
// fully transparent one give alpha (255 + 1) / 2 = 128 and pure red. A fully transparent block
// stays 0.
SourcePicture ScalePicture(const SourcePicture& picture, int w, int h) {
    SourcePicture out;
    out.width = w, out.height = h;
    out.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const int sy0 = static_cast<int>(int64_t{y} * picture.height / h);
        const int sy1 = std::max(sy0 + 1, static_cast<int>(int64_t{y + 1} * picture.height / h));
        for (int x = 0; x < w; ++x) {
            const int sx0 = static_cast<int>(int64_t{x} * picture.width / w);
            const int sx1 = std::max(sx0 + 1, static_cast<int>(int64_t{x + 1} * picture.width / w));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint32_t p = picture.pixels[static_cast<size_t>(sy) * picture.width + sx];
                    const uint32_t a = p >> 24;
                    sum[3] += a;
                    for (int c = 0; c < 3; ++c) sum[c] += ((p >> (8 * c)) & 0xFF) * a;
                }
            const uint64_t n = static_cast<uint64_t>(sx1 - sx0) * (sy1 - sy0);
            uint32_t colour = static_cast<uint32_t>((sum[3] + n / 2) / n) << 24;
            if (sum[3] > 0)
                for (int c = 0; c < 3; ++c)
                    colour |= static_cast<uint32_t>((sum[c] + sum[3] / 2) / sum[3]) << (8 * c);
            out.pixels[static_cast<size_t>(y) * w + x] = colour;
        }
    }
    return out;
}

void ComposePicture(SourcePicture& bottom, const SourcePicture& top, int x, int y) {
    // Draws `top` with its corner at (x, y), clipped on every side of `bottom`, each pixel blended
    // at full coverage.
    for (int j = std::max(0, -y); j < top.height && y + j < bottom.height; ++j)
        for (int i = std::max(0, -x); i < top.width && x + i < bottom.width; ++i) {
            uint32_t& d = bottom.pixels[static_cast<size_t>(y + j) * bottom.width + x + i];
            d = Over(d, top.pixels[static_cast<size_t>(j) * top.width + i], kFull);
        }
}
