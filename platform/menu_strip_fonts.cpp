#include "platform/menu_strip_fonts.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/codepage.h"
#include "platform/font.h"

namespace plat::strip_fonts {
namespace {

// A Japanese-capable sans-serif face from fontconfig, with the characters of
// the first plane it has; an empty file when none.
struct MenuFace {
    std::string file;
    std::vector<bool> has;  // by character; empty when fontconfig did not tell
};

const MenuFace& FindMenuFont() {
    static const MenuFace face = [] {
        MenuFace found;
        if (!InitialiseFontconfig()) return found;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
        if (pattern == nullptr) return found;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            found.file = reinterpret_cast<const char*>(file);
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch) {
                found.has.assign(0x10000, false);
                FcChar32 map[FC_CHARSET_MAP_SIZE];
                FcChar32 next = 0;
                for (FcChar32 base = FcCharSetFirstPage(charset, map, &next);
                     base != FC_CHARSET_DONE && base < 0x10000;
                     base = FcCharSetNextPage(charset, map, &next)) {
                    for (FcChar32 i = 0; i < 256; ++i)
                        found.has[base + i] = (map[i / 32] >> (i % 32)) & 1;
                }
            }
        }
        if (match != nullptr) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        return found;
    }();
    return face;
}

// Whether the font atlas can draw face `font` of a font set (a scalable
// TrueType or CFF outline face, not a colour one): then its file, its
// characters and its index within the file.
bool AtlasReadsFace(FcPattern* font, FcChar8** file, FcCharSet** charset, int* index) {
    FcChar8* format = nullptr;
    FcBool scalable = FcFalse, colour = FcFalse;
    if (FcPatternGetString(font, FC_FILE, 0, file) != FcResultMatch ||
        FcPatternGetCharSet(font, FC_CHARSET, 0, charset) != FcResultMatch ||
        FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable ||
        FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch)
        return false;
    const std::string kind = reinterpret_cast<const char*>(format);
    if ((kind != "TrueType" && kind != "CFF") ||
        (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour))
        return false;
    *index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, index);
    return true;
}

// Outline faces the atlas can read (TrueType or CFF outlines, no colour
// bitmaps) for characters the menu face lacks, best first, each taking those
// of the characters still left that it has. Characters no installed face has
// are in none.
std::vector<FallbackFace> FindFallbackFaces(const std::vector<ImWchar>& missing) {
    std::vector<FallbackFace> faces;
    if (missing.empty() || !InitialiseFontconfig()) return faces;
    FcCharSet* wanted = FcCharSetCreate();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (wanted == nullptr || pattern == nullptr) {
        if (wanted != nullptr) FcCharSetDestroy(wanted);
        if (pattern != nullptr) FcPatternDestroy(pattern);
        return faces;
    }
    for (ImWchar c : missing) FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Every face, those with the most of the characters first. Untrimmed:
    // a face the atlas cannot read may come before one with the same
    // characters.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (sorted == nullptr) return faces;
    std::vector<ImWchar> left = missing;
    for (int i = 0; i < sorted->nfont && !left.empty(); ++i) {
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        int index = 0;
        if (!AtlasReadsFace(sorted->fonts[i], &file, &charset, &index)) continue;
        FallbackFace face;
        std::vector<ImWchar> rest;
        for (ImWchar c : left) (FcCharSetHasChar(charset, c) ? face.chars : rest).push_back(c);
        if (face.chars.empty()) continue;
        face.file = reinterpret_cast<const char*>(file);
        face.index = index & 0xFFFF;  // the upper bits name an instance of a variable face
        faces.push_back(std::move(face));
        left = std::move(rest);
    }
    FcFontSetDestroy(sorted);
    return faces;
}

// The height of the line of a face at the atlas's `pixels`, over its em:
// the atlas sizes a face by its ascent and descent (of the horizontal
// header). 0 when the face cannot be read.
float LineOverEm(const std::string& file, int index) {
    static std::mutex lock;
    static std::map<std::pair<std::string, int>, float> known;
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find({file, index});
    if (it != known.end()) return it->second;
    float ratio = 0.0f;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.c_str(), index, &face) == 0) {
            if (FT_IS_SCALABLE(face) && face->units_per_EM > 0 &&
                face->ascender - face->descender > 0)
                ratio = static_cast<float>(face->ascender - face->descender) /
                        static_cast<float>(face->units_per_EM);
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
    return known.emplace(std::make_pair(file, index), ratio).first->second;
}

