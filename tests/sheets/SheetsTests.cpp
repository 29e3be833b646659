// Answer sheets: every box where the reader can find it (inside the page,
// clear of the corner marks and the code, none over another), drawn where
// it is stored, a class list read or refused by its line, and a paper's
// sheets written and stored whole or not at all.
#include "db/Store.h"
#include "sheets/AnswerSheetFiles.h"
#include "sheets/SheetDrawing.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetLayout.h"
#include "tests/support/TestBank.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::sheets;

namespace {

// A list of `count` questions, each with `each` choices; for example, choices(3, 4) is {4, 4, 4}.
QList<int> choices(int count, int each) {
    return QList<int>(count, each);
}

// Places no box may cover: the corner marks and the code with a little
// room around them.
QList<QRectF> keptClear(const db::SheetSet& set) {
    // Each corner mark is a square of side cornerMarkSide set cornerMarkInset in from both edges.
    // Every clear area is grown by 6 points on each side, so a box must stay at least 6 points
    // from any mark.
    const double w = set.pageWidthPt;
    const double h = set.pageHeightPt;
    QList<QRectF> clear;
    for (const double x : {cornerMarkInset, w - cornerMarkInset - cornerMarkSide})
        for (const double y : {cornerMarkInset, h - cornerMarkInset - cornerMarkSide})
            clear << QRectF(x - 6, y - 6, cornerMarkSide + 12, cornerMarkSide + 12);
    // The code square is found from the page width alone, so both page sizes are checked by the
    // same rule.
    clear << QRectF(codeLeft(w) - 6, codeTop - 6, codeSide + 12, codeSide + 12);
    return clear;
}

// Converts a rectangle in points to pixels at dpi / 72 and rounds it outward to whole pixels, then
// averages the grey of every pixel inside. At 100 dpi a 10-point side covers about 14 pixels.
double meanGrey(const QImage& image, const QRectF& points, double dpi) {
    const double s = dpi / 72.0;
    const QRect r = QRectF(points.x() * s, points.y() * s, points.width() * s, points.height() * s)
                        .toAlignedRect();
    double sum = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            sum += qGray(image.pixel(x, y));
            ++n;
        }
    // An empty rectangle gives -1, which fails the "above 245" and "above 250" checks instead of
    // dividing by zero.
    return n ? sum / n : -1;
}

