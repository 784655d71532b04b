// The sprite library (19): numbered sprites made, loaded, drawn into, shown,
// moved and faded by scripts, and the step animations built on them.
#pragma once
#include <cstdint>

#include "script/lib/func.h"

class CSpriteLayer;
class IScriptScreen;

class CFuncSprite : public IFunc {
public:
    CFuncSprite(CScriptDocument& doc, IScriptScreen& screen) : IFunc(doc), screen_(screen) {}
    void Execute(CScript& script) override;

private:
    void CreateSprite(int32_t number, int32_t width, int32_t height, int32_t priority,
                      int32_t kind);
    void LoadPicture(const CStringUTF8& name, int32_t number);
    // Pixel operations: the copy family (3 to 9, 29, 30).
    void PixelOperation(int32_t sub);
    void SpriteState(int32_t sub);
    void PendingStep(int32_t sub);
    void Animation(int32_t sub);

    // The sprite of the number; an unknown number is reported and gives null.
    CSpriteLayer* Sprite(int32_t number);

    IScriptScreen& screen_;
};
