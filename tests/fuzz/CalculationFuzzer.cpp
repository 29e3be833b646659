#include "db/Calculation.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace tolvane;

namespace {

[[noreturn]] void fault() {
    __builtin_trap();
}

} // namespace

// A question's texts and formulas come from the lecturer and from other
// programs' files: whatever they hold, reading them, drawing and printing
// ends in values or in a problem, never in a crash, a hang or a value that
// is not finite.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    db::Question q = db::Question::ofType(1);
    q.text = text;
    // The same text as a choice, and as a formula of its own.
    *q.as<db::MultipleChoice>() = {{text, QStringLiteral("{=") + text + QLatin1Char('}'), "x"},
                                   "A"};
    q.variables = {{"a", -5, 5, 2, db::Variable::Spread::Uniform, {}},
                   {"b", 0.01, 100, 3, db::Variable::Spread::LogUniform, {}},
                   {"c", 0, 0, 0, db::Variable::Spread::Uniform, {0, 1, 2}}};
    const auto calculation = db::Calculation::of(q);
    if (!calculation) {
        if (calculation.message().isEmpty())
            fault(); // the lecturer is told why
        return 0;
    }
    QRandomGenerator random(7);
    const auto values = (*calculation)->draw(random);
    if (values) {
        for (double v : *values)
            if (!std::isfinite(v))
                fault();
        if (!(*calculation)->printed(*values))
            fault(); // a draw given out prints
    }
    const auto one = (*calculation)->evaluate(text, {{"a", 1}, {"b", 2}, {"c", 0}});
    if (one && !std::isfinite(*one))
        fault();
    // Rounding any value gives a number that reads back.
    if (one) {
        bool ok = false;
        db::roundedText(*one, int(size % 13), size % 2 == 0).toDouble(&ok);
        if (!ok)
            fault();
    }
    return 0;
}
