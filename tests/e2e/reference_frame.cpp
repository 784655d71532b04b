// Computes the frame the sample game should show at one of its resting points,
// straight from the picture sources, and compares it with a screenshot.
//
//   reference_frame PICTURES_FOLDER SCENE SHOT.rgb WIDTH HEIGHT
//
// SHOT.rgb holds WIDTH x HEIGHT pixels of 8-bit red, green, blue. The frame is
// composed at the game's own size (1920 x 1080) and scaled to the shot's size
// with a bilinear filter; pixels whose filter footprint crosses the edge of a
// picture are left out, since the presenter's filter may weigh them
// differently. Every other pixel must match within 1 per channel (3 for the
// choice, whose translucent plates the engine blends in 8-bit steps
// through a software layer, and 3 wherever a picture's own partly
// transparent pixels, such as a character's smoothed outline, are blended).
//
// The text pages ("text", "language") have glyphs that cannot be composed here: the pixels
// whose footprint reaches a glyph cell are left out of that comparison, and
// every glyph cell must instead hold ink, pixels far from the composed frame.
// Exit 0 on a match, 1 on a difference, 2 on bad input.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/message_parts.h"
#include "tests/tools/picture_source.h"

namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;

SourcePicture ReadPicture(const std::string& path) {
    return ReadPictureSource(path);
}

struct Placed {
    SourcePicture picture;
    int x, y, opacity;
};

struct Frame {
    std::vector<double> rgb = std::vector<double>(size_t{kFrameWidth} * kFrameHeight * 3, 0.0);
    // Which picture lies on top at each pixel, to find the edges.
    std::vector<int> top = std::vector<int>(size_t{kFrameWidth} * kFrameHeight, -1);
    // Where glyphs may be drawn.
    std::vector<bool> text = std::vector<bool>(size_t{kFrameWidth} * kFrameHeight, false);
    // Where a picture was blended with partial alpha (the smoothed edges of
    // the characters): the engine blends those in 8-bit steps.
    std::vector<bool> soft = std::vector<bool>(size_t{kFrameWidth} * kFrameHeight, false);
};

// One character cell that must show a glyph, in frame pixels.
struct Cell {
    int x, y, width, height;
    const char* what;
    int line, column;
};

// The text page of start.mes, placed by the script's own numbers: the text
// sprite at 120, 660; lines from 60, 24 in it, 64 high, with cells 36 wide;
// 32 x 32 glyphs 2 in from the cell's left at the foot of the line; ruby in
// 16 x 16 glyphs 18 apart, from 1 right of the base word and 12 below the
// line's top.
std::vector<Cell> TextPageCells() {
    constexpr int kLeft = 120 + 60, kTop = 660 + 24, kCell = 36, kLine = 64, kGlyph = 32;
    constexpr int kRuby = 16, kRubyCell = 18, kRubyX = 1, kRubyY = 12;
    // Characters per line, and each ruby's line, first base column and kana.
    const int lines[] = {23, 22, 17};
    struct Ruby {
        int line, column, kana;
    };
    const Ruby rubies[] = {{1, 3, 4}, {2, 0, 4}};
    std::vector<Cell> cells;
    for (int line = 0; line < 3; ++line) {
        for (int column = 0; column < lines[line]; ++column)
            cells.push_back({kLeft + column * kCell + (kCell - kGlyph) / 2,
                             kTop + line * kLine + kLine - kGlyph, kGlyph, kGlyph, "text", line,
                             column});
    }
    for (const Ruby& ruby : rubies) {
        for (int kana = 0; kana < ruby.kana; ++kana)
            cells.push_back({kLeft + ruby.column * kCell + kRubyX + kana * kRubyCell,
                             kTop + ruby.line * kLine + kRubyY, kRuby, kRuby, "ruby", ruby.line,
                             kana});
    }
    return cells;
}

