/*
 * Drives the question-entry window through its widgets the way a lecturer would: it types text
 * into named controls, presses a page's Add button, then compares the recorded messages, the
 * bank's rows and the controls left behind with what that page should do. The EntryWindow fixture
 * seeds two chapters, builds and shows the window, and offers helpers to fill, clear, snapshot and
 * read back a page. StatementLog listens on the SQLite connection so a test can check which
 * statements an addition runs and in what order. validInput and requiredOrder describe the first
 * six pages, and most tests start from validInput and change one thing. Separate tests cover
 * picture insertion, quoted documents, question variables and the matching page.
 */
#include "bank/Unit_Timuluru.h"

#include "bank/MatchingControls.h"
#include "bank/NotationTools.h"
#include "bank/VariablesPanel.h"
#include "core/FileChooser.h"
#include "db/Store.h"

#include "db/DataModule.h"
#include "db/Query.h"
#include "tests/bank/TextControls.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"

// Must come before the SQLCipher header, which declares its codec functions only when this macro
// is set.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace tolvane;
using bank::TTIMuLuRu;

namespace {

using Inputs = std::vector<std::pair<QString, QString>>; // control name -> text
using Row = std::map<QString, QVariant>;                 // column -> stored value

// Tables of pages 1 to 6, indexed by page - 1. The seventh, matching page stores into PeiDuiTi,
// and its tests query that table by name.
const QString kTables[] = {"XuanZeTi",     "TianKong",    "JianDaTi",
                           "YuanLiLunShu", "XiTongSheJi", "XiTongCZ"};

// A complete, valid input of each page.
Inputs validInput(int page) {
    // Every list starts with the page's question control, because the duplicate test takes
    // validInput(page).front() as the control to retype. The chapter texts equal the items the
    // fixture's two seeded chapters produce.
    switch (page) {
    case 1:
        // Only choices A to D are filled, to match the default of four choices, and the answer is
        // one of those letters.
        return {{"TM_memo5", "Which word is a noun?"},
                {"DAA_Edit", "run"},
                {"DAB_Edit", "table"},
                {"DAC_Edit", "quickly"},
                {"DAD_Edit", "blue"},
                {"DA_ComboBox1", "B"},
                {"NY_ComboBox1", "Medium"},
                {"ZJ_ComboBox1", "1.1  Words"}};
    case 2:
        // Kong_ComboBox asks for two blanks and exactly two blank answers are given, so the page
        // passes its completeness check.
        return {{"TM_Edit2", "The ___ sat on the ___."},
                {"NY_ComboBox2", "Easy"},
                {"ZJ_ComboBox2", "1  Basics"},
                {"Kong_ComboBox", "2"},
                {"Kong_Edit1", "cat"},
                {"Kong_Edit2", "mat"}};
    case 3:
    case 4:
    case 5: {
        // On pages 3 to 5 the memo controls are numbered page - 2, while the combo boxes keep the
        // page number. Page 4 yields TM_Memo2 and DA_Memo2 but NY_ComboBox4 and ZJ_ComboBox4.
        const QString n = QString::number(page - 2);
        return {{"TM_Memo" + n, "Explain the passive voice."},
                {"DA_Memo" + n, "The subject receives the action."},
                {QString("NY_ComboBox%1").arg(page), "Hard"},
                {QString("ZJ_ComboBox%1").arg(page), "1  Basics"}};
    }
    // Reached for page 6. WTS_ComboBox says one sub-question, answered by DA1_Edit alone.
    default:
        return {{"TM_Memo4", "Read the letter and answer."},
                {"NY_ComboBox6", "Easy"},
                {"ZJ_ComboBox6", "1.1  Words"},
                {"WTS_ComboBox", "1"},
                {"DA1_Edit", "Yes"}};
    }
}

// The controls each page must have filled, in the order they are tested.
std::vector<std::pair<QString, QString>> requiredOrder(int page) {
    // The difficulty and chapter boxes carry the page number on every page, so they are named once
    // here. Each list keeps the order in which the window must test its controls, since only the
    // first empty one is reported.
    const QString ny = QString("NY_ComboBox%1").arg(page);
    const QString zj = QString("ZJ_ComboBox%1").arg(page);
    switch (page) {
    case 1:
        // Page 1 checks the question, the four default choices, the answer box, then difficulty
        // and chapter.
        return {
            {"TM_memo5", "Question cannot be blank"}, {"DAA_Edit", "Choice A cannot be blank"},
            {"DAB_Edit", "Choice B cannot be blank"}, {"DAC_Edit", "Choice C cannot be blank"},
            {"DAD_Edit", "Choice D cannot be blank"}, {"DA_ComboBox1", "Answer cannot be blank"},
            {ny, "Difficulty cannot be blank"},       {zj, "\"Chapter belongs\" cannot be blank"}};
    // Only the blank count is required at this stage; which blank answers must be filled is a
    // later check, exercised by FillInBlankCompleteness.
    case 2:
        return {{"TM_Edit2", "Question cannot be blank"},
                {ny, "Difficulty cannot be blank"},
                {zj, "\"Chapter belongs\" cannot be blank"},
                {"Kong_ComboBox", "\"No. of blank\" cannot be blank"}};
    // No answer control is required here; the sub-question answers are checked afterwards, as
    // TypeSixCompleteness shows.
    case 6:
        return {{"TM_Memo4", "Question cannot be blank"},
                {ny, "Difficulty cannot be blank"},
                {zj, "\"Chapter belongs\" cannot be blank"}};
    // Pages 3 to 5, with the same memo numbering as validInput: page 5 checks TM_Memo3 and
    // DA_Memo3.
    default: {
        const QString n = QString::number(page - 2);
        return {{"TM_Memo" + n, "Question cannot be blank"},
                {"DA_Memo" + n, "Answer cannot be blank"},
                {ny, "Difficulty cannot be blank"},
                {zj, "\"Chapter belongs\" cannot be blank"}};
    }
    }
}

// Records the statements the connection runs.
class StatementLog {
public:
    // Registers onTrace for statement starts only, passing this as the context pointer so the
    // static callback can reach the list.
    explicit StatementLog(db::Connection& c) : m_db(c.handle()) {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::onTrace, this);
    }
    // A mask of 0 unregisters the callback, so no trace reaches a destroyed log. A log therefore
    // has to go before the connection whose handle it holds.
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    // SQL texts in the order the trace reported them.
    QStringList statements;

private:
    static int onTrace(unsigned, void* self, void* stmt, void*) {
        // sqlite3_sql returns the text as prepared, with named parameters such as :NY left
        // unexpanded. That is why the tests spell the expected SQL exactly, parameter names and
        // letter case included.
        static_cast<StatementLog*>(self)->statements
            << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        return 0;
    }
    sqlite3* m_db;
};

