// Drawing text: 1000 distinct Japanese characters at a 32 x 32 cell with an
// edge, blended into a layer, on one core. Reference, measured first in the
// same run: FreeType's own FT_Load_Char with rendering and the engine's load
// flags (outlines only, light target), same font, same size; the drawing
// prints its speed as a multiple of that call's ("x_freetype", goal at
// least 0.6). Also printed: the engine's glyph bitmap fetch alone.
#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <string>
#include <vector>

#include "reference_rate.h"
#include "core/string.h"
#include "platform/font.h"
#include "render/dib.h"
#include "render/font_dib.h"

namespace {

constexpr int kCount = 1000;

// Kana, then common ideographs, as far as the installed font has them.
std::vector<char32_t> JapaneseCharacters() {
    plat::LogFont lf;
    lf.height = 32;
    lf.faceName = u"ＭＳ ゴシック";
    plat::FontHandle font = plat::CreateFontIndirect(lf);
    std::vector<char32_t> out;
    for (char32_t cp = 0x3041; cp < 0xA000 && out.size() < kCount; ++cp) {
        if (cp == 0x3097) cp = 0x30A1;  // past the hiragana
        if (cp == 0x30FB) cp = 0x4E00;  // past the katakana
        if (plat::GetGlyphIndex(font, cp) != 0) out.push_back(cp);
    }
    plat::DeleteFont(font);
    return out;
}

std::vector<CStringUTF8> AsTexts(const std::vector<char32_t>& cps) {
    std::vector<CStringUTF8> texts;
    for (char32_t cp : cps) texts.emplace_back(std::u16string(1, static_cast<char16_t>(cp)));
    return texts;
}

// The file the engine serves "ＭＳ ゴシック" from: the Japanese monospace font.
std::string JapaneseFontFile() {
    std::string path;
    FcInit();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

void BM_FreeTypeLoadChar(benchmark::State& state) {
    const std::vector<char32_t> cps = JapaneseCharacters();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, JapaneseFontFile().c_str(), 0, &face) != 0) {
        state.SkipWithError("no Japanese font");
        return;
    }
    // The engine's size for a 16 x 32 cell: the height is the Windows ascent
    // plus descent, the width the average character width.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const FT_Long em = face->units_per_EM;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = 32 * 64 * em / (os2->usWinAscent + os2->usWinDescent);
    request.width = 16 * 64 * em / os2->xAvgCharWidth;
    FT_Request_Size(face, &request);
    reference_rate::Timer timer;
    for (auto _ : state) {
        for (char32_t cp : cps) {
            FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    const double items = static_cast<double>(state.iterations()) * static_cast<double>(cps.size());
    reference_rate::Record("freetype", timer.Seconds() / items);
    state.SetItemsProcessed(static_cast<int64_t>(items));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadChar)->Unit(benchmark::kMillisecond);

void BM_DrawTextEdge(benchmark::State& state) {
    const std::vector<CStringUTF8> texts = AsTexts(JapaneseCharacters());
    CFontDIB font;
    font.Create("ＭＳ ゴシック");
    font.SetFont(32, 32);
    CDIB target;
    target.Create(1920, 1080);
    target.FillRect(0, 0, 1920, 1080, 0xFF404040, 1);
    reference_rate::Timer timer;
    for (auto _ : state) {
        int x = 0, y = 0;
        for (const CStringUTF8& text : texts) {
            font.DrawText(text, x, y, 0xFFFFFF, 0x000000, &target, kFontEdge | kFontBlend);
            x += 34;
            if (x + 34 > 1920) {
                x = 0;
                y = (y + 34) % (1080 - 34);
            }
        }
    }
    const double items =
        static_cast<double>(state.iterations()) * static_cast<double>(texts.size());
    state.SetItemsProcessed(static_cast<int64_t>(items));
    state.counters["characters"] = static_cast<double>(texts.size());
    const double times = reference_rate::TimesReference("freetype", timer.Seconds() / items);
    if (times > 0) state.counters["x_freetype"] = 1 / times;
}
BENCHMARK(BM_DrawTextEdge)->Unit(benchmark::kMillisecond);

void BM_GlyphBitmapsOnly(benchmark::State& state) {
    const std::vector<char32_t> cps = JapaneseCharacters();
    plat::LogFont lf;
    lf.height = 32;
    lf.width = 16;
    lf.faceName = u"ＭＳ ゴシック";
    plat::FontHandle font = plat::CreateFontIndirect(lf);
    std::vector<uint8_t> bits(128 * 128);
    for (auto _ : state) {
        for (char32_t cp : cps) {
            plat::GlyphMetrics gm;
            const uint32_t size =
                plat::GetGlyphOutline(font, cp, plat::kGgoGray8Bitmap, &gm, 0, nullptr);
            if (size != plat::kGdiError && size <= bits.size()) {
                plat::GetGlyphOutline(font, cp, plat::kGgoGray8Bitmap, &gm, size, bits.data());
            }
            benchmark::DoNotOptimize(bits.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cps.size()));
    plat::DeleteFont(font);
}
BENCHMARK(BM_GlyphBitmapsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
