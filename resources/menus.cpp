/*
 * Serves the two compiled-in menus and the one accelerator table from static arrays. Menu items
 * are flat rows: the first field is 0 for each MF_POPUP heading and 1 for the entries that follow
 * it, and the third field is the command id.
 */
#include "resources/menus.h"

namespace resources {
namespace {

using plat::MF_POPUP;
using plat::MF_SEPARATOR;

constexpr plat::MenuTemplateItem kMenu108[] = {
    {0, MF_POPUP, 0, "終了"},          {1, 0, 40002, "タイトルへ戻る"},
    {1, 0, 40001, "ゲームの終了"},     {0, MF_POPUP, 0, "ウィンドウ"},
    {1, 0, 40003, "最小化"},           {1, 0, 40004, "最大化"},
    {1, 0, 40005, "元のサイズに戻す"}, {1, MF_SEPARATOR, 0, ""},
    {1, 0, 40006, "ウィンドウ設定"},   {0, MF_POPUP, 0, "環境設定"},
    {1, 0, 40009, "システム設定"},     {1, 0, 40049, "サウンド設定"},
    {0, MF_POPUP, 0, "ヘルプ"},        {1, 0, 40035, "電子マニュアル"},
    {1, 0, 40029, "バージョン情報"},
};

// The same rows as menu 108 plus one more settings entry, command 40045.
constexpr plat::MenuTemplateItem kMenu105[] = {
    {0, MF_POPUP, 0, "終了"},
    {1, 0, 40002, "タイトルへ戻る"},
    {1, 0, 40001, "ゲームの終了"},
    {0, MF_POPUP, 0, "ウィンドウ"},
    {1, 0, 40003, "最小化"},
    {1, 0, 40004, "最大化"},
    {1, 0, 40005, "元のサイズに戻す"},
    {1, MF_SEPARATOR, 0, ""},
    {1, 0, 40006, "ウィンドウ設定"},
    {0, MF_POPUP, 0, "環境設定"},
    {1, 0, 40009, "システム設定"},
    {1, 0, 40049, "サウンド設定"},
    {1, 0, 40045, "コントローラーセッティング"},
    {0, MF_POPUP, 0, "ヘルプ"},
    {1, 0, 40035, "電子マニュアル"},
    {1, 0, 40029, "バージョン情報"},
};

// Alt+F4 sends 40001, the same command as that menu item. Alt+Enter sends 40011 and F1 sends
// 40008, which no menu row carries.
const std::vector<plat::Accel> kAccel108 = {
    {plat::FVIRTKEY | plat::FALT, plat::VK_F4, 40001},
    {plat::FVIRTKEY | plat::FALT, plat::VK_RETURN, 40011},
    {plat::FVIRTKEY, plat::VK_F1, 40008},
};

}  // namespace

// The count comes from the array size, so adding a row needs no other change.
bool FindMenu(uint32_t id, MenuResource& menu) {
    if (id == 108) {
        menu = MenuResource{kMenu108, sizeof kMenu108 / sizeof kMenu108[0]};
        return true;
    }
    if (id == 105) {
        menu = MenuResource{kMenu105, sizeof kMenu105 / sizeof kMenu105[0]};
        return true;
    }
    return false;
}

const std::vector<plat::Accel>* FindAccelerators(uint32_t id) {
    return id == 108 ? &kAccel108 : nullptr;
}

}  // namespace resources
