// Writes the seed corpus of every fuzz target: a few small valid files per
// reader, made with our own writers. Usage: fuzz_seeds <folder>; the seeds
// of target <name> go to <folder>/<name>/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/json.h"
#include "core/xml.h"
#include "script/flag.h"
#include "script/value_table.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/script/library_fixture.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/anime_writer.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/fake_settings.h"
#include "tests/tools/lzss_encoder.h"
#include "tests/tools/map_writer.h"
#include "tests/tools/ogg_writer.h"
#include "tests/tools/script_assembler.h"
#include "tests/tools/wave_writer.h"

namespace {

using Seeds = std::vector<std::string>;

// Copies the bytes one for one, for the writers that build byte vectors.
std::string AsString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint32_t> Pixels(size_t n) {
    std::vector<uint32_t> v(n);
    // The top byte is always 0xFF, so each pixel is opaque; the rest varies with i, for example i
    // = 2 gives 0xFF020406.
    for (size_t i = 0; i < n; ++i) v[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203u);
    return v;
}

Seeds Archives() {
    Seeds seeds;
    // A single leading byte, 1 for the compressed build and 0 for the plain one, goes ahead of
    // each archive image.
    for (bool compressed : {false, true}) {
        ArchiveWriter w(compressed);
        w.Add("A.TXT", "hello, archive");
        w.Add("B.BIN", std::string(40, 'b') + "abcabcabc");
        // An entry with an empty name and empty contents, so the reader meets that edge inside a
        // real archive.
        w.Add("", "");
        seeds.push_back(std::string(1, compressed ? '\1' : '\0') + w.Build());
    }
    // An archive with no entries at all, behind the plain marker.
    seeds.push_back(std::string(1, '\0') + ArchiveWriter().Build());
    return seeds;
}

Seeds LzssStreams() {
    Seeds seeds;
    for (const std::string& data : {std::string("abcabcabcabcabc"), std::string(300, 'z'),
                                    std::string("a literal run without repeats")}) {
        const size_t n = data.size();
        // A three-byte little-endian length ahead of the stream; for the 300-byte run that is
        // 0x2C, 0x01, 0x00, and the third byte stays 0 for these short inputs.
        std::string size = {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8), '\0'};
        seeds.push_back(size + LzssEncode(data));
        // The same data again as literals only, so the decoder sees both encodings of each input.
        seeds.push_back(size + LzssEncodeLiterals(data));
    }
    return seeds;
}

Seeds Pictures() {
    Seeds seeds;
    seeds.push_back(AkbPicture::Full(8, 6, Pixels(48)).Build());
    // The frame is built without pixels, and pixels for the smaller region set below are supplied
    // separately.
    AkbPicture banded = AkbPicture::Full(10, 8, {});
    banded.left = 2;
    banded.top = 1;
    banded.right = 7;
    banded.bottom = 5;
    banded.pixels = Pixels(20);
    banded.threeBytes = true;
    banded.alpha = 0x80;
    banded.fillBackground = true;
    banded.background = 0x40102030;
    seeds.push_back(banded.Build());
    AkbPicture difference = AkbPicture::Full(8, 6, Pixels(48));
    // A picture that names another as its base, so the reader takes its difference path.
    difference.baseName = "p.akb";
    seeds.push_back(difference.Build());
    return seeds;
}

Seeds AnimeData() {
    using Program = AnimeDataWriter::Program;
    AnimeDataWriter w;
    // The indices the writer returns are used by the programs below, so each program refers to
    // commands that exist.
    const int32_t copy = w.AddCommand(0, 0, 0, 2, 1, 4, 0);
    const int32_t keyed = w.AddCommand(1, 0, 0, 2, 1, 4, 1);
    const int32_t cel = w.AddCommand(3, 0, 1, 1, 1, 6, 2);
    w.SetProgram(0, 0, Program().Op(0x10, copy).Op(0x11, keyed).Op(0x12, cel).Op(0x04));
    w.SetProgram(0, 1, Program().Op(0x05, 3).Op(0x02, 1).Op(0x06).Op(0x04));
    w.SetProgram(1, 2, Program().Op(0x05, 3).Op(0x20, copy).Op(0x02, 1).Op(0x06).Op(0x04));
    w.SetProgram(2, 0, Program().Op(0x05, 0).Op(0x07, 2).Op(0x30, cel).Op(0x08).Op(0x06).Op(0x04));
    w.SetProgram(3, 31, Program().Op(0x40, keyed).Op(0x01, 2).Op(0x03));
    // The second seed is what a writer with nothing added builds.
    return {AsString(w.Build()), AsString(AnimeDataWriter().Build())};
}

