#pragma once

#include <QtGlobal>

namespace tolvane::db {

// The widest range of question numbers (BH) one question table may span for
// the drawing to search it: it lays out one candidate for every number from
// the smallest to the largest. Whatever numbers a question itself must keep
// the table within it.
constexpr qint64 kWidestNumberRange = 20000000;

} // namespace tolvane::db
