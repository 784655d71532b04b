#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/codepage.h"

namespace plat {
namespace {

// Longest face name a font request keeps (a 32-unit field with its end mark).
constexpr size_t kMaxFaceName = 31;
// Largest pixel size served; keeps a single glyph bitmap within a few megabytes.
constexpr int64_t kMaxPixels = 2048;
// Cell height of a request that gives none.
constexpr int64_t kDefaultCellHeight = 16;
// Unreferenced sizes kept for reuse before they are dropped.
constexpr size_t kSizeCacheLimit = 64;

// GDI face names the engine asks for, served by an installed font of one of
// their languages (first found wins). The first spelling is the one reported.
struct KnownFace {
    std::vector<std::string_view> spellings;
    const char* family;  // fontconfig's generic family to prefer
    std::vector<const char*> languages;
    // A font of its first language that stands in for the face is sized so
    // that its em fills the cell, whatever taller cell its own Windows
    // metrics give, so that its characters are as large as the game laid
    // them out for: SimHei's cell is its em, and the text of a language the
    // game does not know (drawn in "Arial Unicode MS") keeps the size of
    // the others.
    bool emCell = false;
};

const std::vector<KnownFace>& KnownFaces() {
    static const std::vector<KnownFace> faces = {
        {{"ＭＳ ゴシック", "MS Gothic"}, "monospace", {"ja"}},
        {{"SimHei", "黑体"}, "monospace", {"zh-cn", "ja"}, true},
        {{"Arial Unicode MS"}, "sans-serif", {"zh-cn", "ja"}, true},
    };
    return faces;
}

// One installed font file as a FreeType face, with the figures GDI sizes by.
struct FaceEntry {
    FT_Face face = nullptr;
    int32_t unitsPerEm = 0;
    int32_t winAscent = 0;
    int32_t winDescent = 0;
    // The typographic ascender and descender (the em box of a Chinese or
    // Japanese face), both positive.
    int32_t typoAscent = 0;
    int32_t typoDescent = 0;
    int32_t avgCharWidth = 0;
    int32_t weightClass = kFwNormal;
    // Which glyph the face's slot holds now, so that a size query followed
    // by the fetch of the same glyph renders it once.
    uint64_t slotSize = 0;
    uint32_t slotGlyph = 0;
    bool slotRotated = false;
    bool slotVertical = false;
    FT_Pos slotStrength = 0;
};

// One pixel size of a face, shared by the fonts that use it.
struct SizeEntry {
    FaceEntry* face = nullptr;
    FT_Size size = nullptr;
    uint64_t serial = 0;
    int refs = 0;
};

// The installed font a face name resolves to.
struct Resolved {
    bool found = false;
    std::string file;
    int index = 0;
    std::u16string reported;  // empty: GDI would not enumerate the name
    bool emCell = false;      // sized with its em as the cell (KnownFace)
};

struct Font {
    SizeEntry* size;
    TextMetrics metrics;
    FT_Pos xPpem;     // requested pixels per em, 26.6
    FT_Pos strength;  // synthesised emboldening, 26.6 (0: none)
    // The descent of the em box's split, which a turned glyph's box is moved
    // by (the reported descent may reach lower, see FaceCell).
    int32_t turnDescent;
    bool vertical;
};

struct FontSystem {
    std::mutex lock;
    bool initialised = false;
    std::thread preparing;  // fontconfig's set-up started ahead of the first font
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::map<std::tuple<std::string, int>, std::unique_ptr<FaceEntry>> faces;
    std::map<std::tuple<FaceEntry*, FT_Pos, FT_Pos>, std::unique_ptr<SizeEntry>> sizes;
    std::map<std::tuple<std::u16string, bool>, Resolved> names;
    uint64_t nextSerial = 1;
};

FontSystem& System() {
    static FontSystem* system = new FontSystem;  // lives for the whole process
    return *system;
}

// fontconfig's own current configuration, released when the process ends
// (its start-up allocations are not all reachable otherwise).
bool SetUpFontconfig() {
    if (!FcInit()) return false;
    static std::once_flag released;
    std::call_once(released, [] { std::atexit(FcFini); });
    return true;
}

void JoinPreparation(FontSystem& s) {
    if (s.preparing.joinable()) s.preparing.join();
}

bool Initialise(FontSystem& s) {
    if (!s.initialised) {
        s.initialised = true;
        JoinPreparation(s);
        if (FT_Init_FreeType(&s.library) != 0) s.library = nullptr;
        if (SetUpFontconfig()) s.config = FcConfigGetCurrent();
    }
    return s.library != nullptr && s.config != nullptr;
}

}  // namespace

void PrepareFontsInBackground() {
    FontSystem& s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.initialised || s.preparing.joinable()) return;
    try {
        s.preparing = std::thread([] { SetUpFontconfig(); });
    } catch (const std::system_error&) {
        // No thread: the first font sets fontconfig up itself.
    }
}

