/*
 * Carries out the extended library's numbered functions. Execute pops a function number and hands
 * it to a private helper, which pops that function's own operands from the script stack, in most
 * cases before any early return, so a missing service or a skipped scene leaves the stack as a
 * full call would. Drawing on sprite layers happens under RenderLock, while message pumping and
 * waiting happen outside it. Both band wipes share RunBandSteps and the static PaintBandStep
 * geometry, then finish the layer state themselves. Background music goes through PlayBgm, which
 * keeps the current track in a word flag and marks heard tracks in byte flags.
 */
#include "script/lib/func_exec.h"

#include <cstdint>

#include "core/config.h"
#include <vector>

#include "core/effect_wait.h"
#include "core/file.h"
#include "core/folder_change.h"
#include "core/task.h"
#include "platform/sync.h"
#include "render/anime_manager.h"
#include "render/layer_snapshot.h"
#include "render/sprite_layer.h"
#include "render/sprite_layer_map.h"
#include "render/sprite_manager.h"
#include "render/user_anime.h"
#include "script/document_code.h"
#include "script/lib/anime_list.h"
#include "script/lib/func_sound.h"
#include "script/lib/library_services.h"
#include "script/lib/save_path.h"
#include "script/lib/screen_services.h"
#include "script/lib/script_document.h"
#include "script/log_buffer.h"
#include "script/system_values.h"

namespace {

// The skippable wait of a band-wipe step: the decide input, the extra
// inputs, Ctrl and Shift end it; the requests of every menu are served.
constexpr uint32_t kWipeSkipBits = kSkipDecide | kSkipExtra | kSkipCtrl | kSkipShift;
constexpr uint32_t kWipeKeyMask = 15;
// Each band step waits 15 ms, so the 46 steps of an unskipped wipe wait about 690 ms in all, plus
// pumping and drawing.
constexpr uint32_t kWipeStepMs = 15;
// Scan codes of the left and right Shift keys.
constexpr uint32_t kLeftShift = 42;
constexpr uint32_t kRightShift = 54;
// The sprite layers the scene functions work on.
constexpr int32_t kBaseLayer = 0;
constexpr int32_t kPictureLayer = 2;
constexpr int32_t kOverlayLayer = 6;

}  // namespace

namespace {

// Index n is track n. PlayBgm lowercases the requested name before comparing it with these
// entries, so an entry holding an upper-case letter would never match.
constexpr const char* kBgmTable[CFuncExec::kBgmTracks] = {
    "ayac_op.wav", "kowai.wav",   "jazz_op.wav", "akane.wav",  "kaede.wav",  "hina.wav",
    "think.wav",   "tsumugi.wav", "semi_2.wav",  "junmon.wav", "ext_02.wav", "ext_01.wav",
    "semi_1.wav",  "lie.wav",     "end_3.wav",   "ido2.wav",   "h.wav",      "op_short.wav",
};

// An index past the byte-flag array is ignored without an error, so a store smaller than the music
// flags still gets its music played.
void SetByteFlag(FLAG_OBJECT& store, uint32_t index) {
    if (index < store.byteFlags.size()) store.byteFlags[index] = 1;
}

}  // namespace

// A track outside 0 to 17 gives an empty name instead of reading past the table.
const char* CFuncExec::BgmTrackName(int32_t track) {
    return track >= 0 && track < kBgmTracks ? kBgmTable[track] : "";
}

