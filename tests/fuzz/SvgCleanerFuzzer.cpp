#include "docs/SafeSvg.h"

#include <cstddef>
#include <cstdint>

using namespace tolvane::docs;

namespace {

[[noreturn]] void fault() {
    __builtin_trap();
}

} // namespace

// Any picture file of a bank goes through the cleaner before the office sees
// it: every input is refused with a reason or comes out as an SVG that
// cleans to itself, so nothing the cleaner keeps would be removed on a
// second look.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto cleaned = cleanSvg(bytes);
    if (!cleaned) {
        if (cleaned.message().isEmpty())
            fault();
        return 0;
    }
    const auto again = cleanSvg(cleaned.value());
    if (!again || again.value() != cleaned.value())
        fault();
    if (cleaned.value().contains("<!ENTITY") || cleaned.value().contains("<!DOCTYPE") ||
        cleaned.value().contains("<?xml-stylesheet"))
        fault();
    return 0;
}