// A file that cannot be opened gives empty bytes, so the JSON checks fail on an empty object
// rather than stopping the run.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SheetLayout, EveryBoxIsOnItsPageClearOfTheMarksAndOfEveryOtherBox) {
    struct Case {
        const char* size;
        int idDigits;
        QList<int> choiceCounts;
        int pagesOfCopy;
    };
    QList<int> mixed;
    // Indexes divisible by 9 get six choices, then those divisible by 7 get two, and the rest
    // four. Index 0 gets six because the test for 9 comes first; 7, 14, 21, 28 and 35 get two.
    for (int i = 0; i < 40; ++i)
        mixed << (i % 9 == 0 ? 6 : i % 7 == 0 ? 2 : 4);
    // A pagesOfCopy of -1 leaves the page count unchecked. These cases reach the largest accepted
    // values: 200 questions, 12 ID digits, 10 choices, and a single ID digit.
    const Case cases[] = {
        {"a4", 8, mixed, 1},
        {"letter", 12, choices(200, 10), -1},
        {"a4", 1, choices(200, 5), -1},
        {"letter", 8, choices(1, 2), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + std::to_string(c.choiceCounts.size()));
        // Both versions get the same choice counts, and three copies are laid out as versions 0, 1
        // and 0.
        const Outcome<db::SheetSet> laid =
            layoutSheets("P", c.size, c.idDigits, {{0, c.choiceCounts}, {1, c.choiceCounts}},
                         {{0}, {1}, {0}}, 99);
        ASSERT_TRUE(laid) << laid.message().toStdString();
        const db::SheetSet& set = laid.value();
        const QRectF page(0, 0, set.pageWidthPt, set.pageHeightPt);
        const QRectF inner =
            page.adjusted(cornerMarkInset, cornerMarkInset, -cornerMarkInset, -cornerMarkInset);
        // This assumes every copy takes the same number of pages, as the numbering check below
        // also needs.
        const int perCopy = int(set.pages.size()) / 3;
        if (c.pagesOfCopy > 0) {
            EXPECT_EQ(perCopy, c.pagesOfCopy);
        }
        for (const db::SheetPage& p : set.pages) {
            // Pages run on copy by copy: with two pages per copy, copy 2's first sheet page is
            // page 3.
            EXPECT_EQ(p.page, (p.copy - 1) * perCopy + p.sheetPage);
            // This follows the copies list {0}, {1}, {0}: copy 3 gives (3 - 1) % 2 = 0.
            EXPECT_EQ(p.version, (p.copy - 1) % 2);
            for (int i = 0; i < p.boxes.size(); ++i) {
                const QRectF& r = p.boxes[i].rect;
                // A box must lie inside the page shrunk by cornerMarkInset on every side.
                EXPECT_TRUE(inner.contains(r)) << p.page << " " << i;
                for (const QRectF& clear : keptClear(set))
                    EXPECT_FALSE(clear.intersects(r)) << p.page << " " << i;
                // Neighbours keep a gap the reader can tell them apart by.
                for (int j = i + 1; j < p.boxes.size(); ++j)
                    EXPECT_FALSE(r.adjusted(-3, -2, 3, 2).intersects(p.boxes[j].rect))
                        << p.page << " " << i << " " << j;
            }
        }
        // Every question once, with its own number of lettered choices, and
        // the ID grid on the first page only.
        QMap<int, QString> letters;
        int idBoxes = 0;
        // Only copy 1 is counted: it must carry every question once and the full ID grid.
        for (const db::SheetPage& p : set.pages) {
            if (p.copy != 1)
                continue;
            for (const db::SheetBox& b : p.boxes) {
                if (b.kind == db::SheetBoxKind::Id) {
                    EXPECT_EQ(p.sheetPage, 1);
                    ++idBoxes;
                } else {
                    // Letters are appended in box order, so the choices must be laid out A, B, C
                    // and onwards within each question.
                    letters[b.question] += b.choice;
                }
            }
        }
        // Ten boxes, digits 0 to 9, for each column of the ID.
        EXPECT_EQ(idBoxes, c.idDigits * 10);
        ASSERT_EQ(letters.size(), c.choiceCounts.size());
        for (int q = 1; q <= c.choiceCounts.size(); ++q)
            EXPECT_EQ(letters.value(q), QString("ABCDEFGHIJ").left(c.choiceCounts[q - 1])) << q;
    }
}

