#include "render/layer_file.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "render/akb.h"
#include "render/create_part.h"
#include "render/dib.h"
#include "render/texture_layer.h"

namespace {

CCriticalSection g_hookLock;
ITextureLayerFactory* g_textureFactory = nullptr;
CLayerFile::ErrorFormatter g_errorFormatter;

CStringUTF8 UpperCase(const CStringUTF8& s) {
    CStringUTF8 u = s;
    u.MakeUpper();
    return u;
}

// A picture that left every pixel of a main-memory layer one colour other
// than transparent black (a black screen) is kept as a fill of the whole
// layer with that colour, which the layer holds without its pixels (CDIB).
// A picture of more colours differs early, mostly within its first row, so
// the look costs little.
void KeepOneColour(ILayer* layer) {
    if (layer == nullptr || layer->GetKind() == kLayerTexture || layer->IsOneColour(nullptr))
        return;
    const int32_t w = layer->GetWidth(), h = layer->GetHeight();
    if (w < 1 || h < 1 || layer->GetBits() == nullptr) return;
    const uint8_t* first = layer->GetPixelPtr(0, 0);
    uint32_t colour;
    std::memcpy(&colour, first, 4);
    if (colour == 0) return;
    for (int32_t x = 1; x < w; ++x)
        if (std::memcmp(first + 4 * static_cast<size_t>(x), first, 4) != 0) return;
    const size_t rowBytes = 4 * static_cast<size_t>(w);
    for (int32_t y = 1; y < h; ++y)
        if (std::memcmp(layer->GetPixelPtr(0, y), first, rowBytes) != 0) return;
    layer->FillRect(0, 0, w, h, colour, 1);
}

}  // namespace

// ---- ILayerBuffer ----

ILayerBuffer::~ILayerBuffer() {
    delete[] data_;
}

void ILayerBuffer::Allocate(uint32_t size) {
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
    data_ = new (std::nothrow) uint8_t[size ? size : 1];
    if (!data_) throw CStringUTF8("ファイルバッファの作成に失敗しました");
    size_ = size;
}

// ---- layer factory ----

void SetTextureLayerFactory(ITextureLayerFactory* factory) {
    CLockGuard lock(g_hookLock);
    g_textureFactory = factory;
}

ILayer* CreateLayerByKind(int32_t kind) {
    switch (kind) {
        case kLayerDIB:
            return new (std::nothrow) CDIB;
        case kLayerDIBDC:
            return new (std::nothrow) CDIBDC;
        case kLayerTexture: {
            CLockGuard lock(g_hookLock);
            return g_textureFactory != nullptr ? g_textureFactory->MakeTextureLayer() : nullptr;
        }
        default:
            return nullptr;
    }
}

// ---- CLayerFile ----

// The pictures being loaded, outermost first: a difference picture whose
// base is already among them would never finish.
struct CLayerFile::Chain {
    std::vector<CStringUTF8> names;
};

void CLayerFile::SetErrorFormatter(ErrorFormatter formatter) {
    CLockGuard lock(g_hookLock);
    g_errorFormatter = std::move(formatter);
}

void CLayerFile::TellAsIs(const CStringUTF8& message) {
    failed_ = true;
    if (!quiet_) ShowMessageBox(0, message);
}

void CLayerFile::ReportError(const CStringUTF8& message) {
    failed_ = true;
    if (quiet_) return;
    ErrorFormatter formatter;
    {
        CLockGuard lock(g_hookLock);
        formatter = g_errorFormatter;
    }
    ShowMessageBox(0, formatter ? formatter(message) : message);
}

int32_t CLayerFile::ReadFileToBuffer(CStringUTF8 name, ILayerBuffer& buffer) {
    try {
        OpenEntry(name);
        buffer.Allocate(GetSize());
        if (Current()) Read(buffer.GetData());
        CloseEntry();
        return 1;
    } catch (const CStringBase& message) {
        CloseEntry();
        ReportError(CStringUTF8(message.Str()));
    } catch (const char* message) {
        CloseEntry();
        ReportError(CStringUTF8(message));
    }
    return 0;
}

ILayer* CLayerFile::LoadPicture(CStringUTF8 name, ILayer* layer, int32_t kind, int32_t renderTarget,
                                RECT* rectOut, int32_t x, int32_t y, int32_t mode) {
    Chain chain;
    failed_ = false;
    ILayer* loaded = LoadPictureIn(name, layer, kind, renderTarget, rectOut, x, y, mode, &chain);
    KeepOneColour(loaded);
    return loaded;
}