// Each test gets a fresh TestBank, MessageRecorder and window. Members are destroyed in reverse
// order of declaration, so the window goes before the recorder and the bank it used.
class EntryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded before the window is built, because the tests expect "1  Basics" and "1.1  Words"
        // among the chapter items right after construction.
        bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics'), ('1.1', 'Words')");
        w = std::make_unique<TTIMuLuRu>();
        // Shown so that isVisible can tell whether Escape or Close ended the window.
        w->show();
    }

    QObject* control(const QString& name) {
        // Searches the whole window tree by object name. A missing control is reported with its
        // name, the test goes on, and null is returned.
        QObject* o = w->findChild<QObject*>(name);
        EXPECT_NE(o, nullptr) << name.toStdString();
        return o;
    }
    void set(const QString& name, const QString& text) {
        // setControlText and controlText hide the kind of control, so one name-to-text list can
        // fill line edits, memos and combo boxes alike.
        test::setControlText(control(name), text);
    }
    QString get(const QString& name) { return test::controlText(control(name)); }
    void fill(const Inputs& inputs) {
        // Sets controls in list order, so a later pair for the same control wins.
        for (const auto& [name, text] : inputs)
            set(name, text);
    }
    // Every text control of the window, by name.
    std::map<QString, QString> snapshot() {
        std::map<QString, QString> all;
        // Only named line edits, plain-text memos and combo boxes are collected; check boxes,
        // labels and tables stay out. Equal snapshots therefore prove that no typed text changed,
        // but say nothing about ticks or matching rows.
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (c->objectName().isEmpty())
                continue;
            if (qobject_cast<QLineEdit*>(c) || qobject_cast<QPlainTextEdit*>(c) ||
                qobject_cast<QComboBox*>(c))
                all[c->objectName()] = get(c->objectName());
        }
        return all;
    }
    void clearPage(int page) {
        // Iterates over a snapshot copy, so setting controls does not disturb the loop.
        for (const auto& [name, text] : snapshot()) {
            (void)text;
            // The read-only number boxes are skipped so the page keeps its count of stored
            // questions.
            if (name.startsWith("TH_Edit"))
                continue;
            // Only controls inside the page's own tab are touched. The choice count is reset to
            // its default of 4 rather than emptied, so page 1 starts again with four visible
            // choices.
            if (w->PageControl1->widget(page - 1)->isAncestorOf(w->findChild<QWidget*>(name)))
                set(name, name == "XXS_ComboBox" ? "4" : "");
        }
    }
    void add(int page) {
        // The page is made current before its own LR_Button is clicked, as a user would have to
        // do.
        w->PageControl1->setCurrentIndex(page - 1);
        w->findChild<QPushButton*>(QString("LR_Button%1").arg(page))->click();
    }
    // Counts through the bank directly, not through the window. Valid only for pages 1 to 6, the
    // six entries of kTables.
    qint64 rows(int page) { return bank.count("SELECT COUNT(*) FROM " + kTables[page - 1]); }
    Row lastRow(int page) {
        db::Query q(&bank.connection());
        // Sorted by BH descending, so the first row read is the one with the highest key.
        q.setSql("SELECT * FROM " + kTables[page - 1] + " ORDER BY BH DESC");
        q.open();
        Row row;
        // Copies every column of that row. NULLs stay null variants, so tests can tell NULL from
        // an empty string.
        for (const QString& c : q.columnNames())
            row[c] = q.field(c);
        return row;
    }
    // Failed lookups and inserts must show an error box, unlike missing input, which is a plain
    // MsgIcon::None message. A failed ASSERT here ends only this helper, not the calling test.
    void expectOnlyError(const QString& text) {
        ASSERT_EQ(messages.count(), 1) << messages.texts().join(" / ").toStdString();
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(messages.last().text, text);
    }

    test::TestBank bank;
    test::MessageRecorder messages;
    std::unique_ptr<TTIMuLuRu> w;
};

