// Software layers: 32-bit BGRA pixel surfaces with bottom-up rows, and the
// family of rectangle operations every layer class shares (copies, alpha
// blends, the photo-editing blend modes, alpha-channel arithmetic, fills and
// colour filters).
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

class CDeviceContext;
using HDC = CDeviceContext*;

// T[a][b] = floor(a * b / 255): the one table every blend reads. Built once,
// by the first layer constructed in the process.
extern uint8_t MultiplyTable255[256][256];
using MultiplyTable = const uint8_t (*)[256];

// The header that describes a layer's pixels, as a device-independent bitmap
// describes them.
constexpr uint32_t BI_RGB = 0;
struct BITMAPINFOHEADER {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;  // positive: rows stored bottom-up
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 32;
    uint32_t biCompression = BI_RGB;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// Layer kinds as GetKind reports them.
enum : int32_t { kLayerDIB = 0, kLayerDIBDC = 1, kLayerTexture = 2 };

class ILayer {
public:
    ILayer();
    virtual ~ILayer();
    ILayer(const ILayer&) = delete;
    ILayer& operator=(const ILayer&) = delete;

    // Pixels and geometry. Pixel (x, y) lies at GetBits() + GetPixelOffset(x, y)
    // and the next row (y + 1) GetPitch() bytes further.
    virtual void Create(int32_t width, int32_t height) = 0;
    virtual void Destroy() = 0;
    virtual int32_t GetKind() = 0;
    virtual ptrdiff_t GetPixelOffset(int32_t x, int32_t y);
    virtual ptrdiff_t GetPitch();
    virtual uint8_t* GetPixelPtr(int32_t x, int32_t y);
    virtual uint8_t* GetBits() = 0;
    virtual HDC GetDC() { return nullptr; }
    virtual BITMAPINFOHEADER* GetBitmapInfo() { return &header_; }
    virtual int32_t GetWidth() { return header_.biWidth; }
    virtual int32_t GetHeight() { return header_.biHeight; }
    virtual int32_t GetStride() { return header_.biWidth * header_.biBitCount / 8; }
    virtual int32_t Lock() { return 0; }
    virtual int32_t Unlock() { return 0; }
    virtual void Resize(int32_t width, int32_t height);
    virtual std::pair<int32_t, int32_t> GetSize() { return {width_, height_}; }
    virtual MultiplyTable GetMultiplyTable() { return MultiplyTable255; }
    // True when every pixel is one colour (0xAARRGGBB, written to `colour`
    // when given) that the layer keeps without writing it into its pixels: a
    // draw from it can use the colour, where GetBits would write them first.
    // The blits that read a source read such a layer as rows of its colour.
    virtual bool IsOneColour(uint32_t* colour) {
        (void)colour;
        return false;
    }

