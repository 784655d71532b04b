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
