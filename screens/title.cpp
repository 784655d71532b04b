#include "screens/title.h"

#include "app/document.h"
#include "app/screen_manager.h"
#include "app/view_object.h"
#include "core/startup_clock.h"
#include "render/picture_prefetch.h"
#include "render/sprite.h"
#include "render/sprite_layer.h"
#include "render/sprite_manager.h"
#include "render/user_anime.h"
#include "script/document_code.h"

namespace {

constexpr int32_t kFadeFrames = 32;
constexpr int32_t kSoundChannel = 2;
constexpr int32_t kColumns = 4;
constexpr const char* kPartsName = "title_p.akb";

// The byte flag of each extra button 0-4.
constexpr uint32_t kExtraFlags[5] = {CTitle::kFlagExtra1, CTitle::kFlagExtra2, CTitle::kFlagExtra3,
                                     CTitle::kFlagExtra4, CTitle::kFlagExtra5};

void Free(CSprite* sprite) {
    if (sprite == nullptr) return;
    sprite->Release();
    delete sprite;
}

}  // namespace

CTitle::~CTitle() {
    ReleaseButtons();
}

HotSpotList CTitle::MakeHotSpots() {
    HotSpotList list;
    for (int32_t k = 0; k < 12; ++k) {
        const int32_t n = k % 6;
        const int32_t top = kButtonY + kButtonPitch * n;
        list.push_back(HOTSPOT{static_cast<uint32_t>(n),
                               {kButtonX, top, kButtonX + kButtonWidth, top + kButtonHeight}});
    }
    return list;
}

void CTitle::PrepareParts(CPicturePrefetch& prepared) {
    CVelmorDoc* document = CVelmorDoc::Peek();
    if (prepared.Pending() || document == nullptr || !document->layerArchive) return;
    prepared.Start(*document->layerArchive, kPartsName, kLayerDIB, 0, 0, 0, 0);
}

int32_t CTitle::Create(CPicturePrefetch* prepared) {
    if (prepared != nullptr)
        parts_ = prepared->TakeSprite(kPartsName, kLayerDIB, 0, -1, nullptr, 0, 0, 0);
    // Without the picture the buttons are drawn from nothing: empty buttons.
    if (parts_ == nullptr)
        parts_ = OpenLayerFile(kPartsName, nullptr, kLayerDIB, 0, -1, nullptr, 0, 0);
    for (int32_t k = 0; k < 12; ++k) {
        CSprite* part = CreatePart(kButtonX, kButtonY + kButtonPitch * (k % 6), kButtonWidth,
                                   kButtonHeight, 1, 0, 0);
        auto* layer = dynamic_cast<CSpriteLayer*>(part);
        if (layer == nullptr) {
            Free(part);
            return 0;
        }
        buttons_[static_cast<size_t>(k)] = layer;
        DrawPart(k, kNormal);
    }
    return 1;
}

SCRIPT_VALUE& CTitle::Run(SCRIPT_VALUE& out, int32_t startMode) {
    screenManager_->AddActiveScreen(this);
    menu = startMode == kExtraMenu ? kExtraMenu : kMainMenu;
    result = SCRIPT_VALUE(0);
    try {
        MainLoop();
        Close();
    } catch (tagDOCUMENT_CODE) {
        Close();
        throw;
    }
    out = result;
    return out;
}

void CTitle::ReleaseButtons() {
    for (CSpriteLayer*& button : buttons_) {
        Free(button);
        button = nullptr;
    }
    ReleaseSheet();
}

void CTitle::ReleaseSheet() {
    Free(parts_);
    parts_ = nullptr;
}

void CTitle::ReopenSheet() {
    if (parts_ == nullptr)
        parts_ = OpenLayerFile(kPartsName, nullptr, kLayerDIB, 0, -1, nullptr, 0, 0);
}

