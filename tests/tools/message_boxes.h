// Records the message boxes the engine shows (ShowMessageBox) while it
// lives: their texts, each answered with OK. One at a time.
#pragma once
#include <string>
#include <vector>

#include "core/string.h"
#include "platform/system.h"

class MessageBoxes {
public:
    MessageBoxes() {
        active_ = this;
        SetMessageBoxRoute(&Record);
    }
    ~MessageBoxes() {
        SetMessageBoxRoute(nullptr);
        active_ = nullptr;
    }
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    std::vector<std::string> texts;

private:
    static int Record(uint32_t, const CStringUTF8& text) {
        active_->texts.push_back(text.Str());
        return plat::kIdOk;
    }
    static inline MessageBoxes* active_ = nullptr;
};