bool Printable(char32_t c) {
    return c >= 0x20 && (c < 0x7F || c >= 0xA0) && (c < 0xD800 || c >= 0xE000) && c <= 0xFFFF;
}

// The language whose characters those the menu face lacks are: the one of
// the Chinese and Korean orthographies that has most of them, when any has
// one; it chooses among faces that have them all (the Simplified forms of
// a Simplified text).
const char* LanguageOfMissing(const std::vector<char32_t>& missing) {
    const char* best = nullptr;
    size_t most = 0;
    for (const char* language : {"zh-cn", "zh-tw", "ko"}) {
        const FcCharSet* set = FcLangGetCharSet(reinterpret_cast<const FcChar8*>(language));
        if (set == nullptr) continue;
        size_t count = 0;
        for (char32_t c : missing) count += FcCharSetHasChar(set, c) ? 1 : 0;
        if (count > most) {
            most = count;
            best = language;
        }
    }
    return best;
}

// The faces' files, mapped once each for the rest of the run: the font atlas
// reads the tables and glyphs it needs in place, from the system's file
// cache, instead of a copy of the whole face (megabytes for a Japanese one)
// read into fresh memory. The atlas frees the font data it owns through
// ImGui's free function, which therefore leaves the mapped faces alone.
struct MappedFace {
    void* data = nullptr;
    size_t size = 0;
};
// The menu face and the faces for what it lacks, up to a bound.
constexpr size_t kMappedFaces = 16;
std::array<std::atomic<void*>, kMappedFaces> g_mappedFaces{};

const MappedFace* MapFace(const std::string& file) {
    static std::mutex lock;
    static std::map<std::string, MappedFace> mapped;  // by file; null data when it failed
    std::lock_guard<std::mutex> guard(lock);
    auto it = mapped.find(file);
    if (it == mapped.end()) {
        MappedFace face;
        size_t slot = 0;
        while (slot < kMappedFaces && g_mappedFaces[slot].load() != nullptr) ++slot;
        const int fd = slot < kMappedFaces ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (fd >= 0) {
            struct stat st {};
            // The atlas takes the size as an int.
            if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT32_MAX) {
                void* data =
                    ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
                if (data != MAP_FAILED) {
                    face = MappedFace{data, static_cast<size_t>(st.st_size)};
                    g_mappedFaces[slot].store(data);
                }
            }
            ::close(fd);
        }
        it = mapped.emplace(file, face).first;
    }
    return it->second.data != nullptr ? &it->second : nullptr;
}

// Adds a face to the atlas for the characters of `chars` (which must
// outlive the atlas build), read in place when it can be mapped. The menu
// face is read into memory the atlas owns when it cannot; a face merged
// into it for what it lacks is left out then.
bool AddFace(const std::string& file, int index, bool merge, const ImWchar* chars,
             float pixels = kStripFontPixels) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImFontConfig config;
    config.FontNo = index;
    config.MergeMode = merge;
    if (const MappedFace* mapped = MapFace(file)) {
        config.FontDataOwnedByAtlas = true;  // not copied; ImGuiFree keeps it
        return atlas->AddFontFromMemoryTTF(mapped->data, static_cast<int>(mapped->size), pixels,
                                           &config, chars) != nullptr;
    }
    return !merge && atlas->AddFontFromFileTTF(file.c_str(), pixels, &config, chars) != nullptr;
}

// The atlas's list of character ranges for `characters` (those of the first
// plane; the atlas holds no others), with ImGui's default ones when asked.
std::vector<ImWchar> AtlasRanges(const std::set<char32_t>& characters, bool withDefault) {
    ImFontGlyphRangesBuilder builder;
    if (withDefault) builder.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesDefault());
    for (char32_t c : characters)
        if (c <= 0xFFFF) builder.AddChar(static_cast<ImWchar>(c));
    ImVector<ImWchar> list;
    builder.BuildRanges(&list);
    return std::vector<ImWchar>(list.begin(), list.end());
}

}  // namespace