bool InitialiseFontconfig() {
    FontSystem& s = System();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        JoinPreparation(s);
    }
    return SetUpFontconfig();
}

void FinishFontPreparation() {
    FontSystem& s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    JoinPreparation(s);
}

namespace {

std::u16string LowerAscii(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

const KnownFace* FindKnownFace(const std::u16string& name) {
    const std::u16string lower = LowerAscii(name);
    for (const KnownFace& known : KnownFaces()) {
        for (std::string_view spelling : known.spellings) {
            if (LowerAscii(Utf8ToUtf16(spelling)) == lower) return &known;
        }
    }
    return nullptr;
}

// Asks fontconfig for the best scalable font of a family (and language), and
// takes it when it matches the family exactly (family given without a
// language) or covers the language.
bool MatchFont(FontSystem& s, const std::string& family, const char* language, bool heavy,
               Resolved* out, std::string* matchedFamily) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (language != nullptr) {
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, heavy ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(s.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(s.config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;

    bool accepted = false;
    FcChar8* file = nullptr;
    FcBool scalable = FcFalse;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
        if (language != nullptr) {
            FcLangSet* langs = nullptr;
            accepted =
                FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual;
        } else {
            FcChar8* name = nullptr;
            for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
                if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) ==
                    0) {
                    accepted = true;
                    if (matchedFamily != nullptr) {
                        *matchedFamily = reinterpret_cast<const char*>(name);
                    }
                    break;
                }
            }
        }
        if (accepted) {
            int index = 0;
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            out->found = true;
            out->file = reinterpret_cast<const char*>(file);
            out->index = index;
        }
    }
    FcPatternDestroy(match);
    return accepted;
}

