// Sprites, inputs, documents and clocks for the sprite and animation tests.
#pragma once
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/effect_wait.h"
#include "core/xml.h"
#include "core/task.h"
#include "platform/sync.h"
#include "render/sprite.h"
#include "render/sprite_manager.h"
#include "tests/tools/fake_settings.h"

// A sprite without pixels that counts how often it is composed.
class TestSprite : public CSprite {
public:
    TestSprite() { visible_ = 1; }
    ~TestSprite() override { TestSprite::Release(); }
    void Release() override { UpdateDisplayList(1, this); }
    void DrawToLayer(ILayer*, const RECT&) override { ++draws; }
    int draws = 0;
};

// A user animation that writes what it is asked into a shared log.
class RecordingAnime : public IUserAnime {
public:
    RecordingAnime(std::string name, std::vector<std::string>& log) : name_(name), log_(log) {}
    void Begin() override { log_.push_back(name_ + ".B"); }
    void End() override { log_.push_back(name_ + ".E"); }
    void Update(int32_t i, int32_t n) override {
        log_.push_back(name_ + ".U" + std::to_string(i) + "/" + std::to_string(n));
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class FakeInput : public IWaitInput {
public:
    bool IsKeyDown(uint32_t code) override { return keys.count(code) != 0; }
    bool IsLeftDown() override { return left.load(); }
    bool IsRightDown() override { return false; }
    bool GetTouchTap() override { return false; }
    bool GetTouchHold() override { return false; }
    int32_t GetWheel() override { return 0; }
    uint32_t GetExtraInput(int) override { return 0; }
    std::set<uint32_t> keys;
    std::atomic<bool> left{false};
};

class FakeDocument : public IWaitDocument {
public:
    bool HasRequestWord() override { return true; }
    uint32_t GetRequestWord() override { return word; }
    void ServeRequests() override { ++served; }
    bool IsSkipForbidden() override { return forbidden; }
    uint32_t word = 0;
    bool forbidden = false;
    int served = 0;
};

// config.xml with the display-effect speed, installed for one test.
class ConfigWithSpeed : public FakeSettings {
public:
    explicit ConfigWithSpeed(int32_t speed)
        : FakeSettings("<DisplayEffect><Speed>" + std::to_string(speed) +
                       "</Speed></DisplayEffect>\n") {}
};

// A device that counts its frames and composes the software pass into a
// screen layer when one is given.
class FakeDevice : public IFrameTarget {
public:
    explicit FakeDevice(CSpriteManager& manager, ILayer* screen = nullptr)
        : manager_(manager), screen_(screen) {
        SetDisplayDevice(&manager_, this);
    }
    ~FakeDevice() override { SetDisplayDevice(nullptr, nullptr); }
    bool HasDrawingObjects() override { return true; }
    bool IsReadyToDraw() override { return ready; }
    void DrawFrame() override {
        manager_.PrepareFrame();
        if (screen_ != nullptr) manager_.DrawAll(screen_);
        ++frames;
    }
    std::atomic<bool> ready{true};
    std::atomic<int> frames{0};

private:
    CSpriteManager& manager_;
    ILayer* screen_;
};

// Drives the program clock by hand for one test.
class ManualClock {
public:
    explicit ManualClock(uint32_t start) : now_(start) {
        plat::SetClockForTesting([this] { return now_.load(); });
    }
    ~ManualClock() { plat::SetClockForTesting(nullptr); }
    void Advance(uint32_t ms) { now_ += ms; }

private:
    std::atomic<uint32_t> now_;
};

// Installs a message pump for one test; the pump runs fn on each pass.
class ScopedPump : public IMessagePump {
public:
    explicit ScopedPump(std::function<bool()> fn) : fn_(std::move(fn)) { SetMessagePump(this); }
    ~ScopedPump() override { SetMessagePump(nullptr); }
    bool PumpOnce() override { return fn_(); }

private:
    std::function<bool()> fn_;
};

inline SPRITE_ANIME_STEP FadeStep(int32_t n, uint8_t from, uint8_t to) {
    SPRITE_ANIME_STEP s;
    SpriteAnimeStep_Init(s, n);
    s.flags = kStepFade;
    s.fadeStart = from;
    s.fadeEnd = to;
    return s;
}

inline SPRITE_ANIME_STEP UserStep(int32_t n, IUserAnime* anime) {
    SPRITE_ANIME_STEP s;
    SpriteAnimeStep_Init(s, n);
    s.flags = kStepUser;
    s.userAnime = anime;
    return s;
}

inline SPRITE_ANIME_STEP LoopStep(int32_t count, int32_t target) {
    SPRITE_ANIME_STEP s;
    SpriteAnimeStep_Init(s, 1);
    s.flags = kStepLoop;
    s.loopCount = count;
    s.loopTarget = target;
    return s;
}

inline SPRITE_ANIME_STEP MarkerStep() {
    SPRITE_ANIME_STEP s;
    SpriteAnimeStep_Init(s, 1);
    s.flags = kStepMarker;
    return s;
}
