// What the choice window's tests need in the game's data: a parts sheet
// whose plate states are plain colours, and a start script that offers
// choice lists with a text layer to draw their labels through.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/tools/akb_writer.h"
#include "ui/normal_select.h"

// The plate states' colours in the parts sheet.
inline constexpr uint32_t kPlateColour[3] = {0x204080, 0x40A040, 0xA04040};

// The bar's load button in its four states (normal, under the pointer, on,
// disabled), 128 x 48 from (256, 320 + 48 s) of the sheet.
inline constexpr uint32_t kLoadButtonColour[4] = {0x30C0C0, 0xC0C030, 0xC030C0, 0x606060};

// "message_p.akb" with the three plate states and the load button's four
// filled with their colours.
inline std::string PlateSheet() {
    constexpr int kWidth = CNormalSelect::kPlateWidth, kRow = CNormalSelect::kRowHeight;
    constexpr int kTop = CNormalSelect::kPlateSheetY, kHeight = kTop + 3 * kRow;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
    auto fill = [&](int x0, int y0, int width, int height, uint32_t colour) {
        for (int y = y0; y < y0 + height; ++y)
            for (int x = x0; x < x0 + width; ++x)
                pixels[static_cast<size_t>(y) * kWidth + x] = 0xFF000000 | colour;
    };
    for (int state = 0; state < 3; ++state)
        fill(0, kTop + kRow * state, kWidth, kRow, kPlateColour[state]);
    for (int state = 0; state < 4; ++state)
        fill(256, 320 + 48 * state, 128, 48, kLoadButtonColour[state]);
    return AkbPicture::Full(kWidth, kHeight, pixels).Build();
}

// Script lines that give the store 4096 byte flags, 16 word flags and room
// for the save-slot table, allow the auto save (system flag 0x4), make
// sprite 7 a 1920 x 460 text layer with white outlined 32 x 32 glyphs in
// lines 40 high, and fill choice group g with lists[g]'s values, labelled
// "選択肢一", "選択肢二" and on.
inline std::string ChoiceScript(const std::vector<std::vector<int32_t>>& lists) {
    static const char* const kNumerals[] = {"一", "二", "三", "四", "五"};
    std::string s =
        "push 0\npush 20480\npush 16\npush 4096\npush 0\nlib 14\n"
        "read sys 55\npush 4\nbor\nstore sys 55\n"
        "push 0\npush 10\npush 460\npush 1920\npush 7\npush 0\nlib 19\n"
        "push 7\nstore sys 53\npush 2\nstore sys 29\npush 0xFFFFFF\nstore sys 33\n"
        "push 0x101010\nstore sys 32\npush 36\nstore sys 30\npush 40\nstore sys 31\n"
        "push 32\nstore sys 34\npush 32\nstore sys 35\n"
        "push 32\npush 32\npush 0\nlib 10\n";
    int label = 0;
    for (size_t g = 0; g < lists.size(); ++g) {
        s += "push " + std::to_string(g) + "\npush 0\nlib 1\n";
        for (size_t i = 0; i < lists[g].size(); ++i) {
            const std::string after = "after" + std::to_string(label++);
            s += "push " + std::to_string(lists[g][i]) + "\nchoice " + after + "\ntext \"選択肢" +
                 kNumerals[i % 5] + "\"\nend\n" + after + ":\n";
        }
    }
    return s;
}
