#include "sheets/SheetLayout.h"

#include "sheets/SheetGeometry.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace tolvane::sheets {

namespace {

// Positions are kept to a hundredth of a point, as the bank keeps them.
double snap(double points) {
    return std::round(points * 100) / 100;
}

QRectF box(double x, double y) {
    return QRectF(snap(x), snap(y), kBoxWidth, kBoxHeight);
}

// The space above a row's boxes, where their letters are printed.
constexpr double kLetterSpace = 8.0;

// The score rows of a version after its multiple-choice rows: `top` is
// where a row may start on the last of `pages`. A row of many boxes wraps
// onto further lines but never onto another page, so that one page shows
// all of a question's marks.
Done layoutScoreRows(QList<QList<db::SheetBox>>& pages, const VersionSheet& v, double top,
                     double width, double height, int idDigits) {
    const double step = v.halfMarks ? 0.5 : 1.0;
    bool headed = false; // whether this page has the score rows' heading yet
    for (int k = 0; k < v.scoreMarks.size(); ++k) {
        const int number = int(v.choiceCounts.size()) + k + 1;
        const int mark = std::max(0, v.scoreMarks[k]);
        const int count = int(std::lround(mark / step)) + 1;
        PageFrame f = pageFrame(width, height, pages.size() == 1, idDigits);
        const double x = f.left + kNumberWidth;
        const int perLine = std::max(1, int((f.right - x - kBoxWidth) / kChoicePitch) + 1);
        const int lines = (count + perLine - 1) / perLine;
        const double rowHeight = lines * kRowPitch;
        if (top + rowHeight + (headed ? 0 : kScoreHeading) > f.bottom) {
            pages << QList<db::SheetBox>();
            f = pageFrame(width, height, false, idDigits);
            top = f.questionsTop;
            headed = false;
            if (top + rowHeight + kScoreHeading > f.bottom)
                return Problem(QStringLiteral("Question %1 of version %2 is worth %3 marks: its "
                                              "score boxes do not fit on a page.")
                                   .arg(number)
                                   .arg(QChar(u'A' + v.version))
                                   .arg(mark));
        }
        if (!headed) {
            top += kScoreHeading;
            headed = true;
        }
        for (int i = 0; i < count; ++i) {
            db::SheetBox b;
            b.kind = db::SheetBoxKind::Score;
            b.question = number;
            b.value = i * step;
            b.rect = box(x + (i % perLine) * kChoicePitch,
                         top + (i / perLine) * kRowPitch + kLetterSpace);
            pages.last() << b;
        }
        top += rowHeight;
    }
    return Done::done();
}

} // namespace

std::optional<QSizeF> pageSizeOf(const QString& size) {
    if (size == QLatin1String("a4"))
        return QSizeF(a4WidthPt, a4HeightPt);
    if (size == QLatin1String("letter"))
        return QSizeF(letterWidthPt, letterHeightPt);
    return std::nullopt;
}

PageFrame pageFrame(double width, double height, bool firstPage, int idDigits) {
    Q_UNUSED(idDigits);
    PageFrame f;
    f.left = cornerMarkInset + cornerMarkSide + 16;
    f.right = width - f.left;
    f.headerTop = 28;
    f.nameLineY = 112;
    f.idTop = 146;
    // Beside the widest ID grid, whatever this one's width: every sheet
    // reads the same.
    f.instructionsLeft = f.left + kIdLabelWidth + kMaxIdDigits * kIdColumnPitch + 20;
    f.instructionsTop = 132;
    f.questionsTop = firstPage ? 312 : codeTop + codeSide + 18;
    f.bottom = height - f.left;
    return f;
}