// Settings files written by the document itself.
// Mask frames: a ramp, a small frame and an empty one (frames are one byte a
// pixel of the original screen, which the mask target makes small; shorter
// ones leave the rest 0).
Seeds MaskFrames() {
    // A full-size frame whose bytes count up and wrap, for example byte 300 holds 44.
    std::string ramp(fuzz::kMaskScreenWidth * fuzz::kMaskScreenHeight, '\0');
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<char>(i % 256);
    // A four-byte frame and an empty one, both far shorter than the screen.
    return {ramp, std::string("\x00\x40\x80\xFF", 4), std::string()};
}

Seeds XmlFiles() {
    Seeds seeds;
    {
        FakeSettings settings("", "config.xml");
        CONFIG_STATE state{};
        LoadExtraConfig(state);
        WriteAllConfig(state);
        SetScreenWindowSize(1280, 720);
        SetScreenFullSize(1920, 1080);
        SetScreenStatus(1);
        // Serializes whatever the calls above left in the settings document.
        seeds.push_back(settings.config.Serialize());
    }

    CXMLDocument files{CStringUTF8("FileInfo.xml")};
    files.SetString("/GameFile/XmlVersion", CStringUTF8("1"));
    files.SetString("/GameFile/ScriptArchive/File", CStringUTF8("script.arc"));
    files.SetString("/GameFile/ScriptArchive/Encode", CStringUTF8("1"));
    // A value listing two archive files separated by a semicolon.
    files.SetString("/GameFile/LayerArchive/File", CStringUTF8("layer.arc;layer2.arc"));
    seeds.push_back(files.Serialize());
    // A hand-written file with a single-quoted attribute, a comment inside a comment, an entity, a
    // CRLF line end and text mixed with child elements.
    seeds.push_back(
        "<?xml version='1.0' encoding=\"UTF-8\"?>\n<!-- a <!-- nested --> comment -->\n"
        "<GameTitle>サンプル &amp; x</GameTitle>\r\n<a>x<b>1</b>y</a>\n");
    return seeds;
}

Seeds JsonFiles() {
    CProfileJson json;
    json.NewObject();
    IProfileJsonObject* root = json.GetRoot();
    IProfileJson* entry = root->AddObject("cg01");
    // Each value is created with its type flags and then given a value of that type.
    entry->AddValue("flag", kJsonInt | kJsonInt64)->SetInt(3000);
    IProfileJson* variants = entry->AddArray("img");
    IProfileJson* variant = variants->AddArray();
    variant->AddValue(kJsonString)->SetString("bg01");
    variant->AddValue(kJsonString)->SetString("");
    root->AddArray("flag");
    root->AddValue("ratio", kJsonDouble | kJsonFloat)->SetDouble(1.5);
    root->AddValue("on", kJsonBool)->SetBool(true);
    // A second, hand-written document with every JSON value kind in one array, including null and
    // an empty object.
    return {json.Serialize().Str(), "{\"a\": [1, 2.5, \"x\", null, true, {}]}"};
}

