// The picture sheets the screen tests lay out: the message window's parts,
// the settings and sound settings screens' pictures and the extra modes'
// parts sheet. Drawing and compressing them takes far longer than most tests
// that show them (many times longer still under a sanitizer), and every test
// runs in a process of its own: the build draws them once (make_test_sheets,
// the target test_sheets, on which every test binary depends) into its sheet
// folder, and the tests read them from there.
#pragma once
#include <string>

// The sheet of that layer-archive name ("MESSAGE_P.AKB") as the build drew
// it, read once per process. Throws std::runtime_error when the name is not
// one of the sheets or its file cannot be read.
const std::string& FixtureSheet(const std::string& name);

// A picture of the same size as that sheet in one opaque colour, stored as a
// background alone (no stored pixels): for tests that never read a sheet's pixels,
// it decodes at once where the drawn sheet takes long (and far longer under
// a sanitizer). Throws as FixtureSheet does.
std::string PlainSheet(const std::string& name);

// Draws every sheet into the folder, which is made if missing; false when one
// could not be written. Throws std::runtime_error when no Japanese font can
// be had.
bool WriteFixtureSheets(const std::string& folder);
