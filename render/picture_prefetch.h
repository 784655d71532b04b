// A picture loaded ahead on a thread of its own, for a later load of the same
// picture to take at once: started while the main thread has nothing else to
// do (it waits for a movie), taken when the screen that needs it opens.
//
// The thread reads through archives of its own over the same files as the
// main thread's loader (an archive file keeps the entry opened last and its
// position, so the two cannot share one) and shows nothing: a picture it
// cannot load is simply not there to take, and the normal load then runs and
// reports why. Every call comes from one thread (the main one); the loading
// thread only fills the result, which is read after it has been joined.
#pragma once
#include <cstdint>
#include <memory>
#include <thread>

#include "core/string.h"
#include "render/rect.h"

class CArchiveManager;
class CSprite;
class ILayer;

class CPicturePrefetch {
public:
    CPicturePrefetch();
    // Waits for the thread.
    ~CPicturePrefetch();
    CPicturePrefetch(const CPicturePrefetch&) = delete;
    CPicturePrefetch& operator=(const CPicturePrefetch&) = delete;

    // Starts loading the picture as files.LoadPicture(name, nullptr, kind,
    // renderTarget, rect, x, y, mode) would, after dropping what an earlier
    // start left. Only memory layers (kind 0) are loaded ahead: the other
    // kinds reach the drawing device or the platform's drawing. False when
    // the kind is another or no thread can be started.
    bool Start(const CArchiveManager& files, const CStringUTF8& name, int32_t kind,
               int32_t renderTarget, int32_t x, int32_t y, int32_t mode);
    // A picture was started and has not been taken or dropped.
    bool Pending() const { return started_; }
    // The picture for a load with these arguments, waiting for the thread if
    // it still runs: the layer goes to the caller and rectOut is filled as
    // the load fills it. Null when the arguments differ from the started
    // ones, or the picture could not be loaded whole or is a difference
    // picture. Either way the prefetch is over.
    ILayer* Take(const CStringUTF8& name, int32_t kind, int32_t renderTarget, RECT* rectOut,
                 int32_t x, int32_t y, int32_t mode);
    // The same in a new sprite at the priority, as
    // CSpriteLayerFile::LoadSpriteLayerPicture makes one without a sprite.
    CSprite* TakeSprite(const CStringUTF8& name, int32_t kind, int32_t renderTarget,
                        int32_t priority, RECT* rectOut, int32_t x, int32_t y, int32_t mode);
    // Waits for the thread and drops the picture.
    void Drop();

private:
    struct Request {
        CStringUTF8 list;  // the archives, as CArchiveManager::ArchiveList gives them
        bool compressed = false;
        bool update = false;  // an update archive is searched first
        CStringUTF8 updateName;
        bool updateCompressed = false;
        CStringUTF8 name;
        int32_t kind = 0;
        int32_t renderTarget = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t mode = 0;
    };
    void Load();

    Request request_;
    bool started_ = false;
    std::thread thread_;
    // Written by the thread only, read after it is joined.
    std::unique_ptr<ILayer> layer_;
    RECT rect_{};
};
