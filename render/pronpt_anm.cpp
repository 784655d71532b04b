#include "render/pronpt_anm.h"

#include <cstdint>

#include "platform/sync.h"
#include "render/layer.h"

CPronptAnm::CPronptAnm(ILayer* source, CSprite* target, ILayer* targetLayer, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1, int32_t cellCount)
    : source_(source),
      target_(target),
      targetLayer_(targetLayer),
      x0_(x0),
      y0_(y0),
      x1_(x1),
      y1_(y1),
      cellCount_(cellCount) {}

void CPronptAnm::Begin() {
    DrawCell();
    if (target_ != nullptr) target_->SetVisibleFlag(1);
}

void CPronptAnm::End() {
    if (target_ != nullptr) target_->SetVisibleFlag(0);
}

void CPronptAnm::Update(int32_t, int32_t) {
    frameReset_ = 0;
    DrawCell();
}

void CPronptAnm::DrawCell() {
    // A count below 1 keeps showing the first cell.
    if (cell_ < 0 || cell_ >= cellCount_) cell_ = 0;
    const int32_t x = state_ == 0 ? x0_ : x1_;
    const int32_t y = state_ == 0 ? y0_ : y1_;
    const int64_t top = int64_t{y} + int64_t{kCellSide} * cell_;
    if (source_ != nullptr && targetLayer_ != nullptr && top <= INT32_MAX) {
        // The copy is clipped to both layers: a cell beyond the sheet draws
        // only what lies inside it.
        targetLayer_->BltCopy(0, 0, kCellSide, kCellSide, source_, x, static_cast<int32_t>(top), 1);
    }
    cell_ = cellCount_ > 0 ? (cell_ + 1) % cellCount_ : 0;
    lastChange_ = plat::TimeGetTime();
}
