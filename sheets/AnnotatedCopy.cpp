/*
 * Draws each requested marked copy back onto its own scans as one PDF per copy. annotateCopies
 * loads the paper's sheet sets, their scanned pages and the copy results, and keeps only copies
 * that have a scanned page. It takes the requested copies once each, then builds a CopyContext for
 * each one and passes it to writeCopy. writeCopy re-reads every page's scan through scanAgain
 * before it opens its file, so a moved or changed scan fails that copy before anything is drawn.
 * It then draws each page, with drawVerdicts on every page and drawTotal on the first. The
 * listings cache is shared by all copies, so each scan file is listed once, and a failed copy
 * becomes a report line while the others are still written.
 */
#include "sheets/AnnotatedCopy.h"

#include "core/MessageText.h"
#include "core/WholeFile.h"
#include "db/QuestionTypes.h"
#include "docs/ChoiceShuffle.h"
#include "docs/PaperFiles.h"
#include "sheets/AnswerSheetFiles.h"
#include "sheets/PageReader.h"
#include "sheets/ScanBatch.h"
#include "sheets/ScanPages.h"
#include "sheets/SheetDrawing.h"
#include "sheets/SheetLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace tolvane::sheets {

namespace {

// The PDF's own resolution, as the sheets have it.
constexpr int kPdfDpi = 1200;
// The size a scan is decoded at before it is fitted again: as it was read.
constexpr int kDecodedLongSide = 1800;

// The verdict colours: kRight is a marked right box or full marks, kWrong is a marked wrong box,
// zero marks or the total's frame, and kMissed is a right answer left unmarked or part marks.
// kRead is a marked score box, "not marked" text or the written-answers line.
const QColor kRight(0, 150, 60);
const QColor kWrong(215, 25, 30);
const QColor kMissed(245, 140, 0);
const QColor kRead(30, 90, 200);

// The 'g' format with 6 significant digits drops trailing zeros, so 2.5 prints as "2.5" and 3.0 as
// "3".
QString markText(double mark) {
    return QString::number(mark, 'g', 6);
}

// What the reader and a person made of a box.
db::BoxState stateOf(const db::ScannedBox& box) {
    // An uncertain box with a decision of 0 or more takes the person's call: nonzero is marked and
    // 0 is empty. A negative decision leaves it Uncertain, and the drawing below treats that as
    // not marked.
    if (box.state == db::BoxState::Uncertain && box.decision >= 0)
        return box.decision ? db::BoxState::Marked : db::BoxState::Empty;
    return box.state;
}

// Everything one copy's drawing needs.
struct CopyContext {
    // set and scanned point into annotateCopies' containers, which outlive each copy's drawing.
    // shared holds the same set in the form readPage takes.
    const db::SheetSet* set = nullptr;
    std::shared_ptr<const db::SheetSet> shared;
    const QList<db::ScannedPage>* scanned = nullptr;
    const db::CopyResult* copy = nullptr;
    db::PaperVersion version;
    // The paper's questions a sheet marks (its matching questions' answers).
    const PaperKey* key = nullptr;
    // The paper's total mark, shown as "of N" in the total box.
    qint64 fullMark = 0;
    // The questions (as the sheet numbers them) with score boxes on the
    // copy's pages: their marks stand beside their rows.
    QSet<int> scoreRows;
};

// Whether the sheet marks the question by its boxes: multiple choice, and
// matching (a row per item).
bool boxedQuestion(int typeId) {
    // Type ids 1 and 7 are the only types given answer boxes. writeAnswerSheets lays out the same
    // two as choice rows and matching items.
    return typeId == 1 || typeId == 7;
}

// The version's questions as its sheet numbers them: multiple choice and
// matching first, then the written questions.
QList<const db::VersionQuestion*> printedOrder(const db::PaperVersion& version) {
    // Two passes keep each group in the version's own order, so the sheet's question n is entry
    // n-1. For example, a version of written, choice, choice becomes choice, choice, written, and
    // sheet question 3 is the written one.
    QList<const db::VersionQuestion*> order;
    for (const db::VersionQuestion& vq : version.questions)
        if (boxedQuestion(vq.typeId))
            order << &vq;
    for (const db::VersionQuestion& vq : version.questions)
        if (!boxedQuestion(vq.typeId))
            order << &vq;
    return order;
}

// Matches on type id and number together. A null result is drawn as "not marked".
const db::QuestionResult* resultOf(const db::CopyResult& copy, const db::VersionQuestion& vq) {
    for (const db::QuestionResult& q : copy.questions)
        if (q.typeId == vq.typeId && q.number == vq.number)
            return &q;
    return nullptr;
}

// scanned is null for a page that was never scanned. Row ends and marks are still gathered and
// drawn then, but box verdicts are not. scanned->boxes is read by the same index as page.boxes.
void drawVerdicts(QPainter& painter, const CopyContext& c, const db::SheetPage& page,
                  const db::ScannedPage* scanned) {
    const QList<const db::VersionQuestion*> printed = printedOrder(c.version);
    // The last box of each question's row on this page, for its mark.
    QHash<int, QRectF> rowEnd;
    for (int i = 0; i < page.boxes.size(); ++i) {
        const db::SheetBox& b = page.boxes[i];
        if (b.kind == db::SheetBoxKind::Id)
            continue;
        // A box becomes its question's row end when there is none yet, when it sits more than 1pt
        // lower (a later row), or when it is level within 1pt and further right. Boxes at top 100,
        // left 50 then 70, then a box at top 120, left 50, leave the row end at top 120, left 50,
        // the last box of the lowest row.
        const QRectF end = rowEnd.value(b.question);
        if (end.isNull() || b.rect.top() > end.top() + 1 ||
            (b.rect.top() > end.top() - 1 && b.rect.left() > end.left()))
            rowEnd[b.question] = b.rect;
        if (!scanned || i >= scanned->boxes.size())
            continue;
        // Sheet question numbers are 1-based positions in printedOrder; value() gives null past
        // the end, and such a box is skipped.
        const db::VersionQuestion* vq = printed.value(b.question - 1);
        if (!vq)
            continue;
        const db::BoxState state = stateOf(scanned->boxes[i]);
        const QRectF around = b.rect.adjusted(-3, -3, 3, 3);
        // Score boxes get no right or wrong verdict. Only a box read as marked is circled.
        if (b.kind == db::SheetBoxKind::Score) {
            if (state == db::BoxState::Marked) {
                painter.setPen(QPen(kRead, 1.6));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(around);
            }
            continue;
        }
        // at is the printed position of the box's letter (A is 0), and choiceOrder maps it to the
        // stored choice, whose letter is what result->correct holds. Letter b gives at 1; with
        // choiceOrder [2,0,1], stored is 0. A position outside choiceOrder is used as it is.
        const int at = b.choice.toUpper().unicode() - u'A';
        const int stored = at >= 0 && at < vq->choiceOrder.size() ? vq->choiceOrder[at] : at;
        const db::QuestionResult* result = resultOf(*c.copy, *vq);
        bool right = result && result->correct.contains(docs::choiceLetter(stored));
        // On a matching item's row (items counted from 1), rightness is worked out again. The
        // box's printed position is mapped through matchingOrder and compared with the item's
        // answer, and result->correct is not used.
        if (b.item > 0) {
            // A matching question's item: the box of the answer it matches.
            const db::Question question =
                c.key ? c.key->matchingQuestions.value(vq->number) : db::Question{};
            const db::Matching* matching = question.as<db::Matching>();
            const QList<int> order =
                matching ? docs::matchingOrder(*matching, vq->choiceOrder) : QList<int>{};
            right = at >= 0 && at < order.size() && order[at] == matching->answerOf(b.item - 1);
        }
        // Any box not read as marked, an undecided uncertain one included, counts as unmarked. An
        // unmarked box that is right is outlined as missed, and an unmarked wrong box gets
        // nothing.
        painter.setBrush(Qt::NoBrush);
        if (state == db::BoxState::Marked && right) {
            painter.setPen(QPen(kRight, 1.8));
            painter.drawEllipse(around);
        } else if (state == db::BoxState::Marked) {
            painter.setPen(QPen(kWrong, 1.8, Qt::SolidLine, Qt::RoundCap));
            const QRectF r = b.rect.adjusted(-2, -2, 2, 2);
            painter.drawLine(r.topLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomLeft());
        } else if (right) {
            painter.setPen(QPen(kMissed, 1.8));
            painter.drawRect(b.rect.adjusted(-2.5, -2.5, 2.5, 2.5));
        }
    }
    // Each question's mark beside its row.
    painter.setFont(sheetFont(8, true));
    // The mark sits 7pt to the right of the row's last box, in an 80pt-wide strip centred on the
    // box's height. A mark of 1.5 on a 2-mark question reads "1.5/2" in kMissed, 2 or more is
    // kRight, and 0 or less is kWrong.
    for (auto it = rowEnd.cbegin(); it != rowEnd.cend(); ++it) {
        const db::VersionQuestion* vq = printed.value(it.key() - 1);
        if (!vq)
            continue;
        const db::QuestionResult* result = resultOf(*c.copy, *vq);
        QString text;
        QColor colour = kRead;
        if (!result) {
            text = QStringLiteral("not marked");
        } else {
            text = QStringLiteral("%1/%2").arg(markText(result->mark)).arg(vq->mark);
            colour = result->mark >= vq->mark ? kRight : result->mark <= 0 ? kWrong : kMissed;
        }
        painter.setPen(colour);
        painter.drawText(
            QRectF(it.value().right() + 7, it.value().top() - 3, 80, it.value().height() + 6),
            Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void drawTotal(QPainter& painter, const CopyContext& c) {
    const double width = c.set->pageWidthPt;
    const PageFrame f = pageFrame(width, c.set->pageHeightPt, true, c.set->idDigits);
    // Between the sheet's title and its version letter.
    const QRectF box(f.left + 190, f.headerTop - 4, 175, 30);
    // The white fill has alpha 230, so the scan barely shows through the total.
    painter.setPen(QPen(kWrong, 1.2));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRect(box);
    painter.setFont(sheetFont(15, true));
    painter.drawText(
        box, Qt::AlignCenter,
        QStringLiteral("Total %1 of %2").arg(markText(c.copy->total())).arg(c.fullMark));

    // The written questions without score boxes, named as the version's
    // paper numbers them (within their section), at the foot of the page.
    QStringList written;
    // inSection counts each written type separately, so numbering restarts per type: essay, short,
    // essay is named essay 1, short 1, essay 2. The count rises before the score-row check, so a
    // question with score boxes still takes its number.
    QHash<int, int> inSection;
    const QList<const db::VersionQuestion*> printed = printedOrder(c.version);
    for (int i = 0; i < printed.size(); ++i) {
        const db::VersionQuestion& vq = *printed[i];
        if (boxedQuestion(vq.typeId))
            continue;
        const int number = ++inSection[vq.typeId];
        // scoreRows holds sheet question numbers, and i+1 is this question's sheet number.
        if (c.scoreRows.contains(i + 1))
            continue;
        // The label comes from the question types table, or "Type N" when the id is not in it.
        const int position = db::questionTypePosition(vq.typeId);
        const QString type = position >= 0
                                 ? QString::fromLatin1(db::kQuestionTypes[size_t(position)].label)
                                 : QStringLiteral("Type %1").arg(vq.typeId);
        const db::QuestionResult* result = resultOf(*c.copy, vq);
        written << QStringLiteral("%1 %2: %3")
                       .arg(type)
                       .arg(number)
                       .arg(result
                                ? QStringLiteral("%1/%2").arg(markText(result->mark)).arg(vq.mark)
                                : QStringLiteral("not marked"));
    }
    // Nothing is drawn at the foot when every written question has score boxes or there is none.
    if (written.isEmpty())
        return;
    painter.setPen(kRead);
    painter.setFont(sheetFont(8, true));
    // The line starts one side-margin's height above the page's bottom edge, 30pt tall and wrapped
    // across the frame's width.
    painter.drawText(QRectF(f.left, c.set->pageHeightPt - f.left, f.right - f.left, 30),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("Written answers: ") + written.join(QStringLiteral(", ")));
}

// The page as scanned, fitted to its sheet again; a problem naming the
// file when it is not there or no longer this page.
Outcome<QImage> scanAgain(const CopyContext& c, const db::ScannedPage& scanned,
                          QHash<QString, ScanListing>& listings) {
    const QString where = QStringLiteral("%1, page %2").arg(scanned.file).arg(scanned.filePage);
    const auto problem = [&](const QString& why) {
        return Problem(QStringLiteral("Copy %1: %2").arg(c.copy->copy).arg(why));
    };
    if (!QFileInfo::exists(scanned.file))
        return problem(
            QStringLiteral("its scan %1 is no longer there (moved or deleted).").arg(scanned.file));
    // The listing is made once per file and kept in listings for later copies, so a scan file
    // holding many pages is listed only once.
    auto listed = listings.find(scanned.file);
    if (listed == listings.end())
        listed = listings.insert(scanned.file, listScanPages({scanned.file}));
    // The page is looked up by its page number within the file. A file whose pages no longer
    // include it is reported as changed.
    const auto ref = std::find_if(listed->pages.cbegin(), listed->pages.cend(),
                                  [&](const ScanPageRef& r) { return r.page == scanned.filePage; });
    if (ref == listed->pages.cend())
        return problem(
            QStringLiteral("%1 is not in the scan any more (the file changed).").arg(where));
    const Outcome<cv::Mat> decoded = decodeScanPage(*ref, kDecodedLongSide);
    if (!decoded)
        return problem(
            QStringLiteral("%1 cannot be read again: %2").arg(where, sentence(decoded.message())));
    cv::Mat fitted;
    // The page is read against this set alone. It must read, come out as the same sheet page and
    // give a fitted image; otherwise the file no longer holds this copy's page.
    const PageReading reading = readPage(decoded.value(), {{c.set->key, c.shared}}, &fitted);
    if (!reading.read || reading.page != scanned.page || fitted.empty())
        return problem(QStringLiteral("%1 is no longer the scan of this copy's page (the file "
                                      "changed).")
                           .arg(where));
    // The QImage only wraps fitted's buffer; copy() gives it its own pixels before fitted is freed
    // on return.
    return QImage(fitted.data, fitted.cols, fitted.rows, int(fitted.step),
                  QImage::Format_Grayscale8)
        .copy();
}

// c is not const because scoreRows is filled here, before drawTotal reads it.
Done writeCopy(CopyContext& c, const QString& path, QHash<QString, ScanListing>& listings) {
    // The copy's pages in sheet-page order; score rows are gathered from all of them, since
    // drawTotal lists only written questions with no score box on any page.
    QList<int> pages; // indexes into the set's pages
    for (int i = 0; i < c.set->pages.size(); ++i)
        if (c.set->pages[i].copy == c.copy->copy)
            pages << i;
    std::sort(pages.begin(), pages.end(),
              [&](int a, int b) { return c.set->pages[a].sheetPage < c.set->pages[b].sheetPage; });
    for (const int i : pages)
        for (const db::SheetBox& b : c.set->pages[i].boxes)
            if (b.kind == db::SheetBoxKind::Score)
                c.scoreRows.insert(b.question);
    // Every scan is found again before anything is drawn.
    QList<std::optional<QImage>> pictures;
    QList<const db::ScannedPage*> scans;
    for (const int i : pages) {
        const db::ScannedPage* scanned = nullptr;
        for (const db::ScannedPage& s : *c.scanned)
            if (s.page == c.set->pages[i].page)
                scanned = &s;
        scans << scanned;
        if (!scanned) {
            pictures << std::nullopt;
            continue;
        }
        Outcome<QImage> picture = scanAgain(c, *scanned, listings);
        // One scan that cannot be found again fails the whole copy before its file is opened.
        if (!picture)
            return picture.problem();
        pictures << picture.value();
    }

    const Problem cannot(QStringLiteral("Copy %1: cannot write %2.").arg(c.copy->copy).arg(path));
    // WholeFile puts the file in place only on commit, so an early return below leaves no
    // half-written PDF under path.
    WholeFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Problem(QStringLiteral("Copy %1: cannot write %2: %3")
                           .arg(c.copy->copy)
                           .arg(path, sentence(file.errorString())));
    {
        QPdfWriter writer(&file);
        // "letter" and "a4" use the named sizes; any other size is a custom page in points.
        writer.setPageSize(
            c.set->size == QLatin1String("letter") ? QPageSize(QPageSize::Letter)
            : c.set->size == QLatin1String("a4")
                ? QPageSize(QPageSize::A4)
                : QPageSize(QSizeF(c.set->pageWidthPt, c.set->pageHeightPt), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(kPdfDpi);
        writer.setCreator(QStringLiteral("Tolvane"));
        writer.setTitle(QStringLiteral("Copy %1 of %2").arg(c.copy->copy).arg(c.set->paper));
        QPainter painter;
        if (!painter.begin(&writer))
            return cannot;
        // Scaling by 1200/72 (about 16.67) lets all drawing use the sheet's points: a 595pt-wide
        // A4 page spans about 9917 device units.
        painter.scale(kPdfDpi / 72.0, kPdfDpi / 72.0);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (int p = 0; p < pages.size(); ++p) {
            if (p > 0 && !writer.newPage())
                return cannot;
            const QRectF whole(0, 0, c.set->pageWidthPt, c.set->pageHeightPt);
            // The fitted scan is aligned to the sheet already, so stretching it over the whole
            // page lands every box's rect on its printed box.
            if (pictures[p]) {
                painter.drawImage(whole, *pictures[p]);
            } else {
                // Never scanned: the printed sheet, and why it has no marks.
                drawSheetPage(painter, *c.set, pages[p]);
                painter.setPen(kWrong);
                painter.setFont(sheetFont(11, true));
                painter.drawText(whole.adjusted(0, 0, 0, -4), Qt::AlignHCenter | Qt::AlignBottom,
                                 QStringLiteral("This page was not scanned."));
            }
            // save and restore keep one page's pen, brush and font out of the next.
            painter.save();
            drawVerdicts(painter, c, c.set->pages[pages[p]], scans[p]);
            if (p == 0)
                drawTotal(painter, c);
            painter.restore();
        }
        if (!painter.end())
            return cannot;
    }
    if (!file.commit())
        return Problem(QStringLiteral("Copy %1: cannot write %2: %3")
                           .arg(c.copy->copy)
                           .arg(path, sentence(file.errorString())));
    return Done::done();
}

} // namespace

// A copy asked for by its student but with no student recorded falls back to the copy naming. Copy
// 4 of set 2, when several sets were read, gives "<stem>-set-2-copy-4.pdf".
QString annotatedCopyPath(const QString& folder, const QString& paper, const db::CopyResult& copy,
                          bool byStudent, bool severalSets) {
    QString name = docs::fileStem(paper);
    if (byStudent && !copy.student.isEmpty())
        name += QLatin1Char('-') + docs::fileStem(copy.student);
    else {
        if (severalSets)
            name += QStringLiteral("-set-%1").arg(copy.sheetSet);
        name += QStringLiteral("-copy-%1").arg(copy.copy);
    }
    return QDir(folder).absoluteFilePath(name + QStringLiteral(".pdf"));
}

Outcome<AnnotateReport> annotateCopies(db::Store& store, const AnnotateRequest& request) {
    const std::optional<db::Paper> paper = store.paper(request.paper);
    if (!paper)
        return Problem(QStringLiteral("No saved paper is called \"%1\".").arg(request.paper));
    if (Done writable = writableFolder(request.folder); !writable)
        return writable.problem();

    // The per-set maps are keyed by set number: position in sets, scanned pages, and a shared copy
    // for readPage.
    const QList<db::SheetSet> sets = store.sheetSets(request.paper);
    QHash<qint64, int> setAt;
    QHash<qint64, QList<db::ScannedPage>> scanned;
    QHash<qint64, std::shared_ptr<const db::SheetSet>> shared;
    for (int i = 0; i < sets.size(); ++i) {
        setAt.insert(sets[i].number, i);
        scanned.insert(sets[i].number, store.scannedPages(sets[i].number));
        shared.insert(sets[i].number, std::make_shared<const db::SheetSet>(sets[i]));
    }
    const QList<db::CopyResult> all = store.copyResults(request.paper);
    // A copy counts as read from scans when any scanned page of its set carries its copy number.
    const auto fromScans = [&](const db::CopyResult& c) {
        const QList<db::ScannedPage> pages = scanned.value(c.sheetSet);
        return std::any_of(pages.begin(), pages.end(),
                           [&](const db::ScannedPage& p) { return p.copy == c.copy; });
    };
    QList<int> read; // indexes into `all`
    QSet<qint64> setsRead;
    // setsRead decides whether file names need "-set-": they do only when the read copies come
    // from more than one set.
    for (int i = 0; i < all.size(); ++i)
        if (fromScans(all[i])) {
            read << i;
            setsRead.insert(all[i].sheetSet);
        }
    if (read.isEmpty())
        return Problem(QStringLiteral("No copy of paper \"%1\" was read from scans: there is no "
                                      "copy to annotate.")
                           .arg(request.paper));

    // The copies asked for, each once, and whether by its student.
    QList<QPair<int, bool>> chosen;
    // taken keeps each copy once. A copy asked for twice keeps the naming of its first request, in
    // the order set-and-copy pairs, copy numbers, then students.
    QSet<int> taken;
    const auto take = [&](int index, bool byStudent) {
        if (!taken.contains(index)) {
            taken.insert(index);
            chosen.append({index, byStudent});
        }
    };
    if (request.copies.isEmpty() && request.students.isEmpty() && request.setCopies.isEmpty())
        for (const int i : read)
            take(i, false);
    // Takes every copy read that `matches`; false when none does.
    const auto takeWhere = [&](const auto& matches, bool byStudent) {
        bool found = false;
        for (const int i : read)
            if (matches(all[i])) {
                take(i, byStudent);
                found = true;
            }
        return found;
    };
    const auto noCopy = [&](int copy) {
        return Problem(QStringLiteral("Paper \"%1\" has no copy %2 read from scans.")
                           .arg(request.paper)
                           .arg(copy));
    };
    // Each pair, number or student must match at least one read copy, or the whole request fails
    // before anything is written. A bare copy number matches that copy in every set. The pair is
    // copied into the lambda by name because structured bindings cannot be captured before C++20.
    for (const auto& [set, copy] : request.setCopies)
        if (!takeWhere([&, set = set, copy = copy](
                           const db::CopyResult& c) { return c.sheetSet == set && c.copy == copy; },
                       false))
            return noCopy(copy);
    for (const int copy : request.copies)
        if (!takeWhere([&](const db::CopyResult& c) { return c.copy == copy; }, false))
            return noCopy(copy);
    for (const QString& student : request.students)
        if (!takeWhere([&](const db::CopyResult& c) { return c.student == student; }, true))
            return Problem(QStringLiteral("Paper \"%1\" has no copy of student %2 read from "
                                          "scans.")
                               .arg(request.paper, student));

    // The key is loaded once for all copies, and each copy takes its own version from it.
    const Outcome<PaperKey> key = paperKey(store, request.paper);
    if (!key)
        return key.problem();
    AnnotateReport report;
    QHash<QString, ScanListing> listings;
    for (const auto& [index, byStudent] : chosen) {
        const db::CopyResult& copy = all[index];
        CopyContext c;
        c.set = &sets[setAt.value(copy.sheetSet)];
        c.shared = shared.value(copy.sheetSet);
        c.scanned = &scanned[copy.sheetSet];
        c.copy = &copy;
        c.version = key->versions.value(copy.version);
        c.key = &key.value();
        c.fullMark = paper->totalMark();
        const QString path =
            annotatedCopyPath(request.folder, request.paper, copy, byStudent, setsRead.size() > 1);
        // A copy that fails only adds a line to problems; the remaining copies are still drawn.
        if (Done written = writeCopy(c, path, listings); written)
            report.written << path;
        else
            report.problems << written.message();
    }
    return report;
}

} // namespace tolvane::sheets
