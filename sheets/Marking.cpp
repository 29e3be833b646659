#include "sheets/Marking.h"

#include "docs/ChoiceShuffle.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tolvane::sheets {

namespace {

QString sortedLetters(const QString& letters) {
    QString out;
    for (const QChar c : letters)
        if (c.isLetter() && !out.contains(c.toUpper()))
            out += c.toUpper();
    std::sort(out.begin(), out.end());
    return out;
}

// The copy's pages in the set, by the page of the PDF.
QList<const db::SheetPage*> pagesOfCopy(const db::SheetSet& set, int copy) {
    QList<const db::SheetPage*> pages;
    for (const db::SheetPage& page : set.pages)
        if (page.copy == copy)
            pages.append(&page);
    return pages;
}

} // namespace

double questionMark(const QString& marked, const QString& correct, qint64 mark, Scoring scoring) {
    const QString m = sortedLetters(marked), c = sortedLetters(correct);
    if (c.isEmpty())
        return 0;
    if (scoring == Scoring::Exact || c.size() < 2)
        return m == c ? double(mark) : 0.0;
    int right = 0, wrong = 0;
    for (const QChar letter : m)
        (c.contains(letter) ? right : wrong)++;
    return std::max(0.0, double(mark) * (right - wrong) / c.size());
}

std::optional<QString> markedId(const db::SheetSet& set, int copy, const CopyBoxes& boxes) {
    // column -> the digits marked, and whether one is uncertain
    QMap<int, QList<int>> marked;
    QSet<int> doubtful;
    bool anyRead = false;
    for (const db::SheetPage* page : pagesOfCopy(set, copy)) {
        const auto read = boxes.constFind(page->page);
        if (read == boxes.constEnd())
            continue;
        for (int i = 0; i < page->boxes.size() && i < read->size(); ++i) {
            const db::SheetBox& box = page->boxes[i];
            if (box.kind != db::SheetBoxKind::Id)
                continue;
            anyRead = true;
            const MarkedBox& state = (*read)[i];
            if (state.state == BoxState::Marked)
                marked[box.column].append(box.digit);
            else if (state.state == BoxState::Uncertain)
                doubtful.insert(box.column);
        }
    }
    if (!anyRead || marked.isEmpty())
        return std::nullopt;
    const int last = marked.lastKey();
    QString id;
    for (int column = 1; column <= last; ++column) {
        const QList<int> digits = marked.value(column);
        if (digits.size() != 1 || doubtful.contains(column))
            return std::nullopt;
        id += QChar(u'0' + digits.first());
    }
    // A doubtful box after the last digit could be a digit more.
    for (const int column : doubtful)
        if (column > last)
            return std::nullopt;
    return id;
}

namespace {

// The letters marked per row as printed on the version's sheet, and whether
// any of its boxes is uncertain or was decided by a person.
struct Printed {
    QList<int> places; // the places (0 = the first letter) marked
    bool uncertain = false;
    bool reviewed = false;
};

// ---- A matching question: a row per item

// `place` is its row's number on the sheet, `savedPlace` its place in the
// saved paper.
db::QuestionResult markMatching(const db::VersionQuestion& vq, int place, int savedPlace,
                                const PaperKey& key,
                                const QHash<QPair<int, int>, Printed>& printed) {
    db::QuestionResult q;
    q.question = savedPlace;
    q.typeId = vq.typeId;
    q.number = vq.number;
    const db::Question stored = key.matchingQuestions.value(vq.number);
    const auto* matching = std::get_if<db::Matching>(&stored.body);
    if (!matching || matching->pairs.isEmpty())
        return q; // gone from the bank: nothing to mark it by
    // The version's order of the answer column, and the saved paper's (its
    // lettering of the results).
    const QList<int> printedOrder = docs::matchingOrder(*matching, vq.choiceOrder);
    const QList<int> savedOrder = docs::matchingOrder(*matching, {});
    const qsizetype items = matching->pairs.size();
    bool uncertain = false, reviewed = false;
    int right = 0;
    for (int item = 1; item <= items; ++item) {
        const Printed marks = printed.value(qMakePair(place, item));
        uncertain |= marks.uncertain;
        reviewed |= marks.reviewed;
        const int rightAnswer = matching->answerOf(item - 1);
        q.correct += docs::choiceLetter(int(savedOrder.indexOf(rightAnswer)));
        if (marks.places.size() != 1 || marks.places.first() < 0 ||
            marks.places.first() >= printedOrder.size()) {
            q.marked += QLatin1Char('-');
            continue;
        }
        const int answer = printedOrder[marks.places.first()];
        q.marked += docs::choiceLetter(int(savedOrder.indexOf(answer)));
        if (answer == rightAnswer)
            ++right;
    }
    // The question's mark shared equally among its items.
    q.mark = double(vq.mark) * right / double(items);
    q.state = uncertain  ? db::ResultState::Uncertain
              : reviewed ? db::ResultState::Reviewed
                         : db::ResultState::Read;
    return q;
}

// Each box of a kind on the copy's pages with what was read of it (pages
// not read, and boxes beyond what a page's reading holds, left out).
template <typename Visit>
void forEachReadBox(const QList<const db::SheetPage*>& pages, const CopyBoxes& boxes,
                    db::SheetBoxKind kind, Visit visit) {
    for (const db::SheetPage* page : pages) {
        const auto read = boxes.constFind(page->page);
        if (read == boxes.constEnd())
            continue;
        for (int i = 0; i < page->boxes.size() && i < read->size(); ++i)
            if (page->boxes[i].kind == kind)
                visit(page->boxes[i], (*read)[i]);
    }
}

} // namespace