Seeds Scripts() {
    // Library calls and inline assembly built up as one source text; each part ends with end so
    // the script stops there.
    const std::string flags = Call(14, 0, {64, 16, 32, 100}) + R"(
            push 1
            store byte 3
            read byte 3
            push 7
            store val 2
    )" + Call(14, 2, {1}) + Call(14, 12, {1}) +
                              Call(14, 4, {1, 0, 4}) + Call(14, 9, {1, 0, 8}) + Call(14, 11, {1}) +
                              Call(14, 14, {0, 8, 2}) + Call(14, 13) + Call(27, 4, {0, 2, 7, 1}) +
                              Call(27, 2, {4, 7, 1}) + Call(27, 3, {6, 7}) + Call(27, 8) +
                              Call(27, 0, {1}) + Call(27, 1, {1}) + Call(27, 5, {7, 1}) +
                              Call(27, 6, {7}) + "end\n";
    // Stores 128 into system value 55 before the text lines, the same value the flag store seed
    // puts there as 0x80.
    const std::string backlog = Call(22, 0, {4}) + R"(
            push 128
            store sys 55
            text "あい"
            newline
            textrun "う"
            utext "text"
            ruby
            utext "ruby"
            end
    )" + Call(22, 3) + Call(22, 4) +
                                Call(22, 5, {0}) + Call(22, 6, {0}) + Call(22, 7, {0}) +
                                Call(22, 1) + "end\n";
    // Covers a function with one parameter, string addition, check and choice points, a raw lib
    // call and a loop at again that counts val 0 down until jz leaves for done.
    const std::string functions = R"(
            push 5
            function 1 1
            read local 0
            push 2
            mul
            store val 0
            return
            endfunction
            push 3
            call 1
            push "a"
            push "b"
            add
            store val 1
            checkpoint 0
            choicepoint 0
            push 5
            push 0
            push 1
            lib
    again:  read val 0
            push 1
            sub
            store val 0
            read val 0
            jz done
            jmp again
    done:   push 7
            line 12
            end
    )";
    const std::string readText = Call(24, 0, {100}) + Call(24, 4, {5}) + Call(24, 5, {5}) +
                                 Call(24, 3) + Call(24, 2) + Call(24, 1) + "end\n";
    Seeds seeds;
    for (const std::string& source : {flags, backlog, functions, readText}) {
        // The variable store needs values for the stores above.
        seeds.push_back(AsString(AssembleScriptFile(Call(14, 0, {64, 16, 32, 100}) + source)));
    }
    return seeds;
}

FLAG_OBJECT Store() {
    FLAG_OBJECT store;
    store.name = "start.mes";
    // Byte flags include 0 and 255, and the word flags include 0xFFFF, so the largest stored
    // values are written out.
    store.byteFlags = {0, 1, 2, 255};
    store.wordFlags = {7, 0xFFFF};
    store.flagBuffer = {1, 2, 3, 4, 5, 6, 7, 8};
    store.values = {SCRIPT_VALUE(5), SCRIPT_VALUE::Text("テキスト")};
    store.systemValues[55] = SCRIPT_VALUE(0x80);
    return store;
}

Seeds FlagFiles() {
    // The filled store and an empty one, so the reader sees both a full record and one with
    // nothing set.
    return {SerializeFlagObject(Store()), SerializeFlagObject(FLAG_OBJECT())};
}

Seeds SaveDataFiles() {
    VALUE_TABLE table;
    // A key's high 16 bits are the group that the savedata target passes to RemoveGroup; these
    // keys sit in groups 7, 8 and 0xFFFF.
    table.Set({0x00070001, {SCRIPT_VALUE(1), SCRIPT_VALUE::Text("a")}});
    // An entry whose value list is empty.
    table.Set({0x00080002, {}});
    table.Set({0xFFFF0000, {SCRIPT_VALUE::Text("start.mes"), SCRIPT_VALUE(3), SCRIPT_VALUE(1)}});
    return {table.Serialize(), VALUE_TABLE().Serialize()};
}

