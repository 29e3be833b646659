/*
 * Links a drawing to the papers it saves. Chapter and section codes are matched against the bank's
 * chapter rows, giving the texts of the sections they select; an unknown code comes back as the
 * problem of an Outcome. A drawn paper A, and paper B when one was drawn, become paper records
 * that hold only the filled places, each at its row's mark, weighed by the questions actually
 * drawn. An empty paper stops the save.
 */
#include "autogen/DrawnPaper.h"

#include "db/ChapterCodes.h"
#include "db/Schema.h"
#include "papers/UsageHistory.h"

namespace tolvane::autogen {

namespace {

// The number of a chapter code, or none.
std::optional<double> codeNumber(const QString& code) {
    // A code that chapterNumber cannot read throws; catching it here turns it into no number, so
    // the caller reports it like a code the bank does not hold.
    try {
        return db::chapterNumber(code);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

namespace {

QStringList selectedSections(db::Query& table, const QStringList& codes) {
    const QList<db::ChapterRow> rows = db::readChapterRows(table);
    const QList<db::ChapterNode> nodes = db::chapterNodes(rows);
    // Each node's number, in tree order.
    QList<double> numbers;
    // Only the part of a node's text before its first double blank is read as the number, so
    // `numbers` lines up with `nodes` index by index.
    for (const db::ChapterNode& n : nodes)
        numbers << db::chapterNumber(n.text.section(QStringLiteral("  "), 0, 0));
    // With no codes every node starts chosen; otherwise none does, and each code switches on its
    // own node.
    QList<bool> chosen(nodes.size(), codes.isEmpty());
    for (const QString& code : codes) {
        const std::optional<double> number = codeNumber(code.trimmed());
        // indexOf finds the first node with that number, so two nodes sharing a number resolve to
        // the earlier one.
        const int at = number ? int(numbers.indexOf(*number)) : -1;
        if (at < 0)
            throw Failure(
                QStringLiteral("The bank holds no chapter or section with the code \"%1\".")
                    .arg(code));
        chosen[at] = true;
        // A chapter code also selects the run of section nodes after it, up to the next chapter
        // node: a chapter at index 3 followed by sections at 4 and 5 and a chapter at 6 marks 3, 4
        // and 5.
        if (!nodes[at].section)
            for (int i = at + 1; i < nodes.size() && nodes[i].section; ++i)
                chosen[i] = true;
    }
    QStringList sections;
    bool underChapter = false;
    for (int i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].section) {
            underChapter = true;
            continue;
        }
        // Sections before the first chapter stand at the top of the tree,
        // where the page draws from none of them.
        if (underChapter && chosen[i])
            sections << nodes[i].text;
    }
    return sections;
}

} // namespace

Outcome<QStringList> sectionsForCodes(db::Query& table, const QStringList& codes) {
    return outcomeOf([&] { return selectedSections(table, codes); });
}

PapersToSave papersOfDraw(db::Query& query, const QString& creator, const GeneratedTestList& test,
                          const GeneratedTestList& testB, const GenerationRequest& request,
                          const QDateTime& when) {
    PapersToSave result;
    papers::PaperRecord paper =
        papers::newPaper(creator, drawnWeight(*query.connection(), test, request), when);
    // Places the bank could not fill are no questions: the paper holds only
    // the real ones.
    const auto addQuestions = [&request](papers::PaperRecord& record,
                                         const GeneratedTestList& drawn) {
        for (const GeneratedEntry& slot : drawn)
            if (slot.isFilled())
                record.questions.append(
                    {slot.TypeID, slot.BH,
                     request.rows[size_t(db::questionTypePosition(slot.TypeID))].mark});
    };
    addQuestions(paper, test);
    if (paper.questions.isEmpty()) {
        result.problem = QStringLiteral("The generated test holds no question, so there is "
                                        "nothing to save.");
        result.caption = QStringLiteral("No test generated");
        return result;
    }
    result.papers << paper;
    if (!testB.isEmpty()) {
        // Paper B goes with paper A or not at all, under A's identifier
        // marked as its paper B.
        papers::PaperRecord paperB = paper;
        // paperB began as a copy of A's record, so creator and time carry over; only the
        // identifier, difficulty and questions are replaced.
        paperB.identifier = papers::paperBIdentifier(paper.identifier);
        paperB.difficulty =
            papers::paperDifficultyText(drawnWeight(*query.connection(), testB, request));
        paperB.questions.clear();
        addQuestions(paperB, testB);
        if (paperB.questions.isEmpty()) {
            result.papers.clear();
            result.problem = QStringLiteral("Paper B holds no question, so the pair cannot be "
                                            "saved. Untick \"Also draw paper B\" and generate "
                                            "again to save paper A alone.");
            result.caption = QStringLiteral("No test generated");
            return result;
        }
        result.papers << paperB;
    }
    return result;
}

} // namespace tolvane::autogen
