// The screenshot tool of the end-to-end runs: reads the window dumps they
// take and compares them with the reference frames reference_frame keeps.
// Built without sanitizers, so that each poll of the screen starts it in a
// few milliseconds on a loaded machine.
//
//   screenshot rgb SHOT.xwd OUT.rgb TOP    the dump as raw 8-bit RGB without
//       its first TOP rows; prints "WIDTH=... HEIGHT=..." of OUT.rgb
//   screenshot judge REFERENCE SHOT.rgb    compares the shot with a kept
//       reference (reference_frame --cache); exit 0 on a match, 1 on a
//       difference, 3 when the reference cannot be read
//   screenshot psnr A.rgb B.rgb            their peak signal-to-noise ratio
//       in dB ("inf" when equal)
//   screenshot same A.rgb B.rgb WIDTH [X0 Y0 X1 Y1]   exit 0 when the two
//       pictures are the same but for the box from X0, Y0 to X1, Y1 (the
//       ends excluded), 1 when they differ
#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/frame_reference.h"

int main(int argc, char** argv) {
    using namespace frame_reference;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "rgb")
        return ConvertDump(args[1], args[2], std::stoi(args[3]));
    if (args.size() == 3 && args[0] == "psnr") return PrintSimilarity(args[1], args[2]);
    if ((args.size() == 4 || args.size() == 8) && args[0] == "same") {
        const std::vector<unsigned char> a = ReadBytes(args[1]), b = ReadBytes(args[2]);
        const long width = std::stol(args[3]);
        if (a.empty() || a.size() != b.size() || width <= 0) return 2;
        long box[4] = {0, 0, 0, 0};
        if (args.size() == 8)
            for (int k = 0; k < 4; ++k) box[k] = std::stol(args[4 + k]);
        for (size_t at = 0; at < a.size(); ++at) {
            const long pixel = static_cast<long>(at / 3), x = pixel % width, y = pixel / width;
            const bool leftOut = x >= box[0] && x < box[2] && y >= box[1] && y < box[3];
            if (!leftOut && a[at] != b[at]) return 1;
        }
        return 0;
    }
    if (args.size() == 3 && args[0] == "judge") {
        Reference reference;
        if (!LoadReference(args[1], reference)) return 3;
        const std::vector<unsigned char> shot = ReadBytes(args[2]);
        if (shot.size() != static_cast<size_t>(reference.width) * reference.height * 3) {
            std::cerr << "the shot is not " << reference.width << "x" << reference.height
                      << " RGB\n";
            return 2;
        }
        return Judge(reference, shot) ? 0 : 1;
    }
    std::cerr << "usage: screenshot rgb SHOT.xwd OUT.rgb TOP | judge REFERENCE SHOT.rgb | "
                 "psnr A.rgb B.rgb\n";
    return 2;
}
