// The pictures of the extra modes: the parts sheet "mode_p.akb", the black
// "kuro.akb", each screen's background (a scene under a dark veil), the
// thumbnail sheets of the gallery (its own pictures scaled down), scene
// replay, endings and extra scenes (the game's scenes scaled down), the music
// room's track list, and the gallery's pictures (the scenes with the
// characters), all drawn from the game's picture sources.
#include "tests/tools/mode_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/akb_writer.h"
#include "tests/tools/picture_source.h"
#include "tests/tools/sheet_canvas.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr uint32_t kInk = 0xFFF4F0E6;
constexpr uint32_t kBorder = 0xFFC8D4EC;
// Button fills for the looks normal, pointed at, pressed, disabled.
constexpr uint32_t kLook[4] = {0xFF34507C, 0xFF5C86C8, 0xFF1C2C48, 0xFF505050};
constexpr uint32_t kLookInk[4] = {kInk, 0xFFFFFFFF, 0xFFE8C040, 0xFF9A9A9A};
constexpr uint32_t kFrameLook[3] = {0xFFC8D4EC, 0xFFFFE080, 0xFFE8A030};

std::string Name(const char* format, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

// A vertical gradient from the top colour to the bottom one, opaque.
void Gradient(SheetCanvas& s, int x, int y, int w, int h, uint32_t top, uint32_t bottom) {
    s.Panel(x, y, w, h, 0, top, bottom, top, 0);
}

void Button(SheetCanvas& s, int x, int y, int w, int h, int look, const std::string& label,
            int size) {
    s.Box(x + 4, y + 4, w - 8, h - 8, kLook[look], kBorder);
    s.Text(label, x, y, w, h, size, kLookInk[look]);
}

// A frame of the look: a ring of `thickness` pixels, transparent inside.
void FrameRing(SheetCanvas& s, int x, int y, int w, int h, int thickness, uint32_t colour) {
    s.Fill(x, y, w, thickness, colour);
    s.Fill(x, y + h - thickness, w, thickness, colour);
    s.Fill(x, y, thickness, h, colour);
    s.Fill(x + w - thickness, y, thickness, h, colour);
}

void Locked(SheetCanvas& s, int x, int y, int w, int h) {
    s.Box(x, y, w, h, 0xE0141C2C, 0xFF3A4660);
    s.Text("ＬＯＣＫＥＤ", x, y, w, h / 2 + 10, 24, 0xFF7A869C);
    s.Text("未開放", x, y + h / 2 - 10, w, h / 2, 30, 0xFF9AA6BC);
}

SheetCanvas ModeParts() {
    SheetCanvas s(2006, 1176);
    const char* tabs[3] = {"ＣＧ", "シーン回想", "音楽鑑賞"};
    for (int look = 0; look < 4; ++look) {
        for (int t = 0; t < 3; ++t) Button(s, 284 * t, 181 * look, 284, 181, look, tabs[t], 40);
        Button(s, 852, 728 + 112 * look, 284, 112, look, "戻る", 40);
        FrameRing(s, 1260, 196 * look, 332, 196, 6, kFrameLook[std::min(look, 2)]);
        FrameRing(s, 1592, 246 * look, 414, 246, 8, kFrameLook[std::min(look, 2)]);
        Button(s, 1124, 91 * look, 136, 91, look, "◀", 40);
        Button(s, 1124, 91 * (look + 4), 136, 91, look, "▶", 40);
        // Player buttons: previous and play at x 852, next and stop at x 988.
        Button(s, 852, 91 * look, 136, 91, look, "前へ", 30);
        Button(s, 852, 91 * (look + 4), 136, 91, look, "再生", 30);
        Button(s, 988, 91 * look, 136, 91, look, "次へ", 30);
        Button(s, 988, 91 * (look + 4), 136, 91, look, "停止", 30);
        // The slider knob.
        s.Box(1152 + 4, 736 + 40 * look + 4, 32, 32, kLook[look], kBorder);
    }
    // The locked placeholders over the frames' fourth look.
    Locked(s, 1260, 588, 332, 196);
    Locked(s, 1592, 738, 414, 246);
    // Page numbers 1 to 9, and the digits and percent sign of the slider.
    for (int page = 0; page < 9; ++page)
        s.Text(std::to_string(page + 1), 39 * page, 724, 39, 51, 40, kInk);
    for (int d = 0; d < 10; ++d) s.Text(std::to_string(d), 24 * d, 809, 24, 35, 28, kInk);
    s.Text("%", 240, 809, 24, 35, 28, kInk);
    return s;
}

// The game's scenes and characters, drawn from the picture sources.
struct Scenes {
    SourcePicture sky, harbour, home, morning, dusk, lighthouseShip, harbourShip, makoto, haruka;

    explicit Scenes(const std::string& folder) {
        auto read = [&](const char* name) { return ReadPictureSource(folder + "/" + name); };
        auto scene = [&](const char* name) {
            SourcePicture picture = read(name);
            if (picture.width != kW || picture.height != kH)
                throw std::runtime_error(std::string(name) + " is not a 1920 x 1080 scene");
            return picture;
        };
        sky = scene("bg.akb.txt");
        harbour = scene("bg2.akb.txt");
        home = scene("branch_home.akb.txt");
        morning = scene("branch_harbour.akb.txt");
        dusk = scene("branch_lighthouse.akb.txt");
        lighthouseShip = scene("lighthouse_ship.akb.txt");
        harbourShip = scene("harbour_ship.akb.txt");
        makoto = read("chara_a.akb.txt");
        haruka = read("chara_b.akb.txt");
    }
};

std::string Build(const SourcePicture& picture) {
    return AkbPicture::Full(static_cast<uint16_t>(picture.width),
                            static_cast<uint16_t>(picture.height), picture.pixels)
        .Build();
}

// Both characters side by side, as the story shows them, on a transparent
// 1920 x 1080 sheet (or over a scene).
void AddPair(SourcePicture& picture, const Scenes& s) {
    ComposePicture(picture, s.makoto, 450, 450);
    ComposePicture(picture, s.haruka, 1110, 450);
}

SourcePicture Transparent() {
    SourcePicture sheet;
    sheet.width = kW, sheet.height = kH;
    sheet.pixels.assign(static_cast<size_t>(kW) * kH, 0);
    return sheet;
}

// The way home with 真琴.
SourcePicture HomeWithMakoto(const Scenes& s) {
    SourcePicture home = s.home;
    ComposePicture(home, s.makoto, 780, 450);
    return home;
}

// The gallery's pictures: the harbour ("_b" adds the two of them on the
// quay), the lighthouse ending's ship in the beam, the sky over the
// promenade ("_b" adds 遥) and the harbour ending's ship coming in; the
// endings show their pictures as they are here.
std::vector<SourcePicture> GalleryPictures(const Scenes& s) {
    return {s.harbour, s.lighthouseShip, s.sky, s.harbourShip};
}

// A screen background: one of the scenes under a dark veil, a band for the
// title and the title. The title sits in the band along the bottom, clear of
// every button; the music room's has the slider's groove too.
SheetCanvas Background(const SourcePicture& scene, const std::string& title, uint32_t veil,
                       bool groove = false) {
    SheetCanvas s(kW, kH);
    s.Paste(scene.pixels, scene.width, scene.height, 0, 0);
    Gradient(s, 0, 0, kW, kH, veil, veil);
    s.Fill(0, 1036, kW, 44, 0x80000000);
    s.Text(title, 1400, 1036, 500, 44, 34, kInk);
    if (groove) {
        s.Text("音量", 1087, 931, 100, 32, 26, kInk);
        s.Box(1097, 980, 564, 10, 0xFF0A0E16, 0xFF5C6E8C);
    }
    return s;
}

// Thumbnail sheets: a grid of w x h cells with `columns` columns, cell i
// showing pictures[(first + i) % count] scaled down, with its label.
SheetCanvas ThumbnailSheet(int columns, int rows, int w, int h, int first, const char* label,
                           const std::vector<SourcePicture>& pictures) {
    SheetCanvas s(columns * w, rows * h);
    std::vector<SourcePicture> small;
    for (const SourcePicture& picture : pictures) small.push_back(ScalePicture(picture, w, h));
    for (int i = 0; i < columns * rows; ++i) {
        const int x = (i % columns) * w, y = (i / columns) * h;
        const int n = first + i;
        const SourcePicture& cell = small[static_cast<size_t>(n) % small.size()];
        s.Paste(cell.pixels, w, h, x, y);
        s.Fill(x, y + h - 48, w, 48, 0x60000000);
        s.Text(Name(label, n + 1), x, y + h - 48, w, 44, 28, kInk);
    }
    return s;
}

const char* kTrackTitles[18] = {
    "開幕の序曲",   "夜のざわめき", "港のジャズ",   "茜のテーマ", "楓のテーマ", "雛のテーマ",
    "考えごと",     "紬のテーマ",   "蝉しぐれ・二", "宵の門",     "余韻・二",   "余韻・一",
    "蝉しぐれ・一", "小さな嘘",     "終わりの三",   "井戸端",     "ひみつ",     "序曲・短",
};

// Row r holds tracks 2r and 2r + 1 in four looks, 94 pixels each.
SheetCanvas TrackList() {
    SheetCanvas s(1440, 94 * 4 * 9);
    for (int i = 0; i < 18; ++i) {
        const int r = i / 2, c = i % 2;
        for (int look = 0; look < 4; ++look) {
            const int x = 720 * c, y = 94 * (4 * r + look);
            s.Box(x + 4, y + 4, 712, 86, kLook[look], kBorder);
            const std::string label = look == 3 ? "？？？？？" : kTrackTitles[i];
            s.Text(Name("%02d", i + 1), x, y, 120, 94, 36, kLookInk[look]);
            s.Text(label, x + 100, y, 600, 94, 40, kLookInk[look]);
        }
    }
    return s;
}

}  // namespace