// Checks the window's starting state: seven tabs with fixed captions, the first current, every
// control empty except the choice count, and no message raised while it was built.
TEST_F(EntryWindow, OpensWithItsPagesControlsAndFilledLists) {
    EXPECT_EQ(w->windowTitle(), "Add Question");
    EXPECT_EQ(w->Label1->text(), "Add Question");
    ASSERT_EQ(w->PageControl1->count(), 7);
    const QStringList captions{"Multi-Choice", "Fill-in-Blank", "Type 3",  "Type 4",
                               "Type 5",       "Type 6",        "Matching"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(w->PageControl1->tabText(i), captions[i]);
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(w->Button1->text(), "Close");

    QStringList labels;
    for (QLabel* l : w->findChildren<QLabel*>())
        labels << l->text();
    // Label texts are gathered from the whole window, so each text may sit on any page.
    for (const char* text :
         {"Question No.", "Difficulty", "Chapter belongs", "Choice A", "Choice D", "Answer",
          "No. of blank", "Blank 1", "Blank 5", "FileName quoted by question",
          "FileName quoted by Answer", "No. of question", "Q.1 Answer", "Q.5 Answer", "Quoted File",
          "FileName quoted by Question"})
        EXPECT_TRUE(labels.contains(text)) << text;

    // Every page has its own read-only number box, Add button, and difficulty and chapter boxes.
    // Difficulties appear as Easy, Medium, Hard, and each chapter item joins number and name with
    // two spaces.
    for (int page = 1; page <= 7; ++page) {
        auto* number = w->findChild<QLineEdit*>(QString("TH_Edit%1").arg(page));
        ASSERT_NE(number, nullptr);
        EXPECT_TRUE(number->isReadOnly());
        EXPECT_EQ(w->findChild<QPushButton*>(QString("LR_Button%1").arg(page))->text(), "Add");
        auto* ny = w->findChild<QComboBox*>(QString("NY_ComboBox%1").arg(page));
        auto* zj = w->findChild<QComboBox*>(QString("ZJ_ComboBox%1").arg(page));
        ASSERT_TRUE(ny && zj);
        QStringList nyItems, zjItems;
        for (int i = 0; i < ny->count(); ++i)
            nyItems << ny->itemText(i);
        for (int i = 0; i < zj->count(); ++i)
            zjItems << zj->itemText(i);
        EXPECT_EQ(nyItems, (QStringList{"Easy", "Medium", "Hard"}));
        EXPECT_EQ(zjItems, (QStringList{"1  Basics", "1.1  Words"}));
    }
    // Four choices give the answer letters A to D. The blank count starts at 1, so item 4 is "5";
    // the sub-question count starts at 1.
    EXPECT_EQ(w->DA_ComboBox1->count(), 4);
    EXPECT_EQ(w->DA_ComboBox1->itemText(3), "D");
    EXPECT_EQ(w->Kong_ComboBox->itemText(4), "5");
    EXPECT_EQ(w->WTS_ComboBox->itemText(0), "1");
    // Four choices unless the lecturer chooses otherwise.
    EXPECT_EQ(w->XXS_ComboBox->currentText(), "4");
    // Choice counts run from 2 at item 0 to 10 at item 8. With the default of four, D is visible
    // and E is hidden.
    EXPECT_EQ(w->XXS_ComboBox->itemText(0), "2");
    EXPECT_EQ(w->XXS_ComboBox->itemText(8), "10");
    EXPECT_EQ(w->Kong_ComboBox->itemText(9), "10");
    EXPECT_TRUE(w->DAD_Edit->isVisibleTo(w.get()));
    EXPECT_FALSE(w->DAE_Edit->isVisibleTo(w.get()));
    // Every combo box is editable, so tests may type values that are not among its items, such as
    // the chapter "7  Typed, not picked".
    for (QComboBox* box : w->findChildren<QComboBox*>()) {
        EXPECT_TRUE(box->isEditable()) << box->objectName().toStdString();
        if (box != w->XXS_ComboBox) {
            EXPECT_EQ(box->currentText(), "") << box->objectName().toStdString();
        }
    }
    for (const auto& [name, text] : snapshot())
        if (name != "XXS_ComboBox") {
            EXPECT_EQ(text, "") << name.toStdString();
        }
    EXPECT_EQ(messages.count(), 0);
}

// For each page and each required control, the page is made complete, then either that control
// alone, or it and every later one, is emptied. Only the message of the first emptied control may
// appear. Example: on page 2, emptying NY_ComboBox2 and the rest also empties ZJ_ComboBox2 and
// Kong_ComboBox, yet only "Difficulty cannot be blank" is expected.
TEST_F(EntryWindow, RequiredControlsAreTestedInOrderAndOnlyTheFirstGapIsReported) {
    for (int page = 1; page <= 6; ++page) {
        const auto order = requiredOrder(page);
        for (size_t i = 0; i < order.size(); ++i) {
            for (bool laterEmptyToo : {false, true}) {
                SCOPED_TRACE(QString("page %1, %2 empty%3")
                                 .arg(page)
                                 .arg(order[i].first)
                                 .arg(laterEmptyToo ? " with the rest after it" : "")
                                 .toStdString());
                // Cleared first, so controls emptied in the previous round cannot decide this
                // round's outcome.
                clearPage(page);
                fill(validInput(page));
                // The upper bound is i + 1 for one control, or the list's end for that control and
                // all after it.
                for (size_t j = i; j < (laterEmptyToo ? order.size() : i + 1); ++j)
                    set(order[j].first, "");
                const auto before = snapshot();
                messages.clear();
                add(page);
                ASSERT_EQ(messages.texts(), QStringList{order[i].second});
                // Missing input gets a plain message, not an error box.
                EXPECT_EQ(messages.last().icon, MsgIcon::None);
                EXPECT_EQ(rows(page), 0);
                // A refusal leaves every text control as typed, the number box included.
                EXPECT_EQ(snapshot(), before) << "a refused addition changes no control";
            }
        }
    }
}

// Stores one question per page through real input, then checks the SQL run, the stored columns,
// and which controls are emptied or kept afterwards.
TEST_F(EntryWindow, EachPageStoresItsRowWithTheStatementsInOrder) {
    // Leading and trailing spaces, blank lines and non-ASCII UTF-8 sequences. It must read back
    // equal, so nothing is trimmed or re-encoded on the way to the bank.
    const QString tricky = QString::fromUtf8("  First line\nsecond \xe2\x80\x94 \xc3\xbc "
                                             "\xe6\xbc\xa2\xe5\xad\x97\xc2\xa0"
                                             "end\n\n  ");
    // Shared by pages 2 to 6. Page 1 writes "from" in lower case, and since statements compare as
    // exact text, that difference is expected.
    const QString dbNY = "Select BH From NYD Where NYD=:NY";
    const struct {
        int page;
        Inputs inputs;
        // Expected column values. NY holds the key the NYD lookup returns: 12, 13 and 14 for Easy,
        // Medium and Hard in this bank.
        Row stored;
        // Question, answers and document names are emptied for the next question, while the count,
        // difficulty and chapter boxes keep their text.
        QStringList emptied, kept;
        // Expected SQL in run order, without the transaction statements, which the loop adds.
        QStringList statements;
    } cases[] = {
        {1,
         {{"TM_memo5", tricky},
          {"DAA_Edit", " a "},
          {"DAB_Edit", "b"},
          {"DAC_Edit", "c"},
          {"DAD_Edit", "d"},
          {"DA_ComboBox1", "C"},
          {"NY_ComboBox1", "Hard"},
          {"ZJ_ComboBox1", "1.1  Words"}},
         {{"TypeID", 1},
          {"TM", tricky},
          {"A", " a "},
          {"B", "b"},
          {"C", "c"},
          {"D", "d"},
          {"DA", "C"},
          {"CZ", "1.1  Words"},
          {"NY", 14}},
         {"TM_memo5", "DAA_Edit", "DAB_Edit", "DAC_Edit", "DAD_Edit"},
         {"DA_ComboBox1", "NY_ComboBox1", "ZJ_ComboBox1"},
         {"SELECT TM FROM XuanZeTi", "Select TypeID from Type where TypeName='Multi-choice'",
          "Select BH from NYD Where NYD=:NY",
          "INSERT INTO XuanZeTi(TypeID,TM,A,B,C,D,DA,CZ,NY,E,F,G,H,I,J) "
          "VALUES(:tp,:TM,:DAA,:DAB,:DAC,:DAD,:DA,:ZJ,:NY,:DAE,:DAF,:DAG,:DAH,:DAI,:DAJ)",
          "Select 1 from XuanZeTi"}},
        {2,
         {{"TM_Edit2", "  The ___ and the ___  "},
          {"NY_ComboBox2", "Easy"},
          {"ZJ_ComboBox2", "7  Typed, not picked"},
          {"Kong_ComboBox", "2"},
          {"Kong_Edit1", "cat"},
          {"Kong_Edit2", " mat"},
          {"Kong_Edit4", "extra"}},
         {{"TypeID", 2},
          {"TM", "  The ___ and the ___  "},
          {"K1", "cat"},
          {"K2", " mat"},
          {"K3", ""},
          {"K4", "extra"},
          {"K5", ""},
          {"YTS", 2},
          {"NY", 12},
          {"CZ", "7  Typed, not picked"},
          {"K6", ""},
          {"K7", ""},
          {"K8", ""},
          {"K9", ""},
          {"K10", ""}},
         {"TM_Edit2", "Kong_Edit1", "Kong_Edit2", "Kong_Edit3", "Kong_Edit4", "Kong_Edit5",
          "Kong_Edit6", "Kong_Edit10"},
         {"Kong_ComboBox", "NY_ComboBox2", "ZJ_ComboBox2"},
         {"SELECT TM FROM TianKong", "Select TypeID From Type Where TypeName='Fill-in-Blank'", dbNY,
          "INSERT INTO TianKong(TypeID,TM,K1,K2,K3,K4,K5,YTS,NY,CZ,K6,K7,K8,K9,K10) "
          "VALUES(:temp,:TM,:K1,:K2,:K3,:K4,:K5,:YTS,:NY,:CZ,:K6,:K7,:K8,:K9,:K10)",
          "Select 1 From TianKong"}},
        {3,
         {{"TM_Memo1", tricky},
          {"DA_Memo1", "Answer\nin two lines"},
          {"NY_ComboBox3", "Medium"},
          {"ZJ_ComboBox3", "1  Basics"}},
         {{"TypeID", 3},
          {"TM", tricky},
          {"DA", "Answer\nin two lines"},
          {"NY", 13},
          {"CZ", "1  Basics"}},
         {"TM_Memo1", "DA_Memo1"},
         {"NY_ComboBox3", "ZJ_ComboBox3"},
         {"SELECT TM FROM JianDaTi", "Select TypeID From Type Where TypeName='Type 3'", dbNY,
          "INSERT INTO JianDaTi(TypeID,TM,DA,NY,CZ) VALUES(:temp,:TM,:DA,:NY,:CZ)",
          "Select 1 From JianDaTi"}},
        {4,
         {{"TM_Memo2", "Argue for a view."},
          {"DA_Memo2", "An essay."},
          {"NY_ComboBox4", "Easy"},
          {"ZJ_ComboBox4", "1.1  Words"}},
         {{"TypeID", 5},
          {"TM", "Argue for a view."},
          {"DA", "An essay."},
          {"NY", 12},
          {"CZ", "1.1  Words"}},
         {"TM_Memo2", "DA_Memo2"},
         {"NY_ComboBox4", "ZJ_ComboBox4"},
         {"SELECT TM FROM YuanLiLunShu", "Select TypeID From Type Where TypeName='Type 5'", dbNY,
          "INSERT INTO YuanLiLunShu(TypeID,TM,DA,NY,CZ) VALUES(:temp,:TM,:DA,:NY,:CZ)",
          "Select 1 From YuanLiLunShu"}},
        {5,
         {{"TM_Memo3", "Design a letter."},
          {"DA_Memo3", "See the model."},
          {"NY_ComboBox5", "Hard"},
          {"ZJ_ComboBox5", "1  Basics"},
          {"TMYY_Edit1", "letter"},
          {"DAYY_Edit1", "model.doc"}},
         {{"TypeID", 4},
          {"TM", "Design a letter."},
          {"DA", "See the model."},
          {"NY", 14},
          {"CZ", "1  Basics"},
          {"TMBG", "letter.doc"},
          {"DABG", "model.doc"}},
         {"TM_Memo3", "DA_Memo3", "TMYY_Edit1", "DAYY_Edit1"},
         {"NY_ComboBox5", "ZJ_ComboBox5"},
         {"SELECT TM FROM XiTongSheJi", "Select TypeID From Type Where TypeName='Type 4'", dbNY,
          "INSERT INTO XiTongSheJi(TypeID,TM,DA,NY,CZ,DABG,TMBG) "
          "VALUES(:temp,:TM,:DA,:NY,:CZ,:DABG,:TMBG)",
          "Select 1 From XiTongSheJi"}},
        {6,
         {{"TM_Memo4", "Read the report."},
          {"NY_ComboBox6", "Medium"},
          {"ZJ_ComboBox6", "1.1  Words"},
          {"WTS_ComboBox", "3"},
          {"DA1_Edit", "one"},
          {"DA2_Edit", "two"},
          {"DA3_Edit", "three"},
          {"DA5_Edit", "five"},
          {"DAYY1_Edit", "letter"},
          {"DAYY3_Edit", "model.doc"},
          {"TMYY_Edit2", "report"}},
         {{"TypeID", 6},
          {"TM", "Read the report."},
          {"NY", 13},
          {"CZ", "1.1  Words"},
          {"W1DA", "one"},
          {"W1DABG", "letter.doc"},
          {"W2DA", "two"},
          {"W2DABG", ""},
          {"W3DA", "three"},
          {"W3DABG", "model.doc"},
          {"W4DA", ""},
          {"W4DABG", ""},
          {"W5DA", "five"},
          {"W5DABG", ""},
          {"WTS", 3},
          {"TMBG", "report.doc"}},
         {"TM_Memo4", "DA1_Edit", "DA2_Edit", "DA3_Edit", "DA4_Edit", "DA5_Edit", "DAYY1_Edit",
          "DAYY2_Edit", "DAYY3_Edit", "DAYY4_Edit", "DAYY5_Edit", "TMYY_Edit2"},
         {"WTS_ComboBox", "NY_ComboBox6", "ZJ_ComboBox6"},
         {"SELECT TM FROM XiTongCZ", "Select TypeID From Type Where TypeName='Type 6'", dbNY,
          "INSERT INTO XiTongCZ(TypeID,TM,NY,CZ,W1DA,W1DABG,W2DA,W2DABG,W3DA,W3DABG,W4DA,W4DABG,"
          "W5DA,W5DABG,WTS,TMBG) VALUES(:temp,:TM,:NY,:CZ,:W1DA,:W1DABG,:W2DA,:W2DABG,:W3DA,"
          ":W3DABG,:W4DA,:W4DABG,:W5DA,:W5DABG,:WTS,:TMBG)",
          "Select 1 From XiTongCZ"}},
    };
    // The documents quoted by the page 5 and 6 cases. A typed name without ".doc", such as
    // "letter", is found and stored as "letter.doc".
    for (const char* doc : {"letter.doc", "model.doc", "report.doc"})
        bank.addDoc(doc);
    // Notable expectations in the cases: page 4 stores TypeID 5 and page 5 stores 4, because page
    // 4 looks up 'Type 5' and page 5 'Type 4'. Answers beyond a count are still stored: K4 "extra"
    // with two blanks, and W5DA "five" with three sub-questions.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("page %1").arg(c.page).toStdString());
        fill(c.inputs);
        std::map<QString, QString> keptBefore;
        for (const QString& name : c.kept)
            keptBefore[name] = get(name);
        messages.clear();
        // Created per case, so each log holds only the statements of this one addition.
        StatementLog log(bank.connection());
        add(c.page);
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(" / ").toStdString();
        // The INSERT is a save of its own: its transaction holds the bank's
        // write lock from before it to the commit.
        QStringList expected = c.statements;
        // The five listed statements take indices 0 to 4. BEGIN IMMEDIATE goes in at 3, pushing
        // the INSERT to 4; COMMIT then lands at 5, before the final "Select 1", giving seven
        // statements.
        expected.insert(3, "BEGIN IMMEDIATE");
        expected.insert(5, "COMMIT");
        EXPECT_EQ(log.statements, expected);
        // Each page writes its own table, so every case starts with that table empty and ends with
        // exactly one row.
        ASSERT_EQ(rows(c.page), 1);
        const Row stored = lastRow(c.page);
        // Every column but BH is written; choices E to J a four-choice
        // question does not use hold no value.
        EXPECT_EQ(stored.size(), c.stored.size() + 1 + (c.page == 1 ? 6 : 0));
        // The unused choices are NULL, whereas the empty blanks and document names of other pages
        // must be non-NULL empty strings, as the loop below requires.
        if (c.page == 1) {
            for (const char* unused : {"E", "F", "G", "H", "I", "J"})
                EXPECT_TRUE(stored.at(unused).isNull()) << unused;
        }
        for (const auto& [column, value] : c.stored) {
            ASSERT_TRUE(stored.count(column)) << column.toStdString();
            EXPECT_EQ(stored.at(column).toString(), value.toString()) << column.toStdString();
            EXPECT_FALSE(stored.at(column).isNull()) << column.toStdString();
        }
        // The number box shows 1, the count of rows now in the table.
        EXPECT_EQ(get(QString("TH_Edit%1").arg(c.page)), "1");
        for (const QString& name : c.emptied)
            EXPECT_EQ(get(name), "") << name.toStdString();
        for (const QString& name : c.kept)
            EXPECT_EQ(get(name), keptBefore[name]) << name.toStdString();
    }
}

