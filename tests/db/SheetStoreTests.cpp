// Printed answer sheets in the bank of each kind: a set goes in and comes
// back whole by its key, goes with its paper, and the code on a page reads
// back only when every character of it is as printed.
#include "db/Store.h"
#include "tests/support/TestBank.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Saves one paper by the given identifier and returns that identifier, so a test can chain it into
// a sheet set's paper; a failed save is reported as a test failure, not thrown.
QString savedPaper(db::Store& store, const QString& identifier) {
    db::Paper paper;
    paper.identifier = identifier;
    paper.creator = "lecturer";
    paper.difficulty = "Medium";
    paper.questions = {{1, 1, 2}, {1, 2, 2}, {3, 1, 10}};
    EXPECT_TRUE(store.savePapers({paper}));
    return identifier;
}

// Every choice box has the same 11.5 by 9.25 size, so two boxes of one page differ only by their
// origin, their question and their letter.
db::SheetBox choice(int question, QChar letter, double x, double y) {
    db::SheetBox b;
    b.question = question;
    b.choice = letter;
    b.rect = QRectF(x, y, 11.5, 9.25);
    return b;
}

// Two copies of two versions, each sheet two pages; the second copy was
// printed for a student of a class list.
db::SheetSet twoCopies(const QString& paper) {
    db::SheetSet set;
    set.key = 0xFEDCBA9876543210ULL; // above the largest signed number
    set.paper = paper;
    set.size = "letter";
    set.pageWidthPt = 612;
    set.pageHeightPt = 792;
    set.idDigits = 3;
    // Pages run in copy order: copy 1 gives pages 1 and 2, copy 2 gives pages 3 and 4, since each
    // new page takes the current page count plus one.
    for (int copy = 1; copy <= 2; ++copy)
        for (int sheetPage = 1; sheetPage <= 2; ++sheetPage) {
            db::SheetPage page;
            page.page = set.pages.size() + 1;
            page.copy = copy;
            // Copy 1 is version 0 and copy 2 is version 1, so no two copies here share a version,
            // and the store has nothing to compare between copies.
            page.version = copy - 1;
            page.sheetPage = sheetPage;
            // The letter is 'A' plus the copy, so 'B' on copy 1 and 'C' on copy 2, at x 100.25 or
            // 200.5 and y 200.5.
            page.boxes << choice(sheetPage, QChar(u'A' + copy), 100.25 * copy, 200.5);
            // A matching question's item row keeps its item.
            if (sheetPage == 2)
                page.boxes.last().item = 3;
            // Only the first page of each sheet carries an Id box, giving three boxes per copy.
            if (sheetPage == 1) {
                db::SheetBox id;
                id.kind = db::SheetBoxKind::Id;
                id.column = 3;
                id.digit = 7;
                // An x of one third has no exact binary value, which is why expectSameSet compares
                // x within 1e-9 but y and size exactly.
                id.rect = QRectF(1.0 / 3, 2, 3, 4);
                page.boxes << id;
            }
            set.pages << page;
        }
    // The first entry is empty: copy 1 was printed for no one.
    set.students = {{}, {"20261234", "Ada Lovelace"}};
    return set;
}