Outcome<db::CopyResult> markCopy(const db::SheetSet& set, int copy, const CopyBoxes& boxes,
                                 const PaperKey& key, Scoring scoring,
                                 const QHash<QString, QString>& names, const QString& typedId) {
    const QList<const db::SheetPage*> pages = pagesOfCopy(set, copy);
    if (pages.isEmpty())
        return Problem(QStringLiteral("The sheets have no copy %1.").arg(copy));
    const int versionIndex = pages.first()->version;
    const auto version = key.versions.constFind(versionIndex);
    if (version == key.versions.constEnd())
        return Problem(QStringLiteral("Version %1 of the paper is not kept in the bank.")
                           .arg(QChar(u'A' + versionIndex)));

    db::CopyResult result;
    result.sheetSet = set.number;
    result.copy = copy;
    result.version = versionIndex;
    bool uncertain = false, reviewed = false;
    if (copy - 1 < set.students.size() && !set.students[copy - 1].id.isEmpty()) {
        result.student = set.students[copy - 1].id;
        result.name = set.students[copy - 1].name;
    } else if (!typedId.isEmpty()) {
        result.student = typedId;
        reviewed = true;
    } else if (const std::optional<QString> id = markedId(set, copy, boxes)) {
        result.student = *id;
    } else {
        uncertain = true;
    }
    if (result.name.isEmpty())
        result.name = names.value(result.student);

    // By (question, item); item 0 for a question of one row.
    QHash<QPair<int, int>, Printed> printed;
    forEachReadBox(pages, boxes, db::SheetBoxKind::Choice,
                   [&](const db::SheetBox& box, const MarkedBox& state) {
                       Printed& question = printed[qMakePair(box.question, box.item)];
                       question.reviewed |= state.reviewed;
                       if (state.state == BoxState::Marked)
                           question.places.append(box.choice.toUpper().unicode() - u'A');
                       else if (state.state == BoxState::Uncertain)
                           question.uncertain = true;
                   });

    // The version's multiple-choice and matching questions, numbered as its
    // sheet prints them.
    int place = 0;
    for (const db::VersionQuestion& vq : version->questions) {
        if (vq.typeId != 1 && vq.typeId != 7)
            continue;
        ++place;
        if (vq.typeId == 7) {
            // Its place in the saved paper: the matching questions come
            // last, after the written ones.
            int savedPlace = vq.savedNumber;
            const db::PaperVersion saved = key.versions.value(0);
            for (int i = 0; i < saved.questions.size(); ++i)
                if (saved.questions[i].typeId == 7 && saved.questions[i].number == vq.number)
                    savedPlace = i + 1;
            const db::QuestionResult q = markMatching(vq, place, savedPlace, key, printed);
            uncertain |= q.state == db::ResultState::Uncertain;
            reviewed |= q.state == db::ResultState::Reviewed;
            result.questions.append(q);
            continue;
        }
        db::QuestionResult q;
        q.question = vq.savedNumber;
        q.typeId = vq.typeId;
        q.number = vq.number;
        const db::Question stored = key.choiceQuestions.value(vq.number);
        const auto* choice = std::get_if<db::MultipleChoice>(&stored.body);
        if (choice)
            q.correct = sortedLetters(choice->correctLetters);
        const Printed marks = printed.value(qMakePair(place, 0));
        QString letters;
        for (const int at : marks.places) {
            const int storedIndex = at >= 0 && at < vq.choiceOrder.size() ? vq.choiceOrder[at] : at;
            letters += docs::choiceLetter(storedIndex);
        }
        q.marked = sortedLetters(letters);
        q.mark = questionMark(q.marked, q.correct, vq.mark, scoring);
        // A question whose right response is to mark no box: right when
        // none is marked (its right letters are none).
        if (choice && choice->noChoiceIsRight())
            q.mark = q.marked.isEmpty() ? double(vq.mark) : 0.0;
        q.state = marks.uncertain  ? db::ResultState::Uncertain
                  : marks.reviewed ? db::ResultState::Reviewed
                                   : db::ResultState::Read;
        uncertain |= marks.uncertain;
        reviewed |= marks.reviewed;
        result.questions.append(q);
    }
    // Written questions: the score box ticked in their row, the rows
    // numbered on from the multiple-choice ones in the version's order.
    struct Scored {
        QList<double> ticked;
        bool uncertain = false;
        bool reviewed = false;
    };
    QHash<int, Scored> scored;
    forEachReadBox(pages, boxes, db::SheetBoxKind::Score,
                   [&](const db::SheetBox& box, const MarkedBox& state) {
                       Scored& question = scored[box.question];
                       question.reviewed |= state.reviewed;
                       if (state.state == BoxState::Marked)
                           question.ticked << box.value;
                       else if (state.state == BoxState::Uncertain)
                           question.uncertain = true;
                   });
    if (!scored.isEmpty()) {
        // The place of each question in the saved paper (version A).
        QHash<QPair<int, qint64>, int> savedPlace;
        const db::PaperVersion saved = key.versions.value(0);
        for (int i = 0; i < saved.questions.size(); ++i)
            savedPlace.insert({saved.questions[i].typeId, saved.questions[i].number}, i + 1);
        int printedNumber = place;
        for (const db::VersionQuestion& vq : version->questions) {
            if (vq.typeId == 1 || vq.typeId == 7)
                continue;
            const Scored marks = scored.value(++printedNumber);
            uncertain |= marks.uncertain;
            // Two boxes ticked after a person looked: no mark can be told.
            if (marks.uncertain || marks.ticked.size() != 1)
                continue;
            reviewed |= marks.reviewed;
            db::QuestionResult q;
            q.question = savedPlace.value({vq.typeId, vq.number}, vq.savedNumber);
            q.typeId = vq.typeId;
            q.number = vq.number;
            q.mark = std::min(marks.ticked.first(), double(vq.mark));
            q.state = marks.reviewed ? db::ResultState::Reviewed : db::ResultState::Read;
            result.questions.append(q);
        }
    }
    std::sort(result.questions.begin(), result.questions.end(),
              [](const db::QuestionResult& a, const db::QuestionResult& b) {
                  return a.question < b.question;
              });
    result.state = uncertain  ? db::ResultState::Uncertain
                   : reviewed ? db::ResultState::Reviewed
                              : db::ResultState::Read;
    return result;
}

void keepWrittenMarks(db::CopyResult& marked, const db::CopyResult& stored) {
    bool added = false;
    for (const db::QuestionResult& q : stored.questions) {
        if (q.typeId == 1 || q.typeId == 7)
            continue;
        const bool given = std::any_of(marked.questions.begin(), marked.questions.end(),
                                       [&](const db::QuestionResult& m) {
                                           return m.typeId == q.typeId && m.number == q.number;
                                       });
        if (!given) {
            marked.questions.append(q);
            added = true;
        }
    }
    if (added)
        std::stable_sort(marked.questions.begin(), marked.questions.end(),
                         [](const db::QuestionResult& a, const db::QuestionResult& b) {
                             return a.question < b.question;
                         });
}

} // namespace tolvane::sheets