bool CTitle::Enabled(int32_t menuMode, int32_t button) {
    if (menuMode == kMainMenu) {
        if (button == 1) return GetFlagByte(kFlagContinue) != 0;
        if (button == 2) return GetFlagByte(kFlagLoad) != 0;
        return true;
    }
    if (button >= 0 && button < 5) return GetFlagByte(kExtraFlags[button]) != 0;
    return true;
}

void CTitle::DrawPart(int32_t k, int32_t state) {
    CSpriteLayer* button = buttons_[static_cast<size_t>(k)];
    if (button == nullptr) return;
    if (!Enabled(k < 6 ? kMainMenu : kExtraMenu, k % 6)) state = kDisabled;
    auto* picture = dynamic_cast<ILayer*>(parts_);
    Lock();
    if (picture != nullptr) {
        button->BltCopy(0, 0, kButtonWidth, kButtonHeight, picture, (k % kColumns) * kButtonWidth,
                        (k / kColumns) * kCellHeight + kButtonHeight * state, 1);
    } else {
        button->ClearAll();
    }
    Unlock();
}

void CTitle::DrawButton(int32_t button, int32_t state, bool present) {
    if (button < 0 || button > 5) return;
    DrawPart(menu == kMainMenu ? button : 6 + button, state);
    if (present) RedrawFrame();
}

void CTitle::Show() {
    const int32_t shown = menu == kMainMenu ? 0 : 6;
    const int32_t other = menu == kMainMenu ? 6 : 0;
    std::vector<std::pair<CSprite*, SPRITE_ANIME_STEP>> steps;
    for (int32_t n = 0; n < 6; ++n) {
        DrawButton(n, kNormal, false);
        CSpriteLayer* button = buttons_[static_cast<size_t>(shown + n)];
        if (button == nullptr) continue;
        {
            Lock();
            button->SetAlpha(0);
            button->SetVisibleFlag(1);
            Unlock();
        }
        SPRITE_ANIME_STEP step = FadeStep(kFadeFrames, kStepFade | kStepVisible, 0, 255);
        step.visibleAtEnd = 1;
        steps.emplace_back(button, step);
    }
    CSpriteLayer* first = buttons_[static_cast<size_t>(other)];
    if (first != nullptr && first->IsVisible()) {
        for (int32_t n = 0; n < 6; ++n) {
            SPRITE_ANIME_STEP step = FadeStep(kFadeFrames, kStepFade | kStepVisible, 255, 0);
            step.visibleAtEnd = 0;
            steps.emplace_back(buttons_[static_cast<size_t>(other + n)], step);
        }
    }
    RunSpriteSteps(steps);
}

void CTitle::Close() {
    // The buttons of the menu shown are left painted into the script's
    // background picture (sprite 0) when their sprites go; without one
    // nothing is painted.
    if (CSpriteLayer* background = FindObject(0)) {
        const int32_t first = menu == kMainMenu ? 0 : 6;
        Lock();
        for (int32_t n = 0; n < 6; ++n) {
            CSpriteLayer* button = buttons_[static_cast<size_t>(first + n)];
            if (button == nullptr) continue;
            background->BltAlphaOver(kButtonX, kButtonY + kButtonPitch * n, kButtonWidth,
                                     kButtonHeight, button, 0, 0, 255);
        }
        Unlock();
    }
    ReleaseButtons();
    ISelect::Close();
}

void CTitle::Open() {
    running = 1;
    hovered = -1;
    StartupClockTitleOpened();
    Show();
}

bool CTitle::ReadPointer(plat::Point& pt) {
    if (viewObject_->mouse == nullptr) return false;
    viewObject_->mouse->GetCursorPos(pt);
    return true;
}

void CTitle::Hover(int32_t id) {
    if (id == hovered) return;
    if (hovered != -1) DrawButton(hovered, kNormal, true);
    hovered = id;
    if (hovered != -1) DrawButton(hovered, kPointed, true);
}