Outcome<db::SheetSet> layoutSheets(const QString& paper, const QString& size, int idDigits,
                                   const QList<VersionSheet>& versions,
                                   const QList<SheetCopy>& copies, quint64 key) {
    const std::optional<QSizeF> pageSize = pageSizeOf(size);
    if (!pageSize)
        return Problem(QStringLiteral("The paper size is a4 or letter, not \"%1\".").arg(size));
    if (idDigits < kMinIdDigits || idDigits > kMaxIdDigits)
        return Problem(QStringLiteral("The student ID has 1 to 12 digits, not %1.").arg(idDigits));
    if (copies.isEmpty())
        return Problem(QStringLiteral("There is no copy to print."));
    if (copies.size() > kMaxCopies)
        return Problem(QStringLiteral("%1 copies are more than the %2 one set of sheets takes.")
                           .arg(copies.size())
                           .arg(kMaxCopies));

    db::SheetSet set;
    set.key = key;
    set.paper = paper;
    set.size = size;
    set.pageWidthPt = pageSize->width();
    set.pageHeightPt = pageSize->height();
    set.idDigits = idDigits;

    // Each version's pages are laid out once; its copies share them.
    QHash<int, QList<QList<db::SheetBox>>> pagesOfVersion;
    for (const VersionSheet& v : versions) {
        const QChar letter(u'A' + v.version);
        if (v.choiceCounts.isEmpty() && v.scoreMarks.isEmpty())
            return Problem(
                QStringLiteral("Version %1 has no multiple-choice question to mark.").arg(letter));
        if (v.choiceCounts.size() > kMaxSheetQuestions)
            return Problem(QStringLiteral("Version %1 has %2 multiple-choice questions; a sheet "
                                          "holds at most %3.")
                               .arg(letter)
                               .arg(v.choiceCounts.size())
                               .arg(kMaxSheetQuestions));
        int widest = 0;
        // The rows of the sheet: (question, item), item 0 for a question of
        // one row.
        QList<QPair<int, int>> rowsOfSheet;
        for (int i = 0; i < v.choiceCounts.size(); ++i) {
            const int n = v.choiceCounts[i];
            if (const int items = v.matchItems.value(i); items > 0) {
                if (n < kMinChoices || n > kMaxMatchAnswers)
                    return Problem(QStringLiteral("Question %1 of version %2 has %3 answers to "
                                                  "match; a sheet prints 2 to %4.")
                                       .arg(i + 1)
                                       .arg(letter)
                                       .arg(n)
                                       .arg(kMaxMatchAnswers));
                for (int item = 1; item <= items; ++item)
                    rowsOfSheet << qMakePair(i, item);
                widest = std::max(widest, n);
                continue;
            }
            rowsOfSheet << qMakePair(i, 0);
            if (n < kMinChoices || n > kMaxChoices)
                return Problem(
                    QStringLiteral("Question %1 of version %2 has %3 %4; a sheet "
                                   "prints 2 to 10 choices.")
                        .arg(i + 1)
                        .arg(letter)
                        .arg(n)
                        .arg(n == 1 ? QStringLiteral("choice") : QStringLiteral("choices")));
            widest = std::max(widest, n);
        }
        const double columnWidth = kNumberWidth + widest * kChoicePitch + kColumnGap;

        QList<QList<db::SheetBox>> pages;
        QList<db::SheetBox> first;
        const PageFrame f1 = pageFrame(set.pageWidthPt, set.pageHeightPt, true, idDigits);
        for (int column = 1; column <= idDigits; ++column)
            for (int digit = 0; digit <= 9; ++digit) {
                db::SheetBox b;
                b.kind = db::SheetBoxKind::Id;
                b.column = column;
                b.digit = digit;
                b.rect = box(f1.left + kIdLabelWidth + (column - 1) * kIdColumnPitch,
                             f1.idTop + kIdWriteInHeight + 6 + digit * kIdRowPitch);
                first << b;
            }
        int next = 0; // the next row of the sheet
        QList<db::SheetBox> page = first;
        double nextTop = f1.questionsTop; // where a row may start on the last page
        for (int sheetPage = 1; next < rowsOfSheet.size(); ++sheetPage) {
            const PageFrame f =
                pageFrame(set.pageWidthPt, set.pageHeightPt, sheetPage == 1, idDigits);
            const int columns = std::max(1, int((f.right - f.left + kColumnGap) / columnWidth));
            const int rows = int((f.bottom - f.questionsTop) / kRowPitch);
            int usedRows = 0;
            for (int column = 0; column < columns && next < rowsOfSheet.size(); ++column)
                for (int row = 0; row < rows && next < rowsOfSheet.size(); ++row) {
                    usedRows = std::max(usedRows, row + 1);
                    const auto [question, item] = rowsOfSheet[next];
                    const double x = f.left + column * columnWidth + kNumberWidth;
                    const double y = f.questionsTop + row * kRowPitch + kLetterSpace;
                    for (int c = 0; c < v.choiceCounts[question]; ++c) {
                        db::SheetBox b;
                        b.question = question + 1;
                        b.item = item;
                        b.choice = QChar(u'A' + c);
                        b.rect = box(x + c * kChoicePitch, y);
                        page << b;
                    }
                    ++next;
                }
            pages << page;
            page.clear();
            nextTop = f.questionsTop + usedRows * kRowPitch;
        }
        if (pages.isEmpty())
            pages << first;
        if (Done scored =
                layoutScoreRows(pages, v, nextTop, set.pageWidthPt, set.pageHeightPt, idDigits);
            !scored)
            return scored.problem();
        pagesOfVersion.insert(v.version, pages);
    }

    for (int copy = 1; copy <= copies.size(); ++copy) {
        const SheetCopy& c = copies[copy - 1];
        if (!pagesOfVersion.contains(c.version))
            return Problem(QStringLiteral("Copy %1 is of version %2, which is not printed.")
                               .arg(copy)
                               .arg(QChar(u'A' + c.version)));
        const QList<QList<db::SheetBox>>& pages = pagesOfVersion[c.version];
        for (int p = 0; p < pages.size(); ++p) {
            db::SheetPage page;
            page.page = set.pages.size() + 1;
            page.copy = copy;
            page.version = c.version;
            page.sheetPage = p + 1;
            page.boxes = pages[p];
            set.pages << page;
        }
    }
    const bool anyStudent = std::any_of(copies.begin(), copies.end(), [](const SheetCopy& c) {
        return !c.student.id.isEmpty() || !c.student.name.isEmpty();
    });
    if (anyStudent)
        for (const SheetCopy& c : copies)
            set.students << c.student;
    return set;
}

} // namespace tolvane::sheets