void CFuncExec::PlayBgm(CScriptDocument& doc, const CStringUTF8& fileName) {
    CStringUTF8 name = fileName;
    name.MakeLower();
    FLAG_OBJECT& store = doc.variables;
    const bool hasWord = kWordFlagCurrentTrack < store.wordFlags.size();
    // Read before the loop overwrites the word, so the test below compares the new track with the
    // one current before this call.
    const uint16_t before = hasWord ? store.wordFlags[kWordFlagCurrentTrack] : 0;
    uint16_t track = 0;
    // Example: "KOWAI.WAV" lowers to "kowai.wav" and matches n = 1, so the word becomes 2 and byte
    // flag kFlagMusicHeard + 1 is set. A name that is not in the table leaves the word alone and
    // plays nothing, though the request flag is still set.
    for (int32_t n = 0; n < kBgmTracks; ++n) {
        if (name != kBgmTable[n]) continue;
        track = static_cast<uint16_t>(n + 1);
        if (hasWord) store.wordFlags[kWordFlagCurrentTrack] = track;
        SetByteFlag(store, kFlagMusicHeard + static_cast<uint32_t>(n));
        break;
    }
    SetByteFlag(store, kFlagMusicRequested);
    if (!hasWord || track == 0) return;
    // The current track is left alone while it sounds. The word stays when
    // the music channel is stopped or faded out (a scene's end, the title),
    // so asking for the same track then, as a replayed scene does, starts it.
    // So does asking while it fades out to a stop: the fade's end would
    // leave silence. The fade is asked first: one that ends between the two
    // questions has stopped the channel by the second.
    CFuncMusic music(doc);
    IWaveManager* channel = music.GetManager(0);
    // With no channel 0 nothing plays. A different track always starts; the same track starts
    // again only while it fades to a stop or after it has gone silent.
    if (channel != nullptr &&
        (track != before || channel->IsFadingToStop() || !channel->IsPlaying()))
        music.Play(name, 0, 1);
}

void CFuncExec::Execute(CScript&) {
    const int32_t function = PopInt();
    switch (function) {
        case 5:
            PushText(LocalizeFileName(PopText()));
            break;
        case -1:
            BlankThumbnail();
            break;
        case 6:
            LanguageText();
            break;
        case 7:
            SpeakerName(PopText());
            break;
        case 10:
            MessageWindow(PopInt());
            break;
        case 23:
            Confirmation(PopInt());
            break;
        case 11:
            ScenePictures();
            break;
        case 12:
            UserAnimeLayers();
            break;
        case 14:
            AutoSave();
            break;
        case 15:
            AnimeEntry();
            break;
        case 16:
            AnimeList();
            break;
        case 17:
            RunTitle();
            break;
        case 18:
            BandWipe();
            break;
        case 19:
            BandTransition();
            break;
        case 20:
            SnapshotFade();
            break;
        case 21:
            PlayBgm(doc_, PopText());
            break;
        case 22:
            ExtraModes();
            break;
        default:
            break;
    }
}

void CFuncExec::LanguageText() {
    const int32_t sub = PopInt();
    const uint32_t flags = store_.SystemFlags();
    switch (sub) {
        case 0: {
            // The id is popped before any check, so the stack loses the same operands on every
            // path.
            const int32_t id = PopInt();
            // A screen measuring a text (a choice label, a backlog line) gets
            // the width of this one too; the backlog entry is left alone then.
            const bool measuring = flags & (kSysFlagMeasureTotal | kSysFlagMeasureLines);
            // While backlog mode is on, the newest entry keeps the table it already has.
            if (!measuring && !(flags & kSysFlagBacklogMode)) {
                if (LOG_ENTRY* entry = manager_.log.NewestRecorded())
                    entry->languageTable = manager_.languageTable;
            }
            IScriptLanguageText* text = doc_.LanguageText();
            if (text == nullptr) {
                ReportError("The language table is not available");
                return;
            }
            // The table is selected again for every layout, so a table chosen by sub 2 applies to
            // the next message laid out.
            text->SelectTable(manager_.languageTable);
            text->LayoutMessage(id);
            break;
        }
        case 1: {
            const int32_t id = PopInt();
            // Unlike sub 0, measuring lines alone does not stop the name's message id from being
            // recorded.
            if (flags & (kSysFlagMeasureTotal | kSysFlagBacklogMode)) return;
            if (LOG_ENTRY* entry = manager_.log.NewestRecorded()) entry->nameMessageId = id;
            break;
        }
        case 2: {
            // The name is stored before the text service is checked, so it is kept even when the
            // service is missing, and the next sub 0 layout selects it.
            manager_.languageTable = PopText();
            IScriptLanguageText* text = doc_.LanguageText();
            if (text == nullptr) {
                ReportError("The language table is not available");
                return;
            }
            text->SelectTable(manager_.languageTable);
            break;
        }
        default:
            break;
    }
}

