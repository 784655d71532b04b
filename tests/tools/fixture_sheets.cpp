#include "tests/tools/fixture_sheets.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

#include "core/file.h"
#include "tests/tools/akb_writer.h"
#include "tests/tools/message_parts.h"
#include "tests/tools/mode_pictures.h"
#include "tests/tools/setting_sheets.h"
#include "tests/tools/sound_setting_sheets.h"

namespace {

struct Sheet {
    const char* name;
    std::string (*draw)();
};

// The one list both sides accept: every name here is written by WriteFixtureSheets, and
// FixtureSheet reads no name outside it.
constexpr Sheet kSheets[] = {
    {"MESSAGE_P.AKB", BuildMessageParts},     {"SETTING_P.AKB", BuildSettingParts},
    {"SETTING_COVER.AKB", BuildSettingCover}, {"SETTING_BG.AKB", BuildSettingBackground},
    {"SOUNDCOVER_P.AKB", BuildSoundCover},    {"MODE_P.AKB", BuildModeParts},
};

std::string SheetPath(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

}  // namespace

const std::string& FixtureSheet(const std::string& name) {
    static std::mutex lock;
    // std::map nodes never move on insert, so the references handed out stay valid for the whole
    // process.
    static std::map<std::string, std::string> read;
    // The lock is held across the file read, so two threads asking for the same sheet load it only
    // once.
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = read.find(name); it != read.end()) return it->second;
    bool known = false;
    for (const Sheet& s : kSheets) known |= name == s.name;
    // An unknown name throws before any file is touched.
    if (!known) throw std::runtime_error("no fixture sheet " + name);
    const std::string path = SheetPath(TAV_FIXTURE_SHEETS, name);
    // Read aside from the engine's file functions, which tests make fail.
    // In one read: a byte at a time costs seconds under a sanitizer.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The stream is opened at its end, so tellg gives the file size. A file that failed to open
    // gets size 0, which the check below turns into an error.
    std::string bytes(in.is_open() ? static_cast<size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An empty file counts as unreadable too.
    if (!in || bytes.empty())
        throw std::runtime_error("cannot read " + path + " (the build's test_sheets target)");
    return read.emplace(name, std::move(bytes)).first->second;
}

std::string PlainSheet(const std::string& name) {
    const std::string& sheet = FixtureSheet(name);
    // Fewer than 8 bytes cannot hold the two 16-bit size fields at offsets 4 to 7.
    if (sheet.size() < 8) throw std::runtime_error("fixture sheet " + name + " has no header");
    const auto byteAt = [&](size_t i) {
        return static_cast<uint16_t>(static_cast<uint8_t>(sheet[i]));
    };
    AkbPicture plain;
    // Little-endian: byte 4 = 0x80 and byte 5 = 0x07 give 0x0780 = 1920.
    plain.width = static_cast<uint16_t>(byteAt(4) | byteAt(5) << 8);
    plain.height = static_cast<uint16_t>(byteAt(6) | byteAt(7) << 8);
    plain.fillBackground = true;
    plain.background = 0xFF808080;
    return plain.Build();
}

bool WriteFixtureSheets(const std::string& folder) {
    std::error_code error;
    // The error is ignored; a folder that could not be made shows up as the first write failing.
    std::filesystem::create_directories(folder, error);
    for (const Sheet& s : kSheets) {
        const std::string bytes = s.draw();
        // Each sheet is drawn just before it is written. The first failed write stops the loop and
        // leaves the earlier files in place.
        if (!WriteFileAtomically(CStringUTF8(SheetPath(folder, s.name)), bytes.data(),
                                 static_cast<uint32_t>(bytes.size())))
            return false;
    }
    return true;
}
