/*
 * Turns a drawing's outcome into what the windows show. drawPapers fills the papers and returns
 * notices, the notices are shown as message boxes one after another in their stored order, and the
 * caller learns only whether a test was generated.
 */
#include "autogen/DrawingMessages.h"

#include "core/Messages.h"

namespace tolvane::autogen {

void showDrawNotices(const DrawOutcome& outcome) {
    for (const DrawNotice& notice : outcome.notices) {
        switch (notice.kind) {
        case DrawNotice::Kind::Error:
            showMessage(notice.text, notice.caption, MsgIcon::Error);
            break;
        case DrawNotice::Kind::Information:
            showMessage(notice.text, notice.caption, MsgIcon::Information);
            break;
        case DrawNotice::Kind::Plain:
            plainMessage(notice.text);
            break;
        }
    }
}

bool generateTest(const GenerationRequest& request, const QStringList& sections,
                  db::Connection& bank, RandomSource& random, DrawProgress& progress,
                  GeneratedTestList& test) {
    // The default options ask for no paper B, so this throwaway list only gives drawPapers a
    // second paper to empty.
    GeneratedTestList none;
    return generateTest(request, sections, bank, random, progress, test, DrawOptions{}, none);
}

bool generateTest(const GenerationRequest& request, const QStringList& sections,
                  db::Connection& bank, RandomSource& random, DrawProgress& progress,
                  GeneratedTestList& test, const DrawOptions& options, GeneratedTestList& testB) {
    const DrawOutcome outcome =
        drawPapers(request, sections, bank, random, progress, test, options, testB);
    showDrawNotices(outcome);
    return outcome.generated;
}

} // namespace tolvane::autogen
