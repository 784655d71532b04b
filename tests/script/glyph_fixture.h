// A document that draws script text with glyphs: five fonts over a glyph
// source whose every glyph is a solid box, and a sprite layer registered
// under one number. The drawing itself is the script document's own.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "render/font_dib.h"
#include "render/sprite_layer.h"

// Each glyph is an opaque box one pixel inside its cell: a one-column
// character half as wide as a two-column one. A space has no outline.
class BoxGlyphs : public IGlyphSource {
public:
    static constexpr int32_t kAscent = 10;

    plat::FontHandle CreateFont(const plat::LogFont& lf) override {
        fonts_.push_back(lf);
        return fonts_.size();
    }
    void DeleteFont(plat::FontHandle) override {}
    bool GetTextMetrics(plat::FontHandle, plat::TextMetrics* tm) override {
        *tm = plat::TextMetrics{};
        tm->ascent = kAscent;
        return true;
    }
    uint32_t GetGlyphOutline(plat::FontHandle font, uint32_t ch, uint32_t, plat::GlyphMetrics* gm,
                             uint32_t size, void* buffer) override {
        if (ch == ' ' || font == plat::kNoFont || font > fonts_.size()) return 0;
        const plat::LogFont& lf = fonts_[font - 1];
        const int32_t w = BoxWidth(lf.width, IsWideCodePoint(ch) ? 2 : 1);
        const int32_t h = lf.height - 2;
        if (w <= 0 || h <= 0) return 0;
        *gm = plat::GlyphMetrics{};
        gm->blackBoxX = static_cast<uint32_t>(w);
        gm->blackBoxY = static_cast<uint32_t>(h);
        gm->originX = 1;
        gm->originY = kAscent - 1;
        const uint32_t pitch = (static_cast<uint32_t>(w) + 3) & ~3u;
        const uint32_t needed = pitch * static_cast<uint32_t>(h);
        if (buffer == nullptr) return needed;
        if (size < needed) return plat::kGdiError;
        std::fill_n(static_cast<uint8_t*>(buffer), needed, uint8_t{64});
        return needed;
    }
    uint32_t GetGlyphIndex(plat::FontHandle, char32_t cp) override { return cp; }
    bool FindFontFamily(const std::u16string&, std::u16string*) override { return false; }

    // The box of a character of the columns in a font of the character width.
    static int32_t BoxWidth(int32_t fontWidth, int32_t columns) { return fontWidth * columns - 2; }

private:
    std::vector<plat::LogFont> fonts_;
};

class GlyphDocument : public LibraryDocument {
public:
    static constexpr int32_t kLayerNumber = 3;

    // One text handed to the drawing: where it began and where the pen was left.
    struct Run {
        std::string text;
        int32_t x, y, endX, endY;
        bool operator==(const Run&) const = default;
    };

    BoxGlyphs glyphs;
    std::array<std::unique_ptr<CFontDIB>, 5> fonts;
    CSpriteLayer sprite;
    std::vector<Run> runs;
    int32_t selector = 0;

    GlyphDocument(int32_t width, int32_t height) {
        for (auto& font : fonts) {
            font = std::make_unique<CFontDIB>(glyphs);
            font->Create("Box");
        }
        sprite.Create(0, 0, width, height, -1);
    }
    // Cell sizes of the text fonts and of the ruby font.
    void SetFonts(int32_t w, int32_t h, int32_t rubyW, int32_t rubyH) {
        for (int i = 0; i < 4; ++i) fonts[i]->SetFont(w, h);
        fonts[4]->SetFont(rubyW, rubyH);
    }

    CFontDIB* TextFont(int32_t index) override {
        return index >= 0 && index < 5 ? fonts[index].get() : nullptr;
    }
    int32_t FontSelector() const override { return selector; }
    ILayer* TextLayer(int32_t number) override {
        return number == kLayerNumber ? sprite.GetLayer() : nullptr;
    }
    void DrawScriptText(tagDRAW_TEXT_PARAM& r, bool ruby) override {
        Run run{r.text.Str(), r.x, r.y, 0, 0};
        CScriptDocument::DrawScriptText(r, ruby);
        run.endX = r.x;
        run.endY = r.y;
        runs.push_back(run);
        drawn.push_back(run.text);
    }

    // 1 where the layer holds a visible pixel, row by row from the top.
    std::vector<uint8_t> Coverage() {
        ILayer& layer = *sprite.GetLayer();
        std::vector<uint8_t> mask;
        for (int32_t y = 0; y < layer.GetHeight(); ++y) {
            for (int32_t x = 0; x < layer.GetWidth(); ++x)
                mask.push_back(layer.GetPixelPtr(x, y)[3] != 0);
        }
        return mask;
    }
    std::vector<uint8_t> Pixels() {
        ILayer& layer = *sprite.GetLayer();
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < layer.GetHeight(); ++y) {
            const uint8_t* row = layer.GetPixelPtr(0, y);
            bytes.insert(bytes.end(), row, row + layer.GetWidth() * 4);
        }
        return bytes;
    }
};