// The language page that follows it: three lines of 18 outlined 32 x 32
// glyphs from the language tables, each line a text of its own starting at
// the box's pen 60, 24 and 64 lower for each line; a glyph sits 3 in from its
// 36-wide cell (half the cell's spare width, then half of the half cell's),
// at the top of the line.
std::vector<Cell> LanguagePageCells() {
    constexpr int kLeft = 120 + 60 + 3, kTop = 660 + 24, kCell = 36, kLine = 64, kGlyph = 32;
    std::vector<Cell> cells;
    for (int line = 0; line < 3; ++line) {
        for (int column = 0; column < 18; ++column)
            cells.push_back({kLeft + column * kCell, kTop + line * kLine, kGlyph, kGlyph, "text",
                             line, column});
    }
    return cells;
}

// The pages of story.mes, in order: the text and whether a speaker's name
// stands on the plate.
struct StoryPage {
    const char* text;
    bool spoken;
};
constexpr StoryPage kStoryPages[] = {
    {"港の灯りが、霧の向こうでゆっくりと瞬いている。", false},
    {"「ねえ、聞こえる？　船の汽笛が近づいてくるよ。」", true},
    {"「うん。約束どおり、夜明けまでには着くみたいだね。」", true},
    {"二人は桟橋の端に並んで、白い船の影を待った。", false},
    {"汽笛がもう一度鳴り、霧の中から灯りがひとつ近づいてきた。", false},
    {"「見えた！　あれがきっと、おじいちゃんの乗った船だよ。」", true},
    {"「じゃあ、迎えに行こう。手を振ったら気づいてくれるかな。」", true},
};

// The characters of a UTF-8 text, one string each.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.push_back(text.substr(at, length));
        at += length;
    }
    return out;
}

// The story pages in the message window on the 1920 x 1080 screen, the
// window at its default top (760): one 40-pixel cell a character from 220,
// 120 into the window, 52-pixel lines, 36-pixel glyphs at the foot of each
// line; the speaker's name from 220, 80 in 40-pixel lines. The glyphs are
// white on the window's dark panel, so ink is a near-white pixel of the shot.
// Scenes: "story_page<n>" page n whole (every cell of a full glyph inked, the
// cells after the text empty, the name plate inked when spoken and empty
// when told), "story_full" and "story_next" pages 1 and 2 whole, "story_mid"
// the first page part way (its first cells inked, its last ones not yet).
// Returns the exit code, 2 for an unknown scene.
int CheckStoryPage(const std::string& scene, const std::vector<unsigned char>& shot, int width,
                   int height) {
    constexpr int kScreenWidth = 1920, kScreenHeight = 1080, kTop = 760;
    constexpr int kLeft = 220, kPenTop = 120, kCell = 40, kLine = 52, kGlyph = 36;
    const double sx = static_cast<double>(width) / kScreenWidth;
    const double sy = static_cast<double>(height) / kScreenHeight;
    auto ink = [&](int x, int y, int w, int h) {
        int n = 0;
        for (int py = static_cast<int>(y * sy); py < static_cast<int>((y + h) * sy); ++py)
            for (int px = static_cast<int>(x * sx); px < static_cast<int>((x + w) * sx); ++px) {
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                const unsigned char* p = &shot[(static_cast<size_t>(py) * width + px) * 3];
                n += p[0] >= 200 && p[1] >= 200 && p[2] >= 200;
            }
        return n;
    };
    auto cell = [&](int column) {
        return ink(kLeft + column * kCell, kTop + kPenTop + kLine - kGlyph, kCell, kGlyph);
    };
    int page = 0;
    if (scene == "story_full" || scene == "story_mid") {
        page = 1;
    } else if (scene == "story_next") {
        page = 2;
    } else if (scene.rfind("story_page", 0) == 0) {
        page = std::atoi(scene.c_str() + 10);
    }
    if (page < 1 || page > static_cast<int>(std::size(kStoryPages))) {
        std::cerr << "unknown scene " << scene << "\n";
        return 2;
    }
    const StoryPage& story = kStoryPages[page - 1];
    const std::vector<std::string> characters = Characters(story.text);
    const int length = static_cast<int>(characters.size());
    // Columns of full glyphs (punctuation and spaces leave few pixels at
    // half size), and the columns that must still be empty.
    std::vector<int> inked, empty;
    if (scene == "story_mid") {
        inked = {0, 1};
        empty = {length - 4, length - 3, length - 2};
    } else {
        const std::string sparse = "、。「」！？　ー";
        for (int column = 0; column < length; ++column)
            if (sparse.find(characters[column]) == std::string::npos) inked.push_back(column);
        empty = {length, length + 1, length + 2};
    }
    const int nameInk = ink(kLeft, kTop + 80, 2 * kCell, 40);
    int blank = 0, early = 0;
    for (int column : inked) blank += cell(column) < 4;
    for (int column : empty) early += cell(column) > 0;
    // The name plate is judged on whole pages only.
    const bool nameRight = scene == "story_mid" || (story.spoken ? nameInk > 0 : nameInk == 0);
    std::printf("%s: %zu of %zu cells inked, %d of %zu cells shown early, name plate ink %d\n",
                scene.c_str(), inked.size() - blank, inked.size(), early, empty.size(), nameInk);
    return blank == 0 && early == 0 && nameRight ? 0 : 1;
}

