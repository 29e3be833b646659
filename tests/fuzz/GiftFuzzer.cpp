/*
 * Feeds each fuzz input to the shared import exercise as GIFT text.
 */
#include "tests/fuzz/ExchangeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tolvane::fuzz::exerciseImport(data, size, tolvane::exchange::Format::Gift);
    return 0;
}
