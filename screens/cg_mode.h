// Extra screen 0, the CG gallery: pages of 16 thumbnails (4 x 4) of the 129
// gallery entries, 9 pages. Entry n is seen once byte flag 3000 + n is set;
// a seen entry opens in the viewer (CCGView), which shows its pictures full
// screen and steps through the pictures of every seen entry. The gallery
// reads its own copy of "cgflag.json" each time it is made.
#pragma once
#include <cstdint>

#include "screens/mode_base.h"
#include "script/lib/cg_flag.h"

class CSprite;

class CCGMode : public CModeBase {
public:
    static constexpr int32_t kEntries = 129;
    static constexpr int32_t kPerPage = 16;
    static constexpr int32_t kLastPage = 8;
    enum : int32_t { kPrevId = 0x100, kNextId = 0x101 };

    ~CCGMode() override;
    // Opens "cgmode_bg.akb" and reads "cgflag.json" from the data archive (an
    // archive error leaves the table empty).
    void Create();

    void Show() override { FadeIn(nullptr); }
    void Hide() override { HideToBlack(); }
    void Open() override;
    void Update() override { TrackPointer(); }
    void OnUpKey() override { Arrow(kKeyUp); }
    void OnDownKey() override { Arrow(kKeyDown); }
    void OnLeftKey() override { Arrow(kKeyLeft); }
    void OnRightKey() override { Arrow(kKeyRight); }
    void OnDecide() override;
    void OnCancel() override;

    void LoadThumbnailPage(int32_t page);
    void DrawButton(int32_t id, int32_t look, bool redraw) override;

    int32_t Page() const { return page_; }
    // -1 no entry at the position, 0 not seen, 1 seen.
    int32_t ItemState(int32_t i) const { return i >= 0 && i < kPerPage ? state_[i] : -1; }
    const CCGFlagTable& Table() const { return table_; }

private:
    void Arrow(uint32_t key);
    int32_t ArrowTarget(uint32_t key) const;
    bool ItemExists(int32_t i) const { return i >= 0 && i < kPerPage && state_[i] != -1; }
    // Puts the background over the whole picture being built: from the kept
    // copy once a page change has read it, else straight from its file.
    void DrawWholeBackground();

    CSprite* thumbnails_ = nullptr;
    // The background, read for the first page change (its grid is drawn
    // anew from it) and kept from then on.
    CSprite* background_ = nullptr;
    int32_t page_ = 0;
    int32_t state_[kPerPage] = {};
    CCGFlagTable table_;
};

// The gallery's viewer: entry n's first picture, then the decide input, the
// right key or the wheel turned towards the player step on through the
// pictures of every seen entry, the left key, Backspace or the wheel turned
// away step back; cancel leaves with the entry shown last.
class CCGView : public ISelect {
public:
    void Close() override {}
    void Open() override;
    void OnBacklogKey() override;
    void OnLeftKey() override;
    void OnRightKey() override;
    void OnUpKey() override {}
    void OnDownKey() override {}
    void OnWheel(int32_t wheel) override;
    void OnDecide() override;
    void OnCancel() override;

    // Runs the viewer on entry n of the table; the result's integer is the
    // entry shown last.
    SCRIPT_VALUE RunAt(int32_t n, const CCGFlagTable& table);
    bool NextVariant();
    bool PrevVariant();
    void LoadImage(int32_t variant);

    int32_t Entry() const { return entry_; }
    int32_t Variant() const { return variant_; }

private:
    // The entry's variant count when its flag is set, else 0.
    size_t SeenVariants(int32_t entry) const;

    const CCGFlagTable* table_ = nullptr;
    int32_t entry_ = 0;
    int32_t variant_ = 0;
};