TEST_F(EntryWindow, TheNumberBoxNumbersTheQuestionJustAdded) {
    // Numbers with gaps: the box counts rows, it does not show the new key.
    for (int bh = 100; bh < 120; ++bh)
        bank.exec(QString("INSERT INTO JianDaTi (BH, TypeID, TM) VALUES (%1, 3, 'Q%1')").arg(bh));
    // BH 100 to 119 are inserted and the odd ones deleted, leaving ten rows keyed 100, 102 up to
    // 118.
    bank.exec("DELETE FROM JianDaTi WHERE BH % 2 = 1");
    ASSERT_EQ(rows(3), 10);
    fill(validInput(3));
    add(3);
    EXPECT_EQ(messages.count(), 0);
    // Ten rows plus the new one give 11, while the new key is 120. That is one past 119, the
    // largest key ever used, not past 118, the largest key remaining.
    EXPECT_EQ(w->TH_Edit3->text(), "11");
    EXPECT_EQ(bank.count("SELECT MAX(BH) FROM JianDaTi"), 120);
    // The question text is changed because retyping the first one would be refused as a duplicate.
    fill(validInput(3));
    set("TM_Memo1", "The twelfth question.");
    add(3);
    EXPECT_EQ(w->TH_Edit3->text(), "12");
    EXPECT_EQ(w->TH_Edit4->text(), "") << "other pages keep their own number";
}

TEST_F(EntryWindow, DuplicatesAreExactMatchesWithinThePagesOwnTable) {
    const QString stored = "What is a Noun?";
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE(QString("page %1").arg(page).toStdString());
        // Each table gets a NULL question and the stored text. The NULL row must not disturb the
        // check, and only the same text is refused.
        bank.exec(
            QString("INSERT INTO %1 (TM) VALUES (NULL), ('%2')").arg(kTables[page - 1], stored));
        const QString question = validInput(page).front().first;
        const qint64 before = rows(page);

        fill(validInput(page));
        set(question, stored);
        messages.clear();
        add(page);
        EXPECT_EQ(messages.texts(), QStringList{"Question already existed!"});
        EXPECT_EQ(rows(page), before);
        // The refusal leaves the question in place for the user to correct.
        EXPECT_EQ(get(question), stored) << "the refused question stays for correcting";

        int added = 0;
        // A trailing space, different letter case or a leading space each make a different text,
        // so each is stored; added counts them for the row check.
        for (const QString& near : {stored + " ", QString("what is a noun?"), " " + stored}) {
            fill(validInput(page));
            set(question, near);
            messages.clear();
            add(page);
            EXPECT_EQ(messages.count(), 0) << near.toStdString();
            EXPECT_EQ(rows(page), before + ++added) << near.toStdString();
        }
    }
}

TEST_F(EntryWindow, FillInBlankCompleteness) {
    // message is a plain refusal and error an error box. When both are null, the question is
    // stored and its YTS must equal storedCount.
    const struct {
        const char* count;
        QStringList blanks;
        const char* message; // plain message, or nullptr
        const char* error;   // error box, or nullptr
        int storedCount;     // when stored
    } cases[] = {
        {"3", {"a", "b", "", "", ""}, "Answer missing for Blank", nullptr, 0},
        {"0", {"", "b", "", "", ""}, "Answer missing for Blank", nullptr, 0},
        {"7", {"a", "b", "c", "", "e"}, "Answer missing for Blank", nullptr, 0},
        {"7", {"a", "b", "c", "d", "e"}, "Answer missing for Blank", nullptr, 0},
        {"11",
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
         "A fill-in-blank question holds at most 10 blanks; \"No. of blank\" is 11",
         nullptr,
         0},
        {"abc", {"a", "b", "c", "d", "e"}, nullptr, "'abc' is not a valid integer value", 0},
        {"0", {"a", "", "", "", ""}, nullptr, nullptr, 0},
        {"5", {"a", "b", "c", "d", "e"}, nullptr, nullptr, 5},
        {"10", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, nullptr, nullptr, 10},
    };
    // Counts the stored cases, so the row total can be checked after every case, refused ones
    // included.
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("count ") + c.count);
        clearPage(2);
        // The question text that follows includes the count and the blanks, so no case is refused
        // as a duplicate of an earlier stored one.
        fill(validInput(2));
        set("TM_Edit2", QString("Blanks %1 / %2").arg(c.count).arg(c.blanks.join(',')));
        set("Kong_ComboBox", c.count);
        // value(k) gives an empty string past the list's end, so blanks 6 to 10 are emptied in the
        // five-item cases. The "0" cases show that a filled first blank is stored, while a lone
        // filled second blank is refused.
        for (int k = 0; k < 10; ++k)
            set(QString("Kong_Edit%1").arg(k + 1), c.blanks.value(k));
        messages.clear();
        add(2);
        if (c.message) {
            EXPECT_EQ(messages.texts(), QStringList{c.message});
        } else if (c.error) {
            expectOnlyError(c.error);
        } else {
            EXPECT_EQ(messages.count(), 0);
            ++stored;
            EXPECT_EQ(lastRow(2).at("YTS").toInt(), c.storedCount);
        }
        EXPECT_EQ(rows(2), stored);
    }
}