void CFuncExec::SpeakerName(const CStringUTF8& name) {
    if (store_.SystemFlags() & (kSysFlagMeasureTotal | kSysFlagBacklogMode)) return;
    // Text values are UTF-8 already (the interpreter reads pushed texts as
    // UTF-8), so the name is kept as it came.
    if (LOG_ENTRY* entry = manager_.log.NewestRecorded()) entry->name = name;
}

void CFuncExec::MessageWindow(int32_t sub) {
    // Any other sub returns before the window is looked up, so it reports nothing.
    if (sub != 10 && sub != 11 && sub != 14) return;
    IScriptMessageWindow* window = doc_.MessageWindow();
    if (window == nullptr) {
        ReportError("The message window is not available");
        return;
    }
    if (sub == 10)
        window->ClearText();
    else if (sub == 11)
        window->Hide();
    else
        window->HideNow();
}

void CFuncExec::Confirmation(int32_t n) {
    // The script's dialogs are numbered from 9 on.
    const int64_t number = int64_t{n} + 9;
    // The sum is taken in 64 bits so it cannot overflow. Example: n = 0 asks for dialog 9, n = -1
    // gives 8 and is refused, and n = INT32_MAX gives a number past INT32_MAX and is refused too.
    // A dialog that fails to run is reported in the same way.
    if (number < 9 || number > INT32_MAX ||
        !doc_.RunConfirmation(static_cast<int32_t>(number), 200))
        ReportError(MakeFormattedString("The confirmation dialog %d could not be made", n));
}

void CFuncExec::ExtraModes() {
    const int32_t sub = PopInt();
    // The mode operand exists only for sub 2 and is popped before the range check, so an
    // out-of-range sub pops only itself.
    const int32_t mode = sub == 2 ? PopInt() : 0;
    if (sub < 0 || sub > 3) return;
    IScriptExtraModes* modes = doc_.ExtraModes();
    if (modes == nullptr) {
        ReportError("The extra modes are not available");
        return;
    }
    try {
        switch (sub) {
            case 0:
                modes->CreateModeLayers();
                break;
            case 1:
                modes->ReleaseModeLayers();
                break;
            case 2: {
                SCRIPT_VALUE result;
                if (modes->RunMode(mode, result)) manager_.Push(result);
                break;
            }
            default:
                modes->FadeOut();
                break;
        }
    } catch (tagDOCUMENT_CODE) {
        modes->ReleaseModeLayers();
        throw;
    }
}

void CFuncExec::RunTitle() {
    const int32_t mode = PopInt();
    SCRIPT_VALUE result;
    if (!doc_.RunTitleScreen(mode, result)) result = SCRIPT_VALUE(1);
    manager_.Push(result);
}

void CFuncExec::BlankThumbnail() {
    const int32_t slot = PopInt();
    const int32_t width = PopInt();
    const int32_t height = PopInt();
    // A size that is negative or larger than a screen picture is refused
    // rather than written.
    constexpr int64_t kLargest = int64_t{1} << 28;
    // The product is taken in 64 bits. Example: 1920 x 1080 x 4 = 8,294,400 bytes passes the 2^28
    // (268,435,456) limit, while 65536 x 65536 x 4 = 2^34 is refused. A zero width or height
    // passes with an empty buffer.
    const int64_t bytes = int64_t{width} * height * 4;
    if (slot < 0 || width < 0 || height < 0 || bytes > kLargest) {
        ReportError(MakeFormattedString("A blank thumbnail of slot %d, %d x %d, cannot be written",
                                        slot, width, height));
        return;
    }
    const std::vector<uint8_t> zeros(static_cast<size_t>(bytes), 0);
    const CStringUTF8 path = BuildThumbnailPath(doc_, static_cast<uint32_t>(slot));
    // A write that fails is told as the save library's own writes are: the
    // file as the player finds it, why, once until it is written again.
    if (WriteSettledFile(path, zeros.data(), static_cast<uint32_t>(zeros.size())))
        Written(path);
    else
        ReportNotWritten(path, "%s が作成出来ません。");
}