// Compares field by field, leaving out the number the store assigns; the students are checked
// against the fixed values of twoCopies rather than against written, so it only fits a set built
// that way.
void expectSameSet(const db::SheetSet& read, const db::SheetSet& written) {
    EXPECT_EQ(read.key, written.key);
    EXPECT_EQ(read.paper, written.paper);
    EXPECT_EQ(read.size, written.size);
    EXPECT_DOUBLE_EQ(read.pageWidthPt, written.pageWidthPt);
    EXPECT_DOUBLE_EQ(read.pageHeightPt, written.pageHeightPt);
    EXPECT_EQ(read.idDigits, written.idDigits);
    ASSERT_EQ(read.pages.size(), written.pages.size());
    for (int i = 0; i < read.pages.size(); ++i) {
        const db::SheetPage& r = read.pages[i];
        const db::SheetPage& w = written.pages[i];
        EXPECT_EQ(QList<int>({r.page, r.copy, r.version, r.sheetPage}),
                  QList<int>({w.page, w.copy, w.version, w.sheetPage}));
        ASSERT_EQ(r.boxes.size(), w.boxes.size()) << i;
        for (int b = 0; b < r.boxes.size(); ++b) {
            EXPECT_EQ(r.boxes[b].kind, w.boxes[b].kind);
            EXPECT_EQ(r.boxes[b].question, w.boxes[b].question);
            EXPECT_EQ(r.boxes[b].choice, w.boxes[b].choice);
            EXPECT_EQ(r.boxes[b].column, w.boxes[b].column);
            EXPECT_EQ(r.boxes[b].digit, w.boxes[b].digit);
            EXPECT_EQ(r.boxes[b].item, w.boxes[b].item);
            EXPECT_NEAR(r.boxes[b].rect.x(), w.boxes[b].rect.x(), 1e-9);
            EXPECT_EQ(r.boxes[b].rect.y(), w.boxes[b].rect.y());
            EXPECT_EQ(r.boxes[b].rect.size(), w.boxes[b].rect.size());
        }
    }
    ASSERT_EQ(read.students.size(), 2);
    EXPECT_TRUE(read.students[0].id.isEmpty());
    EXPECT_EQ(read.students[1].id, "20261234");
    EXPECT_EQ(read.students[1].name, "Ada Lovelace");
}

} // namespace

class SheetStoreOnBothKinds : public test::OnBothKinds {};
TOLVANE_ON_BOTH_KINDS(SheetStoreOnBothKinds);

TEST_P(SheetStoreOnBothKinds, ASetComesBackWholeByItsKeyAndGoesWithItsPaper) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    const QString paper = savedPaper(*store, "P1");
    const QString other = savedPaper(*store, "P2");

    const db::SheetSet written = twoCopies(paper);
    // This set keeps the key it was given; the Outcome's value is the set's number.
    const Outcome<qint64> first = store->saveSheetSet(written);
    ASSERT_TRUE(first) << first.message().toStdString();
    db::SheetSet second = twoCopies(paper);
    second.key = 0; // the store gives it one
    second.students.clear();
    const Outcome<qint64> next = store->saveSheetSet(second);
    ASSERT_TRUE(next);
    // A set saved later gets a larger number.
    EXPECT_GT(next.value(), first.value());
    db::SheetSet ofOther = twoCopies(other);
    ofOther.key = 42;
    ASSERT_TRUE(store->saveSheetSet(ofOther));

    // Looked up by its key, the set also carries the number it was saved under.
    const std::optional<db::SheetSet> read = store->sheetSetOfKey(written.key);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->number, first.value());
    expectSameSet(*read, written);
    EXPECT_FALSE(store->sheetSetOfKey(written.key + 1));

    // The two sets of the paper come back in the order of their numbers; the set of the other
    // paper is not among them.
    const QList<db::SheetSet> sets = store->sheetSets(paper);
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0].number, first.value());
    EXPECT_EQ(sets[1].number, next.value());
    EXPECT_NE(sets[1].key, 0u);
    EXPECT_NE(sets[1].key, written.key);
    EXPECT_TRUE(sets[1].students.isEmpty());

    // Deleting the paper deletes its sets, and only its own.
    ASSERT_TRUE(store->deletePaper(paper));
    EXPECT_TRUE(store->sheetSets(paper).isEmpty());
    EXPECT_FALSE(store->sheetSetOfKey(written.key));
    EXPECT_EQ(store->sheetSets(other).size(), 1);
    // These counts are those of the set for P2, the only one left.
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM DTKY"), 4);
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM DTKB"), 4);
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM DTKS"), 1);
}