// An empty count gets an error box, while missing answers and a count above five get plain
// messages. A count of -1 with no answers counts as missing answers, and no case stores a row.
TEST_F(EntryWindow, TypeSixCompleteness) {
    const struct {
        const char* count;
        QStringList answers;
        const char* message;
        const char* error;
    } cases[] = {
        {"", {"a", "b", "c", "d", "e"}, nullptr, "'' is not a valid integer value"},
        {"2", {"a", "", "c", "", ""}, "Answer missing!", nullptr},
        {"-1", {"", "", "", "", ""}, "Answer missing!", nullptr},
        {"6",
         {"a", "b", "c", "d", "e"},
         "A Type 6 question holds at most 5 sub-questions; \"No. of question\" is 6",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("count '") + c.count + "'");
        clearPage(6);
        fill(validInput(6));
        set("WTS_ComboBox", c.count);
        for (int k = 0; k < 5; ++k)
            set(QString("DA%1_Edit").arg(k + 1), c.answers[k]);
        messages.clear();
        add(6);
        if (c.message)
            EXPECT_EQ(messages.texts(), QStringList{c.message});
        else
            expectOnlyError(c.error);
        EXPECT_EQ(rows(6), 0);
    }
}

TEST_F(EntryWindow, TypeFiveDocumentsAreLookedForInTheDocumentFolder) {
    {
        // Beside the executable only: not where the documents are read from.
        QFile beside(bank.dir() + "letter.doc");
        ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    }
    fill(validInput(5));
    set("TMYY_Edit1", "letter");
    set("DAYY_Edit1", "answer.doc");
    add(5);
    // Both missing documents are reported in one addition, question first.
    EXPECT_EQ(messages.texts(), (QStringList{"File quoted by question not exist!",
                                             "File quoted by answer not exist!"}));
    EXPECT_EQ(rows(5), 0);

    // A duplicate with a missing document hears only of the document.
    bank.exec("INSERT INTO XiTongSheJi (TM) VALUES ('Explain the passive voice.')");
    // letter.doc now exists, and validInput(5)'s question equals the row just inserted by hand.
    // Yet only the answer document is reported, so document checks come before the duplicate
    // check.
    bank.addDoc("letter.doc");
    messages.clear();
    add(5);
    EXPECT_EQ(messages.texts(), QStringList{"File quoted by answer not exist!"});
    // The single row is the one inserted by hand.
    EXPECT_EQ(rows(5), 1);

    bank.addDoc("answer.doc");
    messages.clear();
    add(5);
    // The controls kept their text after each refusal, so pressing Add again retries the same
    // input.
    EXPECT_EQ(messages.texts(), QStringList{"Question already existed!"});

    set("TM_Memo3", "A new question.");
    set("TMYY_Edit1", "letter.DOC");
    // "letter.DOC" does not end in ".doc" as written, so ".doc" is appended. The check is
    // case-sensitive, and the file looked for is "letter.DOC.doc".
    bank.addDoc("letter.DOC.doc");
    messages.clear();
    add(5);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" / ").toStdString();
    ASSERT_EQ(rows(5), 2);
    // DAYY_Edit1 still held "answer.doc" from before and is stored unchanged.
    EXPECT_EQ(lastRow(5).at("TMBG").toString(), "letter.DOC.doc");
    EXPECT_EQ(lastRow(5).at("DABG").toString(), "answer.doc");

    // No names: nothing is looked for and empty names are stored.
    fill(validInput(5));
    set("TM_Memo3", "Without documents.");
    messages.clear();
    add(5);
    // The successful addition emptied TMYY_Edit1 and DAYY_Edit1, and validInput(5) sets neither,
    // so both names are stored empty.
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(lastRow(5).at("TMBG").toString(), "");
    EXPECT_EQ(lastRow(5).at("DABG").toString(), "");
}

TEST_F(EntryWindow, TypeSixNamesBeyondTheCountAreLookedForAndStoredAsTyped) {
    bank.addDoc("part1.doc");
    bank.addDoc("notes.txt");
    bank.addDoc("late.doc"); // the completed form of a name beyond the count
    {
        QFile beside(bank.dir() + "report.doc");
        ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    }
    fill(validInput(6));
    set("WTS_ComboBox", "2");
    set("DA2_Edit", "second");
    set("TMYY_Edit2", "report");
    set("DAYY1_Edit", "part1");
    set("DAYY2_Edit", "part2");
    set("DAYY4_Edit", "notes.txt");
    set("DAYY5_Edit", "late");
    // With WTS 2, names 1 and 2 get ".doc" appended when missing, while names 4 and 5 are looked
    // for as typed. So "late" is missing even though late.doc exists, and "notes.txt" is found.
    // Every missing document is reported, in field order.
    add(6);
    EXPECT_EQ(messages.texts(), (QStringList{"File quoted by question not exist!",
                                             "File quoted by answer 2 not exist!",
                                             "File quoted by answer 5 not exist!"}));
    EXPECT_EQ(rows(6), 0);

    bank.addDoc("report.doc");
    bank.addDoc("part2.doc");
    set("DAYY5_Edit", "late.doc");
    messages.clear();
    add(6);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" / ").toStdString();
    ASSERT_EQ(rows(6), 1);
    const Row row = lastRow(6);
    // Names within the count are stored completed, the empty third name stays empty, and names
    // beyond the count keep their typed form.
    EXPECT_EQ(row.at("TMBG").toString(), "report.doc");
    EXPECT_EQ(row.at("W1DABG").toString(), "part1.doc");
    EXPECT_EQ(row.at("W2DABG").toString(), "part2.doc");
    EXPECT_EQ(row.at("W3DABG").toString(), "");
    EXPECT_EQ(row.at("W4DABG").toString(), "notes.txt");
    EXPECT_EQ(row.at("W5DABG").toString(), "late.doc");
}