void CFuncExec::AutoSave() {
    // General value 54 set: this one auto save is skipped.
    if (store_.values.size() > kValueSkipAutoSave &&
        store_.values[kValueSkipAutoSave].integer != 0) {
        store_.values[kValueSkipAutoSave] = SCRIPT_VALUE(0);
        return;
    }
    if (store_.values.size() > kValueSkipAutoSave)
        store_.values[kValueSkipAutoSave] = SCRIPT_VALUE(1);
    doc_.AutoSave();
    if (store_.values.size() > kValueSkipAutoSave)
        store_.values[kValueSkipAutoSave] = SCRIPT_VALUE(0);
}

void CFuncExec::ScenePictures() {
    const int32_t sub = PopInt();
    // CacheLayerTwo runs for every sub, before the skip test and before any sub's operands are
    // popped.
    CacheLayerTwo();
    const bool skip = doc_.IsSceneSkip();
    switch (sub) {
        case 0: {
            const CStringUTF8 name = PopText();
            // The picture counts as viewed even in a skipped scene; only the drawing is left out.
            doc_.MarkPictureViewed(name);
            if (skip) return;
            SetBaseLayerPicture(name);
            ClearLayerSnapshots();
            break;
        }
        case 1: {
            const CStringUTF8 name = PopText();
            // The name and both integers are popped before the skip test, so a skipped scene still
            // takes all three.
            const int32_t a = PopInt();
            const int32_t b = PopInt();
            if (!skip) RestoreLayerNames(name, a, b);
            break;
        }
        case 2:
            if (!skip) ClipScreenFull();
            break;
        case 3: {
            const int32_t frames = PopInt();
            if (!skip) FadeInOverlayAndCommit(frames);
            break;
        }
        case 5:
            ClearLayerSnapshots();
            break;
        case 16: {
            const int32_t index = PopInt();
            // An index outside 0 to kStamps - 1 is ignored; otherwise the stamp is emptied and its
            // mode reset.
            if (index < 0 || index >= LAYER_SNAPSHOT::kStamps) return;
            LAYER_STAMP& stamp = GetLayerSnapshot().stamps[index];
            stamp.used = 0;
            stamp.mode = 0;
            break;
        }
        default:
            break;
    }
}

void CFuncExec::UserAnimeLayers() {
    const int32_t sub = PopInt();
    if (sub < 0 || sub > 4) return;
    CStringUTF8 name;
    int32_t frames = 0;
    // Subs 0 and 1 take a name and subs 2 to 4 take a frame count, both popped before the skip and
    // holder tests.
    if (sub <= 1)
        name = PopText();
    else
        frames = PopInt();
    if (doc_.IsSceneSkip()) return;
    USER_ANIME_LAYERS* holder = doc_.UserAnimeLayers();
    if (holder == nullptr) return;
    switch (sub) {
        case 0:
        case 1: {
            IScriptScreen* screen = doc_.ScriptScreen();
            CSpriteLayer* picture =
                screen != nullptr ? screen->SpriteLayers().Find(kPictureLayer) : nullptr;
            if (picture == nullptr || !holder->second) return;
            RECT rect{};
            UserAnimeLoadPicture(&rect, name, picture);
            CLockGuard render(RenderLock);
            // Sub 0 copies the loaded picture onto holder->second and sub 1 alpha-blends it over,
            // both across kAnimeScreenWidth by kAnimeScreenHeight from the origin.
            if (sub == 0)
                holder->second->BltCopy(0, 0, kAnimeScreenWidth, kAnimeScreenHeight, picture, 0, 0,
                                        1);
            else
                holder->second->BltAlpha(0, 0, kAnimeScreenWidth, kAnimeScreenHeight, picture, 0,
                                         0);
            break;
        }
        case 2:
            UserAnimeCopyAndCrossFade(*holder, frames);
            break;
        case 3:
            UserAnimeFadeOut(*holder, frames);
            break;
        case 4:
            UserAnimeCrossFade(*holder, frames);
            break;
    }
}