// The font that serves a face name (without "@"): the installed family of
// that name; else, for the engine's GDI faces, a font of their language;
// else GDI's substitute, a Japanese font or whatever the system has.
const Resolved& Resolve(FontSystem& s, const std::u16string& name, bool heavy) {
    auto key = std::make_tuple(name, heavy);
    auto it = s.names.find(key);
    if (it != s.names.end()) return it->second;

    Resolved r;
    const std::string utf8 = Utf16ToUtf8(name);
    std::string family;
    if (!utf8.empty() && MatchFont(s, utf8, nullptr, heavy, &r, &family)) {
        r.reported = Utf8ToUtf16(family);
    } else if (const KnownFace* known = FindKnownFace(name)) {
        for (const char* language : known->languages) {
            if (MatchFont(s, known->family, language, heavy, &r, nullptr)) {
                r.reported = Utf8ToUtf16(known->spellings.front());
                r.emCell = known->emCell && language == known->languages.front();
                break;
            }
        }
    }
    if (!r.found && !MatchFont(s, "sans-serif", "ja", heavy, &r, nullptr)) {
        FcPattern* pattern = FcPatternCreate();
        if (pattern != nullptr) {
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            FcConfigSubstitute(s.config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(s.config, pattern, &result);
            FcChar8* file = nullptr;
            if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                r.found = true;
                r.file = reinterpret_cast<const char*>(file);
                FcPatternGetInteger(match, FC_INDEX, 0, &r.index);
            }
            if (match != nullptr) FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
    }
    return s.names.emplace(key, std::move(r)).first->second;
}

FaceEntry* OpenFace(FontSystem& s, const std::string& file, int index) {
    auto key = std::make_tuple(file, index);
    auto it = s.faces.find(key);
    if (it != s.faces.end()) return it->second.get();

    FT_Face face = nullptr;
    if (FT_New_Face(s.library, file.c_str(), index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto entry = std::make_unique<FaceEntry>();
    entry->face = face;
    entry->unitsPerEm = face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        entry->winAscent = os2->usWinAscent;
        entry->winDescent = os2->usWinDescent;
    } else {
        entry->winAscent = face->ascender;
        entry->winDescent = -face->descender;
    }
    if (entry->winAscent + entry->winDescent <= 0) {
        entry->winAscent = face->units_per_EM;
        entry->winDescent = 0;
    }
    entry->avgCharWidth = os2 != nullptr && os2->version != 0xFFFF && os2->xAvgCharWidth > 0
                              ? os2->xAvgCharWidth
                              : face->units_per_EM / 2;
    if (os2 != nullptr && os2->version != 0xFFFF && os2->sTypoAscender > 0 &&
        os2->sTypoDescender < 0) {
        entry->typoAscent = os2->sTypoAscender;
        entry->typoDescent = -os2->sTypoDescender;
    } else {
        entry->typoAscent = entry->winAscent;
        entry->typoDescent = entry->winDescent;
    }
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass != 0) {
        entry->weightClass = os2->usWeightClass;
    } else {
        entry->weightClass = (face->style_flags & FT_STYLE_FLAG_BOLD) ? kFwBold : kFwNormal;
    }
    return s.faces.emplace(key, std::move(entry)).first->second.get();
}

void DropUnusedSizes(FontSystem& s) {
    for (auto it = s.sizes.begin(); it != s.sizes.end();) {
        if (it->second->refs == 0) {
            FT_Done_Size(it->second->size);
            it = s.sizes.erase(it);
        } else {
            ++it;
        }
    }
}

SizeEntry* AcquireSize(FontSystem& s, FaceEntry* face, FT_Pos xPpem, FT_Pos yPpem) {
    auto key = std::make_tuple(face, xPpem, yPpem);
    auto it = s.sizes.find(key);
    if (it == s.sizes.end()) {
        if (s.sizes.size() >= kSizeCacheLimit) DropUnusedSizes(s);
        FT_Size size = nullptr;
        if (FT_New_Size(face->face, &size) != 0) return nullptr;
        FT_Activate_Size(size);
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
        request.width = xPpem;
        request.height = yPpem;
        if (FT_Request_Size(face->face, &request) != 0) {
            FT_Done_Size(size);
            return nullptr;
        }
        auto entry = std::make_unique<SizeEntry>();
        entry->face = face;
        entry->size = size;
        entry->serial = s.nextSerial++;
        it = s.sizes.emplace(key, std::move(entry)).first;
    }
    it->second->refs++;
    return it->second.get();
}

int32_t Round26(FT_Pos v) {
    return static_cast<int32_t>((v + 32) >> 6);
}

// Full-width characters, which a vertical font turns to stand upright in a
// vertical line; everything else stays as in a horizontal line.
bool IsUprightInVertical(uint32_t cp) {
    static constexpr uint32_t kRanges[][2] = {
        {0x1100, 0x11FF}, {0x2E80, 0x303E}, {0x3040, 0x9FFF},   {0xA000, 0xA4CF},
        {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE1F},   {0xFE30, 0xFE4F},
        {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
    };
    for (const auto& range : kRanges) {
        if (cp >= range[0] && cp <= range[1]) return true;
    }
    return false;
}

Font* FromHandle(FontHandle h) {
    return reinterpret_cast<Font*>(h);
}

// Loads and renders a glyph into the face's slot (unless it is there already).
// rotate: 1 turn, 0 keep, -1 decide by the glyph's advance (full width turns).
bool LoadGlyph(Font& font, uint32_t glyph, int rotate, bool* rotated) {
    FaceEntry& face = *font.size->face;
    FT_Face ft = face.face;
    // Only a vertical font turns glyphs: a horizontal one keeps them upright
    // whatever the character asks for. Both kinds share a size, so the slot
    // says which kind loaded it.
    if (!font.vertical) rotate = 0;
    if (face.slotSize == font.size->serial && face.slotGlyph == glyph &&
        face.slotStrength == font.strength && face.slotVertical == font.vertical &&
        (rotate < 0 || face.slotRotated == (rotate == 1))) {
        *rotated = face.slotRotated;
        return true;
    }
    face.slotSize = 0;
    FT_Activate_Size(font.size->size);
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;

    bool turn = false;
    if (font.vertical) {
        // linearHoriAdvance is 16.16 pixels, xPpem 26.6.
        turn = rotate == 1 || (rotate < 0 && slot->linearHoriAdvance * 4 >= (font.xPpem << 10) * 3);
    }
    if (font.strength > 0) {
        FT_Outline_EmboldenXY(&slot->outline, font.strength, font.strength);
        slot->advance.x += font.strength;
    }
    if (turn) {
        // A quarter turn counter-clockwise, then the turned em box is moved
        // back into the cell: the glyph advances by the cell height.
        FT_Matrix quarter = {0, -0x10000, 0x10000, 0};
        FT_Outline_Transform(&slot->outline, &quarter);
        FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(font.metrics.ascent) * 64,
                             -static_cast<FT_Pos>(font.turnDescent) * 64);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    face.slotSize = font.size->serial;
    face.slotGlyph = glyph;
    face.slotStrength = font.strength;
    face.slotRotated = turn;
    face.slotVertical = font.vertical;
    *rotated = turn;
    return true;
}

// A face's cell in font units, split at the baseline, and the width that a
// width request stands for.
struct CellUnits {
    int64_t em;
    int64_t ascent;
    int64_t descent;
    int64_t inkDescent;  // as far below the baseline as the face's glyphs reach
    int64_t cell;        // ascent + descent
    int64_t average;
};

CellUnits FaceCell(const FaceEntry* face, bool emCell) {
    // GDI's sizing: a positive height is ascent + descent of the Windows
    // metrics, a negative one the em; a width is the average character width.
    // A font standing in for a face whose cell is its em has its em box as
    // the cell, split at the baseline as its typographic metrics split it.
    // Its Latin letters may reach further below the baseline than the em box
    // (g, p, q and y of a Chinese face do): that face reports a cell that
    // reaches down as far as its Windows metrics say its glyphs go, so that
    // they are drawn whole below characters of the em's size.
    const int64_t em = face->unitsPerEm;
    int64_t ascentUnits = face->winAscent, descentUnits = face->winDescent;
    int64_t inkDescentUnits = descentUnits;
    if (emCell && face->typoAscent + face->typoDescent > 0) {
        ascentUnits = em * face->typoAscent / (face->typoAscent + face->typoDescent);
        descentUnits = em - ascentUnits;
        inkDescentUnits = std::max<int64_t>(descentUnits, face->winDescent);
    }
    const int64_t cellUnits = ascentUnits + descentUnits;
    // A width request means the width of the narrow characters, which in a
    // fixed-pitch face take half the cell. Tables from version 3 on average
    // every glyph instead, which in a Chinese or Japanese face comes close to
    // the full-width em, and such a face would be squeezed to about half its
    // width; the average is therefore taken no wider than half the cell.
    const int64_t average =
        std::min<int64_t>(face->avgCharWidth, std::max<int64_t>(1, cellUnits / 2));
    return {em, ascentUnits, descentUnits, inkDescentUnits, cellUnits, average};
}

// The pixels per em (26.6) that the request's height and width ask for.
struct Ppem {
    FT_Pos x;
    FT_Pos y;
};

Ppem RequestedPpem(const LogFont& logFont, const CellUnits& cellUnits) {
    const int64_t em = cellUnits.em, average = cellUnits.average;
    int64_t height = logFont.height;
    FT_Pos yPpem;
    if (height < 0) {
        yPpem = static_cast<FT_Pos>(std::min(-height, kMaxPixels) * 64);
    } else {
        if (height == 0) height = kDefaultCellHeight;
        yPpem = static_cast<FT_Pos>(std::min(height, kMaxPixels) * 64 * em / cellUnits.cell);
    }
    FT_Pos xPpem = yPpem;
    if (logFont.width != 0) {
        const int64_t width = std::min<int64_t>(std::abs(int64_t{logFont.width}), kMaxPixels);
        xPpem = static_cast<FT_Pos>(width * 64 * em / average);
    }
    xPpem = std::clamp<FT_Pos>(xPpem, 64, kMaxPixels * 64);
    yPpem = std::clamp<FT_Pos>(yPpem, 64, kMaxPixels * 64);
    return {xPpem, yPpem};
}

// A font of the size, with the metrics it reports.
Font* MakeFont(FaceEntry* face, SizeEntry* size, const CellUnits& cellUnits, FT_Pos xPpem,
               FT_Pos yPpem, int32_t weight, bool vertical) {
    const int64_t ascentUnits = cellUnits.ascent, descentUnits = cellUnits.descent;
    const int64_t inkDescentUnits = cellUnits.inkDescent, average = cellUnits.average;
    auto* font = new Font{};
    font->size = size;
    font->xPpem = xPpem;
    font->vertical = vertical;
    const FT_Size_Metrics& sm = size->size->metrics;
    TextMetrics& tm = font->metrics;
    tm.ascent = Round26(FT_MulFix(ascentUnits, sm.y_scale));
    font->turnDescent = Round26(FT_MulFix(descentUnits, sm.y_scale));
    tm.descent = Round26(FT_MulFix(inkDescentUnits, sm.y_scale));
    tm.height = tm.ascent + tm.descent;
    tm.internalLeading = std::max(0, tm.height - Round26(FT_MulFix(face->unitsPerEm, sm.y_scale)));
    tm.externalLeading = 0;
    tm.aveCharWidth = Round26(FT_MulFix(average, sm.x_scale));
    tm.maxCharWidth = Round26(FT_MulFix(face->face->bbox.xMax - face->face->bbox.xMin, sm.x_scale));
    tm.weight = weight;
    // A face lighter than asked for is emboldened, more for heavier weights
    // (an em / 24 for bold over regular).
    if (weight >= 600 && weight - face->weightClass >= 200) {
        font->strength = static_cast<FT_Pos>(int64_t{yPpem} * (weight - face->weightClass) / 7200);
        tm.aveCharWidth += Round26(font->strength);
        tm.maxCharWidth += Round26(font->strength);
    }
    return font;
}

}  // namespace

FontHandle CreateFontIndirect(const LogFont& logFont) {
    FontSystem& s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!Initialise(s)) return kNoFont;

    std::u16string name = logFont.faceName.substr(0, kMaxFaceName);
    name = name.substr(0, name.find(u'\0'));
    const bool vertical = !name.empty() && name[0] == u'@';
    if (vertical) name.erase(0, 1);
    const int32_t weight =
        logFont.weight <= 0 ? kFwNormal : std::min<int32_t>(logFont.weight, 1000);

    const Resolved& resolved = Resolve(s, name, weight >= 600);
    if (!resolved.found) return kNoFont;
    FaceEntry* face = OpenFace(s, resolved.file, resolved.index);
    if (face == nullptr) return kNoFont;

    const CellUnits cellUnits = FaceCell(face, resolved.emCell);
    const Ppem ppem = RequestedPpem(logFont, cellUnits);
    SizeEntry* size = AcquireSize(s, face, ppem.x, ppem.y);
    if (size == nullptr) return kNoFont;
    return reinterpret_cast<FontHandle>(
        MakeFont(face, size, cellUnits, ppem.x, ppem.y, weight, vertical));
}

