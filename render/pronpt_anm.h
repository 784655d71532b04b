// The message window's click-wait prompt: a user animation that shows the
// cells of a sheet one after another in a small sprite. The sheet holds
// 58 x 58 cells stacked downwards in two columns, one for each state (0
// while the page's voice plays, 1 otherwise).
#pragma once
#include <cstdint>

#include "render/sprite.h"

class CPronptAnm : public IUserAnime {
public:
    static constexpr int32_t kCellSide = 58;

    // source: the picture the cells are read from; target: the sprite that
    // shows them, and targetLayer its pixels (neither owned). (x0, y0) and
    // (x1, y1): the first cell of the column of state 0 and of state 1.
    CPronptAnm(ILayer* source, CSprite* target, ILayer* targetLayer, int32_t x0, int32_t y0,
               int32_t x1, int32_t y1, int32_t cellCount);

    // Draws the current cell and shows the target.
    void Begin() override;
    // Hides the target.
    void End() override;
    // Draws the current cell and moves to the next.
    void Update(int32_t i, int32_t n) override;
    // It draws into the target's pixels and shows or hides it, nothing else.
    CSprite* GetDrawTarget() override { return target_; }

    void SetState(int32_t state) { state_ = state; }
    int32_t GetState() const { return state_; }
    // The next cell drawn; back to the first with Reset.
    void SetCell(int32_t cell) { cell_ = cell; }
    int32_t GetCell() const { return cell_; }
    uint32_t GetLastChange() const { return lastChange_; }

private:
    void DrawCell();

    ILayer* source_;
    CSprite* target_;
    ILayer* targetLayer_;
    int32_t cell_ = 0;
    int32_t state_ = 0;
    int32_t frameReset_ = 0;  // cleared on each update
    int32_t x0_, y0_, x1_, y1_;
    int32_t cellCount_;
    uint32_t lastChange_ = 0;
};
