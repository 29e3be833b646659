#pragma once

#include <QStringList>

namespace tolvane::docs {

// Tells the lecturer, in one box, what of a document just shown could not
// print (docs::notationProblemsText). Nothing when all printed.
void reportNotationProblems(const QStringList& problems);

} // namespace tolvane::docs
