// Computes the frame the sample game should show at one of its resting points,
// straight from the picture sources, and compares it with a screenshot.
//
//   reference_frame [--cache FOLDER] PICTURES_FOLDER SCENE SHOT.rgb WIDTH HEIGHT
//
// With --cache, what the scene's shots of that size are compared with is also
// kept in FOLDER as SCENE-WIDTHxHEIGHT.reference, which the screenshot tool
// (screenshot.cpp) compares later shots with at little more than the cost of
// reading them. With "-" for the shot it is only worked out and kept, for the
// runs to come.
//
// The text pages ("text", "language" and its Chinese forms "language_cn" and
// "language_tw") have glyphs that cannot be composed here: the pixels
// whose footprint reaches a glyph cell are left out of that comparison, and
// every glyph cell must instead hold ink, pixels far from the composed frame;
// on the language pages, one picture for each character.
// The story pages ("story_...") show the message window over their scene: its
// frame is composed, its buttons and its click-wait prompt may show any of
// their looks (each part must match one of them), and its text and name are
// checked for ink as the page asks; so are the endings' pages
// ("harbour_page1", "ending<e>_page<n>"), whose told pages must show the
// prompt of a page without a voice. The extra screens ("gallery",
// "scene_replay", "endings", "music", "viewer") are composed from the extra
// modes' pictures over black; the title ("title", "title_extra") from its
// picture, with each button in one of its looks; the save screen ("save")
// and the settings page ("settings") from their backgrounds.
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
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/frame_reference.h"
#include "tests/tools/message_parts.h"
#include "tests/tools/mode_pictures.h"
#include "tests/tools/picture_source.h"
#include "tests/tools/saveload_sheet.h"
#include "tests/tools/setting_sheets.h"
#include "tests/tools/title_sheet.h"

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

