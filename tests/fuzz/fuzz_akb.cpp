// .akb pictures through the layer file as a game loads them: into a new layer
// sized from the header, and into a given 64 x 64 layer in both modes. A
// difference picture finds its base (this file, under its own name, when it
// names "p.akb") in the working folder.
#include <memory>

#include "render/dib.h"
#include "render/layer_file.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietMessageBoxes();
    fuzz::WorkInFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Folder().Write("p.akb", fuzz::Bytes(data, size));
    CLayerFile files(CStringUTF8("none.arc"), false, false);
    RECT rect{};
    std::unique_ptr<ILayer> made(
        files.LoadPicture("p.akb", nullptr, kLayerDIB, 0, &rect, -1, -1, 0));
    CDIB given;
    given.Create(64, 64);
    for (int32_t mode : {0, 1}) files.LoadPicture("p.akb", &given, kLayerDIB, 0, &rect, 0, 0, mode);
    return 0;
}
