// Outline fonts with the rules of Windows GDI, on FreeType and fontconfig.
//
// The engine asks for fonts by GDI face names ("ＭＳ ゴシック", "SimHei",
// "Arial Unicode MS"); each is served by an installed font that covers its
// language. Sizes follow GDI, not FreeType: a positive height is the cell
// height (the font's Windows ascent + descent; for a font standing in for
// SimHei, whose cell is its em, the font's em), a width is the average
// character width (at most half the cell), and grey glyph bitmaps come in 65
// levels (0..64), top row first, each row padded to a multiple of 4 bytes.
// A face name starting with "@" is the vertical variant: full-width glyphs
// are turned 90 degrees counter-clockwise, as GDI's vertical fonts do. Every
// call is thread-safe.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// Weights with their usual numbers.
enum : int32_t { kFwNormal = 400, kFwBold = 700, kFwHeavy = 900 };
// Character sets and pitch/family bits with their usual numbers.
enum : uint8_t { kDefaultCharset = 1, kFixedPitch = 0x01, kFfModern = 0x30 };

// What a font is asked for. Only the height, width, weight and face name
// change the result; the other fields are kept for the callers' sake.
struct LogFont {
    int32_t height = 0;  // > 0 cell height, < 0 character (em) height, 0 default
    int32_t width = 0;   // average character width; 0 keeps the aspect
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = kFwNormal;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = kDefaultCharset;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::u16string faceName;  // at most 31 units are used
};

struct TextMetrics {
    int32_t height;  // ascent + descent
    int32_t ascent;
    int32_t descent;
    int32_t internalLeading;
    int32_t externalLeading;
    int32_t aveCharWidth;
    int32_t maxCharWidth;
    int32_t weight;
};

// The black box of a glyph and where it sits: its top-left corner is
// originX right of and originY above the pen on the baseline.
struct GlyphMetrics {
    uint32_t blackBoxX;
    uint32_t blackBoxY;
    int32_t originX;
    int32_t originY;
    int16_t cellIncX;
    int16_t cellIncY;
};

using FontHandle = std::uintptr_t;  // 0 is "no font"
constexpr FontHandle kNoFont = 0;

constexpr uint32_t kGgoGray8Bitmap = 6;
constexpr uint32_t kGgoGlyphIndex = 0x80;
constexpr uint32_t kGdiError = 0xFFFFFFFFu;

// Makes a font, or kNoFont when no installed font can serve it.
FontHandle CreateFontIndirect(const LogFont& logFont);
void DeleteFont(FontHandle font);

bool GetTextMetrics(FontHandle font, TextMetrics* metrics);

// The grey bitmap of a character (or, with kGgoGlyphIndex, of a glyph index)
// in the kGgoGray8Bitmap format. With no buffer it returns the bytes needed;
// with a buffer of at least that size it fills it and returns the size. A
// glyph with no pixels (a space) gives 0 and a 1 x 1 black box. kGdiError
// for no font, another format or a buffer that is too small.
uint32_t GetGlyphOutline(FontHandle font, uint32_t ch, uint32_t format, GlyphMetrics* metrics,
                         uint32_t bufferSize, void* buffer);

// The font's glyph index for a code point (any plane); 0, the missing glyph,
// when the font has none.
uint32_t GetGlyphIndex(FontHandle font, char32_t codePoint);

// GDI's enumeration of one face name: true when an installed font answers to
// it, with the name spelt as the system reports it ("@" kept); false, and
// the name untouched, when none does.
bool FindFontFamily(const std::u16string& faceName, std::u16string* reportedName);

// fontconfig reads its configuration and font caches once a process, which
// takes milliseconds of work that needs no window: PrepareFontsInBackground
// starts it on a thread of its own (the window system's set-up starts it
// while it waits for the display). InitialiseFontconfig waits for that thread
// and makes sure fontconfig is set up (released at exit); false when it
// cannot be. FinishFontPreparation waits for the thread, if any, and is
// called before the window system goes.
void PrepareFontsInBackground();
bool InitialiseFontconfig();
void FinishFontPreparation();

}  // namespace plat
