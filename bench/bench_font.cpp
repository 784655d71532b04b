// Drawing text: 1000 distinct Japanese characters at a 32 x 32 cell with an
// edge, blended into a layer, on one core (goal: at least 10,000 characters
// a second). Reference: fetching the same glyphs' grey bitmaps from the
// font alone, which is what every character costs at the least.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

void BM_DrawTextEdge(benchmark::State& state) {
    const std::vector<CStringUTF8> texts = AsTexts(JapaneseCharacters());
    CFontDIB font;
    font.Create("ＭＳ ゴシック");
    font.SetFont(32, 32);
    CDIB target;
    target.Create(1920, 1080);
    target.FillRect(0, 0, 1920, 1080, 0xFF404040, 1);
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
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
    state.counters["characters"] = static_cast<double>(texts.size());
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
