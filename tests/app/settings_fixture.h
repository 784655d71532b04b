// A settings host over an in-memory config.xml, for tests of the code that
// reads and writes settings.
#pragma once
#include <string>

#include "core/config.h"
#include "core/xml.h"

// Serves one in-memory config document and registers itself as the settings host for its whole
// lifetime, so settings code under test reads and writes this object; the destructor unregisters
// it by setting the host to null.
class TestSettings : public ISettingsHost {
public:
    TestSettings() : config(CStringUTF8("Save/config.xml")), fileInfo(CStringUTF8("FileInfo.xml")) {
        // The config starts as a bare Config element with no children, so every key is absent
        // until Set writes it.
        config.LoadFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n</Config>\n");
        SetSettingsHost(this);
    }
    ~TestSettings() override { SetSettingsHost(nullptr); }
    // Only selector 0 has a document; every other selector gets null.
    CXMLDocument* GetSettingsDocument(int selector) override {
        return selector == 0 ? &config : nullptr;
    }
    CXMLDocument* GetGameFileDocument() override { return &fileInfo; }
    CStringUTF8 GetSaveFolder() override { return CStringUTF8("Save/"); }
    bool IsRotated() override { return false; }

    // Get and Set both act on the same config document that GetSettingsDocument hands out, so a
    // test can check what the code under test wrote.
    int Get(const char* key, int def) { return config.GetInt(key, def); }
    void Set(const char* key, int value) { SetXmlValue(config, key, value); }

    CXMLDocument config;
    CXMLDocument fileInfo;
};