TEST_F(EntryWindow, FailedLookupsAndInsertsStoreNothingAndKeepTheInput) {
    fill(validInput(3));
    set("NY_ComboBox3", "Extreme");
    add(3);
    // An unknown difficulty is an error box that names the typed value.
    expectOnlyError("The question bank has no difficulty named 'Extreme'.");
    EXPECT_EQ(rows(3), 0);

    // The "Type 4" page files under the type named "Type 5", and only there.
    bank.exec("DELETE FROM Type WHERE TypeName = 'Type 5'");
    // Page 4 looks up the deleted 'Type 5' and is refused.
    fill(validInput(4));
    messages.clear();
    add(4);
    expectOnlyError("The question bank has no question type named 'Type 5'.");
    EXPECT_EQ(rows(4), 0);
    fill(validInput(5));
    messages.clear();
    add(5);
    // Page 5 looks up 'Type 4', so deleting 'Type 5' leaves it working.
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(rows(5), 1);

    // A type filed under another code would put the question where the rest
    // of the program never looks for it.
    bank.exec("UPDATE Type SET TypeID = 9 WHERE TypeName = 'Type 3'");
    // The page compares the code found for its type name with its own code, 3, and refuses on a
    // mismatch.
    fill(validInput(3));
    messages.clear();
    add(3);
    expectOnlyError("The question bank files the type named 'Type 3' under the code 9, not under "
                    "3, the code of this page's questions.");
    EXPECT_EQ(rows(3), 0);
    // Restored so that the trigger case below fails only at the insert.
    bank.exec("UPDATE Type SET TypeID = 3 WHERE TypeName = 'Type 3'");

    // The trigger aborts the INSERT itself, after every check has passed, and SQLite's error text
    // reaches the error box.
    bank.exec("CREATE TRIGGER refuse BEFORE INSERT ON JianDaTi "
              "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    fill(validInput(3));
    const auto before = snapshot();
    messages.clear();
    add(3);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(messages.last().text.contains("disk is full"))
        << messages.last().text.toStdString();
    EXPECT_EQ(rows(3), 0);
    // The number box is not advanced and no control is emptied.
    EXPECT_EQ(snapshot(), before) << "neither counted nor emptied";
}

TEST_F(EntryWindow, LongAndUnusualTextIsStoredWhole) {
    QString longText;
    // "Word%1 " pieces are appended until the text reaches at least 100000 characters, then it is
    // cut to exactly 100000.
    for (int i = 0; longText.size() < 100000; ++i)
        longText += QString("Word%1 ").arg(i);
    longText.truncate(100000);
    // A tab among non-ASCII UTF-8 sequences, appended after a newline to the long text.
    const QString nbsp = QString::fromUtf8("non\xc2\xa0"
                                           "breaking\tand\xe2\x80\x83"
                                           "em");

    fill(validInput(2));
    set("TM_Edit2", longText);
    set("Kong_Edit1", longText.left(40000));
    add(2);
    EXPECT_EQ(messages.count(), 0);
    // The whole 100000-character question comes back, and blank 1 keeps all 40000 characters.
    EXPECT_EQ(lastRow(2).at("TM").toString(), longText);
    EXPECT_EQ(lastRow(2).at("K1").toString().size(), 40000);

    fill(validInput(3));
    set("TM_Memo1", longText + "\n" + nbsp);
    add(3);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(lastRow(3).at("TM").toString(), longText + "\n" + nbsp);
}

TEST_F(EntryWindow, CloseEndsTheWindowEscapeDoesNot) {
    // An Escape press leaves the window shown; only the Close button hides it.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    w->Button1->click();
    EXPECT_FALSE(w->isVisible());
}

// Pictures of every page for looking at the layout; written only on request.
TEST_F(EntryWindow, Screenshots) {
    const QString dir = qEnvironmentVariable("TOLVANE_SCREENSHOTS");
    // Skipped unless TOLVANE_SCREENSHOTS names a folder, so normal runs write no files.
    if (dir.isEmpty())
        GTEST_SKIP() << "set TOLVANE_SCREENSHOTS to a folder to take them";
    for (int page = 1; page <= 7; ++page) {
        // Page 7 has no validInput. Its question, difficulty and chapter are typed, and its pairs
        // and extra answers go through fillMatching.
        if (page == 7) {
            fill({{"TM_Memo6", "Match each country with its capital."},
                  {"NY_ComboBox7", "Medium"},
                  {"ZJ_ComboBox7", "1.1  Words"}});
            test::fillMatching(w->Matching,
                               {{"France", "Paris"}, {"Spain", "Madrid"}, {"Italy", "Rome"}},
                               {"Lyon", "Porto"});
        } else {
            fill(validInput(page));
        }
        // Page 1 is pictured with six choices, so E and F are visible, and with the answer "BE".
        if (page == 1)
            fill({{"XXS_ComboBox", "6"},
                  {"DAE_Edit", "chair"},
                  {"DAF_Edit", "idea"},
                  {"DA_ComboBox1", "BE"}});
        w->PageControl1->setCurrentIndex(page - 1);
        // grab renders the window with the page current, saved as addq1.png to addq7.png in the
        // folder.
        w->grab().save(QString("%1/addq%2.png").arg(dir).arg(page));
    }
}

} // namespace

// A question of seven choices with two correct ones, and a true/false
// question, entered as the lecturer enters them: the count, the choices, the
// ticks.
TEST_F(EntryWindow, ChoicesCountedAndAnswersTicked) {
    fill(validInput(1));
    set("XXS_ComboBox", "7");
    // Seven choices show A to G, and H stays hidden.
    EXPECT_TRUE(w->DAG_Edit->isVisibleTo(w.get()));
    EXPECT_FALSE(w->DAH_Edit->isVisibleTo(w.get()));
    EXPECT_EQ(w->DA_ComboBox1->count(), 7) << "the answer box offers the counted letters";
    set("DAE_Edit", "chair");
    set("DAF_Edit", "swiftly");
    set("DAG_Edit", "idea");
    // B was the answer; E and G are ticked, B unticked.
    for (const char* tick : {"DAE_CheckBox", "DAG_CheckBox", "DAB_CheckBox"})
        qobject_cast<QAbstractButton*>(control(tick))->click();
    // Each click toggles a tick. B was ticked by the answer "B", so its click unticks it. The
    // answer box lists the ticked letters alphabetically, giving "EG".
    EXPECT_EQ(get("DA_ComboBox1"), "EG");
    add(1);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" / ").toStdString();
    ASSERT_EQ(rows(1), 1);
    Row row = lastRow(1);
    EXPECT_EQ(row.at("DA").toString(), "EG");
    EXPECT_EQ(row.at("G").toString(), "idea");
    // H lies beyond seven choices and is stored as NULL.
    EXPECT_TRUE(row.at("H").isNull());
    // The count and the answer stay for the next question; the choices go.
    EXPECT_EQ(get("XXS_ComboBox"), "7");
    EXPECT_EQ(get("DA_ComboBox1"), "EG");
    // The typed choices are emptied after storing.
    EXPECT_EQ(get("DAG_Edit"), "");

    set("TM_memo5", "The earth is flat.");
    set("XXS_ComboBox", "2");
    set("DAA_Edit", "True");
    set("DAB_Edit", "False");
    set("DA_ComboBox1", "B");
    // Typing "B" into the answer box ticks B, and with two choices E stays unticked.
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(control("DAB_CheckBox"))->isChecked());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(control("DAE_CheckBox"))->isChecked());
    add(1);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" / ").toStdString();
    // The second question has BH 2: A and B hold True and False, C and D read back empty, and DA
    // is B.
    EXPECT_EQ(bank.rows("SELECT A, B, C, D, DA FROM XuanZeTi WHERE BH = 2"),
              QStringList{"True|False|||B"});
}

