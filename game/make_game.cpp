// Assembles the sample game's archives from the readable sources of this
// folder: every scripts/<name>.txt becomes the entry <name> of script.arc,
// every data/<file> an entry of data.arc, every language/<name>.map.txt (one
// "<id> <text>" a line) the language table <name>.map of data.arc, every
// pictures/<name>.txt (shapes in the readable picture language) the picture <name> of
// layer.arc, every dialogs/<name>.txt (the texts of the confirmation dialogs)
// the dialogs' picture sheet <name> of layer.arc, the message window's parts
// "message_p.akb", the title's and the settings screen's pictures and the
// backlog's "log_p.akb" and "log_bg.akb", the extra modes' pictures (drawn by
// our own writers), every
// sounds/{music,effects,voices}/<name>.txt (a score for our synthesiser) the
// sound <name> of music.arc, effect.arc or voice.arc, and the opening movie
// (encoded at build time) the entry "OPENING.MPG" of movie.arc, behind a
// "VSD1" header.
//
//   make_sample_game <source folder> <output folder> <opening movie>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/tools/akb_writer.h"
#include "tests/tools/dialog_sheet.h"
#include "tests/tools/log_sheet.h"
#include "tests/tools/saveload_sheet.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/map_writer.h"
#include "tests/tools/mode_pictures.h"
#include "tests/tools/message_parts.h"
#include "tests/tools/picture_source.h"
#include "tests/tools/ogg_writer.h"
#include "tests/tools/script_assembler.h"
#include "tests/tools/setting_sheets.h"
#include "tests/tools/sound_setting_sheets.h"
#include "tests/tools/sound_synth.h"
#include "tests/tools/title_sheet.h"
#include "tests/tools/wave_writer.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Entries are looked up by their upper-case names.
std::string Upper(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// A picture's readable source as an .akb picture.
std::string MakePicture(const std::string& source) {
    SourcePicture picture = ParsePictureSource(source);
    return AkbPicture::Full(static_cast<uint16_t>(picture.width),
                            static_cast<uint16_t>(picture.height), std::move(picture.pixels))
        .Build();
}

void Save(const ArchiveWriter& archive, const fs::path& path) {
    if (!archive.Save(path.string())) throw std::runtime_error("cannot write " + path.string());
}

// A sound from its score: "<name>.wav.txt" becomes a WAVE file (with a
// "smpl" loop when the score has one), "<name>.ogg.txt" an Ogg Vorbis stream.
std::string MakeSound(const fs::path& score) {
    const SynthSound sound = Synthesize(ReadText(score));
    if (score.stem().extension() == ".ogg") {
        OggWriterOptions o;
        o.channels = sound.channels;
        o.rate = sound.rate;
        o.quality = 0.4f;
        return WriteOggVorbis(sound.samples, o);
    }
    WaveSpec spec;
    spec.channels = static_cast<uint16_t>(sound.channels);
    spec.rate = static_cast<uint32_t>(sound.rate);
    spec.samples = sound.samples;
    spec.sampler = sound.loop;
    spec.loopStart = sound.loopStart;
    spec.loopEnd = sound.loopEnd;
    return WriteWave(spec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <source folder> <output folder> <opening movie>\n",
                     argv[0]);
        return 2;
    }
    try {
        fs::path source = argv[1], out = argv[2];
        fs::create_directories(out / "Save");

        ArchiveWriter scripts(true);
        for (const auto& entry : fs::directory_iterator(source / "scripts")) {
            if (entry.path().extension() != ".txt") continue;
            std::string name = Upper(entry.path().stem().string());  // "start.mes"
            std::vector<uint8_t> bytes = AssembleScriptFile(ReadText(entry.path()));
            scripts.Add(name, std::string(bytes.begin(), bytes.end()));
        }
        Save(scripts, out / "script.arc");

        ArchiveWriter data(true);
        if (fs::is_directory(source / "data")) {
            for (const auto& entry : fs::directory_iterator(source / "data"))
                data.Add(Upper(entry.path().filename().string()), ReadText(entry.path()));
        }
        if (fs::is_directory(source / "language")) {
            for (const auto& entry : fs::directory_iterator(source / "language")) {
                if (entry.path().extension() != ".txt") continue;
                data.Add(Upper(entry.path().stem().string()),
                         BuildLanguageTable(ParseLanguageTableSource(ReadText(entry.path()))));
            }
        }
        Save(data, out / "data.arc");

        ArchiveWriter layers(false);
        if (fs::is_directory(source / "pictures")) {
            for (const auto& entry : fs::directory_iterator(source / "pictures")) {
                if (entry.path().extension() != ".txt") continue;
                layers.Add(Upper(entry.path().stem().string()),
                           MakePicture(ReadText(entry.path())));
            }
        }
        if (fs::is_directory(source / "dialogs")) {
            for (const auto& entry : fs::directory_iterator(source / "dialogs")) {
                if (entry.path().extension() != ".txt") continue;
                layers.Add(Upper(entry.path().stem().string()),
                           BuildDialogSheet(ParseDialogSheetSource(ReadText(entry.path()))));
            }
        }
        AddModePictures(layers, (source / "pictures").string());
        // The message window's parts are drawn here, not read from a source.
        layers.Add("MESSAGE_P.AKB", BuildMessageParts());
        // The backlog's controls and background, drawn by our own writer.
        layers.Add("LOG_P.AKB", BuildLogControlsSheet());
        layers.Add("LOG_BG.AKB", BuildLogBackground());
        // The title's and the settings screen's pictures.
        layers.Add("TITLE_P.AKB", BuildTitleSheet());
        layers.Add("TITLE_BG.AKB", BuildTitleBackground());
        layers.Add("SETTING_P.AKB", BuildSettingParts());
        layers.Add("SETTING_COVER.AKB", BuildSettingCover());
        layers.Add("SETTING_BG.AKB", BuildSettingBackground());
        layers.Add("SOUNDCOVER_P.AKB", BuildSoundCover());
        // The save and load screens' pictures.
        layers.Add("SAVELOAD_P.AKB", BuildSaveLoadSheet());
        layers.Add("SAVELOAD_BG.AKB", BuildSaveLoadBackground());
        Save(layers, out / "layer.arc");

        // Sound entries are stored as they are: the channels read them in place.
        const std::pair<const char*, const char*> kinds[] = {
            {"music", "music.arc"}, {"effects", "effect.arc"}, {"voices", "voice.arc"}};
        for (const auto& [folderName, archive] : kinds) {
            ArchiveWriter sounds(false);
            const fs::path folder = source / "sounds" / folderName;
            if (fs::is_directory(folder)) {
                for (const auto& entry : fs::directory_iterator(folder)) {
                    if (entry.path().extension() != ".txt") continue;
                    sounds.Add(Upper(entry.path().stem().string()), MakeSound(entry.path()));
                }
            }
            Save(sounds, out / archive);
        }

        // The header carries a note that players skip.
        const std::string note = "tavrosel_re sample game";
        std::string header = "VSD1";
        for (int i = 0; i < 4; ++i) header += static_cast<char>((note.size() >> (8 * i)) & 0xFF);
        ArchiveWriter movies(false);
        movies.Add("OPENING.MPG", header + note + ReadText(argv[3]));
        Save(movies, out / "movie.arc");

        for (const char* name : {"SystemInfo.xml", "FileInfo.xml", "Save/config.xml"})
            fs::copy_file(source / name, out / name, fs::copy_options::overwrite_existing);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_game: %s\n", e.what());
        return 1;
    }
    return 0;
}