// The slot table's first records (a used slot with a note, one with a
// broken surrogate, an empty one) and thumbnails of the right size and one
// byte short.
Seeds SaveSlots() {
    auto record = [](uint8_t used, std::u16string note) {
        // A 67-byte record: byte 0 is the used flag, bytes 1 to 12 hold six 16-bit fields low byte
        // first, and bytes 13 to 64 hold up to 26 UTF-16 units of the note; bytes 65 and 66 stay
        // 0.
        std::string r(67, '\0');
        r[0] = static_cast<char>(used);
        const uint16_t fields[6] = {2026, 12, 13, 4, 5, 6};
        for (int i = 0; i < 6; ++i) {
            r[1 + 2 * i] = static_cast<char>(fields[i] & 0xFF);
            r[2 + 2 * i] = static_cast<char>(fields[i] >> 8);
        }
        // Notes past 26 units are cut there, so the note cannot run past byte 64.
        for (size_t i = 0; i < note.size() && i < 26; ++i) {
            r[13 + 2 * i] = static_cast<char>(note[i] & 0xFF);
            r[14 + 2 * i] = static_cast<char>(note[i] >> 8);
        }
        return r;
    };
    // Four records with the first and last unused.
    const std::string table = record(0, u"") + record(1, u"メモ") +
                              record(1, std::u16string(1, u'\xD800')) + record(0, u"");
    // 82944 is 192 × 108 × 4, that is the pixel count the thumbnail target checks at four bytes
    // each; the 82943-byte one is one byte short.
    return {table, std::string(82944, '\x40'), std::string(82943, '\x40')};
}

// Voices: mono and stereo streams, one with loop points in its comments.
Seeds OggStreams() {
    OggWriterOptions mono;
    mono.rate = 22050;
    OggWriterOptions stereo;
    stereo.channels = 2;
    // Both loop comments fall inside the stream's samples.
    stereo.comments = {"SampleStart=100", "SampleEnd=900"};
    return {WriteOggVorbis(SineSamples(440, 22050, 1, 2000), mono),
            WriteOggVorbis(SineSamples(220, 44100, 2, 1500), stereo)};
}

Seeds WaveSounds() {
    WaveSpec plain;
    plain.samples = QuietPattern(3000);
    WaveSpec looped = plain;
    // Loop points from 500 to 2500 inside 3000 samples, plus an extra chunk whose three-byte body
    // is of odd length.
    looped.sampler = true;
    looped.loopStart = 500;
    looped.loopEnd = 2500;
    looped.extraChunks = {{"LIST", "odd"}};
    WaveSpec noLoop = plain;
    noLoop.sampler = true;
    // A sampler chunk that has a loop count of 0.
    noLoop.loopCount = 0;
    return {WriteWave(plain), WriteWave(looped), WriteWave(noLoop)};
}

Seeds LanguageTables() {
    // Tables from entries, including one with an empty string, a raw table built from explicit
    // fields, and an empty table.
    return {BuildLanguageTable({{1, u"はじめから"}, {2, u"Load"}, {7, u""}}),
            BuildLanguageTableRaw(3, {{5, 28}, {6, 28}, {9, 32}}, u"ab\0cd\0"),
            BuildLanguageTable({})};
}

// Animation lists: two records, none, and a count past the records held.
// Animation lists as a game keeps them: a count and its 16-byte records
// (sprite, step, time and flag words), an empty list, a count past the
// records, and records beyond the count.
Seeds AnimeLists() {
    auto list = [](uint32_t count, uint32_t records) {
        std::string s;
        auto put = [&s](uint32_t v) {
            // Each word goes out low byte first.
            for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
        };
        put(count);
        for (uint32_t i = 0; i < records; ++i) {
            put(10 + i);
            put(i % 3);
            put(500 * (i + 1));
            // Only the last record gets flag 1.
            put(i == records - 1 ? 1 : 0);
        }
        return s;
    };
    // Pairs of count and records held, for example list(5, 1) is a count of 5 followed by one
    // 16-byte record, 20 bytes in all.
    return {list(2, 2), list(0, 0), list(5, 1), list(3, 6), list(12, 12)};
}