TEST_F(EntryWindow, ChoiceRulesRefuseWithOneMessageAndStoreNothing) {
    // Each case changes one input of a valid page 1 question. "A,C" fails for its comma, "CA" for
    // its order, and "E" for lying beyond D with four choices; counts 1 and x fall outside 2 to
    // 10.
    const struct {
        Inputs typed;
        const char* message;
    } cases[] = {
        {{{"XXS_ComboBox", "3"}}, "Choice D is filled, but the question has 3 choices (A to C)"},
        {{{"XXS_ComboBox", "5"}}, "Choice E cannot be blank"},
        {{{"DA_ComboBox1", "E"}},
         "The answer \"E\" must be one or more of the letters A to D, in alphabetical order with "
         "nothing between them"},
        {{{"DA_ComboBox1", "A,C"}},
         "The answer \"A,C\" must be one or more of the letters A to D, in alphabetical order "
         "with nothing between them"},
        {{{"DA_ComboBox1", "CA"}},
         "The answer \"CA\" must be one or more of the letters A to D, in alphabetical order "
         "with nothing between them"},
        {{{"XXS_ComboBox", "1"}}, "\"No. of choices\" must be 2 to 10"},
        {{{"XXS_ComboBox", "x"}}, "\"No. of choices\" must be 2 to 10"},
        // The question comes first, as ever.
        {{{"XXS_ComboBox", "11"}, {"TM_memo5", ""}}, "Question cannot be blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        clearPage(1);
        fill(validInput(1));
        fill(c.typed);
        messages.clear();
        add(1);
        // Exactly one plain message, that of the first broken rule.
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(rows(1), 0);
    }
}

// The window is built here rather than by the fixture so it can be made active. The picture goes
// into whichever control has focus.
TEST(EntryWindowNotation, InsertPictureCopiesItIntoDocAndTypesItsNotationWhereTheCursorWas) {
    test::TestBank bank;
    test::MessageRecorder messages;
    TTIMuLuRu window;
    window.show();
    QApplication::setActiveWindow(&window);
    // Waits for activation so that the focus set below is the application's focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* page = window.findChild<QWidget*>("TabSheet1");
    auto* tools = page->findChild<bank::NotationTools*>();
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->InsertPicture_Button->text(), "Insert Picture...");

    // Holds a red 30×20 PNG and a text file given a .png name.
    QTemporaryDir source;
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(source.filePath("circuit.png")));
    QFile text(source.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    QString chosen = source.filePath("circuit.png");
    // The lambda captures chosen by reference, so reassigning chosen changes the next pick.
    setFileChooser([&](const FileRequest&) { return chosen; });

    // The question text, cursor between two words.
    window.TM_memo5->setPlainText("See  here");
    QTextCursor cursor = window.TM_memo5->textCursor();
    // Position 4 falls between the two spaces of "See  here", so the notation lands with one space
    // on each side.
    cursor.setPosition(4);
    window.TM_memo5->setTextCursor(cursor);
    window.TM_memo5->setFocus();
    tools->InsertPicture_Button->click();
    EXPECT_EQ(TTIMuLuRu::memoText(window.TM_memo5), "See [image: circuit.png] here");
    // The picture is copied under its own name into the Doc folder inside the bank's folder.
    EXPECT_EQ(QDir(bank.dir() + "Doc").entryList(QDir::Files), QStringList{"circuit.png"});

    // A choice: the same bytes again are the same file.
    window.DAB_Edit->setFocus();
    // The same file again reuses the existing name; no second copy is made.
    tools->InsertPicture_Button->click();
    EXPECT_EQ(window.DAB_Edit->text(), "[image: circuit.png]");
    EXPECT_EQ(QDir(bank.dir() + "Doc").entryList(QDir::Files), QStringList{"circuit.png"});

    // Other bytes under a taken name get a free name.
    picture.fill(Qt::blue);
    // Overwritten with blue pixels under the same name, so its bytes now differ from the copy in
    // Doc.
    ASSERT_TRUE(picture.save(source.filePath("circuit.png")));
    window.DAC_Edit->setFocus();
    tools->InsertPicture_Button->click();
    // The taken name gets a "-2" suffix.
    EXPECT_EQ(window.DAC_Edit->text(), "[image: circuit-2.png]");

    // A file that is no picture is refused: nothing typed, nothing copied.
    chosen = source.filePath("notes.png");
    window.DAD_Edit->setFocus();
    // The text file is refused with a message; nothing is typed or copied, so Doc still holds two
    // files.
    tools->InsertPicture_Button->click();
    EXPECT_EQ(window.DAD_Edit->text(), "");
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains("is no picture"))
        << messages.last().text.toStdString();
    EXPECT_EQ(QDir(bank.dir() + "Doc").entryList(QDir::Files),
              QStringList({"circuit-2.png", "circuit.png"}));
    // Unset so that no later test calls a chooser capturing this test's locals.
    setFileChooser(nullptr);
}

namespace {
class EntryWindowDocuments : public test::OnBothKinds {};
} // namespace

TOLVANE_ON_BOTH_KINDS(EntryWindowDocuments);

TEST_P(EntryWindowDocuments, PicturesAndQuotedDocumentsAreTheBanksOwn) {
    // The parameter chooses the kind of bank, and isServer tells the two kinds apart below.
    test::TestBank bank(GetParam());
    bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics')");
    test::MessageRecorder messages;
    TTIMuLuRu window;
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // No fixture here, so a local lambda does what the fixture's fill does.
    const auto fill = [&](const Inputs& inputs) {
        for (const auto& [name, text] : inputs)
            test::setControlText(window.findChild<QObject*>(name), text);
    };

    QTemporaryDir source;
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(source.filePath("circuit.png")));
    // Returns the red picture for every request, and is unset right after the click.
    setFileChooser([&](const FileRequest&) { return source.filePath("circuit.png"); });
    window.PageControl1->setCurrentIndex(2);
    fill(validInput(3));
    // With the cursor at the end, the notation follows the question text with no space, as tm
    // shows.
    window.TM_Memo1->moveCursor(QTextCursor::End);
    window.TM_Memo1->setFocus();
    window.findChild<QWidget*>("TabSheet3")
        ->findChild<bank::NotationTools*>()
        ->InsertPicture_Button->click();
    setFileChooser(nullptr);
    const QString tm = "Explain the passive voice.[image: circuit.png]";
    ASSERT_EQ(TTIMuLuRu::memoText(window.TM_Memo1), tm);
    // A server bank takes the picture with the question, not before.
    if (bank.isServer()) {
        EXPECT_EQ(bank.count("SELECT COUNT(*) FROM WJ"), 0);
    }
    // Storing the question also stores its picture, which then appears among the bank's documents.
    window.LR_Button3->click();
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" / ").toStdString();
    EXPECT_EQ(bank.rows("SELECT TM FROM JianDaTi"), QStringList{tm});
    EXPECT_EQ(db::documents().names(), QStringList{"circuit.png"});
    if (bank.isServer()) {
        EXPECT_EQ(bank.count("SELECT COUNT(*) FROM WJ WHERE WJM='circuit.png'"), 1);
    }

    // Quoted documents are looked for among the bank's documents.
    window.PageControl1->setCurrentIndex(4);
    // Same question text as page 3's, but stored in another table, so it is not refused as a
    // duplicate.
    fill(validInput(5));
    test::setControlText(window.TMYY_Edit1, "letter");
    messages.clear();
    window.LR_Button5->click();
    // "letter" is looked for as "letter.doc" among the bank's own documents.
    EXPECT_EQ(messages.texts(), QStringList{"File quoted by question not exist!"});
    bank.addDoc("letter.doc", "a letter");
    messages.clear();
    window.LR_Button5->click();
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" / ").toStdString();
    // Once added to the bank, the document is found and stored completed.
    EXPECT_EQ(bank.rows("SELECT TMBG FROM XiTongSheJi"), QStringList{"letter.doc"});
}

TEST_F(EntryWindow, AQuestionWithVariablesIsTriedAsItPrintsAndStoredWithThem) {
    clearPage(2);
    fill(validInput(2));
    set("TM_Edit2", "Twice {x} is ___");
    set("Kong_ComboBox", "1");
    set("Kong_Edit1", "{=2*x}");
    set("Kong_Edit2", "");
    // Found under page 2's tab by object name.
    auto* panel = w->PageControl1->widget(1)->findChild<bank::VariablesPanel*>("Variables_Panel");
    ASSERT_NE(panel, nullptr);
    // Row 0's cells are the name, the minimum, the maximum and a fourth value. Each call replaces
    // all four items.
    const auto setRow = [&](const QStringList& cells) {
        for (int c = 0; c < 4; ++c)
            panel->Variables_Table->setItem(0, c, new QTableWidgetItem(cells[c]));
    };

    // "Try" shows one draw of the texts as they print.
    setRow({"x", "1", "9", "0"});
    panel->Try_Button->click();
    // The first line is the question as printed and the second the blank's answer. A draw of 4
    // gives "Twice 4 is ___" and "8".
    const QStringList tried = panel->Try_Label->text().split('\n');
    ASSERT_EQ(tried.size(), 2) << panel->Try_Label->text().toStdString();
    // A range of 1 to 9 means a single digit from 1 to 9.
    const QRegularExpression text("^Twice ([1-9]) is ___$");
    const auto m = text.match(tried[0]);
    ASSERT_TRUE(m.hasMatch()) << tried[0].toStdString();
    EXPECT_EQ(tried[1], QString::number(2 * m.captured(1).toInt()));

    // What cannot be drawn is refused with nothing stored.
    const qint64 before = rows(2);
    // Minimum 10 above maximum 9, a minimum of "one", and renaming the variable to y, which leaves
    // the formula's x undefined.
    const struct {
        QStringList cells;
        const char* message;
    } refused[] = {
        {{"x", "10", "9", "0"}, "The variable x has its minimum above its maximum"},
        {{"x", "one", "9", "0"}, "The minimum of variable x is no number"},
        {{"y", "1", "9", "0"},
         "The formula \"2*x\" uses x, which is neither a variable of the "
         "question nor a function"},
    };
    for (const auto& r : refused) {
        setRow(r.cells);
        messages.clear();
        add(2);
        EXPECT_EQ(messages.texts(), QStringList{r.message});
        EXPECT_EQ(rows(2), before);
    }
    // The valid row again. The stored question carries the variable with fourth value 0 and
    // Uniform spread, no spread cell having been filled.
    setRow({"x", "1", "9", "0"});
    messages.clear();
    add(2);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" / ").toStdString();
    ASSERT_EQ(rows(2), before + 1);
    const auto stored = db::Store::of(bank.connection())->questionsOfType(2).last();
    EXPECT_EQ(stored.variables,
              (QList<db::Variable>{{"x", 1, 9, 0, db::Variable::Spread::Uniform, {}}}));
}

