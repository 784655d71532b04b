// The glyph renderer of one face in three weights: draws one character cell
// at a time into a software layer, plain, with a one-pixel edge or with a
// shadow. Each glyph is first rendered as colour plus coverage alpha into the
// object's own 128 x 128 font layer, then blended from there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/string.h"
#include "platform/font.h"

class CDIBDC;
class ILayer;

// Where glyphs come from: the platform's fonts, or a stand-in in tests.
class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;
    virtual plat::FontHandle CreateFont(const plat::LogFont& logFont) = 0;
    virtual void DeleteFont(plat::FontHandle font) = 0;
    virtual bool GetTextMetrics(plat::FontHandle font, plat::TextMetrics* metrics) = 0;
    virtual uint32_t GetGlyphOutline(plat::FontHandle font, uint32_t ch, uint32_t format,
                                     plat::GlyphMetrics* metrics, uint32_t bufferSize,
                                     void* buffer) = 0;
    virtual uint32_t GetGlyphIndex(plat::FontHandle font, char32_t codePoint) = 0;
    virtual bool FindFontFamily(const std::u16string& faceName, std::u16string* reportedName) = 0;

    // The installed fonts.
    static IGlyphSource& System();
};

// DrawText style bits.
enum : uint32_t {
    kFontBold = 0x01,
    kFontEdge = 0x02,
    kFontBlend = 0x04,
    kFontShadow = 0x08,
    kFontHeavy = 0x10,
};

class CFontDIB {
public:
    // Side of the font layer, and so the largest cell that can be drawn.
    static constexpr int32_t kLayerSide = 128;

    CFontDIB();
    explicit CFontDIB(IGlyphSource& source);
    ~CFontDIB();
    CFontDIB(const CFontDIB&) = delete;
    CFontDIB& operator=(const CFontDIB&) = delete;

    // Makes the font layer and takes the face name, spelt as the system
    // reports it when an installed font answers to it. Throws a
    // CExecException when the layer cannot be had.
    bool Create(const CStringUTF8& faceName);
    // Sets the W x H cell and makes the three fonts for it. A font the
    // system refuses is reported in a message box and stays empty (it then
    // draws nothing). Returns 1.
    int32_t SetFont(int32_t width, int32_t height);
    // Draws the first character of the text with the top-left corner of its
    // cell at (x, y). Colours are 0x00RRGGBB; flags are the kFont bits.
    void DrawText(CStringUTF8 character, int32_t x, int32_t y, uint32_t colour, uint32_t edgeColour,
                  ILayer* layer, uint32_t flags);

    int32_t GetCellWidth() const { return width_; }
    int32_t GetCellHeight() const { return height_; }
    // The rows a cell is drawn with: the cell height, or, when the font's
    // own cell is taller (a face standing in for another whose letters
    // reach below the em it is sized by), that cell and the two rows an
    // edge reaches below it.
    int32_t GetDrawnHeight() const { return drawnHeight_; }
    const CStringUTF8& GetFaceName() const { return faceName_; }
    ILayer* GetFontLayer() const;

private:
    void DeleteFonts();
    // Where a glyph's pixels go in the font layer (x0..x1, y0..y1; empty
    // when x0 == x1) and where its grey levels start in glyphBits_.
    struct GlyphBox {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        size_t offset = 0, pitch = 0;
    };
    // Fetches the character's glyph into glyphBits_ and box_ (an empty box
    // for a blank cell); false when there is nothing to draw.
    bool FetchGlyph(uint32_t codePoint, plat::FontHandle font);
    // Clears the font layer and writes the fetched glyph into it in the
    // colour, alpha from its coverage.
    void PaintGlyph(uint32_t colour);

    std::unique_ptr<CDIBDC> layer_;
    plat::FontHandle fonts_[3] = {plat::kNoFont, plat::kNoFont, plat::kNoFont};
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t drawnHeight_ = 0;
    CStringUTF8 faceName_;
    IGlyphSource* source_;
    std::vector<uint8_t> glyphBits_;
    GlyphBox box_;
    // What the font layer may hold other than zeros (all of it at first).
    GlyphBox painted_;
    // The fetched glyph is in the font layer (in some colour).
    bool boxPainted_ = false;
};
