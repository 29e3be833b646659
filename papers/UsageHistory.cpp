/*
 * Reads the saved papers through db::Store to answer three things: which questions recent papers
 * held and how recently, how often one question was used, and what two papers share. Questions are
 * matched through questionKey, so type code and number together decide whether two entries are the
 * same question. Paper B identifiers are built and recognised by one shared suffix.
 */
#include "papers/UsageHistory.h"

#include "db/QuestionTypes.h"
#include "db/Store.h"

#include <QSet>

#include <array>

namespace tolvane::papers {

namespace {

// The questions of one paper, each once, in the paper's order.
QList<SharedQuestion> questionsOf(db::Store& store, const QString& paper) {
    QList<SharedQuestion> questions;
    QSet<qint64> seen;
    for (const db::PaperQuestion& p : store.paperQuestions(paper)) {
        const SharedQuestion q{p.typeId, p.number};
        // Rows with type code 0 are skipped, and a question repeated within a paper counts once,
        // so counts and shares are of distinct questions.
        if (q.typeId == 0 || seen.contains(questionKey(q.typeId, q.number)))
            continue;
        seen.insert(questionKey(q.typeId, q.number));
        questions << q;
    }
    return questions;
}

} // namespace

QStringList papersInSavedOrder(db::Connection& bank) {
    QStringList papers;
    for (const db::Paper& p : db::Store::of(bank)->papers())
        papers << p.identifier;
    return papers;
}

RecentUse RecentUse::ofLastPapers(db::Connection& bank, int papers) {
    RecentUse recent;
    // No store read is made for zero or fewer papers.
    if (papers <= 0)
        return recent;
    const QList<QList<db::PaperQuestion>> last = db::Store::of(bank)->questionsOfLastPapers(papers);
    recent.m_papers = int(last.size());
    // The oldest of them has recency 1, the newest paperCount().
    for (int i = 0; i < last.size(); ++i)
        for (const db::PaperQuestion& q : last[i]) {
            if (q.typeId == 0)
                continue;
            int& known = recent.m_recency[questionKey(q.typeId, q.number)];
            // A question held by several papers keeps its highest recency. Example: a question in
            // papers 1 and 3 of three read gets 3.
            known = qMax(known, i + 1);
        }
    return recent;
}

QuestionUse questionUse(db::Connection& bank, int typeId, int number) {
    const QStringList papers = db::Store::of(bank)->papersHolding(typeId, number);
    QuestionUse use;
    use.papers = int(papers.size());
    // lastPaper is the first identifier papersHolding returns; it stays empty when no paper holds
    // the question.
    if (use.papers > 0)
        use.lastPaper = papers.first();
    return use;
}

QString questionUseText(const QuestionUse& use) {
    if (use.papers == 0)
        return QStringLiteral("Last used: never used");
    return QStringLiteral("Last used: %1 (in %2 saved %3)")
        .arg(use.lastPaper)
        .arg(use.papers)
        .arg(use.papers == 1 ? QStringLiteral("paper") : QStringLiteral("papers"));
}

PaperComparison comparePapers(db::Connection& bank, const QString& first, const QString& second) {
    PaperComparison comparison;
    comparison.first = first;
    comparison.second = second;
    const auto store = db::Store::of(bank);
    const QList<SharedQuestion> a = questionsOf(*store, first);
    const QList<SharedQuestion> b = questionsOf(*store, second);
    comparison.firstCount = int(a.size());
    comparison.secondCount = int(b.size());
    // The second paper's keys go into a set, then the first paper is walked in order, so shared
    // keeps the first paper's order.
    QSet<qint64> inSecond;
    for (const SharedQuestion& q : b)
        inSecond.insert(questionKey(q.typeId, q.number));
    for (const SharedQuestion& q : a)
        if (inSecond.contains(questionKey(q.typeId, q.number)))
            comparison.shared << q;
    return comparison;
}

int percentOf(qint64 part, qint64 whole) {
    if (whole <= 0)
        return 0;
    // Rounds half up using integers only: the formula equals part*100/whole plus one half,
    // truncated. Example: 1 of 3 gives 203/6 = 33, and 2 of 3 gives 403/6 = 67.
    return int((part * 200 + whole) / (2 * whole));
}

QString comparisonText(const PaperComparison& c) {
    const int shared = int(c.shared.size());
    const auto questions = [](qint64 n) {
        return n == 1 ? QStringLiteral("question") : QStringLiteral("questions");
    };
    // The two-argument arg fills every %1 and %2 at once, and each later arg fills the lowest
    // marker left. The "%" after %5 and %8 is followed by a space, so it stays as text.
    QString text = QStringLiteral("\"%1\" and \"%2\" share %3 %4: %5 % of the %6 %7 of \"%1\" "
                                  "and %8 % of the %9 %10 of \"%2\".")
                       .arg(c.first, c.second)
                       .arg(shared)
                       .arg(questions(shared))
                       .arg(percentOf(shared, c.firstCount))
                       .arg(c.firstCount)
                       .arg(questions(c.firstCount))
                       .arg(percentOf(shared, c.secondCount))
                       .arg(c.secondCount)
                       .arg(questions(c.secondCount));
    if (shared == 0)
        return text;
    text += QStringLiteral("\n\nShared questions (by question number):");
    // Types are listed in the order of db::kQuestionTypes, and a type with no shared question is
    // left out.
    for (const db::QuestionType& type : db::kQuestionTypes) {
        QStringList numbers;
        for (const SharedQuestion& q : c.shared)
            if (q.typeId == type.typeId)
                numbers << QString::number(q.number);
        if (!numbers.isEmpty())
            text += QStringLiteral("\n%1: %2")
                        .arg(QLatin1String(type.label), numbers.join(QStringLiteral(", ")));
    }
    return text;
}

namespace {
// What paper B's identifier adds to that of its paper A.
const QString kPaperBMark = QStringLiteral(" (B)");
} // namespace

QString paperBIdentifier(const QString& paperA) {
    return paperA + kPaperBMark;
}

bool isPaperB(const QString& identifier) {
    return identifier.endsWith(kPaperBMark);
}

QString paperBLabel() {
    return QStringLiteral(" (Paper B)");
}

} // namespace tolvane::papers
