// Layer files: the archive manager through which pictures are read, and the
// picture loader that decodes .akb files into layers.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "core/archive.h"
#include "render/mem_base.h"
#include "render/rect.h"

class ILayer;

// An owned byte block on the private heap's terms.
class ILayerBuffer : public CMemBase {
public:
    ILayerBuffer() = default;
    ~ILayerBuffer() override;
    ILayerBuffer(const ILayerBuffer&) = delete;
    ILayerBuffer& operator=(const ILayerBuffer&) = delete;

    // Frees the old block and allocates size bytes. Throws a CStringUTF8
    // with "ファイルバッファの作成に失敗しました" when that fails.
    void Allocate(uint32_t size);
    uint8_t* GetData() const { return data_; }
    uint32_t GetSize() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

// A new, uncreated layer of the kind: 0 CDIB, 1 CDIBDC, 2 texture layer
// (when the device has said how to make one); null for other kinds or when
// it cannot be allocated. Owned by the caller.
ILayer* CreateLayerByKind(int32_t kind);

// Texture layers belong to the device, which tells the loader how to make
// one (uncreated) and how to size it: Create(width, height, renderTarget, 0).
// The device hands itself over with SetDisplayDevice.
class ITextureLayerFactory {
public:
    virtual ~ITextureLayerFactory() = default;
    // A new, uncreated texture layer; null when it cannot be allocated.
    virtual ILayer* MakeTextureLayer() = 0;
    // Sizes a layer MakeTextureLayer made; throws when the device fails.
    virtual void CreateTextureLayer(ILayer* layer, int32_t width, int32_t height,
                                    int32_t renderTarget) = 0;
};
void SetTextureLayerFactory(ITextureLayerFactory* factory);

class CLayerFile : public CArchiveManager {
public:
    using CArchiveManager::CArchiveManager;

    // Reads the whole entry into the buffer. A failure (missing entry,
    // unreadable archive, no memory) is shown in a message box, after the
    // error formatter has put the running script's place in front, and
    // gives 0.
    virtual int32_t ReadFileToBuffer(CStringUTF8 name, ILayerBuffer& buffer);

    // Loads the picture into the layer with its corner at (x, y) (-1 means 0),
    // or, with no layer, into a new one of the kind sized to the picture,
    // which the caller then owns. A difference picture is laid over its base
    // picture, loaded first into the same layer. rectOut receives the stored
    // rectangle (mode 0) or the picture's area at (x, y) (other modes).
    // Null when the picture cannot be read, is not a picture, is malformed or
    // does not fit; range errors, and pictures larger than CAkb::kMaxPixels
    // (with the read-failure message), are shown in a message box. A
    // picture that leaves a main-memory layer one colour other than
    // transparent black is kept as that colour, without pixels (CDIB).
    ILayer* LoadPicture(CStringUTF8 name, ILayer* layer, int32_t kind, int32_t renderTarget,
                        RECT* rectOut, int32_t x, int32_t y, int32_t mode);

    // The layer that difference pictures are decoded into before they are
    // keyed onto their target (the document's "Work Layer"). Not owned. When
    // none is set, a temporary layer serves.
    void SetWorkLayer(ILayer* layer) { workLayer_ = layer; }
    ILayer* GetWorkLayer() const { return workLayer_; }

    // Turns a failure message into the text shown (the document puts the
    // running script's file and line in front). By default the message as
    // it is.
    using ErrorFormatter = std::function<CStringUTF8(const CStringUTF8& message)>;
    static void SetErrorFormatter(ErrorFormatter formatter);

    // A quiet loader, for a thread other than the main one, shows nothing: a
    // failure it would have shown only marks the load as failed. It also
    // refuses difference pictures (a failure too), whose load leaves its
    // decoded part in the work layer the main thread's loads share.
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    // Whether the last LoadPicture met a failure, shown or not (a picture cut
    // short still gives its layer).
    bool Failed() const { return failed_; }

private:
    struct Chain;
    ILayer* LoadPictureIn(const CStringUTF8& name, ILayer* layer, int32_t kind,
                          int32_t renderTarget, RECT* rectOut, int32_t x, int32_t y, int32_t mode,
                          Chain* chain);
    // Shows the message, after the error formatter (ReportError) or as it
    // is (TellAsIs); a quiet loader only notes the failure.
    void ReportError(const CStringUTF8& message);
    void TellAsIs(const CStringUTF8& message);

    ILayer* workLayer_ = nullptr;
    bool quiet_ = false;
    bool failed_ = false;
};

class CSprite;

// A new sprite of the kind around a layer that was made for it, at the
// priority (-1 keeps it out of the display list): a texture sprite owns its
// texture layer. Null, the layer freed, when it cannot be made.
CSprite* MakeSpriteAround(std::unique_ptr<ILayer> layer, int32_t kind, int32_t priority);

class CSpriteLayerFile : public CLayerFile {
public:
    using CLayerFile::CLayerFile;
    ~CSpriteLayerFile() override = default;

    // Loads the picture into the sprite's own layer and gives the sprite back
    // (its priority unchanged). Without a sprite, makes one of the kind around
    // a new layer sized to the picture (a texture sprite owns its texture
    // layer), sets the priority (-1 keeps it out of the display list) and
    // gives it to the caller. Null when the picture cannot be loaded.
    virtual CSprite* LoadSpriteLayerPicture(CStringUTF8 name, CSprite* sprite, int32_t kind,
                                            int32_t renderTarget, int32_t priority, RECT* rectOut,
                                            int32_t x, int32_t y, int32_t mode);
};
