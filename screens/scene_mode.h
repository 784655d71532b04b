// The three extra screens that let the player pick an unlocked item for the
// script to replay: scene replay (extra screen 1, 9 scenes, byte flags 2050
// + i), endings (extra screen 3, 13 endings, 2020 + i) and extra scenes
// (extra screen 4, 9 scenes, 3500 + i). A pick ends the screen with its own
// number and the 1-based item in general value 13; back and cancel leave
// -1 in both; a tab of the scene replay leaves -1 in general value 13 and
// names the gallery (0) or the music room (2).
#pragma once
#include <cstdint>
#include <vector>

#include "screens/mode_base.h"

class CSprite;

// What the three screens share: items drawn as thumbnails in frames when
// unlocked, the back button, the pick protocol.
class CPickMode : public CModeBase {
public:
    struct LAYOUT;
    explicit CPickMode(const LAYOUT& layout);
    ~CPickMode() override;

    void Show() override { FadeIn(nullptr); }
    void Open() override;
    void Update() override { TrackPointer(); }
    void OnUpKey() override { Arrow(kKeyUp); }
    void OnDownKey() override { Arrow(kKeyDown); }
    void OnLeftKey() override { Arrow(kKeyLeft); }
    void OnRightKey() override { Arrow(kKeyRight); }
    void OnDecide() override;
    void OnCancel() override;
    void DrawButton(int32_t id, int32_t look, bool redraw) override;

    bool IsUnlocked(int32_t item) const;
    int32_t Items() const;

protected:
    // Draws every item and fills the hot spots the screen owns.
    void LoadItems();
    // The target of an arrow key from the pointed-at button.
    virtual int32_t ArrowTarget(uint32_t key, int32_t from) const = 0;
    // Ends the run with the value and the picked item in general value 13.
    void Pick(int32_t value, int32_t pick);

    const LAYOUT& layout_;
    CSprite* thumbnails_ = nullptr;
    CSprite* background_ = nullptr;

private:
    void Arrow(uint32_t key);
    void ItemPlace(int32_t i, int32_t& x, int32_t& y) const;
};

class CSceneMode : public CPickMode {
public:
    CSceneMode();
    void Hide() override { HideToBlack(); }

private:
    int32_t ArrowTarget(uint32_t key, int32_t from) const override;
};

class CEndMode : public CPickMode {
public:
    CEndMode();
    void Hide() override { HideToBlack(); }
    // The hot spots of the thirteen endings and the back button.
    void SetEndingSpots();

private:
    int32_t ArrowTarget(uint32_t key, int32_t from) const override;
};

class CExScene : public CPickMode {
public:
    CExScene();
    // Opens the background and the thumbnails; 1.
    int32_t Create();
    void Hide() override { FadeOut(nullptr); }
    void Close() override {
        Hide();
        CPickMode::Close();
    }

private:
    int32_t ArrowTarget(uint32_t key, int32_t from) const override;
};
