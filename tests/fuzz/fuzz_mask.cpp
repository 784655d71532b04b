// Mask frames ("%02u.bin", one byte a pixel of the original screen, here a
// small one): the file is frame 0 of the frame archive (a plain file in the
// working folder shadows the entry) and drives mask transitions of a small
// sprite layer, forwards and reversed, appearing and disappearing.
#include "core/archive.h"
#include "render/sprite_anime.h"
#include "render/sprite_layer.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/render/sprite_fixtures.h"
#include "tests/tools/fake_settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WorkInFolder();
    static FakeSettings settings;
    settings.Set("/Screen/Original/Width", fuzz::kMaskScreenWidth);
    settings.Set("/Screen/Original/Height", fuzz::kMaskScreenHeight);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CArchiveManager frames(CStringUTF8("none.arc"), false, false);
    fuzz::WriteInput("00.bin", fuzz::Bytes(data, size));
    CSpriteLayer::SetFrameArchive(&frames);
    for (int32_t direction : {0, 1}) {
        for (int32_t visibleAtEnd : {0, 1}) {
            CSpriteLayer s;
            s.Create(0, 0, 16, 8, -1);
            s.FillRect(0, 0, 16, 8, 0xFFFFFFFF, 1);
            SPRITE_ANIME_STEP step;
            SpriteAnimeStep_Init(step, 5);
            step.flags = kStepMask;
            step.maskDirection = direction;
            step.maskVisibleAtEnd = visibleAtEnd;
            step.maskFrame = 0;
            s.PushAnimeStep(step);
            ManualClock clock(1000);
            CAppTask list;
            CSpriteAnime anime{&list, nullptr, nullptr};
            anime.AddSprite(&s);
            anime.Start(0, 0, 0);
            for (int tick = 0; tick < 7; ++tick) {
                clock.Advance(16);
                list.Run();
            }
        }
    }
    CSpriteLayer::SetFrameArchive(nullptr);
    return 0;
}