Seeds ReadTextFiles() {
    // The read-text target sizes its record at (messages + 7) / 8 bytes, that is 0, 2 or 512
    // bytes, so four bytes overflows the smaller records and 600 overflows all of them.
    return {std::string("\x80\x40\x00\xFF", 4), std::string(600, '\x55')};
}

// A tiny movie as it is, behind a "VSD1" header, and cut in half.
Seeds Movies() {
    std::ifstream in(FUZZ_MOVIE, std::ios::binary);
    // Reads the whole file named by FUZZ_MOVIE into one string.
    const std::string movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // VSD1 with a little-endian length of 4 and then four bytes, so a reader that skips 8 + length
    // bytes lands on the movie.
    const std::string header = std::string("VSD1") + '\x04' + '\0' + '\0' + '\0' + "note";
    return {movie, header + movie, movie.substr(0, movie.size() / 2)};
}

// Gallery tables: the sample game's shape, and entries the table leaves out.
Seeds CGFlagFiles() {
    // The first seed follows the shape of the sample game; the second gives a string flag, a very
    // large flag, arrays of numbers, an entry with no flag and an entry that is only a number.
    return {R"({"ev000": {"flag": 3000, "img": [["", "ev000"], ["ev000", "ev000_b"]]},
 "ev001": {"flag": 3001, "img": [["", "ev001"]]}})",
            R"({"a": {"flag": "3000", "img": [["", "a"]]}, "b": {"flag": 99999999, "img": []},
 "c": {"img": [[1, 2], ["x"]]}, "d": 5})"};
}

// Save folder journals: changes about to be put back, half put in place and
// committed, a damaged file kept as its new one takes its place, and an
// earlier version's change half made.
Seeds Journals() {
    // Each journal is a version and phase line, then tab-separated steps naming a source and a
    // target, then end.
    return {
        "folder-change 1\nphase 2\nmove\tFLAG001\tFLAG002\nput\tFLAG000.new\tFLAG000\nend\n",
        "folder-change 1\nphase 1\nmove\tFLAG001\tFLAG002\nmove\tthm001\tthm002\nend\n",
        "folder-change 2\nphase 1\nmove\tFLAG001\tFLAG002\nmove\tthm001\tthm002\nend\n",
        "folder-change 2\nphase 2\nmove\tFLAG001\tFLAG002\nput\tFLAG000.new\tFLAG000\nend\n",
        "folder-change 2\nphase 3\nput\tFLAG000.new\tFLAG000\nmove\tthm001\tthm002\nend\n",
        "folder-change 2\nphase 2\nkeep\tFLAG000\tFLAG000.bad\nput\tFLAG000.new\tFLAG000\nend\n"};
}

const struct {
    const char* name;
    std::function<Seeds()> make;
} kSeeds[] = {
    {"archive", Archives},        {"lzss", LzssStreams},       {"akb", Pictures},
    {"anime", AnimeData},         {"mask", MaskFrames},        {"xml", XmlFiles},
    {"json", JsonFiles},          {"script", Scripts},         {"flag", FlagFiles},
    {"savedata", SaveDataFiles},  {"readtext", ReadTextFiles}, {"ogg", OggStreams},
    {"language", LanguageTables}, {"movie", Movies},           {"wave", WaveSounds},
    {"animelist", AnimeLists},    {"saveslots", SaveSlots},    {"cgflag", CGFlagFiles},
    {"journal", Journals},
};

}  // namespace

// Returns 2 when the folder argument is missing or extra, 1 when a seed file cannot be written,
// and 0 once every target's seeds are written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const auto& target : kSeeds) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
        // Makes any missing parents too, so a fresh folder path works.
        std::filesystem::create_directories(folder);
        const Seeds seeds = target.make();
        for (size_t i = 0; i < seeds.size(); ++i) {
            // Seeds are numbered by their place in the list: seed-0, seed-1 and so on.
            std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary);
            out << seeds[i];
            // Checked after the write, so this catches both a file that would not open and a write
            // that failed.
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", folder.c_str());
                return 1;
            }
        }
    }
    return 0;
}