TEST_F(EntryWindow, TheMatchingTablesKeepTheirRowsWithinTheirBounds) {
    bank::MatchingControls* m = w->Matching;
    EXPECT_EQ(w->PageControl1->tabText(6), "Matching");
    // Two item rows and no extra rows at the start; the Remove buttons are disabled at these
    // minimums.
    EXPECT_EQ(m->Items_Table->rowCount(), 2);
    EXPECT_EQ(m->Extra_Table->rowCount(), 0);
    EXPECT_FALSE(m->RemoveItem_Button->isEnabled());
    EXPECT_FALSE(m->RemoveExtra_Button->isEnabled());
    // Twelve clicks, but both tables stop at 10 rows and their Add buttons are disabled.
    for (int i = 0; i < 12; ++i) {
        m->AddItem_Button->click();
        m->AddExtra_Button->click();
    }
    EXPECT_EQ(m->Items_Table->rowCount(), 10);
    EXPECT_EQ(m->Extra_Table->rowCount(), 10);
    EXPECT_FALSE(m->AddItem_Button->isEnabled());
    EXPECT_FALSE(m->AddExtra_Button->isEnabled());
    // Remove takes the selected row, the others keep their texts.
    for (int r = 0; r < 10; ++r)
        m->Items_Table->item(r, 0)->setText(QString("item %1").arg(r + 1));
    // Row index 3 holds "item 4". After its removal, indices 2 and 3 hold items 3 and 5.
    m->Items_Table->selectRow(3);
    m->RemoveItem_Button->click();
    EXPECT_EQ(m->items().mid(2, 2), (QStringList{"item 3", "item 5"}));
    // Twelve more removals bring both tables back to their minimums of 2 and 0.
    for (int i = 0; i < 12; ++i) {
        m->RemoveItem_Button->click();
        m->RemoveExtra_Button->click();
    }
    EXPECT_EQ(m->Items_Table->rowCount(), 2);
    EXPECT_EQ(m->Extra_Table->rowCount(), 0);
}

TEST_F(EntryWindow, AMatchingQuestionIsCheckedThenStoredWhole) {
    // " paris" counts as alike to "Paris" once surrounding spaces and letter case are set aside;
    // the message quotes the trimmed, lower-case form.
    const QString alike = "The answer of item 1 and extra answer 1 are alike (\"paris\"); every "
                          "answer a student chooses from must differ";
    const struct {
        const char* name;
        QString question;
        QList<QStringList> pairs;
        QStringList extras;
        QString message;
    } refused[] = {
        {"no question",
         "",
         {{"France", "Paris"}, {"Spain", "Madrid"}},
         {},
         "Question cannot be blank"},
        {"one item",
         "Match.",
         {{"France", "Paris"}, {"", ""}},
         {},
         "A matching question needs at least 2 items, each with its answer"},
        {"an item without its answer",
         "Match.",
         {{"France", "Paris"}, {"Spain", ""}},
         {},
         "The answer of item 2 cannot be blank"},
        {"an answer without its item",
         "Match.",
         {{"France", "Paris"}, {"", "Madrid"}},
         {},
         "Item 2 cannot be blank"},
        {"an extra answer like an answer",
         "Match.",
         {{"France", "Paris"}, {"Spain", "Madrid"}},
         {" paris"},
         alike},
    };
    set("NY_ComboBox7", "Medium");
    set("ZJ_ComboBox7", "1.1  Words");
    // Difficulty and chapter stay set throughout, and each case refills the question and both
    // tables.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        set("TM_Memo6", r.question);
        test::fillMatching(w->Matching, r.pairs, r.extras);
        messages.clear();
        add(7);
        EXPECT_EQ(messages.texts(), QStringList{r.message});
        EXPECT_EQ(bank.count("SELECT COUNT(*) FROM PeiDuiTi"), 0);
    }

    set("TM_Memo6", "Match each country with its capital.");
    test::fillMatching(w->Matching, {{"France", "Paris"}, {"Spain", "Madrid"}, {"Italy", "Rome"}},
                       {"Lyon", "Porto"});
    messages.clear();
    add(7);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" / ").toStdString();
    // Read back through db::Store as one type 7 question, with the pairs in row order and the
    // extra answers; Medium is stored as 13.
    const QList<db::Question> stored = db::Store::of(bank.connection())->questionsOfType(7);
    ASSERT_EQ(stored.size(), 1);
    const db::Question& q = stored[0];
    EXPECT_EQ(q.text, "Match each country with its capital.");
    EXPECT_EQ(q.chapter, "1.1  Words");
    EXPECT_EQ(q.difficulty, 13);
    ASSERT_TRUE(q.as<db::Matching>());
    EXPECT_EQ(q.as<db::Matching>()->pairs,
              (QList<db::MatchPair>{{"France", "Paris"}, {"Spain", "Madrid"}, {"Italy", "Rome"}}));
    EXPECT_EQ(q.as<db::Matching>()->extraAnswers, (QStringList{"Lyon", "Porto"}));
    EXPECT_EQ(get("TH_Edit7"), "1");
    // Emptied for the next question, which likely has as many rows.
    EXPECT_EQ(get("TM_Memo6"), "");
    // Row counts are kept but emptied: three items and two extra answers, ready for a question of
    // the same size.
    EXPECT_EQ(w->Matching->items(), QStringList(3, ""));
    EXPECT_EQ(w->Matching->extraAnswers(), QStringList(2, ""));
    EXPECT_EQ(get("NY_ComboBox7"), "Medium");

    // The same text again is a duplicate.
    set("TM_Memo6", "Match each country with its capital.");
    // Only the question text decides a duplicate, so different pairs do not get it stored.
    test::fillMatching(w->Matching, {{"Peru", "Lima"}, {"Chile", "Santiago"}}, {});
    messages.clear();
    add(7);
    EXPECT_EQ(messages.texts(), QStringList{"Question already existed!"});
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM PeiDuiTi"), 1);
}

// A variable drawn from a list of values shows the list; the list is read
// back as typed, and a range left out is the list's own.
TEST(VariablesCells, AListOfValuesIsReadAndARangeMayBeLeftOut) {
    // Cells are the name, minimum, maximum, a fourth value, a list of values and a spread. "9.8;
    // 9.81, 9.79  10" yields four values; with minimum and maximum blank, they become the list's
    // smallest, 9.79, and largest, 10. The all-empty third row is skipped.
    const auto read = bank::variablesOfCells(
        {{"g", "", "", "1", "9.8; 9.81, 9.79  10"}, {"n", "1", "5", "0", "", "log-uniform"}, {}});
    ASSERT_TRUE(read) << read.message().toStdString();
    ASSERT_EQ(read->size(), 2);
    EXPECT_EQ((*read)[0].values, (QList<double>{9.8, 9.81, 9.79, 10}));
    EXPECT_EQ((*read)[0].minimum, 9.79);
    EXPECT_EQ((*read)[0].maximum, 10);
    EXPECT_EQ((*read)[1].spread, db::Variable::Spread::LogUniform);
    // One value that is not a number refuses the whole set, and the message names the value and
    // its variable.
    const auto bad = bank::variablesOfCells({{"g", "", "", "0", "9.8; nine"}});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.message(), "The value \"nine\" of variable g is no number");
    // With no list and no minimum or maximum, the row is refused.
    EXPECT_FALSE(bank::variablesOfCells({{"g", "", "", "0", ""}})) << "a range is then needed";
}