// The choice of choice.mes over the second scene after the story's pages:
// three plates (the normal look from "message_p.akb") centred across the
// frame, the list's top at (frame height - 3 plates - 320) / 2. Their labels
// and markers are glyphs: the band they are drawn in is left out of the
// comparison, and so is the message window along the foot of the screen
// (its last page and its button bar stay shown).
constexpr int kPlateWidth = MessagePartsLayout::kPlateWidth;
constexpr int kPlateHeight = MessagePartsLayout::kPlateHeight;
constexpr int kPlateX = (kFrameWidth - kPlateWidth) / 2;
constexpr int kListTop = (kFrameHeight - 3 * kPlateHeight - 320) / 2;

SourcePicture ChoicePlate() {
    const SheetCanvas sheet = DrawMessageParts();
    SourcePicture plate;
    plate.width = kPlateWidth;
    plate.height = kPlateHeight;
    for (int y = 0; y < kPlateHeight; ++y)
        for (int x = 0; x < kPlateWidth; ++x)
            plate.pixels.push_back(sheet.At(x, MessagePartsLayout::kPlateY[0] + y));
    return plate;
}

std::vector<Cell> ChoiceLabelBands() {
    std::vector<Cell> bands;
    for (int k = 0; k < 3; ++k)
        bands.push_back(
            {kPlateX + 142 - 40, kListTop + kPlateHeight * k + 20, 420, 80, "label", k, 0});
    return bands;
}

// The message window's place, from just above its hide button to the foot.
constexpr Cell kMessageWindowBand = {0, 780, kFrameWidth, kFrameHeight - 780, "window", 0, 0};