std::vector<std::pair<std::string, SourcePicture>> ModePictures(const std::string& folder) {
    const Scenes scenes(folder);
    std::vector<std::pair<std::string, SourcePicture>> all;
    all.emplace_back("MODE_P.AKB", CanvasPicture(ModeParts()));
    {
        SheetCanvas black(kW, kH);
        black.Fill(0, 0, kW, kH, 0xFF000000);
        all.emplace_back("KURO.AKB", CanvasPicture(black));
    }
    all.emplace_back("CGMODE_BG.AKB",
                     CanvasPicture(Background(scenes.harbour, "ギャラリー", 0xC0101828)));
    all.emplace_back("SCENEMODE_BG.AKB",
                     CanvasPicture(Background(scenes.sky, "シーン回想", 0xC0181428)));
    all.emplace_back("END_BG.AKB",
                     CanvasPicture(Background(scenes.dusk, "エンディング", 0xC0201418)));
    all.emplace_back("OMAKEH_BG.AKB",
                     CanvasPicture(Background(scenes.morning, "おまけシーン", 0xC0101C18)));
    all.emplace_back("MUSICMODE_BG.AKB",
                     CanvasPicture(Background(scenes.home, "音楽鑑賞", 0xC0101420, true)));
    const std::vector<SourcePicture> gallery = GalleryPictures(scenes);
    // Past the gallery's own pictures the thumbnails go round the scenes.
    std::vector<SourcePicture> cells = gallery;
    cells.push_back(scenes.morning);
    for (int page = 0; page < 9; ++page)
        all.emplace_back(
            Name("CG_THM%02d.AKB", page),
            CanvasPicture(ThumbnailSheet(4, 4, 320, 180, 16 * page, "No.%03d", cells)));
    // Scene replay and the extra scenes: the story's places, with the two of
    // them where there is ground to stand on; the endings: the scenes the
    // two endings close in.
    std::vector<SourcePicture> story = {scenes.sky, scenes.harbour, scenes.morning, scenes.home};
    for (SourcePicture& picture : story) AddPair(picture, scenes);
    story.insert(story.begin() + 2, scenes.dusk);
    all.emplace_back("SC_THM.AKB",
                     CanvasPicture(ThumbnailSheet(3, 3, 394, 222, 0, "シーン %d", story)));
    all.emplace_back("END_THM.AKB", CanvasPicture(ThumbnailSheet(
                                        4, 4, 320, 180, 0, "エンド %d",
                                        {scenes.lighthouseShip, scenes.harbourShip, scenes.home})));
    all.emplace_back("EX_SC_THM.AKB", CanvasPicture(ThumbnailSheet(
                                          3, 3, 394, 222, 0, "おまけ %d",
                                          {scenes.morning, HomeWithMakoto(scenes), scenes.sky})));
    all.emplace_back("MUSICLIST.AKB", CanvasPicture(TrackList()));
    for (size_t n = 0; n < gallery.size(); ++n)
        all.emplace_back(Name("EV%03d.AKB", static_cast<int>(n)), gallery[n]);
    SourcePicture pair = Transparent();
    AddPair(pair, scenes);
    all.emplace_back("EV000_B.AKB", pair);
    SourcePicture haruka = Transparent();
    ComposePicture(haruka, scenes.haruka, 1400, 450);
    all.emplace_back("EV002_B.AKB", haruka);
    return all;
}

std::string BuildModeParts() {
    return ModeParts().Build();
}

void AddModePictures(ArchiveWriter& layers, const std::string& picturesFolder) {
    for (const auto& [name, picture] : ModePictures(picturesFolder))
        layers.Add(name, Build(picture));
}
