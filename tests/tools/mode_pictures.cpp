// The pictures of the extra modes: the parts sheet "mode_p.akb", the black
// "kuro.akb", each screen's background, the thumbnail sheets of the gallery
// (drawn from the gallery's own pictures), scene replay, endings and extra
// scenes, the music room's track list, and the gallery's pictures.
#include "tests/tools/mode_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

}  // namespace

std::string BuildModeParts() {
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
    return s.Build();
}

namespace {

// A screen background: a gradient, a band for the title and the title.
// The title sits in the band along the bottom, clear of every button; the
// music room's has the slider's groove too.
std::string Background(const std::string& title, uint32_t top, uint32_t bottom,
                       bool groove = false) {
    SheetCanvas s(kW, kH);
    Gradient(s, 0, 0, kW, kH, top, bottom);
    s.Fill(0, 1036, kW, 44, 0x80000000);
    s.Text(title, 1400, 1036, 500, 44, 34, kInk);
    if (groove) {
        s.Text("音量", 1087, 931, 100, 32, 26, kInk);
        s.Box(1097, 980, 564, 10, 0xFF0A0E16, 0xFF5C6E8C);
    }
    return s.Build();
}

// The gallery's pictures: a harbour at dawn, from sky to sea, with a
// lighthouse; the variant "_b" adds a ship on a transparent sheet.
struct Scene {
    uint32_t sky, horizon, sea;
    int sunX;
};
const Scene kScenes[4] = {{0xFF2A3A6A, 0xFFF0A070, 0xFF1A3050, 1400},
                          {0xFF101828, 0xFF40506A, 0xFF080C18, 500},
                          {0xFF5A90D0, 0xFFE0F0FF, 0xFF2060A0, 900},
                          {0xFF602040, 0xFFFF9060, 0xFF301830, 1200}};

void DrawScene(SheetCanvas& s, const Scene& sc, int w, int h) {
    Gradient(s, 0, 0, w, h * 6 / 10, sc.sky, sc.horizon);
    Gradient(s, 0, h * 6 / 10, w, h - h * 6 / 10, sc.horizon, sc.sea);
    s.Disc(sc.sunX * w / kW, h * 5 / 10, h / 12, 0xFFFFF0C0);
    // The lighthouse on its rock.
    s.Fill(w * 12 / 100, h * 55 / 100, w * 8 / 100, h * 5 / 100, 0xFF202020);
    s.Fill(w * 14 / 100, h * 30 / 100, w * 4 / 100, h * 25 / 100, 0xFFE8E8E8);
    s.Fill(w * 14 / 100, h * 38 / 100, w * 4 / 100, h * 3 / 100, 0xFFC03030);
    s.Fill(w * 135 / 1000, h * 26 / 100, w * 5 / 100, h * 4 / 100, 0xFFFFE070);
}

std::string ScenePicture(int n) {
    SheetCanvas s(kW, kH);
    DrawScene(s, kScenes[n], kW, kH);
    return s.Build();
}

std::string ShipOverlay() {
    SheetCanvas s(kW, kH);
    s.Fill(1100, 600, 420, 60, 0xFF3A2A20);
    s.Fill(1150, 560, 300, 40, 0xFFEAE0D0);
    s.Fill(1290, 380, 12, 180, 0xFF3A2A20);
    s.Fill(1302, 400, 150, 140, 0xE0F8F4EC);
    return s.Build();
}

// Thumbnail sheets: a grid of w x h cells with `columns` columns.
std::string ThumbnailSheet(int columns, int rows, int w, int h, int first, const char* label,
                           bool scenes) {
    SheetCanvas s(columns * w, rows * h);
    for (int i = 0; i < columns * rows; ++i) {
        const int x = (i % columns) * w, y = (i / columns) * h;
        const int n = first + i;
        if (scenes && n < 4) {
            SheetCanvas cell(w, h);
            DrawScene(cell, kScenes[n], w, h);
            for (int j = 0; j < h; ++j)
                for (int k = 0; k < w; ++k) s.Fill(x + k, y + j, 1, 1, cell.At(k, j));
        } else {
            const uint32_t hue = 0xFF000000u | static_cast<uint32_t>((n * 0x2F1B37) & 0x7F7F7F);
            Gradient(s, x, y, w, h, hue | 0xFF303030u, 0xFF101018);
        }
        s.Text(Name(label, n + 1), x, y + h - 48, w, 44, 28, kInk);
    }
    return s.Build();
}

const char* kTrackTitles[18] = {
    "開幕の序曲",   "夜のざわめき", "港のジャズ",   "茜のテーマ", "楓のテーマ", "雛のテーマ",
    "考えごと",     "紬のテーマ",   "蝉しぐれ・二", "宵の門",     "余韻・二",   "余韻・一",
    "蝉しぐれ・一", "小さな嘘",     "終わりの三",   "井戸端",     "ひみつ",     "序曲・短",
};

// Row r holds tracks 2r and 2r + 1 in four looks, 94 pixels each.
std::string TrackList() {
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
    return s.Build();
}

}  // namespace

void AddModePictures(ArchiveWriter& layers) {
    layers.Add("MODE_P.AKB", BuildModeParts());
    {
        SheetCanvas black(kW, kH);
        black.Fill(0, 0, kW, kH, 0xFF000000);
        layers.Add("KURO.AKB", black.Build());
    }
    layers.Add("CGMODE_BG.AKB", Background("ギャラリー", 0xFF1C2440, 0xFF0A0E1A));
    layers.Add("SCENEMODE_BG.AKB", Background("シーン回想", 0xFF2A1C40, 0xFF0E0A1A));
    layers.Add("END_BG.AKB", Background("エンディング", 0xFF402A1C, 0xFF1A0E0A));
    layers.Add("OMAKEH_BG.AKB", Background("おまけシーン", 0xFF1C4030, 0xFF0A1A10));
    layers.Add("MUSICMODE_BG.AKB", Background("音楽鑑賞", 0xFF1C3440, 0xFF0A141A, true));
    for (int page = 0; page < 9; ++page)
        layers.Add(Name("CG_THM%02d.AKB", page),
                   ThumbnailSheet(4, 4, 320, 180, 16 * page, "No.%03d", true));
    layers.Add("SC_THM.AKB", ThumbnailSheet(3, 3, 394, 222, 0, "シーン %d", true));
    layers.Add("END_THM.AKB", ThumbnailSheet(4, 4, 320, 180, 0, "エンド %d", false));
    layers.Add("EX_SC_THM.AKB", ThumbnailSheet(3, 3, 394, 222, 0, "おまけ %d", false));
    layers.Add("MUSICLIST.AKB", TrackList());
    for (int n = 0; n < 4; ++n) layers.Add(Name("EV%03d.AKB", n), ScenePicture(n));
    layers.Add("EV000_B.AKB", ShipOverlay());
    layers.Add("EV002_B.AKB", ShipOverlay());
}