Frame Compose(const std::vector<Placed>& layers) {
    Frame frame;
    for (size_t index = 0; index < layers.size(); ++index) {
        const Placed& layer = layers[index];
        if (layer.opacity <= 0) continue;
        const double alpha = layer.opacity / 255.0;
        for (int y = 0; y < layer.picture.height; ++y) {
            const int fy = layer.y + y;
            if (fy < 0 || fy >= kFrameHeight) continue;
            for (int x = 0; x < layer.picture.width; ++x) {
                const int fx = layer.x + x;
                if (fx < 0 || fx >= kFrameWidth) continue;
                const uint32_t colour =
                    layer.picture.pixels[static_cast<size_t>(y) * layer.picture.width + x];
                const double a = alpha * ((colour >> 24) & 0xFF) / 255.0;
                const size_t at = static_cast<size_t>(fy) * kFrameWidth + fx;
                for (int c = 0; c < 3; ++c) {
                    const double value = (colour >> (16 - 8 * c)) & 0xFF;
                    frame.rgb[at * 3 + c] = value * a + frame.rgb[at * 3 + c] * (1.0 - a);
                }
                frame.top[at] = static_cast<int>(index);
                if (a > 0.0 && a < 1.0) frame.soft[at] = true;
            }
        }
    }
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: reference_frame PICTURES SCENE SHOT.rgb WIDTH HEIGHT\n";
        return 2;
    }
    const std::string folder = argv[1], scene = argv[2];
    const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    if (width <= 0 || height <= 0) return 2;

    if (scene.rfind("story_", 0) == 0) {
        std::ifstream in(argv[3], std::ios::binary);
        std::vector<unsigned char> shot(static_cast<size_t>(width) * height * 3);
        if (!in.read(reinterpret_cast<char*>(shot.data()),
                     static_cast<std::streamsize>(shot.size())))
            return 2;
        return CheckStoryPage(scene, shot, width, height);
    }

    std::vector<Placed> layers;
    std::vector<Cell> cells;
    std::vector<Cell> bands;  // left out, with no ink asked of them
    try {
        if (scene == "first") {
            // The background, and both characters faded in at the end of their walk.
            layers.push_back({ReadPicture(folder + "/bg.akb.txt"), 0, 0, 255});
            layers.push_back({ReadPicture(folder + "/chara_a.akb.txt"), 450, 450, 255});
            layers.push_back({ReadPicture(folder + "/chara_b.akb.txt"), 1110, 450, 255});
        } else if (scene == "second") {
            // The second background fully in; the characters faded out.
            layers.push_back({ReadPicture(folder + "/bg.akb.txt"), 0, 0, 255});
            layers.push_back({ReadPicture(folder + "/chara_a.akb.txt"), 450, 450, 0});
            layers.push_back({ReadPicture(folder + "/chara_b.akb.txt"), 1110, 450, 0});
            layers.push_back({ReadPicture(folder + "/bg2.akb.txt"), 0, 0, 255});
        } else if (scene == "text") {
            // The second scene with the text page's box over it.
            layers.push_back({ReadPicture(folder + "/bg2.akb.txt"), 0, 0, 255});
            layers.push_back({ReadPicture(folder + "/textbox.akb.txt"), 120, 660, 255});
            cells = TextPageCells();
        } else if (scene == "language") {
            layers.push_back({ReadPicture(folder + "/bg2.akb.txt"), 0, 0, 255});
            layers.push_back({ReadPicture(folder + "/textbox.akb.txt"), 120, 660, 255});
            cells = LanguagePageCells();
        } else if (scene == "choice") {
            layers.push_back({ReadPicture(folder + "/bg2.akb.txt"), 0, 0, 255});
            const SourcePicture plate = ChoicePlate();
            for (int k = 0; k < 3; ++k)
                layers.push_back({plate, kPlateX, kListTop + kPlateHeight * k, 255});
            bands = ChoiceLabelBands();
            bands.push_back(kMessageWindowBand);
        } else if (scene == "harbour") {
            // The second branch of the choice over everything before it,
            // below the message window's button bar.
            layers.push_back({ReadPicture(folder + "/branch_harbour.akb.txt"), 0, 0, 255});
            bands.push_back(kMessageWindowBand);
        } else {
            std::cerr << "unknown scene " << scene << "\n";
            return 2;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
    Frame frame = Compose(layers);
    auto leaveOut = [&frame](const Cell& cell) {
        for (int y = cell.y; y < cell.y + cell.height; ++y)
            for (int x = cell.x; x < cell.x + cell.width; ++x)
                frame.text[static_cast<size_t>(y) * kFrameWidth + x] = true;
    };
    for (const Cell& band : bands) leaveOut(band);
    for (const Cell& cell : cells) leaveOut(cell);

    std::ifstream in(argv[3], std::ios::binary);
    std::vector<unsigned char> shot(static_cast<size_t>(width) * height * 3);
    if (!in.read(reinterpret_cast<char*>(shot.data()), static_cast<std::streamsize>(shot.size()))) {
        std::cerr << "the shot is not " << width << "x" << height << " RGB\n";
        return 2;
    }

    // The frame scaled to the shot: the bilinear sample of shot pixel (x, y),
    // and whether its footprint (one source pixel around the filter's reach)
    // covers more than one picture or any glyph cell.
    const double sx = double{kFrameWidth} / width, sy = double{kFrameHeight} / height;
    auto sample = [&](int x, int y, double* rgb, bool* mixed, bool* soft = nullptr) {
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, kFrameHeight - 1.0);
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, kFrameHeight - 1);
        const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, kFrameWidth - 1.0);
        const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, kFrameWidth - 1);
        *mixed = false;
        const int owner = frame.top[static_cast<size_t>(y0) * kFrameWidth + x0];
        for (int ny = std::max(y0 - 1, 0); ny <= std::min(y1 + 1, kFrameHeight - 1); ++ny)
            for (int nx = std::max(x0 - 1, 0); nx <= std::min(x1 + 1, kFrameWidth - 1); ++nx) {
                const size_t at = static_cast<size_t>(ny) * kFrameWidth + nx;
                if (frame.top[at] != owner || frame.text[at]) *mixed = true;
                if (soft && frame.soft[at]) *soft = true;
            }
        const double wx = fx - x0, wy = fy - y0;
        for (int c = 0; c < 3; ++c) {
            auto at = [&](int px, int py) {
                return frame.rgb[(static_cast<size_t>(py) * kFrameWidth + px) * 3 + c];
            };
            rgb[c] = (at(x0, y0) * (1 - wx) + at(x1, y0) * wx) * (1 - wy) +
                     (at(x0, y1) * (1 - wx) + at(x1, y1) * wx) * wy;
        }
    };
    auto seen = [&](int x, int y, int c) {
        return static_cast<int>(shot[(static_cast<size_t>(y) * width + x) * 3 + c]);
    };

    const int tolerance = scene == "choice" ? 3 : 1;
    int worst = 0, differing = 0, compared = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double expected[3];
            bool mixed = false, soft = false;
            sample(x, y, expected, &mixed, &soft);
            if (mixed) continue;
            ++compared;
            for (int c = 0; c < 3; ++c) {
                const int diff =
                    static_cast<int>(std::lround(std::fabs(seen(x, y, c) - expected[c])));
                if (diff > (soft ? std::max(tolerance, 3) : tolerance)) {
                    if (differing == 0) firstX = x, firstY = y;
                    ++differing;
                }
                worst = std::max(worst, diff);
            }
        }
    }
    std::printf("%s scene: %d pixels compared, largest difference %d, %d channels off",
                scene.c_str(), compared, worst, differing);
    if (differing) std::printf(" (first at %d,%d)", firstX, firstY);

    // Ink: shot pixels whose centre falls in the cell and that stand at least
    // kInk from the frame on some channel. A glyph of the page's smallest
    // size leaves well over kMinInk such pixels.
    constexpr int kInk = 64, kMinInk = 4;
    int blank = 0;
    for (const Cell& cell : cells) {
        const int left = static_cast<int>(std::ceil(cell.x / sx - 0.5));
        const int right = static_cast<int>(std::ceil((cell.x + cell.width) / sx - 0.5));
        const int top = static_cast<int>(std::ceil(cell.y / sy - 0.5));
        const int bottom = static_cast<int>(std::ceil((cell.y + cell.height) / sy - 0.5));
        int ink = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
                double expected[3];
                bool mixed = false;
                sample(x, y, expected, &mixed);
                for (int c = 0; c < 3; ++c)
                    if (std::fabs(seen(x, y, c) - expected[c]) >= kInk) {
                        ++ink;
                        break;
                    }
            }
        if (ink < kMinInk) {
            if (blank == 0)
                std::printf("; no ink in the %s cell of line %d, column %d (%d pixels)", cell.what,
                            cell.line + 1, cell.column + 1, ink);
            ++blank;
        }
    }
    if (!cells.empty())
        std::printf("; %zu of %zu glyph cells inked", cells.size() - blank, cells.size());
    std::printf("\n");
    return differing == 0 && blank == 0 && compared > 0 ? 0 : 1;
}