void CFuncExec::AnimeEntry() {
    (void)PopText();
    const int32_t group = PopInt();
    const int32_t entry = PopInt();
    IScriptAnime* anime = doc_.AnimeManager();
    if (anime == nullptr) {
        ReportError("The animation manager is not available");
        return;
    }
    if (group < 0 || group >= IScriptAnime::kGroups || entry < 0 || entry >= IScriptAnime::kEntries)
        return;
    // An entry that is already running is left alone, so a repeated call does not restart it.
    // Otherwise its group is disabled first, then the entry is loaded and run.
    if (anime->GetState(group, entry) == IScriptAnime::kRunning) return;
    anime->DisableGroup(group);
    anime->LoadEntry(group, entry);
    anime->RunEntry(group, entry);
}

void CFuncExec::AnimeList() {
    const int32_t sub = PopInt();
    CStringUTF8 name;
    if (sub == 0) name = PopText();
    if (doc_.IsSceneSkip()) return;
    CAnimeList* list = doc_.AnimeList();
    if (list == nullptr || (sub != 0 && sub != 1)) return;
    IScriptScreen* screen = doc_.ScriptScreen();
    if (sub == 0) {
        IAnimeDocument* anime = GetAnimeDocument();
        // Without an animation document the list is loaded with a null archive.
        list->Load(anime != nullptr ? anime->GetDataArchive() : nullptr, name);
        return;
    }
    // The list is taken off the screen's task list before it is stopped.
    if (screen != nullptr && screen->TaskList() != nullptr) screen->TaskList()->Remove(list);
    list->Stop();
}

template <typename Paint>
void CFuncExec::RunBandSteps(Paint paint) {
    // Step s paints band k at x = 4(s - k) + 60k. Step 0 paints only x = 0. Step 45, the last one,
    // paints x = 180 + 56k, from 180 for band 0 up to 1804 for band 29.
    for (int32_t step = 0; step < kWipeSteps; ++step) {
        // A failed pump ends the steps at once, and the caller still sets the final layer state.
        if (!doc_.PumpMessages()) return;
        plat::Sleep(0);
        doc_.DispatchSystemRequests();
        bool painted = false;
        {
            CLockGuard render(RenderLock);
            painted = PaintBandStep(step, paint);
        }
        CEffectWait wait(doc_.WaitDocument(), doc_.ViewInput(), kWipeSkipBits, kWipeKeyMask);
        wait.start = plat::TimeGetTime();
        plat::Sleep(1);
        // A nonzero wait result (a skip input) ends the loop before this step's redraw; the
        // caller's final fill and redraw then complete the screen.
        if (wait.Wait(kWipeStepMs, true) != 0) return;
        if (painted) RedrawFrame();
        // Shift ends the wipe only after this step has been drawn, and only when the script has
        // not set kSysFlagSkipKeysIgnored.
        if (!(store_.SystemFlags() & kSysFlagSkipKeysIgnored)) {
            IWaitInput* input = doc_.ViewInput();
            if (input != nullptr && (input->IsKeyDown(kLeftShift) || input->IsKeyDown(kRightShift)))
                return;
        }
    }
}

