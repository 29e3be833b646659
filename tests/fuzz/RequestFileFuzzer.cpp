#include "autogen/RequestFile.h"

#include <cstddef>
#include <cstdint>

using namespace tolvane::autogen;
using tolvane::Outcome;

// A request file is written by hand: whatever it holds, it is either refused
// with a message or read into a request the drawing can be given as it is.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Outcome<DrawRequest> read = parseRequestFile(text);
    if (!read) {
        if (read.message().isEmpty())
            __builtin_trap(); // refused without saying why
        return 0;
    }
    const DrawRequest& r = read.value();
    // Read means: a total was given and no value is out of its range.
    if (!r.totalGiven || !r.request.negativeValue().isEmpty() ||
        !r.options.invalidValue().isEmpty() || r.options.overlapPercent < 0 ||
        r.options.overlapPercent > 100)
        __builtin_trap();
    // What the page and the drawing compute from a request first.
    (void)markHint(r.request);
    (void)r.request.marksAddUp();
    (void)r.request.difficultyWeight();
    (void)r.request.requestedCount();
    return 0;
}
