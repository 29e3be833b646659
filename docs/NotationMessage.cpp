/*
 * Shows one warning box, titled for pictures and formulas, holding the problems' text; an empty
 * list shows nothing.
 */
#include "docs/NotationMessage.h"

#include "core/Messages.h"
#include "docs/NotatedDocument.h"

namespace tolvane::docs {

void reportNotationProblems(const QStringList& problems) {
    if (problems.isEmpty())
        return;
    showMessage(notationProblemsText(problems), QStringLiteral("Pictures and formulas"),
                MsgIcon::Warning);
}

} // namespace tolvane::docs