std::set<char32_t> Characters(const std::string& text) {
    const std::u32string characters = Utf8ToUtf32(text);
    return std::set<char32_t>(characters.begin(), characters.end());
}

OneFace FindOneFace(const std::set<char32_t>& characters) {
    OneFace found;
    const MenuFace& menu = FindMenuFont();
    if (menu.file.empty() || menu.has.empty()) return found;
    std::vector<char32_t> printable, missing;
    for (char32_t c : characters) {
        if (!Printable(c)) continue;
        printable.push_back(c);
        if (!menu.has[c]) missing.push_back(c);
    }
    if (missing.empty() || !InitialiseFontconfig()) return found;

    static std::mutex lock;
    static std::map<std::vector<char32_t>, OneFace> known;
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = known.find(printable); it != known.end()) return it->second;

    FcCharSet* wanted = FcCharSetCreate();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (wanted != nullptr && pattern != nullptr) {
        for (char32_t c : printable) FcCharSetAddChar(wanted, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        if (const char* language = LanguageOfMissing(missing))
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        for (int i = 0; sorted != nullptr && i < sorted->nfont; ++i) {
            FcChar8* file = nullptr;
            FcCharSet* charset = nullptr;
            int index = 0;
            if (!AtlasReadsFace(sorted->fonts[i], &file, &charset, &index) ||
                !FcCharSetIsSubset(wanted, charset))
                continue;
            const std::string path = reinterpret_cast<const char*>(file);
            index &= 0xFFFF;  // the upper bits name an instance of a variable face
            const float line = LineOverEm(path, index);
            const float menuLine = LineOverEm(menu.file, 0);
            if (line <= 0.0f || menuLine <= 0.0f) continue;
            found.file = path;
            found.index = index;
            found.pixels = kStripFontPixels / menuLine * line;
            break;
        }
        if (sorted != nullptr) FcFontSetDestroy(sorted);
    }
    if (wanted != nullptr) FcCharSetDestroy(wanted);
    if (pattern != nullptr) FcPatternDestroy(pattern);
    known.emplace(printable, found);
    return found;
}

void* ImGuiAlloc(size_t size, void*) {
    return std::malloc(size);
}

void ImGuiFree(void* block, void*) {
    if (block == nullptr) return;
    for (const std::atomic<void*>& face : g_mappedFaces)
        if (face.load() == block) return;
    std::free(block);
}

bool StripFonts::Update(const std::set<char32_t>& characters, OneFacedDialogs oneFaced) {
    std::set<char32_t> wanted = glyphs_;
    wanted.insert(characters.begin(), characters.end());
    if (built_ && wanted == glyphs_ && SameOneFaces(oneFaced)) return false;
    glyphs_ = std::move(wanted);
    oneFaced_ = std::move(oneFaced);
    dialogFonts_.clear();
    FindFallbacks();
    const std::vector<FaceGroup> groups = GroupOneFaces();
    const MenuFace& face = FindMenuFont();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (face.file.empty() || !BuildAtlas(face.file, groups)) {
        dialogFonts_.clear();
        atlas->Clear();
        ImFontConfig config;
        config.SizePixels = kStripFontPixels;
        atlas->AddFontDefault(&config);
        atlas->Build();
    }
    built_ = true;
    return true;
}

ImFont* StripFonts::DialogFont(WindowId dialog) const {
    auto it = dialogFonts_.find(dialog);
    return it != dialogFonts_.end() ? it->second : nullptr;
}

bool StripFonts::SameOneFaces(const OneFacedDialogs& oneFaced) const {
    if (oneFaced.size() != oneFaced_.size()) return false;
    for (const auto& [d, face] : oneFaced) {
        auto it = oneFaced_.find(d);
        if (it == oneFaced_.end() || it->second.first.file != face.first.file ||
            it->second.first.index != face.first.index || it->second.second != face.second)
            return false;
    }
    return true;
}