// Each case steps just past a bound the first test accepts: an unknown size, 0 or 13 ID digits, no
// questions or 201, a question of 1 or 11 choices, no copies, a copy of a version with no layout,
// and one copy more than kMaxCopies.
TEST(SheetLayout, RefusesWhatNoSheetHolds) {
    const QList<SheetCopy> one = {{0}};
    const struct {
        const char* size;
        int idDigits;
        QList<int> choiceCounts;
        QList<SheetCopy> copies;
    } refused[] = {
        {"a3", 8, {4}, one},
        {"a4", 0, {4}, one},
        {"a4", 13, {4}, one},
        {"a4", 8, {}, one},
        {"a4", 8, choices(201, 4), one},
        {"a4", 8, {4, 1}, one},
        {"a4", 8, {4, 11}, one},
        {"a4", 8, {4}, {}},
        {"a4", 8, {4}, {{1}}}, // a version not laid out
        {"a4", 8, {4}, QList<SheetCopy>(kMaxCopies + 1, SheetCopy{0})},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(layoutSheets("P", r.size, r.idDigits, {{0, r.choiceCounts}}, r.copies, 1))
            << r.size << " " << r.idDigits << " " << r.choiceCounts.size();
}

TEST(SheetDrawing, APictureOfAPageHasItsMarksAndFilledIDWhereTheSetSaysTheyAre) {
    // One letter copy for the student "0917" Ada. At 100 dpi a page of 612 x 792 points gives 850
    // x 1100 pixels.
    Outcome<db::SheetSet> laid =
        layoutSheets("P", "letter", 4, {{0, {4, 4, 5}}}, {{0, {"0917", "Ada"}}}, 5);
    ASSERT_TRUE(laid);
    const db::SheetSet& set = laid.value();
    const double dpi = 100;
    const QImage page = renderSheetPage(set, 0, dpi);
    EXPECT_EQ(page.size(), QSize(850, 1100));
    // The corner marks are solid; the page is white around them.
    for (const QPointF corner : {QPointF(cornerMarkInset, cornerMarkInset),
                                 QPointF(set.pageWidthPt - cornerMarkInset - cornerMarkSide,
                                         set.pageHeightPt - cornerMarkInset - cornerMarkSide)}) {
        // The mark is shrunk by 1 point so its softened edges do not count. A mean under 10 means
        // almost solid black.
        EXPECT_LT(
            meanGrey(page,
                     QRectF(corner, QSizeF(cornerMarkSide, cornerMarkSide)).adjusted(1, 1, -1, -1),
                     dpi),
            10);
        // A 6-point patch 10 points to the left of the corner mark must be almost pure white.
        EXPECT_GT(meanGrey(page, QRectF(corner - QPointF(10, 0), QSizeF(6, 6)), dpi), 250);
    }
    // The code square is part dark, part light.
    const double code =
        meanGrey(page, QRectF(codeLeft(set.pageWidthPt), codeTop, codeSide, codeSide), dpi);
    // A mean between 60 and 200 shows both dark and light cells in the code square, not a blank or
    // solid area.
    EXPECT_GT(code, 60);
    EXPECT_LT(code, 200);
    // Inside every box: empty, but for the digits of the student's ID.
    for (const db::SheetBox& b : set.pages[0].boxes) {
        // Each box is shrunk by 2 points so its printed outline is left out of the mean.
        const double grey = meanGrey(page, b.rect.adjusted(2, 2, -2, -2), dpi);
        // Columns count from 1. For "0917", column 2's digit-9 box must be filled and every other
        // box in that column left empty.
        const bool filled = b.kind == db::SheetBoxKind::Id &&
                            QString("0917").at(b.column - 1) == QChar('0' + b.digit);
        if (filled) {
            EXPECT_LT(grey, 10) << b.column << " " << b.digit;
        } else {
            EXPECT_GT(grey, 245) << b.question << " " << b.column << " " << b.digit;
        }
    }
}

TEST(ClassList, IsReadOrRefusedByItsLine) {
    // The values 3 and 8 match the refusal texts below: versions A to C, and an ID grid of 8
    // digits.
    const auto parse = [](const QByteArray& text) {
        return parseClassList(text, "class.csv", 3, 8);
    };
    // This list holds a byte-order mark, a header, CRLF line ends, a blank line, a quoted name
    // holding a comma, and a name padded with spaces followed by an empty version.
    const Outcome<QList<ClassListEntry>> read = parse("\xEF\xBB\xBFid,name,version\r\n"
                                                      "1001,Ada Lovelace,b\r\n"
                                                      "\r\n"
                                                      "01002,\"Hopper, Grace\"\r\n"
                                                      "1003,  Alan   Turing ,\n");
    ASSERT_TRUE(read) << read.message().toStdString();
    ASSERT_EQ(read.value().size(), 3);
    EXPECT_EQ(read.value()[0].student.id, "1001");
    // The version letter is read case-free ("b" gives 1). A line with no version gives -1.
    EXPECT_EQ(read.value()[0].version, 1);
    // The ID stays as text, so a leading zero is kept.
    EXPECT_EQ(read.value()[1].student.id, "01002");
    EXPECT_EQ(read.value()[1].student.name, "Hopper, Grace");
    EXPECT_EQ(read.value()[1].version, -1);
    // Spaces around the name are trimmed and runs of spaces inside it become one.
    EXPECT_EQ(read.value()[2].student.name, "Alan Turing");

    const struct {
        QByteArray text;
        const char* message;
    } refused[] = {
        {"1,Ada\n1,Bob\n", "class.csv, line 2: the ID \"1\" is given twice (first on line 1)."},
        {"id,name\n1,Ada\n\nAda,1\n", "class.csv, line 4: the ID \"Ada\" is not made of digits."},
        {"1,Ada\n2\n", "class.csv, line 2: a line is \"id,name\" or \"id,name,version\"."},
        {"1,Ada,A,x\n", "class.csv, line 1: a line is \"id,name\" or \"id,name,version\"."},
        {"1,\"Ada\n", "class.csv, line 1: a line is \"id,name\" or \"id,name,version\"."},
        {"1,Ada,D\n", "class.csv, line 1: version D, but the sheets are printed for versions A "
                      "to C."},
        {"123456789,Ada\n", "class.csv, line 1: the ID \"123456789\" has more than the 8 digits "
                            "of the sheet's ID grid."},
        {"1,\n", "class.csv, line 1: the student has no name."},
        {"id,name\n\n", "class.csv holds no student."},
        {"1,Ad\xff\n", "class.csv is not UTF-8 text."},
        {QByteArray(kLargestClassList + 1, '1'), "class.csv is too large for a class list."},
    };
    // The whole message must match, file name and line included.
    for (const auto& r : refused) {
        const Outcome<QList<ClassListEntry>> outcome = parse(r.text);
        ASSERT_FALSE(outcome) << r.message;
        EXPECT_EQ(outcome.message().toStdString(), r.message);
    }
}

namespace {

// A bank with a saved paper "P": five multiple-choice questions (2, 4, 6
// choices; one of them with two answers) and a written one.
struct SheetsBank {
    // Members are built in declaration order, so `bank` exists before `store` is made from its
    // connection.
    test::TestBank bank;
    QTemporaryDir out;
    std::unique_ptr<db::Store> store = db::Store::of(bank.connection());

    explicit SheetsBank(test::BankKind kind = test::BankKind::File) : bank(kind) {
        // The five multiple-choice questions have 2, 4, 6, 4 and 6 choices. Those with six have
        // "AC" right; the others have "B".
        const QList<QStringList> texts = {{"a", "b"},
                                          {"a", "b", "c", "d"},
                                          {"a", "b", "c", "d", "e", "f"},
                                          {"a", "b", "c", "d"},
                                          {"a", "b", "c", "d", "e", "f"}};
        db::Paper paper;
        paper.identifier = "P";
        paper.creator = "admin";
        paper.difficulty = "Easy";
        for (const QStringList& t : texts) {
            db::Question q = db::Question::ofType(1);
            q.text = "Which?";
            q.as<db::MultipleChoice>()->choices = t;
            q.as<db::MultipleChoice>()->correctLetters = t.size() == 6 ? "AC" : "B";
            q.difficulty = 12;
            paper.questions << db::PaperQuestion{1, int(store->addQuestion(q)), 2};
        }
        db::Question written = db::Question::ofType(3);
        written.text = "Explain.";
        written.difficulty = 12;
        paper.questions << db::PaperQuestion{3, int(store->addQuestion(written)), 10};
        EXPECT_TRUE(store->savePapers({paper}));
    }
    SheetsRequest request() const {
        SheetsRequest r;
        r.paper = "P";
        r.folder = out.path();
        return r;
    }
};

// Counts a PDF's pages from the "Pages:" line that pdfinfo prints. If the tool is missing or the
// line is not found, it gives -1, which fails the check.
int pdfPages(const QString& path) {
    QProcess info;
    info.start("pdfinfo", {path});
    info.waitForFinished();
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class SheetFilesOnBothKinds : public test::OnBothKinds {};
TOLVANE_ON_BOTH_KINDS(SheetFilesOnBothKinds);

TEST_P(SheetFilesOnBothKinds, SheetsOfEveryVersionAreWrittenAndStoredAsLaidOut) {
    SheetsBank f(GetParam());
    SheetsRequest r = f.request();
    // Three versions and four copies, one sheet page each, give a 4-page PDF whose copies cycle
    // through versions 0, 1, 2, 0.
    r.versions = 3;
    r.copies = 4;
    r.size = "letter";
    r.layoutFile = f.out.filePath("layout.json");
    const Outcome<WrittenSheets> written = writeAnswerSheets(f.bank.connection(), r);
    ASSERT_TRUE(written) << written.message().toStdString();
    EXPECT_EQ(written.value().pdf, QDir(f.out.path()).filePath("P-sheets.pdf"));
    EXPECT_EQ(pdfPages(written.value().pdf), 4);

    // The stored set is the one printed: the reader needs only the bank.
    const std::optional<db::SheetSet> stored = f.store->sheetSetOfKey(written.value().set.key);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->number, written.value().set.number);
    EXPECT_EQ(stored->size, "letter");
    QList<int> versions;
    for (const db::SheetPage& p : stored->pages)
        versions << p.version;
    EXPECT_EQ(versions, (QList<int>{0, 1, 2, 0}));

    // Each version's boxes follow its own order of the questions: the
    // question it prints first has the choices of that question.
    const std::optional<db::Paper> paper = f.store->paper("P");
    ASSERT_TRUE(paper);
    ASSERT_EQ(paper->versions.size(), 2);
    // The number of choices of each multiple-choice question, keyed by its number in the bank.
    QHash<qint64, int> choiceCount;
    for (const db::PaperQuestion& q : paper->questions)
        if (q.typeId == 1)
            choiceCount[q.number] =
                int(f.store->question(1, q.number)->as<db::MultipleChoice>()->choices.size());
    // Sheet page v, printed for version v, is checked against stored version entry v - 1, so the
    // first two versions' question orders are compared.
    for (int v = 1; v <= 2; ++v) {
        QList<int> expected;
        for (const db::VersionQuestion& q : paper->versions[v - 1].questions)
            if (q.typeId == 1)
                expected << choiceCount.value(q.number);
        QMap<int, int> boxes;
        for (const db::SheetBox& b : stored->pages[v].boxes)
            if (b.kind == db::SheetBoxKind::Choice)
                ++boxes[b.question];
        // QMap lists its values in key order, so this compares the box counts question by question
        // in printed order.
        EXPECT_EQ(boxes.values(), expected) << v;
    }

    // The layout JSON, in its documented shape.
    const QJsonObject json = QJsonDocument::fromJson(readAll(r.layoutFile)).object();
    EXPECT_EQ(json["paper"].toString(), "P");
    EXPECT_EQ(json["size"].toString(), "letter");
    // 612 x 792 points is the letter page size.
    EXPECT_EQ(json["page_width_pt"].toDouble(), 612);
    EXPECT_EQ(json["page_height_pt"].toDouble(), 792);
    const QJsonArray pages = json["pages"].toArray();
    ASSERT_EQ(pages.size(), 4);
    const QJsonObject second = pages[1].toObject();
    EXPECT_EQ(second["page"].toInt(), 2);
    EXPECT_EQ(second["copy"].toInt(), 2);
    EXPECT_EQ(second["version"].toString(), "B");
    EXPECT_EQ(second["sheet_page"].toInt(), 1);
    const QJsonArray boxes = second["boxes"].toArray();
    ASSERT_EQ(boxes.size(), stored->pages[1].boxes.size());
    // A page's boxes are stored ID grid first, starting with column 1, digit 0. Its last box is a
    // choice of the last multiple-choice question, 5.
    const QJsonObject id = boxes[0].toObject();
    EXPECT_EQ(id["kind"].toString(), "id");
    EXPECT_EQ(id["column"].toInt(), 1);
    EXPECT_EQ(id["digit"].toInt(), 0);
    const QJsonObject last = boxes.last().toObject();
    EXPECT_EQ(last["kind"].toString(), "choice");
    EXPECT_EQ(last["question"].toInt(), 5);
    const db::SheetBox& lastBox = stored->pages[1].boxes.last();
    EXPECT_EQ(last["choice"].toString(), QString(lastBox.choice));
    EXPECT_EQ(QRectF(last["x"].toDouble(), last["y"].toDouble(), last["w"].toDouble(),
                     last["h"].toDouble()),
              lastBox.rect);

    // Written again: refused without leave to replace, the bank unchanged.
    const Outcome<WrittenSheets> again = writeAnswerSheets(f.bank.connection(), r);
    // The refusal must leave the single stored set alone. With overwrite set, a second set is
    // stored beside the first.
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.message().contains("already exists")) << again.message().toStdString();
    EXPECT_EQ(f.store->sheetSets("P").size(), 1);
    r.overwrite = true;
    ASSERT_TRUE(writeAnswerSheets(f.bank.connection(), r));
    EXPECT_EQ(f.store->sheetSets("P").size(), 2);
}

TEST(SheetFiles, AClassListPrintsASheetPerStudentWithNameAndIdAndItsVersion) {
    SheetsBank f;
    const QString list = f.out.filePath("class.csv");
    QFile csv(list);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("id,name,version\n2001,Ada Lovelace,B\n2002,Grace Hopper\n2003,Alan Turing,A\n");
    csv.close();
    SheetsRequest r = f.request();
    r.versions = 2;
    r.students = list;
    r.idDigits = 4;
    const Outcome<WrittenSheets> written = writeAnswerSheets(f.bank.connection(), r);
    ASSERT_TRUE(written) << written.message().toStdString();
    const db::SheetSet set = f.store->sheetSets("P").value(0);
    ASSERT_EQ(set.students.size(), 3);
    EXPECT_EQ(set.students[1].name, "Grace Hopper");
    EXPECT_EQ(set.idDigits, 4);
    QList<int> versions;
    for (const db::SheetPage& p : set.pages)
        versions << p.version;
    // Given, in turn (the second student's place), given.
    EXPECT_EQ(versions, (QList<int>{1, 1, 0}));
    // The page text comes from pdftotext; if the tool is missing the output is empty and each
    // expected word fails.
    QProcess text;
    text.start("pdftotext", {written.value().pdf, "-"});
    text.waitForFinished();
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"Ada Lovelace", "Grace Hopper", "Alan Turing", "Name",
                                 "Student ID", "How to mark", "Version B", "Copy 3"})
        EXPECT_TRUE(printed.contains(expected)) << expected;

    // A bad class list writes nothing and stores nothing.
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
    csv.write("2001,Ada\n2001,Bob\n");
    csv.close();
    // With the new stem, a written file would be named again-sheets.pdf, so its absence shows that
    // nothing was written.
    r.stem = "again";
    const Outcome<WrittenSheets> refused = writeAnswerSheets(f.bank.connection(), r);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.message().contains("line 2")) << refused.message().toStdString();
    EXPECT_FALSE(QFile::exists(f.out.filePath("again-sheets.pdf")));
    EXPECT_EQ(f.store->sheetSets("P").size(), 1);
}

