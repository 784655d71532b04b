// Settings for tests: config.xml and FileInfo.xml as documents in memory, handed
// to the settings accessors (SetSettingsHost) for the fake's lifetime.
#pragma once
#include <string>

#include "core/config.h"
#include "core/xml.h"

class FakeSettings : public ISettingsHost {
public:
    // configBody: the elements inside <Config>. The paths are where the
    // documents' Save writes; FileInfo.xml stays empty until a test loads it.
    explicit FakeSettings(const std::string& configBody = "",
                          const std::string& configPath = "Save/config.xml",
                          const std::string& fileInfoPath = "FileInfo.xml");
    ~FakeSettings() override;
    FakeSettings(const FakeSettings&) = delete;
    FakeSettings& operator=(const FakeSettings&) = delete;

    // Selector 0 is config.xml; there is no second settings document.
    CXMLDocument* GetSettingsDocument(int selector) override {
        return selector == 0 ? &config : nullptr;
    }
    CXMLDocument* GetGameFileDocument() override { return &fileInfo; }
    CStringUTF8 GetSaveFolder() override { return saveFolder; }
    bool IsRotated() override { return rotated; }
    // Saves config to its path, as the program writes its file.
    bool SaveConfigFile() override {
        ++fileWrites;
        return config.Save();
    }

    int Get(const char* key, int def) { return config.GetInt(key, def); }
    void Set(const char* key, int value) { SetXmlValue(config, key, value); }

    CXMLDocument config;
    CXMLDocument fileInfo;
    CStringUTF8 saveFolder{"Save/"};
    bool rotated = false;
    int fileWrites = 0;
};