// The characters the menu face lacks come from other installed faces,
// merged into the same font for those characters only: the menu face's own
// glyphs and metrics stay as they are. fontconfig is asked again only when
// the characters it lacks change.
void StripFonts::FindFallbacks() {
    const MenuFace& face = FindMenuFont();
    std::vector<ImWchar> missing;
    if (!face.has.empty()) {
        for (char32_t c : glyphs_)
            if (Printable(c) && !face.has[c]) missing.push_back(static_cast<ImWchar>(c));
    }
    if (missing == fallbackFor_) return;
    fallbackFor_ = missing;
    fallbacks_ = FindFallbackFaces(missing);
}

// The one-faced dialogs' faces, each with the dialogs drawn in it and their
// characters: a font of its own in the atlas.
std::vector<StripFonts::FaceGroup> StripFonts::GroupOneFaces() const {
    std::vector<FaceGroup> groups;
    for (const auto& [d, entry] : oneFaced_) {
        const OneFace& face = entry.first;
        size_t i = 0;
        while (i < groups.size() &&
               (groups[i].face->file != face.file || groups[i].face->index != face.index))
            ++i;
        if (i == groups.size()) groups.push_back(FaceGroup{&face, {}, {}});
        groups[i].dialogs.push_back(d);
        groups[i].characters.insert(entry.second.begin(), entry.second.end());
    }
    return groups;
}

void StripFonts::BuildRanges(const std::vector<FaceGroup>& groups) {
    ranges_ = AtlasRanges(glyphs_, true);
    fallbackRanges_.clear();
    for (const FallbackFace& fallback : fallbacks_)
        fallbackRanges_.push_back(
            AtlasRanges(std::set<char32_t>(fallback.chars.begin(), fallback.chars.end()), false));
    oneFaceRanges_.clear();
    for (const FaceGroup& group : groups)
        oneFaceRanges_.push_back(AtlasRanges(group.characters, true));
}

// The menu face with the faces merged into it and the one-faced dialogs'
// fonts. A face the atlas cannot read after all leaves the menu face alone.
bool StripFonts::BuildAtlas(const std::string& menuFile, const std::vector<FaceGroup>& groups) {
    BuildRanges(groups);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (const bool merged : {true, false}) {
        atlas->Clear();
        if (!AddFace(menuFile, 0, false, ranges_.data())) return false;
        for (size_t i = 0; merged && i < fallbacks_.size(); ++i)
            AddFace(fallbacks_[i].file, fallbacks_[i].index, true, fallbackRanges_[i].data());
        std::vector<std::pair<WindowId, int>> fontOf;
        for (size_t i = 0; merged && i < groups.size(); ++i) {
            const OneFace& face = *groups[i].face;
            if (!AddFace(face.file, face.index, false, oneFaceRanges_[i].data(), face.pixels))
                continue;
            for (WindowId d : groups[i].dialogs) fontOf.push_back({d, atlas->Fonts.Size - 1});
        }
        if (atlas->Build()) {
            for (const auto& [d, at] : fontOf) dialogFonts_[d] = atlas->Fonts[at];
            return true;
        }
        if (fallbacks_.empty() && groups.empty()) return false;
    }
    return false;
}

}  // namespace plat::strip_fonts

namespace plat {

float OneFacePixels(const std::string& text) {
    using namespace strip_fonts;
    return FindOneFace(Characters(text)).pixels;
}

std::map<char32_t, float> OneFaceAdvances(const std::string& text) {
    using namespace strip_fonts;
    const std::set<char32_t> characters = Characters(text);
    OneFace face = FindOneFace(characters);
    if (face.file.empty()) face.file = FindMenuFont().file;
    std::map<char32_t, float> advances;
    FT_Library library = nullptr;
    if (face.file.empty() || FT_Init_FreeType(&library) != 0) return advances;
    FT_Face ft = nullptr;
    if (FT_New_Face(library, face.file.c_str(), face.index, &ft) == 0) {
        // The atlas's scale: the face's ascent and descent make its size.
        const int line = ft->ascender - ft->descender;
        for (char32_t c : characters) {
            const FT_UInt glyph = Printable(c) ? FT_Get_Char_Index(ft, c) : 0;
            FT_Fixed advance = 0;
            if (line > 0 && glyph != 0 &&
                FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance) == 0)
                advances[c] =
                    static_cast<float>(advance) * (face.pixels / static_cast<float>(line));
        }
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
    return advances;
}

}  // namespace plat
