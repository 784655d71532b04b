// Laying out and drawing one page of the engine's own text: three lines of
// ten outlined 32-pixel characters from a language table into a 1920 x 1080
// text layer (goal: under 2 ms a page). Reference: the same 30 glyphs
// blended once each from the same sheets, without layout or outline.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "render/dib.h"
#include "render/glyph_sheets.h"
#include "script/lib/script_document.h"
#include "tests/tools/map_writer.h"
#include "ui/glyph_draw.h"
#include "ui/language_table.h"
#include "ui/message_text.h"

namespace {

const std::u16string kPage = u"夜明けの港に霧が降る\\n遠くの灯台だけが光る\\n約束の船はもうすぐだ";

class PageDocument : public CScriptDocument {
public:
    PageDocument() {
        layer.Create(1920, 1080);
        const int32_t values[][2] = {{30, 36},   {31, 40},   {32, 0x101830}, {33, 0xF4F0E6},
                                     {34, 32},   {35, 40},   {46, 40},       {47, 16},
                                     {48, 1880}, {49, 1000}, {53, 5}};
        for (const auto& [index, value] : values)
            variables.systemValues[index] = SCRIPT_VALUE(value);
    }
    ILayer* TextLayer(int32_t n) override { return n == 5 ? &layer : nullptr; }
    void StartPage() {
        variables.systemValues[50] = SCRIPT_VALUE(40);
        variables.systemValues[51] = SCRIPT_VALUE(16);
    }
    CDIB layer;
};

std::unique_ptr<LANGUAGE_TABLE_HOLDER> PageTable() {
    auto holder = std::make_unique<LANGUAGE_TABLE_HOLDER>();
    holder->table = std::make_unique<CLanguageTable>();
    const std::string file = BuildLanguageTable({{1, kPage}});
    holder->table->SetLanguage(3, std::vector<uint8_t>(file.begin(), file.end()));
    return holder;
}

void BM_OutlinedPage(benchmark::State& state) {
    auto holder = PageTable();
    PageDocument doc;
    CMessageText text(doc, holder.get(), 3);
    doc.StartPage();
    text.LayoutMessage(1);  // the sheets are filled on this first page
    for (auto _ : state) {
        doc.StartPage();
        text.LayoutMessage(1);
    }
    state.counters["characters"] = 30;
}
BENCHMARK(BM_OutlinedPage)->Unit(benchmark::kMillisecond);

void BM_PlainGlyphs(benchmark::State& state) {
    SetGlyphSize(32);
    PrepareGlyphs(kPage);
    const GlyphSheets& sheets = GetGlyphSheets(32);
    ILayer* full = sheets.GetSheet(GlyphSheets::kFullWidthSheet);
    CDIB layer;
    layer.Create(1920, 1080);
    std::u16string glyphs;
    for (size_t i = 0; i < kPage.size(); ++i) {
        if (kPage[i] == u'\\') {
            ++i;
            continue;
        }
        glyphs.push_back(kPage[i]);
    }
    for (auto _ : state) {
        int32_t n = 0;
        for (char16_t c : glyphs) {
            const RECT cell = sheets.GetCellRect(c);
            layer.BltComposite(40 + 36 * (n % 10), 16 + 40 * (n / 10), 32, 32, full, cell.left,
                               cell.top);
            ++n;
        }
    }
    state.counters["characters"] = static_cast<double>(glyphs.size());
}
BENCHMARK(BM_PlainGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
