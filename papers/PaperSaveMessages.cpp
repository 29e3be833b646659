// The paper save as the windows run it: the plain save, then the box.
#include "core/Messages.h"
#include "papers/PaperSave.h"

namespace tolvane::papers {

bool savePaper(db::Query& query, const PaperRecord& paper, const QString& failureText) {
    return savePapers(query, {paper}, failureText);
}

bool savePapers(db::Query& query, const QList<PaperRecord>& papers, const QString& failureText) {
    if (storePapers(query, papers))
        return true;
    showMessage(failureText, QStringLiteral("Submission failure"), MsgIcon::Error);
    return false;
}

} // namespace tolvane::papers
