// The OBJ mesh reader on arbitrary text.
#include "FuzzSupport.h"

#include "engine/mesh/ObjReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::ReadObj(zorvik::fuzz::AsText(data, size), "fuzz.obj");
    return 0;
}