namespace {

// The score boxes of `set`'s copy 1: values by the question printed.
QMap<int, QList<double>> scoreValues(const db::SheetSet& set) {
    // Collects the score boxes' values from copy 1 only, by printed question number and in box
    // order.
    QMap<int, QList<double>> values;
    for (const db::SheetPage& p : set.pages)
        if (p.copy == 1)
            for (const db::SheetBox& b : p.boxes)
                if (b.kind == db::SheetBoxKind::Score)
                    values[b.question] << b.value;
    return values;
}

} // namespace

// Score rows follow the multiple-choice rows, numbered on from them, 0 up to
// the mark (in halves when asked), a long row wrapping but never leaving
// its page; every box clear of every other; the layout JSON names them.
TEST(SheetLayout, ScoreRowsFollowTheChoicesFromNoughtToTheMark) {
    struct Case {
        QList<int> choiceCounts;
        QList<int> scoreMarks;
        bool halves;
        QMap<int, int> boxesOf; // question printed -> its score boxes
    };
    // For choices {4, 4, 5}, the score questions are 4 and 5: a mark of 2 in halves gives 0 to 2
    // in 5 boxes, and 3 gives 7. A mark of 10 in whole steps gives 11 boxes. Marks of 1 and 40 in
    // halves give 3 and 81. The last case sets no counts and only needs more than one page.
    const Case cases[] = {
        {{4, 4, 5}, {2, 3}, true, {{4, 5}, {5, 7}}},
        {{4}, {10}, false, {{2, 11}}},
        // No multiple choice: the score rows alone, after the ID grid.
        {{}, {1, 40}, true, {{1, 3}, {2, 81}}},
        // Enough rows to need a second page.
        {choices(60, 4), QList<int>(30, 5), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choiceCounts.size());
        VersionSheet v{0, c.choiceCounts, c.scoreMarks, c.halves};
        // Two copies, both of version 0.
        const Outcome<db::SheetSet> laid = layoutSheets("P", "a4", 8, {v}, {{0}, {0}}, 7);
        ASSERT_TRUE(laid) << laid.message().toStdString();
        const db::SheetSet& set = laid.value();
        const QMap<int, QList<double>> values = scoreValues(set);
        ASSERT_EQ(values.size(), c.scoreMarks.size());
        for (int k = 0; k < c.scoreMarks.size(); ++k) {
            // The k-th score question is numbered after every multiple-choice one: with three
            // choice questions, k = 0 is question 4.
            const QList<double> row = values.value(int(c.choiceCounts.size()) + k + 1);
            ASSERT_FALSE(row.isEmpty()) << k;
            EXPECT_EQ(row.first(), 0);
            EXPECT_EQ(row.last(), c.scoreMarks[k]);
            // The second value gives the step: 0.5 in halves, 1 otherwise.
            EXPECT_EQ(row.value(1), c.halves ? 0.5 : 1);
        }
        for (auto it = c.boxesOf.cbegin(); it != c.boxesOf.cend(); ++it)
            EXPECT_EQ(values.value(it.key()).size(), it.value()) << it.key();
        const QRectF inner =
            QRectF(0, 0, set.pageWidthPt, set.pageHeightPt)
                .adjusted(cornerMarkInset, cornerMarkInset, -cornerMarkInset, -cornerMarkInset);
        for (const db::SheetPage& p : set.pages) {
            QSet<int> questions;
            for (int i = 0; i < p.boxes.size(); ++i) {
                const QRectF& r = p.boxes[i].rect;
                EXPECT_TRUE(inner.contains(r)) << p.page << " " << i;
                for (const QRectF& clear : keptClear(set))
                    EXPECT_FALSE(clear.intersects(r)) << p.page << " " << i;
                for (int j = i + 1; j < p.boxes.size(); ++j)
                    EXPECT_FALSE(r.adjusted(-3, -2, 3, 2).intersects(p.boxes[j].rect))
                        << p.page << " " << i << " " << j;
                if (p.boxes[i].kind == db::SheetBoxKind::Score)
                    questions.insert(p.boxes[i].question);
            }
            // A question's row is whole on one page.
            for (const int q : questions) {
                int here = 0;
                for (const db::SheetBox& b : p.boxes)
                    here += b.kind == db::SheetBoxKind::Score && b.question == q;
                // Only copy 1 is compared, because `values` was gathered from copy 1; a question's
                // boxes found on this page must be all of its row.
                if (p.copy == 1) {
                    EXPECT_EQ(here, values.value(q).size()) << q;
                }
            }
        }
    }

    // The layout JSON gives each score box its question and value.
    const db::SheetSet set =
        layoutSheets("P", "a4", 8, {VersionSheet{0, {4}, {2}, true}}, {{0}}, 7).value();
    const QJsonObject json = QJsonDocument::fromJson(layoutJson(set)).object();
    const QJsonArray boxes = json["pages"].toArray()[0].toObject()["boxes"].toArray();
    QList<double> values;
    for (const QJsonValue& value : boxes) {
        const QJsonObject b = value.toObject();
        if (b["kind"].toString() != "score")
            continue;
        // QJsonObject lists its keys sorted by name, so this checks the set of keys, not their
        // order in the file.
        EXPECT_EQ(b.keys(), (QStringList{"h", "kind", "question", "value", "w", "x", "y"}));
        EXPECT_EQ(b["question"].toInt(), 2);
        values << b["value"].toDouble();
    }
    EXPECT_EQ(values, (QList<double>{0, 0.5, 1, 1.5, 2}));
    // The raw bytes show that layoutJson writes keys in its own order (kind, question, value, then
    // x) with a space after each colon, not in the sorted order that QJsonDocument would give.
    EXPECT_TRUE(layoutJson(set).contains(
        QByteArray(R"({"kind": "score", "question": 2, "value": 0.5, "x": )")));

    // A mark whose boxes no page holds is refused, naming the question.
    const Outcome<db::SheetSet> huge =
        layoutSheets("P", "a4", 8, {VersionSheet{0, {4}, {400}, true}}, {{0}}, 7);
    ASSERT_FALSE(huge);
    EXPECT_TRUE(huge.message().contains("Question 2 of version A is worth 400 marks"))
        << huge.message().toStdString();
}
