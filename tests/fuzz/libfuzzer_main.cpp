// libFuzzer's entry, bound at build time to one target's entry function.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return NERLA_FUZZ_ENTRY(data, size);
}