void CFuncExec::BandWipe() {
    const int32_t keep = PopInt();
    IScriptScreen* screen = doc_.ScriptScreen();
    CSpriteLayer* overlay =
        screen != nullptr ? screen->SpriteLayers().Find(kOverlayLayer) : nullptr;
    CSpriteLayer* base = screen != nullptr ? screen->SpriteLayers().Find(kBaseLayer) : nullptr;
    if (overlay == nullptr || base == nullptr) return;
    {
        CLockGuard render(RenderLock);
        // The overlay starts fully transparent but visible; each strip set to alpha 255 reveals
        // the overlay's picture, band by band.
        overlay->SetAlphaRect(0, 0, kWipeWidth, kWipeHeight, 0);
        overlay->SetAlpha(255);
        overlay->SetVisibleFlag(1);
    }
    RunBandSteps(
        [overlay](int32_t x) { overlay->SetAlphaRect(x, 0, kStripWidth, kWipeHeight, 255); });
    // A keep of 0 also fades out the user-animation layers at once (0 frames) before the wipe is
    // finished.
    if (keep == 0) {
        if (USER_ANIME_LAYERS* holder = doc_.UserAnimeLayers()) UserAnimeFadeOut(*holder, 0);
    }
    {
        CLockGuard render(RenderLock);
        // Full alpha over the whole overlay covers any gaps an early stop left and the right edge
        // the bands never reach. The overlay is then copied into the base layer and hidden, so the
        // base layer holds the new picture.
        overlay->SetAlphaRect(0, 0, kWipeWidth, kWipeHeight, 255);
        base->BltCopy(0, 0, kWipeWidth, kWipeHeight, overlay, 0, 0, 1);
        overlay->SetVisibleFlag(0);
    }
    RedrawFrame();
}

void CFuncExec::BandTransition() {
    const int32_t direction = PopInt();
    const int32_t keep = PopInt();
    IScriptScreen* screen = doc_.ScriptScreen();
    CSpriteLayer* fade = screen != nullptr ? screen->FadeSprite() : nullptr;
    if (fade == nullptr) return;
    const bool close = direction == 0;
    const int32_t width = fade->GetWidth();
    const int32_t height = fade->GetHeight();
    if (close) {
        CLockGuard render(RenderLock);
        // Closing first fills the fade sprite with colour 0 and shows it at full layer alpha, so
        // the strips painted with 0xFF000000 are what cover the screen.
        fade->FillRect(0, 0, width, height, 0, 1);
        fade->SetVisibleFlag(1);
        fade->SetAlpha(255);
    }
    // Opening paints colour 0 strips over the closed fade sprite, which is then hidden and given
    // alpha 0.
    const uint32_t colour = close ? 0xFF000000u : 0u;
    RunBandSteps(
        [fade, colour](int32_t x) { fade->FillRect(x, 0, kStripWidth, kWipeHeight, colour, 1); });
    if (keep == 0) {
        if (USER_ANIME_LAYERS* holder = doc_.UserAnimeLayers()) UserAnimeFadeOut(*holder, 0);
    }
    if (close) {
        // The bands leave the screen's right edge (past 1808) and, when the
        // wipe was cut short, the gaps between them uncovered: the closed
        // screen is black all over.
        {
            CLockGuard render(RenderLock);
            fade->FillRect(0, 0, width, height, 0xFF000000u, 1);
        }
        RedrawFrame();
        return;
    }
    {
        CLockGuard render(RenderLock);
        fade->SetVisibleFlag(0);
        fade->SetAlpha(0);
    }
    RedrawFrame();
}

void CFuncExec::SnapshotFade() {
    // A nonzero `on` fades the layer snapshot in and zero fades it out. Both operands are popped
    // even when there is no holder.
    const int32_t on = PopInt();
    const int32_t frames = PopInt();
    USER_ANIME_LAYERS* holder = doc_.UserAnimeLayers();
    if (holder == nullptr) return;
    if (on != 0)
        FadeInLayerSnapshot(*holder, frames);
    else
        FadeOutLayerSnapshot(*holder, frames);
}