    // The blit family. Every operation takes the destination rectangle first
    // (dx, dy, w, h), then the source layer and its corner when it has one.
    // Rectangles are clipped to every layer involved: the part that lies
    // inside is drawn exactly as if nothing had been cut off, and nothing
    // outside any layer is touched. All but the five alpha-channel operations
    // (BltAlphaChannelScaled to BltAddAlphaOpacity) mark the destination
    // modified when they draw.
    virtual void BltCopy(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                         int32_t sy, int32_t mode);
    virtual void BltAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                          int32_t sy);
    virtual void BltNonTransparent(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                   int32_t sx, int32_t sy);
    virtual void BltAlphaCopy(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                              int32_t sy);
    virtual void BltOpacity(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                            int32_t sy, int32_t opacity, int32_t withAlpha);
    // Moves from the base layer (read at dx, dy) toward the source.
    virtual void BltCrossFade(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                              int32_t sy, int32_t opacity, ILayer* base);
    virtual void BltAlphaOpacity(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                 int32_t sx, int32_t sy, int32_t opacity);
    virtual void BltAlphaOver(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                              int32_t sy, int32_t opacity);
    virtual void BltMultiply(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                             int32_t sy, int32_t opacity);
    virtual void BltSubtract(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                             int32_t sy, int32_t opacity);
    virtual void BltScreen(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                           int32_t sy, int32_t opacity);
    virtual void BltOverlay(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                            int32_t sy, int32_t opacity);
    virtual void BltColorDodge(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                               int32_t sx, int32_t sy, int32_t opacity);
    virtual void BltColorBurn(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                              int32_t sy, int32_t opacity);
    virtual void BltDarken(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                           int32_t sy, int32_t opacity);
    virtual void BltLighten(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                            int32_t sy, int32_t opacity);
    virtual void BltSoftLight(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                              int32_t sy, int32_t opacity);
    virtual void BltHardLight(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                              int32_t sy, int32_t opacity);
    virtual void BltExclusion(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                              int32_t sy, int32_t opacity);
    virtual void BltAlphaChannelScaled(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                       int32_t sx, int32_t sy, float factor);
    virtual void BltAlphaChannel(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                 int32_t sx, int32_t sy, int32_t opacity);
    virtual void BltAddAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                             int32_t sy);
    virtual void BltMultiplyAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                  int32_t sx, int32_t sy);
    virtual void BltAddAlphaOpacity(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                    int32_t sx, int32_t sy, int32_t opacity);
    virtual void BltColorKey(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                             int32_t sy, uint32_t key);
    virtual void BltColorKeyAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                  int32_t sx, int32_t sy, uint32_t key);
    virtual void BltKeyMask(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                            int32_t sy, uint32_t key, uint32_t color);
    virtual void BltComposite(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                              int32_t sy);
    virtual void BltCompositeWeighted(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src,
                                      int32_t sx, int32_t sy, int32_t weight);
    virtual void BltGray(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                         int32_t sy);
    virtual void BlendHalfColor(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t color);
    virtual void DarkenShift(int32_t dx, int32_t dy, int32_t w, int32_t h);
    virtual void InvertRect(int32_t dx, int32_t dy, int32_t w, int32_t h);
    virtual void BltInvert(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                           int32_t sy);
    virtual void GrayscaleRect(int32_t dx, int32_t dy, int32_t w, int32_t h);
    virtual void SepiaRect(int32_t dx, int32_t dy, int32_t w, int32_t h);
    virtual void ClearRect(int32_t dx, int32_t dy, int32_t w, int32_t h);
    virtual void ClearAll();
    virtual void FillRect(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t color,
                          int32_t withAlpha);
    virtual void FillRectAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t color);
    virtual void SetAlphaRect(int32_t dx, int32_t dy, int32_t w, int32_t h, uint32_t alpha);
    virtual void HalveAlphaRect(int32_t dx, int32_t dy, int32_t w, int32_t h);

    virtual void SetModified(int32_t value) { modified_ = value; }
    virtual int32_t IsModified() { return modified_; }

protected:
    // Fills the header for a width x height surface of 32-bit pixels.
    void SetHeader(int32_t width, int32_t height);
    // The recorded size that Resize writes and GetSize reads.
    void RecordSize(int32_t width, int32_t height) {
        width_ = width;
        height_ = height;
    }

private:
    struct Frame;
    // Clips the rectangle to this layer and (when given) the source.
    bool ClipFrame(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                   int32_t sy, Frame& frame);
    template <class RowOp>
    void RunRows(const Frame& frame, ILayer* src, bool markModified, RowOp&& op);
    template <class RowOp>
    void RunSourceOp(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                     int32_t sy, bool markModified, RowOp&& op);
    // da <- sa over the rectangle; BltAlphaCopy marks the destination
    // modified, the alpha-channel operations that hand over to it do not.
    void CopyAlpha(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                   int32_t sy, bool markModified);
    template <class RowOp>
    void RunFillOp(int32_t dx, int32_t dy, int32_t w, int32_t h, RowOp&& op);
    template <class PixelFn>
    void RunBlendMode(int32_t dx, int32_t dy, int32_t w, int32_t h, ILayer* src, int32_t sx,
                      int32_t sy, int32_t opacity, PixelFn&& f);

    int32_t modified_ = 1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    BITMAPINFOHEADER header_;
};