TEST_P(SheetStoreOnBothKinds, ARefusedSetWritesNothing) {
    test::TestBank bank(GetParam());
    const auto store = db::Store::of(bank.connection());
    const QString paper = savedPaper(*store, "P1");
    ASSERT_TRUE(store->saveSheetSet(twoCopies(paper)));

    // A key another set holds; a paper that does not exist; copies of one
    // version that differ; no page.
    db::SheetSet noPaper = twoCopies("no such paper");
    noPaper.key = 7;
    db::SheetSet differing = twoCopies(paper);
    differing.key = 8;
    // The added page repeats page 1 (copy 1, version 0, sheet page 1) as page 5, with its first
    // box moved to x 1, so two pages of one version and sheet page disagree.
    differing.pages << differing.pages[0];
    differing.pages.last().page = 5;
    differing.pages.last().boxes[0].rect.moveLeft(1);
    db::SheetSet empty = twoCopies(paper);
    empty.key = 9;
    empty.pages.clear();
    // A fresh twoCopies set has the key of the set already saved.
    for (const db::SheetSet& refused : {twoCopies(paper), noPaper, differing, empty})
        EXPECT_FALSE(store->saveSheetSet(refused)) << refused.key;
    // Only the first set and its four pages remain after every refusal.
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM DTK"), 1);
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM DTKY"), 4);
}

TEST(SheetCode, ReadsBackOnlyWhatWasPrinted) {
    // Key, copy 137, version 25 and sheet page 3; the expected prefix shows version 25 printed as
    // "Z", and the test leaves open what follows the last dash.
    const db::SheetCode code{0x0123456789ABCDEFULL, 137, 25, 3};
    const QString text = db::sheetCodeText(code);
    EXPECT_TRUE(text.startsWith("TLV1-0123456789ABCDEF-137-Z-3-")) << text.toStdString();
    const std::optional<db::SheetCode> read = db::sheetCodeFromText(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->key, code.key);
    EXPECT_EQ(read->copy, 137);
    EXPECT_EQ(read->version, 25);
    EXPECT_EQ(read->sheetPage, 3);

    QString oneDigitOff = text;
    // Index 6 is the first hex digit of the key, after "TLV1-0"; it becomes '2' when it is '1',
    // else '1', so exactly one character changes.
    oneDigitOff[6] = oneDigitOff[6] == u'1' ? u'2' : u'1';
    QString swapped = text;
    std::swap(swapped[22], swapped[23]); // "137" read as "173"
    // Also refused: lower case, one character more or less, a copy written with a leading zero and
    // a made-up end, a web link and an empty text.
    for (const QString& bad :
         {oneDigitOff, swapped, text.toLower(), text + "0", text.left(text.size() - 1),
          QString("TLV1-0123456789ABCDEF-0137-Z-3-0000"), QString("https://example.org/"),
          QString()})
        EXPECT_FALSE(db::sheetCodeFromText(bad)) << bad.toStdString();
}

// A department's bank made before answer sheets, used through a role that
// may read and write rows but make no table: its papers are still deleted,
// and sheets are refused with the bank's message rather than half stored.
TEST(SheetStoreOnServer, ABankWithoutSheetTablesStillDeletesItsPapers) {
    TOLVANE_SKIP_WITHOUT_SERVER(test::BankKind::Server);
    test::TestBank bank(test::BankKind::Server);
    // The four sheet tables are dropped, leaving the bank as it was before sheets.
    for (const char* table : {"DTKS", "DTKB", "DTKY", "DTK"})
        bank.exec(QString("DROP TABLE %1").arg(table));
    // The role gets row rights and sequence use but no right to create, so the store cannot make
    // the missing tables on its own.
    bank.exec("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO tolvane_pw");
    bank.exec("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO tolvane_pw");
    QUrl uri(bank.serverUri());
    uri.setUserName("tolvane_pw");
    db::Connection lecturer;
    lecturer.openServer(uri.toString(), "secret");
    const auto store = db::Store::of(lecturer);
    const QString paper = savedPaper(*store, "P1");

    db::SheetSet set = twoCopies(paper);
    // Here saving throws the bank's error instead of returning a refused Outcome.
    EXPECT_THROW(store->saveSheetSet(set), db::DbError);
    EXPECT_TRUE(store->sheetSets(paper).isEmpty());
    EXPECT_FALSE(store->sheetSetOfKey(set.key));
    // Deleting the paper succeeds even though there are no sheet tables to clear.
    ASSERT_TRUE(store->deletePaper(paper));
    EXPECT_FALSE(store->paper(paper));
}
