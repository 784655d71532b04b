// A game around the movie player for tests: sprite layer 0 and the movie
// layer as plain layers, the system flags word, and a pump that delivers the
// graphs' notifications to both streams as the main window's hooks would.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/archive.h"
#include "media/movie_host.h"
#include "media/movie_player.h"
#include "render/create_part.h"
#include "render/sprite.h"
#include "tests/tools/fake_settings.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/movie_fixture.h"
#include "tests/tools/temp_dir.h"

inline const std::string& TestMovie() {
    static const std::string bytes = ReadMovieFile(TEST_MOVIE);
    return bytes;
}

inline std::string MovieHeader(uint32_t n) {
    std::string h = "VSD1";
    for (int i = 0; i < 4; ++i) h += static_cast<char>((n >> (8 * i)) & 0xFF);
    return h + std::string(n, 'h');
}

struct SpriteDeleter {
    void operator()(CSprite* s) const {
        s->Release();
        delete s;
    }
};
using SpritePtr = std::unique_ptr<CSprite, SpriteDeleter>;

inline SpritePtr MakeLayer(int32_t w = 160, int32_t h = 128) {
    return SpritePtr(CreatePart(0, 0, w, h, -1, 0, 0));
}

// Pixel (x, y) of a sprite's layer.
inline Bgra LayerPixel(CSprite* sprite, int32_t x, int32_t y) {
    auto* layer = dynamic_cast<ILayer*>(sprite);
    return PixelAt(layer->GetPixelPtr(x, y));
}

class TestMovieHost : public IMovieHost {
public:
    CSprite* BaseLayer() override { return base.get(); }
    plat::WindowId MainWindow() override { return 0; }
    uint32_t GetSystemFlags() override { return flags; }
    void SetSystemFlags(uint32_t f) override { flags = f; }
    bool PumpMessages() override {
        if (player != nullptr)
            for (int i = 0; i < 2; ++i)
                player->Stream(i)->OnWindowMessage(0, kMovieNotifyMessage, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    void ServeRequests() override { ++served; }
    bool IsSkipHeld() override { return skip.load(); }

    SpritePtr base = MakeLayer();
    MOVIE_PLAYER* player = nullptr;
    uint32_t flags = 0;
    int served = 0;
    std::atomic<bool> skip{false};
};

// Settings, a movie archive in a temporary folder, a host and a player
// whose archives are open.
class MovieGame {
public:
    explicit MovieGame(const ArchiveWriter& writer, bool compressed = false) {
        writer.Save(dir.File("movie.arc"));
        settings.fileInfo.SetString("/GameFile/MovieArchive/File",
                                    CStringUTF8(dir.File("movie.arc")));
        SetXmlValue(settings.fileInfo, "/GameFile/MovieArchive/Encode", compressed ? 1 : 0);
        player = std::make_unique<MOVIE_PLAYER>(host, MakeLayer().release());
        host.player = player.get();
        CStringUTF8 error;
        opened = player->OpenMovieArchive(&error) == 0;
    }
    ~MovieGame() {
        player->StopMovies();
        host.player = nullptr;
    }

    // Pumps until the condition holds; false after the time-out.
    template <class Condition>
    bool PumpUntil(Condition done, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            host.PumpMessages();
        }
        return true;
    }
    void PumpFor(int ms) {
        PumpUntil([] { return false; }, ms);
    }

    TempDir dir;
    FakeSettings settings;
    TestMovieHost host;
    std::unique_ptr<MOVIE_PLAYER> player;
    bool opened = false;
};