// One character cell that must show a glyph, in frame pixels, with the
// character when the cell is compared with the others (see InkCell).
struct Cell {
    int x, y, width, height;
    const char* what;
    int line, column;
    std::string character{};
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

// The characters of a UTF-8 text, one string each.
std::vector<std::string> Characters(const std::string& text);

// The language page that follows it: three lines from the "page" language
// tables of the player's language (the table's source beside the pictures,
// "../language/page<suffix>.map.txt": "; " comments, then "<id> <text>", a
// line's text ending in a new line "\n" for the next), each a text of its
// own starting at the box's pen 60, 56 and 64 lower for each line, in
// outlined 32 x 32 glyphs at the top of the line, `advance` apart from
// `left`. Each cell names its character.
std::vector<Cell> LanguagePageCells(const std::string& folder, const std::string& suffix, int left,
                                    int advance) {
    constexpr int kTop = 660 + 56, kLine = 64, kGlyph = 32;
    const std::string path = folder + "/../language/page" + suffix + ".map.txt";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<Cell> cells;
    int line = 0;
    for (std::string row; std::getline(in, row);) {
        if (row.empty() || row[0] == ';') continue;
        std::string text = row.substr(row.find(' ') + 1);
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\n") == 0)
            text.resize(text.size() - 2);
        const std::vector<std::string> characters = Characters(text);
        for (int column = 0; column < static_cast<int>(characters.size()); ++column)
            cells.push_back({left + column * advance, kTop + line * kLine, kGlyph, kGlyph, "text",
                             line, column, characters[column]});
        ++line;
    }
    if (line != 3) throw std::runtime_error(path + " does not hold three lines");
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

// The endings' pages (ending.mes) that a scene names: the page, the picture
// it stands over and who stands on it (真琴 and 遥 at their places in the
// story). "harbour_page1" is the harbour ending's first page, which follows
// the choice's second plate (港で船を待つ) and its third (家に帰る): its own
// page over the harbour in the morning, no name on the plate, and the prompt
// of a page without a voice (the wait's cells, not the voice's), as every
// told page's; "ending<e>_page<n>" page n of ending e, the lighthouse (1) or
// the harbour (2).
struct EndingPage {
    const char* scene;
    StoryPage page;
    const char* picture;
    bool makoto, haruka;
};
constexpr EndingPage kEndingPages[] = {
    {"harbour_page1",
     {"夜が明けると、港のほうから汽笛が聞こえてきた。", false},
     "branch_harbour",
     false,
     false},
    {"ending2_page2", {"「来たよ。ほら、あの船！」", true}, "branch_harbour", false, true},
    {"ending2_page3",
     {"朝の光の中を、船はゆっくりと港へ入ってきた。", false},
     "harbour_ship",
     false,
     false},
    {"ending2_page4", {"「おかえり。ずっと待ってたんだから。」", true}, "harbour_ship", true, true},
    {"ending1_page1",
     {"灯台の長い階段を、二人は息を切らして駆け上がった。", false},
     "branch_lighthouse",
     false,
     false},
    {"ending1_page2",
     {"「見て！　あの光、ちゃんと船に届いてる。」", true},
     "branch_lighthouse",
     true,
     false},
    {"ending1_page3",
     {"回る光の先で、白い船が霧の中から姿を現した。", false},
     "lighthouse_ship",
     false,
     false},
    {"ending1_page4", {"「約束、二人で守れたね。」", true}, "lighthouse_ship", true, true},
};

const EndingPage* EndingPageOf(const std::string& scene) {
    for (const EndingPage& page : kEndingPages)
        if (scene == page.scene) return &page;
    return nullptr;
}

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
constexpr int kWindowTop = 760;
constexpr int kStoryLeft = 220, kStoryPenTop = 120, kStoryCell = 40, kStoryLine = 52,
              kStoryGlyph = 36, kNameTop = 80, kNameLine = 40;

// The page a story scene shows, 0 for an unknown scene.
int StoryPageOf(const std::string& scene) {
    int page = 0;
    if (scene == "story_full" || scene == "story_mid") {
        page = 1;
    } else if (scene == "story_next") {
        page = 2;
    } else if (scene.rfind("story_page", 0) == 0) {
        page = std::atoi(scene.c_str() + 10);
    }
    return page >= 1 && page <= static_cast<int>(std::size(kStoryPages)) ? page : 0;
}

// The text and name checks of a story page, in shot pixels of a width x
// height shot: near-white pixels (the glyphs are white on the window's dark
// panel) in the cells of full glyphs, none in the cells that must still be
// empty, and on the name plate as the page asks.
void AddStoryInk(const std::string& scene, const StoryPage& story, int width, int height,
                 frame_reference::Reference& reference) {
    const double sx = static_cast<double>(width) / kFrameWidth;
    const double sy = static_cast<double>(height) / kFrameHeight;
    auto box = [&](int x, int y, int w, int h) {
        return frame_reference::Rect{static_cast<int>(x * sx), static_cast<int>(y * sy),
                                     static_cast<int>((x + w) * sx),
                                     static_cast<int>((y + h) * sy)};
    };
    auto cell = [&](int column) {
        return box(kStoryLeft + column * kStoryCell,
                   kWindowTop + kStoryPenTop + kStoryLine - kStoryGlyph, kStoryCell, kStoryGlyph);
    };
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
    reference.story = true;
    for (int column : inked) reference.inked.push_back(cell(column));
    for (int column : empty) reference.empty.push_back(cell(column));
    reference.name = box(kStoryLeft, kWindowTop + kNameTop, 2 * kStoryCell, kNameLine);
    // The name plate is judged on whole pages only.
    using R = frame_reference::Reference;
    reference.nameRule = scene == "story_mid" ? R::kAny : story.spoken ? R::kSome : R::kNone;
}

// The scene behind story page n, as story.mes sets it: the harbour (bg2)
// for pages 1 to 3, the sea from the promenade (bg) from page 4; 真琴 from
// page 2 and 遥 from page 3 on, at their places.
void AddStoryScene(const std::string& folder, int page, std::vector<Placed>& layers) {
    layers.push_back(
        {ReadPicture(folder + (page <= 3 ? "/bg2.akb.txt" : "/bg.akb.txt")), 0, 0, 255});
    if (page >= 2) layers.push_back({ReadPicture(folder + "/chara_a.akb.txt"), 450, 450, 255});
    if (page >= 3) layers.push_back({ReadPicture(folder + "/chara_b.akb.txt"), 1110, 450, 255});
}

// A piece of the parts picture; each of its four channels weighted by
// weight / 255 and rounded down, as the window weighs its frame by its
// opacity over the window's colour (black: nothing is added).
SourcePicture Cut(const SheetCanvas& sheet, int x, int y, int w, int h, int weight = 255) {
    SourcePicture piece;
    piece.width = w;
    piece.height = h;
    piece.pixels.reserve(static_cast<size_t>(w) * h);
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            const uint32_t colour = sheet.At(px, py);
            uint32_t weighted = 0;
            for (int shift = 0; shift < 32; shift += 8)
                weighted |= (((colour >> shift) & 0xFF) * weight / 255) << shift;
            piece.pixels.push_back(weighted);
        }
    return piece;
}

// A part of the message window whose look depends on the game's state (a
// button in its states, the prompt's cells): where it stands and the looks
// it may show. It must show one of them.
struct Variant {
    std::string what;
    int x, y;
    std::vector<SourcePicture> looks;
};

// The message window of a story page over its scene: the frame at the
// default 37 % black window colour (the parts picture's frame weighted by
// 255 - 94 = 161), the fourteen buttons of the bar in any of their looks,
// the click-wait prompt on a whole page in any of its cells (the voice's,
// unless `voicePrompt` is false, or the wait's). The text line and a spoken
// page's name are left out of the comparison: the ink checks judge them.
void AddMessageWindow(const std::string& scene, const StoryPage& page, bool voicePrompt,
                      std::vector<Placed>& layers, std::vector<Cell>& bands,
                      std::vector<Variant>& variants) {
    using L = MessagePartsLayout;
    constexpr int kWindowWeight = 255 - 94;
    const SheetCanvas sheet = DrawMessageParts();
    layers.push_back(
        {Cut(sheet, 0, 0, kFrameWidth, L::kFrameHeight, kWindowWeight), 0, kWindowTop, 255});

    // The button bar: save to exit in their row, the window's hide button
    // and the lock button with its locked and unlocked sets.
    constexpr int kBarX = 176, kBarY = 1016;
    const char* const names[12] = {"save",    "quick save", "load",     "quick load",
                                   "auto",    "voice loop", "skip all", "skip read",
                                   "backlog", "settings",   "title",    "exit"};
    for (int b = 0; b < 12; ++b) {
        Variant button{names[b], kBarX + L::kButtonWidth * b, kBarY, {}};
        for (int state = 0; state < 4; ++state)
            button.looks.push_back(Cut(sheet, L::kButtonX[b],
                                       L::kButtonY + L::kButtonHeight * state, L::kButtonWidth,
                                       L::kButtonHeight));
        variants.push_back(std::move(button));
    }
    Variant hide{"hide button", 1843, kWindowTop + 34, {}};
    for (int state = 0; state < 4; ++state)
        hide.looks.push_back(
            Cut(sheet, L::kHideX, L::kHideY + L::kHideSide * state, L::kHideSide, L::kHideSide));
    variants.push_back(std::move(hide));
    Variant lock{"lock button", 96, 1011, {}};
    for (int state = 0; state < 4; ++state) {
        if (state < 3)
            lock.looks.push_back(Cut(sheet, L::kLockX, L::kLockedY + L::kLockHeight * state,
                                     L::kLockWidth, L::kLockHeight));
        lock.looks.push_back(Cut(sheet, L::kLockX, L::kUnlockedY + L::kLockHeight * state,
                                 L::kLockWidth, L::kLockHeight));
    }
    variants.push_back(std::move(lock));

    // The prompt waits on a whole page; part way the window shows none.
    if (scene != "story_mid") {
        Variant prompt{"prompt", 1750, kWindowTop + 182, {}};
        for (int k = 0; k < L::kPromptCells; ++k) {
            if (voicePrompt)
                prompt.looks.push_back(
                    Cut(sheet, L::kPromptX, L::kPromptVoiceY + L::kCell * k, L::kCell, L::kCell));
            prompt.looks.push_back(
                Cut(sheet, L::kPromptX, L::kPromptWaitY + L::kCell * k, L::kCell, L::kCell));
        }
        variants.push_back(std::move(prompt));
    }

    // The text line, a little wider and taller than its glyph cells for the
    // glyphs' outline; the name's two cells on a spoken page (a told page's
    // plate must show empty).
    constexpr int kOutline = 4;
    const int length = static_cast<int>(Characters(page.text).size());
    bands.push_back({kStoryLeft - kOutline, kWindowTop + kStoryPenTop,
                     kStoryCell * length + 2 * kOutline, kStoryLine + kOutline, "text", 0, 0});
    if (page.spoken)
        bands.push_back({kStoryLeft - kOutline, kWindowTop + kNameTop - kOutline,
                         2 * kStoryCell + 2 * kOutline, kNameLine + 2 * kOutline, "name", 0, 0});
}

// The choice at the end of story.mes over the story's last scene (the sea, both
// characters) after its pages: three plates (the normal look from "message_p.akb") centred across
// the frame, the list's top at (frame height - 3 plates - 320) / 2. Their labels and markers are
// glyphs: the band they are drawn in is left out of the comparison, and so is the message window
// along the foot of the screen (its last page and its button bar stay shown).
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

// Channel c of an image of rows `stride` pixels wide (three doubles a pixel)
// sampled between pixels (x0, y0) and (x1, y1) with the weights wx, wy of the
// second ones.
double Bilinear(const std::vector<double>& rgb, int stride, int x0, int y0, int x1, int y1,
                double wx, double wy, int c) {
    auto at = [&](int px, int py) { return rgb[(static_cast<size_t>(py) * stride + px) * 3 + c]; };
    return (at(x0, y0) * (1 - wx) + at(x1, y0) * wx) * (1 - wy) +
           (at(x0, y1) * (1 - wx) + at(x1, y1) * wx) * wy;
}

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

// The extra screens as the game that has reached both endings shows them
// (unlocked.mes: endings and scenes 1 and 2, gallery entries 2 and 4), at
// rest with nothing pointed at, over nothing but black: "gallery",
// "scene_replay", "endings". The screens draw their view layer (background,
// thumbnails, placeholders) and above it their image layer (frames and
// buttons) from the parts sheet; a part copied onto the view layer replaces
// what was there, which over black is the part over black.
//
// Also the music room by its background alone ("music": its tabs, track list,
// player buttons and slider, which follow what was heard and played, left
// out) and the gallery's viewer on the second entry ("viewer": its picture
// over the whole screen).
bool AddExtraScreen(const std::string& folder, const std::string& scene,
                    std::vector<Placed>& layers, std::vector<Cell>& bands) {
    const char* background = scene == "gallery"        ? "CGMODE_BG.AKB"
                             : scene == "scene_replay" ? "SCENEMODE_BG.AKB"
                             : scene == "endings"      ? "END_BG.AKB"
                             : scene == "music"        ? "MUSICMODE_BG.AKB"
                             : scene == "viewer"       ? "EV001.AKB"
                                                       : nullptr;
    if (background == nullptr) return false;
    std::vector<std::pair<std::string, SourcePicture>> pictures = ModePictures(folder);
    auto picture = [&](const std::string& name) -> const SourcePicture& {
        for (const auto& [entry, p] : pictures)
            if (entry == name) return p;
        throw std::runtime_error("no picture " + name);
    };
    if (scene == "viewer" || scene == "music") {
        layers.push_back({picture(background), 0, 0, 255});
        if (scene == "music") {
            bands.push_back({20, 244, 300, 790, "tabs and back", 0, 0});
            bands.push_back({356, 28, 1502, 914, "tracks", 0, 0});
            bands.push_back({470, 934, 1300, 102, "player", 0, 0});
        }
        return true;
    }
    auto cut = [](const SourcePicture& from, int x, int y, int w, int h) {
        SourcePicture part;
        part.width = w, part.height = h;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                part.pixels.push_back(from.pixels[static_cast<size_t>(y + j) * from.width + x + i]);
        return part;
    };
    const SourcePicture& parts = picture("MODE_P.AKB");
    auto place = [&](const SourcePicture& from, int sx, int sy, int w, int h, int x, int y) {
        layers.push_back({cut(from, sx, sy, w, h), x, y, 255});
    };
    // A copy onto the view layer: black where it goes, the part over it.
    auto copy = [&](int sx, int sy, int w, int h, int x, int y) {
        SourcePicture black;
        black.width = w, black.height = h;
        black.pixels.assign(static_cast<size_t>(w) * h, 0xFF000000u);
        layers.push_back({black, x, y, 255});
        place(parts, sx, sy, w, h, x, y);
    };
    layers.push_back({picture(background), 0, 0, 255});
    std::vector<Placed> image;  // above the whole view layer
    auto button = [&](int sx, int sy, int w, int h, int x, int y) {
        image.push_back({cut(parts, sx, sy, w, h), x, y, 255});
    };
    // Tabs (look 2 for the screen's own; 0 otherwise, both flags being set)
    // and the back button (look 0).
    auto tabs = [&](int own) {
        for (int t = 0; t < 3; ++t)
            button(284 * t, 181 * (t == own ? 2 : 0), 284, 181, 28, 252 + 197 * t);
        button(852, 728, 284, 112, 27, 910);
    };
    if (scene == "gallery") {
        const SourcePicture& thumbs = picture("CG_THM00.AKB");
        for (int i = 0; i < 16; ++i) {
            const int r = i / 4, c = i % 4, x = 420 + 348 * c, y = 57 + 212 * r;
            if (i == 1 || i == 3) {
                place(thumbs, 320 * c, 180 * r, 320, 180, x + 6, y + 7);
                button(1260, 0, 332, 196, x, y);
            } else {
                place(parts, 1260, 588, 332, 196, x, y);
            }
        }
        button(1124, 91 * 3, 136, 91, 865, 935);
        button(1124, 91 * 4, 136, 91, 1199, 935);
        button(0, 724, 39, 51, 1052, 951);
        tabs(0);
    } else if (scene == "scene_replay") {
        const SourcePicture& thumbs = picture("SC_THM.AKB");
        for (int i = 0; i < 9; ++i) {
            const int r = i / 3, c = i % 3, x = 452 + 454 * c, y = 108 + 286 * r;
            if (i < 2) {
                place(thumbs, 394 * c, 222 * r, 394, 222, x + 8, y + 11);
                button(1592, 0, 414, 246, x, y);
            } else {
                copy(1592, 738, 414, 246, x, y);
            }
        }
        tabs(1);
    } else {
        const SourcePicture& thumbs = picture("END_THM.AKB");
        const int places[13][2] = {{248, 60},  {612, 60},  {976, 60},   {1340, 60},  {66, 347},
                                   {430, 347}, {794, 347}, {1158, 347}, {1522, 347}, {248, 633},
                                   {612, 633}, {976, 633}, {1340, 633}};
        for (int i = 0; i < 13; ++i) {
            const int x = places[i][0], y = places[i][1];
            if (i < 2) {
                place(thumbs, 320 * (i % 4), 180 * (i / 4), 320, 180, x + 6, y + 7);
                button(1260, 0, 332, 196, x, y);
            } else {
                copy(1260, 588, 332, 196, x, y);
            }
        }
        button(852, 728, 284, 112, 818, 919);
    }
    layers.insert(layers.end(), image.begin(), image.end());
    return true;
}

// The save screen ("save") and the settings page ("settings") by their
// background alone: what they draw over it follows the saves and the
// settings (the list or the page, the scroll bar, the tabs, the buttons and
// the plate, the help line) and is left out.
void AddSystemScreen(const std::string& scene, std::vector<Placed>& layers,
                     std::vector<Cell>& bands) {
    const bool save = scene == "save";
    layers.push_back({save ? SaveLoadBackgroundPicture() : SettingBackgroundPicture(), 0, 0, 255});
    if (save) {
        bands.push_back({95, 9, 920, 91, "tabs", 0, 0});
        bands.push_back({1, 109, 1455, 875, "list", 0, 0});
        bands.push_back({1587, 31, 290, 966, "plate and buttons", 0, 0});
    } else {
        bands.push_back({7, 63, 1450, 900, "page", 0, 0});
        bands.push_back({1587, 303, 284, 694, "tabs and buttons", 0, 0});
    }
    bands.push_back({1502, 28, 60, 1015, "scroll bar", 0, 0});
    bands.push_back({178, 1011, 1176, 42, "help", 0, 0});
}

// The title over its own picture, at rest with nothing pointed at: "title"
// with the main menu, "title_extra" with the extra menu. Each button may
// show its normal, pointed-at or disabled look (which ones are enabled
// follows what the game has kept).
void AddTitleScreen(const std::string& scene, std::vector<Placed>& layers,
                    std::vector<Variant>& variants) {
    using L = TitleSheetLayout;
    layers.push_back({TitleBackgroundPicture(), 0, 0, 255});
    const SourcePicture sheet = TitleSheetPicture();
    const int first = scene == "title_extra" ? 6 : 0;
    for (int n = 0; n < 6; ++n) {
        Variant button{"title button", 544, 440 + 92 * n, {}};
        for (const int state : {0, 1, 3}) {
            SourcePicture look;
            look.width = L::kButtonWidth, look.height = L::kButtonHeight;
            const int sx = L::CellX(first + n), sy = L::CellY(first + n) + L::kButtonHeight * state;
            for (int y = 0; y < look.height; ++y)
                for (int x = 0; x < look.width; ++x)
                    look.pixels.push_back(
                        sheet.pixels[static_cast<size_t>(sy + y) * sheet.width + sx + x]);
            button.looks.push_back(std::move(look));
        }
        variants.push_back(std::move(button));
    }
}

// The layers, glyph cells, left-out bands and variable parts of a scene; 0,
// or the exit code for an unknown scene or unreadable pictures.
int DescribeScene(const std::string& folder, const std::string& scene, std::vector<Placed>& layers,
                  std::vector<Cell>& cells, std::vector<Cell>& bands,
                  std::vector<Variant>& variants) {
    const bool story = scene.rfind("story_", 0) == 0;
    const int page = story ? StoryPageOf(scene) : 0;
    try {
        if (story) {
            if (page == 0) {
                std::cerr << "unknown scene " << scene << "\n";
                return 2;
            }
            AddStoryScene(folder, page, layers);
            AddMessageWindow(scene, kStoryPages[page - 1], true, layers, bands, variants);
        } else if (scene == "first") {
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
        } else if (scene == "language" || scene == "language_cn" || scene == "language_tw") {
            // Japanese and Traditional Chinese are laid out a character a
            // 36-wide cell, a glyph 3 in from it (half the cell's spare
            // width, then half of the half cell's); Simplified Chinese word
            // by word, 32 apart, 2 in.
            layers.push_back({ReadPicture(folder + "/bg2.akb.txt"), 0, 0, 255});
            layers.push_back({ReadPicture(folder + "/textbox.akb.txt"), 120, 660, 255});
            if (scene == "language_cn")
                cells = LanguagePageCells(folder, "_cn", 120 + 60 + 2, 32);
            else
                cells =
                    LanguagePageCells(folder, scene == "language" ? "" : "_tw", 120 + 60 + 3, 36);
        } else if (scene == "choice") {
            AddStoryScene(folder, static_cast<int>(std::size(kStoryPages)), layers);
            const SourcePicture plate = ChoicePlate();
            for (int k = 0; k < 3; ++k)
                layers.push_back({plate, kPlateX, kListTop + kPlateHeight * k, 255});
            bands = ChoiceLabelBands();
            bands.push_back(kMessageWindowBand);
        } else if (scene == "black") {
            // The screen closed by the fade sprite: black all over, the
            // characters above its priority too.
        } else if (scene == "swapped") {
            // The harbour with the characters' places exchanged.
            layers.push_back({ReadPicture(folder + "/bg2.akb.txt"), 0, 0, 255});
            layers.push_back({ReadPicture(folder + "/chara_a.akb.txt"), 1110, 450, 255});
            layers.push_back({ReadPicture(folder + "/chara_b.akb.txt"), 450, 450, 255});
        } else if (scene == "harbour") {
            // The second branch of the choice over everything before it,
            // below the message window's button bar.
            layers.push_back({ReadPicture(folder + "/branch_harbour.akb.txt"), 0, 0, 255});
            bands.push_back(kMessageWindowBand);
        } else if (const EndingPage* ending = EndingPageOf(scene)) {
            layers.push_back({ReadPicture(folder + "/" + ending->picture + ".akb.txt"), 0, 0, 255});
            if (ending->makoto)
                layers.push_back({ReadPicture(folder + "/chara_a.akb.txt"), 450, 450, 255});
            if (ending->haruka)
                layers.push_back({ReadPicture(folder + "/chara_b.akb.txt"), 1110, 450, 255});
            AddMessageWindow(scene, ending->page, ending->page.spoken, layers, bands, variants);
        } else if (scene == "title" || scene == "title_extra") {
            AddTitleScreen(scene, layers, variants);
        } else if (scene == "save" || scene == "settings") {
            AddSystemScreen(scene, layers, bands);
        } else if (!AddExtraScreen(folder, scene, layers, bands)) {
            std::cerr << "unknown scene " << scene << "\n";
            return 2;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
    return 0;
}

// Composes scene `scene` and works out its reference for shots of width x
// height; 0, or the exit code of a failure.
int PrepareReference(const std::string& folder, const std::string& scene, int width, int height,
                     frame_reference::Reference& reference) {
    using Reference = frame_reference::Reference;
    std::vector<Placed> layers;
    std::vector<Cell> cells;
    std::vector<Cell> bands;  // left out, with no ink asked of them
    std::vector<Variant> variants;
    if (const int status = DescribeScene(folder, scene, layers, cells, bands, variants))
        return status;
    Frame frame = Compose(layers);
    auto leaveOut = [&frame](const Cell& cell) {
        for (int y = cell.y; y < cell.y + cell.height; ++y)
            for (int x = cell.x; x < cell.x + cell.width; ++x)
                frame.text[static_cast<size_t>(y) * kFrameWidth + x] = true;
    };
    for (const Cell& band : bands) leaveOut(band);
    for (const Cell& cell : cells) leaveOut(cell);
    for (const Variant& part : variants)
        leaveOut({part.x, part.y, part.looks[0].width, part.looks[0].height, "part", 0, 0});

    reference.scene = scene;
    reference.width = width;
    reference.height = height;
    if (scene.rfind("story_", 0) == 0)
        AddStoryInk(scene, kStoryPages[StoryPageOf(scene) - 1], width, height, reference);
    else if (const EndingPage* ending = EndingPageOf(scene))
        AddStoryInk(scene, ending->page, width, height, reference);
    // The choice's translucent plates and the extra screens' placeholders and
    // thumbnail captions are blended in 8-bit steps.
    const bool blended =
        scene == "choice" || scene == "gallery" || scene == "scene_replay" || scene == "endings";
    reference.tolerance = blended ? 3 : 1;

    // The frame scaled to the shot.
    const double sx = double{kFrameWidth} / width, sy = double{kFrameHeight} / height;
    reference.expected.resize(static_cast<size_t>(width) * height * 3);
    reference.flags.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, kFrameHeight - 1.0);
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, kFrameHeight - 1);
        for (int x = 0; x < width; ++x) {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, kFrameWidth - 1.0);
            const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, kFrameWidth - 1);
            uint8_t flags = 0;
            const int owner = frame.top[static_cast<size_t>(y0) * kFrameWidth + x0];
            for (int ny = std::max(y0 - 1, 0); ny <= std::min(y1 + 1, kFrameHeight - 1); ++ny)
                for (int nx = std::max(x0 - 1, 0); nx <= std::min(x1 + 1, kFrameWidth - 1); ++nx) {
                    const size_t at = static_cast<size_t>(ny) * kFrameWidth + nx;
                    if (frame.top[at] != owner || frame.text[at]) flags |= Reference::kMixed;
                    if (frame.soft[at]) flags |= Reference::kSoft;
                }
            const size_t at = static_cast<size_t>(y) * width + x;
            reference.flags[at] = flags;
            const double wx = fx - x0, wy = fy - y0;
            for (int c = 0; c < 3; ++c)
                reference.expected[at * 3 + c] =
                    static_cast<float>(Bilinear(frame.rgb, kFrameWidth, x0, y0, x1, y1, wx, wy, c));
        }
    }

    // Ink is looked for at the shot pixels whose centre falls in the cell.
    for (const Cell& cell : cells)
        reference.cells.push_back({{static_cast<int>(std::ceil(cell.x / sx - 0.5)),
                                    static_cast<int>(std::ceil(cell.y / sy - 0.5)),
                                    static_cast<int>(std::ceil((cell.x + cell.width) / sx - 0.5)),
                                    static_cast<int>(std::ceil((cell.y + cell.height) / sy - 0.5))},
                                   cell.line,
                                   cell.column,
                                   cell.what,
                                   cell.character});

    // Each variable part: each of its looks blended over the frame in its
    // rectangle, sampled at the shot pixels whose footprint lies inside it.
    for (const Variant& part : variants) {
        const int w = part.looks[0].width, h = part.looks[0].height;
        Reference::Part seen{part.what, {}};
        for (const SourcePicture& look : part.looks) {
            std::vector<double> local(static_cast<size_t>(w) * h * 3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t colour = look.pixels[static_cast<size_t>(y) * w + x];
                    const double a = ((colour >> 24) & 0xFF) / 255.0;
                    const size_t at =
                        (static_cast<size_t>(part.y + y) * kFrameWidth + part.x + x) * 3;
                    for (int c = 0; c < 3; ++c)
                        local[(static_cast<size_t>(y) * w + x) * 3 + c] =
                            ((colour >> (16 - 8 * c)) & 0xFF) * a + frame.rgb[at + c] * (1.0 - a);
                }
            std::vector<Reference::Sample> samples;
            for (int y = 0; y < height; ++y) {
                const double fy =
                    std::clamp((y + 0.5) * sy - 0.5, 0.0, kFrameHeight - 1.0) - part.y;
                const int y0 = static_cast<int>(std::floor(fy));
                if (y0 - 1 < 0 || y0 + 2 >= h) continue;
                for (int x = 0; x < width; ++x) {
                    const double fx =
                        std::clamp((x + 0.5) * sx - 0.5, 0.0, kFrameWidth - 1.0) - part.x;
                    const int x0 = static_cast<int>(std::floor(fx));
                    if (x0 - 1 < 0 || x0 + 2 >= w) continue;
                    const double wx = fx - x0, wy = fy - y0;
                    Reference::Sample sample{static_cast<uint32_t>(y * width + x), {}};
                    for (int c = 0; c < 3; ++c)
                        sample.rgb[c] = static_cast<float>(
                            Bilinear(local, w, x0, y0, x0 + 1, y0 + 1, wx, wy, c));
                    samples.push_back(sample);
                }
            }
            seen.looks.push_back(std::move(samples));
        }
        reference.parts.push_back(std::move(seen));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string cache;
    if (args.size() >= 2 && args[0] == "--cache") {
        cache = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 5) {
        std::cerr
            << "usage: reference_frame [--cache FOLDER] PICTURES SCENE SHOT.rgb WIDTH HEIGHT\n";
        return 2;
    }
    const std::string& folder = args[0];
    const std::string& scene = args[1];
    const int width = std::atoi(args[3].c_str()), height = std::atoi(args[4].c_str());
    if (width <= 0 || height <= 0 || width > 1 << 14 || height > 1 << 14) return 2;
    const bool keepOnly = args[2] == "-";
    if (keepOnly && cache.empty()) {
        std::cerr << "a reference worked out without a shot is kept: --cache is needed\n";
        return 2;
    }

    std::vector<unsigned char> shot;
    if (!keepOnly) {
        std::ifstream in(args[2], std::ios::binary);
        shot.resize(static_cast<size_t>(width) * height * 3);
        if (!in.read(reinterpret_cast<char*>(shot.data()),
                     static_cast<std::streamsize>(shot.size()))) {
            std::cerr << "the shot is not " << width << "x" << height << " RGB\n";
            return 2;
        }
    }
    frame_reference::Reference reference;
    if (const int status = PrepareReference(folder, scene, width, height, reference)) return status;
    // Kept for the later shots of this scene and size (see screenshot.cpp).
    if (!cache.empty())
        frame_reference::SaveReference(reference, cache + "/" + scene + "-" +
                                                      std::to_string(width) + "x" +
                                                      std::to_string(height) + ".reference");
    if (keepOnly) return 0;
    return frame_reference::Judge(reference, shot) ? 0 : 1;
}