void CTitle::Update() {
    // A button a key chose stays chosen until the pointer moves.
    plat::Point pt{};
    if (keyChosen_ && hovered != -1 && ReadPointer(pt) && pt.x == keyPointer_.x &&
        pt.y == keyPointer_.y)
        return;
    keyChosen_ = false;
    Hover(HitTest());
}

void CTitle::MoveTo(int32_t button, uint32_t key) {
    // The pointer goes to the button, so that the mouse and the keys agree;
    // the button is chosen whether it got there or not (it stays where it
    // was when it is outside the window or the desktop does not let a
    // program move it).
    WarpCursorToHotSpot(hotSpots, static_cast<uint32_t>(button));
    Hover(button);
    keyChosen_ = ReadPointer(keyPointer_);
    WaitInputRelease(key);
}

int32_t CTitle::NextEnabled(int32_t from, int32_t step) {
    for (int32_t n = from + step; n >= 0 && n < 6; n += step)
        if (Enabled(menu, n)) return n;
    return -1;
}

// The keys walk the buttons that can be chosen: a disabled one (continue or
// load with no save, an extra entry not yet open) shows no highlight and
// takes no decide, so the walk passes over it. With no button under the
// pointer every key goes to the first that can be chosen.
void CTitle::KeyTo(int32_t step, uint32_t key) {
    const int32_t to = hovered == -1 ? NextEnabled(-1, 1)
                       : step != 0   ? NextEnabled(hovered, step)
                                     : -1;
    if (to == -1) return WaitInputRelease(key);
    MoveTo(to, key);
}

void CTitle::OnUpKey() {
    KeyTo(-1, kKeyUp);
}

void CTitle::OnDownKey() {
    KeyTo(1, kKeyDown);
}

void CTitle::OnLeftKey() {
    KeyTo(0, kKeyLeft);
}

void CTitle::OnRightKey() {
    KeyTo(0, kKeyRight);
}

void CTitle::OnDecide() {
    const int32_t button = hovered;
    if (button == -1 || !Enabled(menu, button)) return;
    PlayOkSound(kSoundChannel);
    DrawButton(button, kPressed, true);
    if (menu == kMainMenu && button == 1) {
        // Continue: the load waits for the release and leaves by a document
        // code (it returns only when there is nothing to load).
        screenManager_->LoadRecordedSlot();
    }
    ISelect::OnDecide();
    if (menu == kMainMenu) {
        switch (button) {
            case 0:
                DrawButton(button, kNormal, true);
                result = SCRIPT_VALUE(1);
                running = 0;
                return;
            case 1:
                // Nothing was loaded: the title goes on.
                DrawButton(button, kNormal, true);
                hovered = -1;
                break;
            case 2:
                screenManager_->ClearCaptured();
                ReleaseSheet();
                screenManager_->RunSaveLoad(3);
                ReopenSheet();
                DrawButton(button, kNormal, true);
                hovered = -1;
                break;
            case 3:
                ReleaseSheet();
                screenManager_->OpenSettingsAtTopPage();
                ReopenSheet();
                DrawButton(button, kNormal, true);
                hovered = -1;
                break;
            case 4:
                DrawButton(button, kNormal, false);
                menu = kExtraMenu;
                Show();
                hovered = -1;
                break;
            case 5:
                screenManager_->ConfirmExit();
                DrawButton(button, kNormal, true);
                break;
            default:
                break;
        }
    } else if (button < 5) {
        // The first extra entry keeps its pressed picture.
        if (button != 0) DrawButton(button, kNormal, true);
        result = SCRIPT_VALUE(0x101 + button);
        running = 0;
        return;
    } else {
        DrawButton(button, kNormal, false);
        menu = kMainMenu;
        hovered = -1;
        Show();
    }
    ISelect::OnDecide();
}

void CTitle::OnCancel() {
    if (menu == kExtraMenu) {
        PlayOkSound(kSoundChannel);
        DrawButton(hovered, kPressed, true);
        ISelect::OnDecide();
        hovered = -1;
        menu = kMainMenu;
        Show();
    }
    ISelect::OnCancel();
}
