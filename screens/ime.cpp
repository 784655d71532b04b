/*
 * CIme receives input-method messages through Hook and shares them with RunComposition through
 * fields guarded by lock_. Hook records composing_, the bounded composition_, the appended result_
 * and the changed_ flag. RunComposition polls those fields, draws each change, pumps the message
 * loop and returns the collected result once a result arrives or composing stops. Hook ignores
 * everything until Enable has run, and Disable or the destructor turn text entry off again.
 */
#include "screens/ime.h"

#include <algorithm>

CIme::~CIme() {
    if (enabled_) Disable();
}

void CIme::Clear() {
    // Everything a composition reports is reset at once under the lock.
    CLockGuard guard(lock_);
    composing_ = false;
    changed_ = false;
    state_ = kStateNone;
    composition_ = plat::ImeComposition{};
    result_.clear();
}

void CIme::Enable(IME_PARAMS* params, int32_t language) {
    // The params are kept but not owned, and their field rectangle is sent again at each
    // composition start.
    params_ = params;
    // Language 1 takes letters as typed characters; the others compose.
    plat::StartTextEntry(window_, language != 1);
    if (params_ != nullptr) plat::SetTextEntryRect(params_->field);
    // Clear runs before enabled_ is set, so no result from earlier editing survives.
    Clear();
    enabled_ = true;
}

void CIme::Disable() {
    // Stopping text entry cancels a composition under way; its end message
    // is not waited for.
    plat::StopTextEntry();
    Clear();
    enabled_ = false;
}

bool CIme::IsComposing() {
    CLockGuard guard(lock_);
    return composing_ || state_ == kStateResult;
}

plat::ImeComposition CIme::Composition() {
    CLockGuard guard(lock_);
    return composition_;
}

uint32_t CIme::Hook(plat::WindowId, uint32_t message, plat::WParam, plat::LParam lParam) {
    if (!enabled_) return 0;
    switch (message) {
        // This is the only message that returns 1.
        case plat::WM_IME_STARTCOMPOSITION: {
            if (params_ != nullptr) plat::SetTextEntryRect(params_->field);
            CLockGuard guard(lock_);
            composing_ = true;
            // A result not yet taken keeps kStateResult, so IsComposing still reports it.
            if (state_ != kStateResult) state_ = kStateComposing;
            return 1;
        }
        case plat::WM_IME_COMPOSITION: {
            CLockGuard guard(lock_);
            const uint32_t what = static_cast<uint32_t>(lParam);
            // One message may carry both flags; the composition is copied first, then the result.
            if (what & plat::GCS_COMPSTR) {
                plat::ImeComposition now;
                if (!plat::GetImeComposition(now)) now = plat::ImeComposition{};
                // The copy is bounded; a cut never leaves half a pair.
                if (now.text.size() > kCompositionUnits) {
                    size_t keep = kCompositionUnits;
                    // If the last kept unit is a high surrogate, it is dropped with its pair. For
                    // example, 2047 units are kept, but only 2046 when unit 2046 opens a pair.
                    if (now.text[keep - 1] >= 0xD800 && now.text[keep - 1] <= 0xDBFF) --keep;
                    now.text.resize(keep);
                }
                const int32_t size = static_cast<int32_t>(now.text.size());
                // The cursor and target range are clamped to the cut text, and the target never
                // runs past its end.
                now.cursor = std::clamp(now.cursor, 0, size);
                now.targetStart = std::clamp(now.targetStart, 0, size);
                now.targetLength = std::clamp(now.targetLength, 0, size - now.targetStart);
                composition_ = std::move(now);
                changed_ = true;
            }
            if (what & plat::GCS_RESULTSTR) {
                std::u16string text;
                if (plat::TakeImeResult(text)) {
                    // Results are appended, so several results that arrive before RunComposition
                    // takes them join together.
                    result_ += text;
                    state_ = kStateResult;
                    composition_ = plat::ImeComposition{};
                    changed_ = true;
                }
            }
            return 0;
        }
        case plat::WM_IME_ENDCOMPOSITION: {
            CLockGuard guard(lock_);
            composing_ = false;
            composition_ = plat::ImeComposition{};
            changed_ = true;
            // The end keeps a pending result visible.
            if (state_ != kStateResult) state_ = kStateEnded;
            return 0;
        }
        default:
            return 0;
    }
}

std::u16string CIme::RunComposition(const std::function<bool()>& pump,
                                    const std::function<void(const plat::ImeComposition&)>& draw) {
    for (;;) {
        bool redraw = false;
        plat::ImeComposition shown;
        {
            CLockGuard guard(lock_);
            if (changed_) {
                changed_ = false;
                redraw = true;
                shown = composition_;
            }
            // The loop stops once a result is pending or composing has ended. draw runs outside
            // the lock, and only for the copy taken here.
            if (state_ == kStateResult || !composing_) break;
        }
        if (redraw) draw(shown);
        if (!pump()) break;
    }
    CLockGuard guard(lock_);
    std::u16string text = std::move(result_);
    result_.clear();
    // After the result is taken, the state returns to composing if the input method still
    // composes, otherwise to ended.
    if (state_ == kStateResult) state_ = composing_ ? kStateComposing : kStateEnded;
    changed_ = false;
    return text;
}
