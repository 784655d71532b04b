// The menu strip's fonts: the installed faces its text is drawn in (found
// with fontconfig: a Japanese-capable menu face, faces for the characters it
// lacks, and one face for a dialog drawn in one face) and the Dear ImGui
// font atlas built from them for the characters drawn. Only the menu strip's
// files include it.
#pragma once
#include <imgui.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/menu_strip.h"

namespace plat::strip_fonts {

// The characters of a text (UTF-8), as the atlas is asked for them.
std::set<char32_t> Characters(const std::string& text);

// The face a dialog drawn in one face is drawn in when the menu face lacks
// some of its characters: one installed face that has them all, at the
// atlas size that gives it the menu face's em. An empty file when the menu
// face has them all or no face has them all (the characters the menu face
// lacks are then merged into it from other faces, as for menus).
struct OneFace {
    std::string file;
    int index = 0;
    float pixels = kStripFontPixels;
};
OneFace FindOneFace(const std::set<char32_t>& characters);

// Dear ImGui's allocation functions for the strip's contexts: the faces the
// atlas reads in place are mapped files, which its free leaves alone.
void* ImGuiAlloc(size_t size, void*);
void ImGuiFree(void* block, void*);

// An installed face that draws characters the menu face lacks.
struct FallbackFace {
    std::string file;
    int index = 0;               // the face's number in a font collection
    std::vector<ImWchar> chars;  // those of the characters asked for it draws
};

// The dialogs drawn in one face of their own, each with its face and its
// characters.
using OneFacedDialogs = std::map<WindowId, std::pair<OneFace, std::set<char32_t>>>;

// The font atlas of the current ImGui context: the menu face for the
// characters asked for so far (those it lacks merged in from other faces),
// and a font of its own for each one-faced dialog's face.
class StripFonts {
public:
    // Builds the atlas again when it holds none yet, when `characters` adds
    // to those it holds, or when the one-faced dialogs or their characters
    // changed. True when it was built again (the renderer's font texture is
    // then stale).
    bool Update(const std::set<char32_t>& characters, OneFacedDialogs oneFaced);
    // The atlas is to be built again on the next update (a new renderer).
    void Forget() { built_ = false; }
    bool Built() const { return built_; }
    // The font a one-faced dialog is drawn in; null for the menu face's.
    ImFont* DialogFont(WindowId dialog) const;

private:
    // A face one-faced dialogs are drawn in, with the dialogs and the
    // characters of them all.
    struct FaceGroup {
        const OneFace* face = nullptr;
        std::vector<WindowId> dialogs;
        std::set<char32_t> characters;
    };

    bool SameOneFaces(const OneFacedDialogs& oneFaced) const;
    void FindFallbacks();
    std::vector<FaceGroup> GroupOneFaces() const;
    void BuildRanges(const std::vector<FaceGroup>& groups);
    bool BuildAtlas(const std::string& menuFile, const std::vector<FaceGroup>& groups);

    bool built_ = false;
    std::set<char32_t> glyphs_;  // characters the atlas holds
    OneFacedDialogs oneFaced_;   // as the atlas was built for them
    std::map<WindowId, ImFont*> dialogFonts_;
    std::vector<ImWchar> fallbackFor_;     // the characters the menu face lacks
    std::vector<FallbackFace> fallbacks_;  // the faces found for them
    // The characters of each font, read by the atlas's build.
    std::vector<ImWchar> ranges_;
    std::vector<std::vector<ImWchar>> fallbackRanges_;
    std::vector<std::vector<ImWchar>> oneFaceRanges_;
};

}  // namespace plat::strip_fonts