void DeleteFont(FontHandle handle) {
    Font* font = FromHandle(handle);
    if (font == nullptr) return;
    FontSystem& s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    font->size->refs--;
    delete font;
}

bool GetTextMetrics(FontHandle handle, TextMetrics* metrics) {
    Font* font = FromHandle(handle);
    if (font == nullptr || metrics == nullptr) return false;
    *metrics = font->metrics;
    return true;
}

uint32_t GetGlyphIndex(FontHandle handle, char32_t codePoint) {
    Font* font = FromHandle(handle);
    if (font == nullptr) return 0;
    FontSystem& s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    return FT_Get_Char_Index(font->size->face->face, codePoint);
}

uint32_t GetGlyphOutline(FontHandle handle, uint32_t ch, uint32_t format, GlyphMetrics* metrics,
                         uint32_t bufferSize, void* buffer) {
    Font* font = FromHandle(handle);
    if (font == nullptr || metrics == nullptr || (format & ~kGgoGlyphIndex) != kGgoGray8Bitmap) {
        return kGdiError;
    }
    FontSystem& s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    FT_Face ft = font->size->face->face;

    uint32_t glyph;
    int rotate = 0;
    if (format & kGgoGlyphIndex) {
        glyph = ch;
        if (glyph >= static_cast<uint32_t>(ft->num_glyphs)) return kGdiError;
        rotate = -1;
    } else {
        glyph = FT_Get_Char_Index(ft, ch);
        rotate = IsUprightInVertical(ch) ? 1 : 0;
    }
    bool rotated = false;
    if (!LoadGlyph(*font, glyph, rotate, &rotated)) return kGdiError;

    const FT_GlyphSlot slot = ft->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    metrics->cellIncX = static_cast<int16_t>(rotated ? font->metrics.ascent + font->turnDescent
                                                     : Round26(slot->advance.x));
    metrics->cellIncY = 0;
    if (bitmap.width == 0 || bitmap.rows == 0) {
        metrics->blackBoxX = 1;
        metrics->blackBoxY = 1;
        metrics->originX = 0;
        metrics->originY = 0;
        return 0;
    }
    metrics->blackBoxX = bitmap.width;
    metrics->blackBoxY = bitmap.rows;
    metrics->originX = slot->bitmap_left;
    metrics->originY = slot->bitmap_top;

    const uint32_t pitch = (bitmap.width + 3) & ~3u;
    const uint32_t needed = pitch * bitmap.rows;
    if (buffer == nullptr || bufferSize == 0) return needed;
    if (bufferSize < needed) return kGdiError;

    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, needed);
    for (uint32_t row = 0; row < bitmap.rows; ++row) {
        const uint8_t* src = bitmap.pitch >= 0
                                 ? bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch
                                 : bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) *
                                                       static_cast<size_t>(-bitmap.pitch);
        uint8_t* dst = out + static_cast<size_t>(row) * pitch;
        for (uint32_t x = 0; x < bitmap.width; ++x) {
            // 256 grey levels to GDI's 65.
            dst[x] = static_cast<uint8_t>((src[x] * 64 + 127) / 255);
        }
    }
    return needed;
}

bool FindFontFamily(const std::u16string& faceName, std::u16string* reportedName) {
    FontSystem& s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!Initialise(s)) return false;
    std::u16string name = faceName.substr(0, kMaxFaceName);
    name = name.substr(0, name.find(u'\0'));
    const bool vertical = !name.empty() && name[0] == u'@';
    if (vertical) name.erase(0, 1);
    if (name.empty()) return false;
    const Resolved& resolved = Resolve(s, name, false);
    if (!resolved.found || resolved.reported.empty()) return false;
    if (reportedName != nullptr) *reportedName = (vertical ? u"@" : u"") + resolved.reported;
    return true;
}

}  // namespace plat
