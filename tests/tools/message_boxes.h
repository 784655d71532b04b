// Records the message boxes shown while it lives (their texts), answering
// each with OK. Boxes reach the handler only when not headless, so
// TAVROSEL_HEADLESS is unset meanwhile.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system.h"

class MessageBoxes {
public:
    MessageBoxes() {
        if (const char* h = std::getenv("TAVROSEL_HEADLESS")) headless_ = h;
        unsetenv("TAVROSEL_HEADLESS");
        plat::SetMessageBoxHandler([this](const std::string&, const std::string& text, uint32_t) {
            texts.push_back(text);
            return plat::kIdOk;
        });
    }
    ~MessageBoxes() {
        plat::SetMessageBoxHandler({});
        if (!headless_.empty()) setenv("TAVROSEL_HEADLESS", headless_.c_str(), 1);
    }
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    std::vector<std::string> texts;

private:
    std::string headless_;
};
