/*
 * Wraps configBody in an XML declaration and a Config root, loads it into the in-memory config
 * document, and registers the fake as the settings host until its destructor clears it.
 */
#include "tests/tools/fake_settings.h"

FakeSettings::FakeSettings(const std::string& configBody, const std::string& configPath,
                           const std::string& fileInfoPath)
    : config(CStringUTF8(configPath)), fileInfo(CStringUTF8(fileInfoPath)) {
    config.LoadFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n" + configBody +
                         "</Config>\n");
    SetSettingsHost(this);
}

FakeSettings::~FakeSettings() {
    SetSettingsHost(nullptr);
}
