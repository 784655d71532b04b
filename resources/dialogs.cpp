/*
 * Builds the compiled-in dialog templates once and hands out pointers to them by id. Build fills a
 * map whose entries each hold a title, a width, a height and a list of controls made through C.
 * FindDialogTemplate keeps that map in a function-local static. The map is therefore built on the
 * first lookup, and every later lookup returns a pointer into that same map for the rest of the
 * run.
 */
#include "resources/dialogs.h"

#include <map>

namespace resources {
namespace {

using plat::DialogControl;
using plat::DialogControlKind;
using plat::DialogTemplate;
using plat::Rect;

// Makes one control from a top-left corner and a size, so the rectangle's right and bottom are x +
// w and y + h. For example, C(1011, kButton, ..., 8, 342, 140, 28) gets the rectangle {8, 342,
// 148, 370}.
DialogControl C(uint32_t id, DialogControlKind kind, const char* text, int32_t x, int32_t y,
                int32_t w, int32_t h) {
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.rect = Rect{x, y, x + w, y + h};
    return c;
}

constexpr DialogControlKind kText = DialogControlKind::Text;
constexpr DialogControlKind kButton = DialogControlKind::Button;
constexpr DialogControlKind kDefault = DialogControlKind::DefaultButton;
constexpr DialogControlKind kRadio = DialogControlKind::Radio;
constexpr uint32_t kStatic = 0xFFFF;  // labels nobody addresses

// Each entry holds a title, a width, a height and its controls in the order listed; the six keys
// here are the only ids FindDialogTemplate answers to.
std::map<uint32_t, DialogTemplate> Build() {
    std::map<uint32_t, DialogTemplate> t;
    // The outer window-settings dialog: tab control 1001 fills the space above a row of buttons
    // placed at y 342.
    t[111] = DialogTemplate{"ウィンドウ設定",
                            460,
                            380,
                            {
                                C(1001, DialogControlKind::Tab, "", 8, 8, 444, 324),
                                C(1011, kButton, "初期設定に戻す", 8, 342, 140, 28),
                                C(plat::IDOK, kDefault, "OK", 244, 342, 100, 28),
                                C(plat::IDCANCEL, kButton, "キャンセル", 352, 342, 100, 28),
                            }};
    // The full-screen page: two sets of radio buttons, each under a kStatic heading, followed by
    // the test and reset buttons at y 244.
    t[113] =
        DialogTemplate{"フルスクリーンモード設定",
                       428,
                       284,
                       {
                           C(kStatic, kText, "■切り替え方法", 8, 4, 300, 20),
                           C(1004, kRadio, "仮想フルスクリーン", 20, 28, 400, 22),
                           C(1005, kRadio, "フルスクリーン（ビデオモード変更）", 20, 52, 400, 22),
                           C(kStatic, kText, "■表示方法", 8, 82, 300, 20),
                           C(1003, kRadio, "拡大縮小しないで表示", 20, 106, 400, 22),
                           C(1007, kRadio, "ディスプレイ解像度に合わせて表示", 20, 130, 400, 22),
                           C(1008, kRadio, "横幅に合わせて表示", 20, 154, 400, 22),
                           C(1009, kRadio, "縦幅に合わせて表示", 20, 178, 400, 22),
                           C(1012, kRadio, "ディスプレイと同じ大きさで表示", 20, 202, 400, 22),
                           C(1010, kButton, "テスト", 8, 244, 120, 28),
                           C(1011, kButton, "初期設定に戻す", 136, 244, 140, 28),
                       }};
    // The window-size page: trackbar 1015 with text 1019 under it. Its button carries id 1011, the
    // same id as the reset buttons of 111 and 113.
    t[114] = DialogTemplate{"ウィンドウ設定",
                            428,
                            284,
                            {
                                C(kStatic, kText, "■ウィンドウサイズ", 8, 4, 300, 20),
                                C(1015, DialogControlKind::Trackbar, "", 20, 40, 388, 28),
                                C(1019, kText, "", 20, 80, 200, 22),
                                C(1011, kButton, "100%", 8, 244, 120, 28),
                            }};
    t[115] = DialogTemplate{"確認",
                            440,
                            170,
                            {
                                C(1059, kText, "", 12, 12, 416, 60),
                                C(1019, kText, "", 12, 80, 416, 22),
                                C(plat::IDOK, kDefault, "OK", 252, 130, 84, 28),
                                C(plat::IDCANCEL, kButton, "Cancel", 344, 130, 84, 28),
                            }};
    t[120] = DialogTemplate{"バージョン情報",
                            340,
                            160,
                            {
                                C(1039, kText, "", 12, 12, 316, 22),
                                C(1040, kText, "", 12, 40, 316, 22),
                                C(1030, DialogControlKind::Link, "ホームページ", 12, 72, 316, 22),
                                C(plat::IDOK, kDefault, "OK", 244, 120, 84, 28),
                            }};
    // The progress window has an empty title and a single progress control, 1027.
    t[131] = DialogTemplate{"",
                            320,
                            60,
                            {
                                C(1027, DialogControlKind::Progress, "", 12, 18, 296, 22),
                            }};
    return t;
}

}  // namespace

// Returns null for an id the map lacks. The returned pointer stays valid because the map is const
// once Build has filled it.
const plat::DialogTemplate* FindDialogTemplate(uint32_t id) {
    static const std::map<uint32_t, DialogTemplate> templates = Build();
    auto it = templates.find(id);
    return it != templates.end() ? &it->second : nullptr;
}

}  // namespace resources