ILayer* CLayerFile::LoadPictureIn(const CStringUTF8& name, ILayer* layer, int32_t kind,
                                  int32_t renderTarget, RECT* rectOut, int32_t x, int32_t y,
                                  int32_t mode, Chain* chain) {
    ILayerBuffer file;
    if (!ReadFileToBuffer(name, file)) return nullptr;
    CAkb akb(file.GetData(), file.GetSize());
    CStringUTF8 baseName;
    if (!akb.IsWellFormed() || !akb.IsWithinSizeLimit() ||
        (akb.IsDifference() && !akb.GetBaseName(baseName))) {
        // A broken or oversized header is told like a file that cannot be
        // read, so the game maker learns which picture to mend.
        ReportError(ReadErrorMessage(name));
        return nullptr;
    }
    if (quiet_ && akb.IsDifference()) {
        failed_ = true;
        return nullptr;
    }

    if (x == -1) x = 0;
    if (y == -1) y = 0;
    const AKB_HEADER& h = *akb.GetHeader();
    const int64_t right = int64_t{x} + h.width, bottom = int64_t{y} + h.height;
    CStringUTF8 rangeError = MakeFormattedString(
        "LoadPicture image range error : %s\n"
        "  Image range > Left = %4d, Top = %4d, Right = %4d, Bottom = %4d\n",
        name.c_str(), x, y, static_cast<int>(right), static_cast<int>(bottom));
    if (x < 0 || y < 0 || right < 1 || bottom < 1) {
        TellAsIs(rangeError);
        return nullptr;
    }

    // A layer made here belongs to the caller only once the load succeeds.
    std::unique_ptr<ILayer> made;
    if (!layer) {
        made.reset(CreateLayerByKind(kind));
        if (!made) return nullptr;
        try {
            if (kind == kLayerTexture) {
                ITextureLayerFactory* factory;
                {
                    CLockGuard lock(g_hookLock);
                    factory = g_textureFactory;
                }
                if (factory == nullptr) return nullptr;
                factory->CreateTextureLayer(made.get(), h.width, h.height, renderTarget);
            } else {
                made->Create(h.width, h.height);
            }
        } catch (const CStringBase& message) {
            ReportError(CStringUTF8(message.Str()));
            return nullptr;
        }
        layer = made.get();
    } else if (layer->GetWidth() < right || layer->GetHeight() < bottom) {
        rangeError += MakeFormattedString(
            "  Layer range > Left = %4d, Top = %4d, Right = %4d, Bottom = %4d\n", 0, 0,
            layer->GetWidth(), layer->GetHeight());
        TellAsIs(rangeError);
        return nullptr;
    }

    chain->names.push_back(UpperCase(name));
    bool ok = true;
    bool cutShort = false;
    layer->Lock();
    if (!akb.IsDifference()) {
        ok = akb.Decode(layer, x, y, rectOut, mode, &cutShort);
    } else {
        CStringUTF8 base = UpperCase(baseName);
        for (const CStringUTF8& n : chain->names)
            if (n == base) ok = false;
        // A base that is this picture or one being loaded around it can never
        // be read: told like a file that cannot be read.
        if (!ok) ReportError(ReadErrorMessage(name));
        if (ok) {
            // The base goes into the same layer first; a base that cannot be
            // loaded has been reported and the difference still applies.
            LoadPictureIn(baseName, layer, kind, renderTarget, rectOut, x, y, mode, chain);
            std::unique_ptr<CDIB> temporary;
            ILayer* work = workLayer_;
            const int32_t rx = x + h.left, ry = y + h.top;
            const int32_t w = h.right - h.left, rows = h.bottom - h.top;
            if (!work) {
                temporary = std::make_unique<CDIB>();
                try {
                    temporary->Create(rx + w, ry + rows);
                } catch (const CStringBase&) {
                    ok = false;
                }
                work = temporary.get();
            }
            // Pure green pixels of a difference are transparent.
            ok = ok && akb.Decode(work, x, y, nullptr, mode, &cutShort);
            if (ok) layer->BltColorKey(rx, ry, w, rows, work, rx, ry, 0x00FF00);
        }
    }
    if (ok && rectOut) {
        *rectOut = mode == 0
                       ? RECT{h.left, h.top, h.right, h.bottom}
                       : RECT{x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    }
    layer->Unlock();
    chain->names.pop_back();
    // Pixel data that ends early: what was decoded stays, and the file is
    // named so that it can be mended.
    if (cutShort) ReportError(ReadErrorMessage(name));
    if (!ok) return nullptr;
    made.release();
    return layer;
}

// ---- CSpriteLayerFile ----

CSprite* CSpriteLayerFile::LoadSpriteLayerPicture(CStringUTF8 name, CSprite* sprite, int32_t kind,
                                                  int32_t renderTarget, int32_t priority,
                                                  RECT* rectOut, int32_t x, int32_t y,
                                                  int32_t mode) {
    if (sprite != nullptr) {
        // A sprite without a layer of its own has nothing to load into.
        auto* held = dynamic_cast<CSpriteLayer*>(sprite);
        ILayer* layer = held != nullptr ? held->GetLayer() : nullptr;
        if (layer == nullptr) return nullptr;
        return LoadPicture(name, layer, kind, renderTarget, rectOut, x, y, mode) ? sprite : nullptr;
    }
    return MakeSpriteAround(std::unique_ptr<ILayer>(LoadPicture(name, nullptr, kind, renderTarget,
                                                                rectOut, x, y, mode)),
                            kind, priority);
}

CSprite* MakeSpriteAround(std::unique_ptr<ILayer> layer, int32_t kind, int32_t priority) {
    if (!layer) return nullptr;
    std::unique_ptr<CSprite> made(CreateSpriteLayer(kind));
    if (!made) return nullptr;
    if (kind == kLayerTexture) {
        auto* texture = dynamic_cast<CTextureLayer*>(layer.get());
        if (texture == nullptr) return nullptr;
        auto* owner = static_cast<CSpriteTexture*>(made.get());
        owner->AttachTexture(texture);
        owner->SetTextureOwned(1);
        layer.release();
    } else {
        static_cast<CSpriteLayer*>(made.get())->AttachLayer(layer.release(), 0, 0, 0);
    }
    made->SetPriority(priority);
    return made.release();
}
