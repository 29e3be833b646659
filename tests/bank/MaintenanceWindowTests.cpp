/*
 * Drives the question bank maintenance window (TForm1) through its widgets against a freshly
 * seeded test bank, once for each bank kind the fixture is instantiated with. SetUp fills the
 * chapter table and two rows into each of seven question tables, then builds and shows the window.
 * Tests find controls by object name, type into them, click buttons, and check two things: what
 * the window shows, and what the database then holds. MessageRecorder captures every message box,
 * so tests can assert on the exact text and icon and script the Yes/No answer. The parallel name
 * arrays let one loop drive every question page by its tab index.
 */
#include "bank/TiMuWH_Unit.h"

#include "bank/FormParts.h"
#include "bank/Maintenance.h"
#include "bank/MatchingControls.h"
#include "bank/VariablesPanel.h"
#include "core/Shell.h"
#include "db/Query.h"
#include "db/Saving.h"
#include "db/Store.h"
#include "tests/bank/TextControls.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"
#include "widgets/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace tolvane;
using bank::TForm1;

namespace {

using Row = std::map<QString, QVariant>;                 // column -> stored value
using Inputs = std::vector<std::pair<QString, QString>>; // control name -> text

// Indexed by the tab index of a question page, 0 to 6, in tab order: index 0 is the table listed
// under the "Multi-Choice" tab. The chapter page has no entry, so code that indexes this array
// must never pass kChapters.
const QString kTables[] = {"XuanZeTi",    "TianKong", "JianDaTi", "YuanLiLunShu",
                           "XiTongSheJi", "XiTongCZ", "PeiDuiTi"};
// Eight entries, one more than the button arrays: the last grid belongs to the chapter page, so
// grid(kChapters) is valid where kUpdate[kChapters] would not be.
const char* const kGrids[] = {"XZ_DBGrid",   "TK_DBGrid",   "JD_DBGrid", "YLLS_DBGrid",
                              "XTSJ_DBGrid", "XTCZ_DBGrid", "PD_DBGrid", "ZJ_DBGrid"};
// The Update button of each question page; click(kUpdate[page]) is how a test commits the editors
// of that page.
const char* const kUpdate[] = {"XZgx_BitBtn",   "TKgx_BitBtn",   "JDgx_BitBtn", "YLLSgx_BitBtn",
                               "XTSJgx_BitBtn", "XTCZgx_BitBtn", "PDgx_BitBtn"};
// The Search button of each question page, listed under the object names the form gives them.
const char* const kSearch[] = {"XZcxun_BitBtn",   "TKcxun_BitBtn",   "JDcxun_BitBtn",
                               "YLLScxun_BitBtn", "XYSJcxun_BitBtn", "XTCZcxun_BitBtn",
                               "PDcxun_BitBtn"};
// The Delete button of each question page; each asks for confirmation through a message box, which
// the recorder answers.
const char* const kDelete[] = {"XZsc_BitBtn",   "TKsc_BitBtn",   "JDsc_BitBtn", "YLLSsc_BitBtn",
                               "XTSJsc_BitBtn", "XTCZsc_BitBtn", "PDsc_BitBtn"};
// Tab index of the chapter maintenance page. The test that visits every tab takes it as the eighth
// tab, the one whose grid lists ZhangJie.
constexpr int kChapters = bank::kChapterPage;

// One question of each page, as stored.
const char* const kSeed[] = {
    "INSERT INTO XuanZeTi (TypeID,TM,A,B,C,D,DA,CZ,NY) VALUES "
    "(1,'Pick the noun.','run','table','fast','blue','B','1  Basics',12),"
    "(1,'Pick the verb.','run','table','fast','blue','A','1.1  Words',13)",
    "INSERT INTO TianKong (TypeID,TM,K1,K2,K3,K4,K5,YTS,NY,CZ) VALUES "
    "(2,'The ___ sat.','cat','','','','',1,12,'1  Basics'),"
    "(2,'A ___ and a ___.','cup','pot','','','',2,14,'1.1  Words')",
    "INSERT INTO JianDaTi (TypeID,TM,DA,NY,CZ) VALUES "
    "(3,'Explain tense.','Time of action.',12,'1  Basics'),"
    "(3,'Explain mood.','Attitude.',13,'1.1  Words')",
    "INSERT INTO YuanLiLunShu (TypeID,TM,DA,NY,CZ) VALUES "
    "(5,'Argue for A.','Essay A.',13,'1  Basics'),"
    "(5,'Argue for B.','Essay B.',14,'1.1  Words')",
    "INSERT INTO XiTongSheJi (TypeID,TM,DA,NY,CZ,DABG,TMBG) VALUES "
    "(4,'Design a form.','See model.',14,'1  Basics','model.doc','form.doc'),"
    "(4,'Design a page.','See page.',12,'1.1  Words','page.doc','')",
    "INSERT INTO XiTongCZ (TypeID,TM,NY,CZ,W1DA,W1DABG,W2DA,W2DABG,W3DA,W3DABG,W4DA,W4DABG,"
    "W5DA,W5DABG,WTS,TMBG) VALUES "
    "(6,'Read the report.',12,'1  Basics','one','a1.doc','two','','','','','','','',2,'r.doc'),"
    "(6,'Read the letter.',13,'1.1  Words','yes','','','','','','','','','',1,'')",
    "INSERT INTO PeiDuiTi (TypeID,TM,CZ,NY,X1,X2,Y1,Y2,Z1) VALUES "
    "(7,'Match the capitals.','1  Basics',12,'France','Spain','Paris','Madrid','Rome'),"
    "(7,'Match the plurals.','1.1  Words',13,'mouse','goose','mice','geese',NULL)",
};

// Gives every test a new bank and a new window, so no test sees another's edits. The parameter
// selects the bank kind the TestBank is built on.
class MaintenanceWindow : public ::testing::TestWithParam<test::BankKind> {
protected:
    // Order matters here. The skip check comes before any bank is built, and chapters and
    // questions are stored before the window exists. The window fills its chapter boxes and lists
    // its first page while it is being constructed, so rows added later would not appear until a
    // page is re-entered.
    void SetUp() override {
        TOLVANE_SKIP_WITHOUT_SERVER(GetParam());
        bank = std::make_unique<test::TestBank>(GetParam());
        // Chapter codes and names, which the chapter boxes show as code, two spaces, name, e.g. "1
        // Basics".
        bank->exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics'), ('1.1', 'Words')");
        for (const char* sql : kSeed)
            bank->exec(sql);
        // Built only after seeding, so its opening query already counts the two rows of the start
        // page.
        w = std::make_unique<TForm1>();
        w->show();
    }
    // Several tests install a shell-open handler whose lambda captures their local variables by
    // reference. Resetting the handler here keeps it from outliving those locals. The window is
    // released while the bank still exists.
    void TearDown() override {
        setShellOpenHandler({});
        w.reset();
    }

    // findChild searches the whole widget tree by object name. When the name is missing, a
    // non-fatal failure naming the control is recorded and null is returned, which callers then
    // use straight away.
    template <typename T = QWidget> T* control(const QString& name) {
        T* o = w->findChild<T*>(name);
        EXPECT_NE(o, nullptr) << name.toStdString();
        return o;
    }
    // Delegates to a test helper that writes text into whichever kind of control the name resolves
    // to: edit, memo or combo box.
    void set(const QString& name, const QString& text) {
        test::setControlText(control(name), text);
    }
    // Reads back the text of any editor the same way set writes it.
    QString get(const QString& name) { return test::controlText(control(name)); }
    void click(const QString& button) { control<QPushButton>(button)->click(); }
    // Switching the tab is what makes the window run its page change, relisting that page's table.
    // Tests use enter(other) followed by enter(page) to force a fresh listing after changing the
    // database directly.
    void enter(int page) { w->PageControl1->setCurrentIndex(page); }
    // Valid for 0 to 7, covering the question pages and the chapter page.
    widgets::TDBGrid* grid(int page) { return control<widgets::TDBGrid>(kGrids[page]); }
    // A left click on a row of the page's grid, as the lecturer does it.
    void clickRow(int page, int row) {
        // Clicks the centre of column 0 of the row, as a real mouse click does, so the grid's own
        // selection handling loads the editors. An invalid rect means the row is absent or not
        // visible. The ASSERT then returns from this helper only, and the calling test goes on.
        widgets::TDBGrid* g = grid(page);
        const QRect cell = g->visualRect(g->model()->index(row, 0));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The column captions as the grid's model reports them. This is how tests check that a relist
    // or search does not lose the titles.
    QStringList titles(int page) {
        QStringList out;
        auto* g = grid(page);
        for (int c = 0; c < g->model()->columnCount(); ++c)
            out << g->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // Returns the first row matching `where` as a column-to-value map, or an empty map when
    // nothing matches. `where` is pasted into the SQL as written.
    Row stored(const QString& table, const QString& where) {
        db::Query q(&bank->connection());
        q.setSql("SELECT * FROM " + table + " WHERE " + where);
        q.open();
        Row row;
        if (!q.eof())
            for (const QString& c : q.columnNames())
                row[c] = q.field(c);
        return row;
    }
    // Relies on TestBank::count returning the single value the query yields.
    qint64 rows(const QString& table) { return bank->count("SELECT COUNT(*) FROM " + table); }
    // Whole table as text: one line per row in rowid order, fields joined by '|', with NULL
    // written as <null> so that it differs from an empty string. Tests compare a dump taken before
    // an action with one taken after, to prove the action wrote nothing.
    QString dump(const QString& table) {
        db::Query q(&bank->connection());
        q.setSql("SELECT * FROM " + table + " ORDER BY rowid");
        q.open();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList fields;
            for (int c = 0; c < q.columnNames().size(); ++c)
                fields << (q.value(r, c).isNull() ? "<null>" : q.value(r, c).toString());
            out << fields.join('|');
        }
        return out.join('\n');
    }

    // Owns the database the window works on; created in SetUp, once per test.
    std::unique_ptr<test::TestBank> bank;
    // Declared before the window, so it is constructed first and destroyed last. Every message box
    // the window raises is therefore recorded.
    test::MessageRecorder messages;
    // Declared last, so it is destroyed before the recorder and the bank.
    std::unique_ptr<TForm1> w;
};
// Instantiates each TEST_P of this fixture for the bank kinds the macro supplies.
TOLVANE_ON_BOTH_KINDS(MaintenanceWindow);

// Checks the window as it first opens. It shows eight tabs and starts on tab 2, whose query
// already holds the two seeded rows. Each question page has its button captions, its Submit and
// Undo disabled, and "Update Now" checked with batch disabled. The shared lists are filled, and no
// message was raised while opening.
TEST_P(MaintenanceWindow, OpensOnType3WithItsPagesButtonsAndLists) {
    EXPECT_EQ(w->windowTitle(), "Question Bank Management");
    EXPECT_EQ(w->Label1->text(), "Question Bank Management");
    ASSERT_EQ(w->PageControl1->count(), 8);
    const QStringList captions{"Multi-Choice", "Fill-in-Blank", "Type 3",   "Type 4",
                               "Type 5",       "Type 6",        "Matching", "Chapter Maintenance"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(w->PageControl1->tabText(i), captions[i]);
    EXPECT_EQ(w->PageControl1->currentIndex(), 2);
    EXPECT_EQ(w->ADOQuery1->sql(), "Select * from JianDaTi");
    EXPECT_EQ(w->ADOQuery1->recordCount(), 2);

    // The prefix of each page's button and radio names, in the same order as kUpdate, so index p
    // names the same page in both.
    const char* prefixes[] = {"XZ", "TK", "JD", "YLLS", "XTSJ", "XTCZ", "PD"};
    for (int p = 0; p < 7; ++p) {
        const QString x = prefixes[p];
        EXPECT_EQ(control<QPushButton>(kUpdate[p])->text(), "Update");
        EXPECT_EQ(control<QPushButton>(kSearch[p])->text(), "Search");
        EXPECT_EQ(control<QPushButton>(kDelete[p])->text(), "Delete");
        EXPECT_EQ(control<QPushButton>(x + "gb_BitBtn")->text(), "Close");
        for (const char* off : {"tj_BitBtn", "cx_BitBtn"})
            EXPECT_FALSE(control<QPushButton>(x + off)->isEnabled()) << (x + off).toStdString();
        EXPECT_EQ(control<QPushButton>(x + "tj_BitBtn")->text(), "Submit");
        EXPECT_EQ(control<QPushButton>(x + "cx_BitBtn")->text(), "Undo");
        auto* now = control<QRadioButton>(x + "_RadioButton1");
        auto* batch = control<QRadioButton>(x + "_RadioButton2");
        EXPECT_EQ(now->text(), "Update Now");
        EXPECT_TRUE(now->isChecked());
        EXPECT_EQ(batch->text(), "Batch Update");
        EXPECT_FALSE(batch->isEnabled());

        // The list boxes are numbered from 1, so page p uses TX_ComboBox(p+1), NY_ComboBox(p+1)
        // and ZJ_ComboBox(p+1).
        QStringList tx, ny, zj;
        for (int i = 0; i < w->findChild<QComboBox*>(QString("TX_ComboBox%1").arg(p + 1))->count();
             ++i)
            tx << w->findChild<QComboBox*>(QString("TX_ComboBox%1").arg(p + 1))->itemText(i);
        auto* nyBox = control<QComboBox>(QString("NY_ComboBox%1").arg(p + 1));
        auto* zjBox = control<QComboBox>(QString("ZJ_ComboBox%1").arg(p + 1));
        for (int i = 0; i < nyBox->count(); ++i)
            ny << nyBox->itemText(i);
        for (int i = 0; i < zjBox->count(); ++i)
            zj << zjBox->itemText(i);
        EXPECT_EQ(tx, (QStringList{"Multi-choice", "Fill-in-Blank", "Type 3", "Type 4", "Type 5",
                                   "Type 6", "Matching"}));
        EXPECT_EQ(ny, (QStringList{"Easy", "Medium", "Hard"}));
        // The chapter list comes from the two ZhangJie rows seeded in SetUp, each shown as code,
        // two spaces, name.
        EXPECT_EQ(zj, (QStringList{"1  Basics", "1.1  Words"}));
    }
    for (const char* open : {"DKTM_BitBtn1", "DKDA_BitBtn1", "BitBtn7", "BitBtn5", "BitBtn6",
                             "BitBtn8", "BitBtn9", "BitBtn10"})
        EXPECT_EQ(control<QPushButton>(open)->text(), "Open");
    for (const auto& [name, caption] : std::map<QString, QString>{{"ZJTJ_BitBtn", "Add"},
                                                                  {"ZJSC_BitBtn", "Delete"},
                                                                  {"ZJXG_BitBtn", "Modify"},
                                                                  {"ZJCX_BitBtn", "Search"},
                                                                  {"BitBtn2", "Close"}})
        EXPECT_EQ(control<QPushButton>(name)->text(), caption);
    // Labels are gathered from every page at once. A caption is checked only for being present
    // somewhere in the window, not for which page holds it.
    QStringList labels;
    for (QLabel* l : w->findChildren<QLabel*>())
        labels << l->text();
    for (const char* text : {"Question No.",    "Type",       "Question",      "Answer",
                             "Chapter belongs", "Difficulty", "Choice A",      "Choice D",
                             "No. of blank",    "Blank 5",    "Question File", "Answer File",
                             "No. of Question", "Q.1 Answer", "Q.5 Answer",    "Answer 1 File",
                             "Answer 5 File",   "ID",         "Chapter ID",    "Chapter Name"})
        EXPECT_TRUE(labels.contains(text)) << text;
    // Joining the recorded texts puts any unexpected message into the failure output.
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" / ").toStdString();
}

// The matching page's titles: the question's own, then items, answers and
// extra answers, numbered.
QStringList matchingTitles() {
    // Five own columns followed by thirty numbered ones, ten each of item, answer and extra
    // answer: 35 titles, so "Item 1" is at index 5.
    QStringList titles{"Question No.", "Type", "Question", "Chapter belongs", "Difficulty"};
    for (const char* kind : {"Item %1", "Answer %1", "Extra answer %1"})
        for (int k = 1; k <= 10; ++k)
            titles << QString(kind).arg(k);
    return titles;
}

// For each tab, checks three things: the query the window runs, the column captions in order, and
// the two seeded rows. The question pages end with the three result columns; the chapter page does
// not.
TEST_P(MaintenanceWindow, EachPageListsItsTableUnderItsTitles) {
    const QString q = "Question No.", t = "Type", m = "Question", a = "Answer", d = "Difficulty",
                  c = "Chapter belongs";
    // After a question's own columns, its results across papers.
    const QStringList r{"Copies", "Facility", "Discrimination"};
    // Indexed by tab. The eighth entry, for the chapter page, has no result columns.
    const QStringList expected[] = {
        QStringList{q, t, m, "Choice A", "Choice B", "Choice C", "Choice D", a, c, d, "Choice E",
                    "Choice F", "Choice G", "Choice H", "Choice I", "Choice J"} +
            r,
        QStringList{q, t, m, "Blank 1", "Blank 2", "Blank 3", "Blank 4", "Blank 5", "No. of Blank",
                    d, c, "Blank 6", "Blank 7", "Blank 8", "Blank 9", "Blank 10"} +
            r,
        QStringList{q, t, m, a, d, c} + r,
        QStringList{q, t, m, a, d, c} + r,
        QStringList{q, t, m, a, d, c, "DABG", "TMBG"} + r,
        QStringList{q, t, m, d, c, "W1DA", "W1DABG", "W2DA", "W2DABG", "W3DA", "W3DABG", "W4DA",
                    "W4DABG", "W5DA", "W5DABG", "No. of sub-questions", "TMBG"} +
            r,
        matchingTitles() + r,
        {"ID", "Chapter ID", "Chapter Name"}};
    // Page 2 is visited again last, to show that coming back to a page relists it with the same
    // captions.
    for (int page : {0, 1, 2, 3, 4, 5, 6, 7, 2}) {
        SCOPED_TRACE(page);
        enter(page);
        // The ternary is needed because kTables has no entry for the chapter page.
        EXPECT_EQ(w->ADOQuery1->sql(),
                  "Select * from " + (page == kChapters ? QString("ZhangJie") : kTables[page]));
        EXPECT_EQ(titles(page), expected[page]);
        EXPECT_EQ(grid(page)->model()->rowCount(), 2);
    }
    // Display widths in characters: the question column is wider than a choice.
    enter(0);
    // Column 2 holds the question and column 3 the first choice. The question is laid out more
    // than twice as wide.
    EXPECT_GT(grid(0)->columnWidth(2), 2 * grid(0)->columnWidth(3));
}

// Each question's results across the papers it was marked in follow its
// own columns; a question never marked shows none.
TEST_P(MaintenanceWindow, EachQuestionShowsItsResultsAcrossPapers) {
    // Multiple choice 1 (mark 2) and Type 3 number 1 (mark 4) marked on
    // three copies: 2 4 | 0 1 | 2 2. Each correlates with the rest of the
    // total at 8 / sqrt(112) = 0.76.
    const std::unique_ptr<db::Store> store = db::Store::of(bank->connection());
    // A saved paper holding the two marked questions; the results below are recorded against its
    // identifier "P1".
    db::Paper paper;
    paper.identifier = "P1";
    paper.creator = "admin";
    paper.difficulty = "Medium";
    paper.questions = {{1, 1, 2}, {3, 1, 4}};
    ASSERT_TRUE(store->savePapers({paper}));
    // Builds marked copy n, giving the multiple-choice question the first mark and the Type 3
    // question the second.
    const auto copy = [](int n, double choice, double written) {
        db::CopyResult c;
        c.sheetSet = 1;
        c.copy = n;
        c.questions = {{1, 1, 1, "", "B", choice, db::ResultState::Read},
                       {2, 3, 1, "", "", written, db::ResultState::Read}};
        return c;
    };
    // Three copies with marks 2/4, 0/1 and 2/2.
    ASSERT_TRUE(store->saveCopyResults("P1", {copy(1, 2, 4), copy(2, 0, 1), copy(3, 2, 2)}, false));
    // The window is rebuilt so that its listing reads the results saved above; the one from SetUp
    // listed the tables before they existed.
    w = std::make_unique<TForm1>();
    w->show();

    // A question never marked shows three empty cells. Page 1 has no marked question, so both of
    // its rows use this.
    const QStringList none{"", "", ""};
    // Facility is the mean mark over the full mark. For the choice question, (2+0+2)/3 / 2 = 0.67.
    // For Type 3, (4+1+2)/3 / 4 = 0.58. Discrimination 0.76 is shown as 76.
    const struct {
        int page;
        QStringList first, second; // questions 1 and 2
    } cases[] = {
        {0, {"3", "0.67", "76"}, none},
        {2, {"3", "0.58", "76"}, none},
        {1, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        enter(c.page);
        const QAbstractItemModel* model = grid(c.page)->model();
        const int columns = model->columnCount();
        // The result columns are always the last three, whatever the number of the page's own
        // columns.
        ASSERT_EQ(titles(c.page).mid(columns - 3),
                  QStringList({"Copies", "Facility", "Discrimination"}));
        for (const int row : {0, 1}) {
            // Column 0 holds the question number BH, which is 1 and 2 for the seeded rows.
            EXPECT_EQ(model->index(row, 0).data().toString(), QString::number(row + 1));
            QStringList shown;
            for (int column = columns - 3; column < columns; ++column)
                shown << model->index(row, column).data().toString();
            EXPECT_EQ(shown, row == 0 ? c.first : c.second);
        }
    }
}

// On each of pages 0 to 5, this test loads the second row by a click and checks the editors. It
// then types changes and clicks Update. Afterwards it checks the chosen columns of BH 2, the first
// row unchanged, two rows still in the table, and the grid captions intact.
TEST_P(MaintenanceWindow, EachPageLoadsARowAndUpdatesItsColumns) {
    // Worked values from these cases: typing "Hard" stores NY 14, and loading NY 13 shows
    // "Medium". Spaces and line breaks are stored as typed, e.g. " swim ". A chapter text not in
    // the list, "9  Typed", is stored as it stands. Raising the blank count to 3 stores YTS 3.
    const struct {
        int page;
        std::map<QString, QString> loaded; // control -> text after loading row 2
        std::map<QString, QString> typed;  // changes before Update
        Row written;                       // columns of row 2 afterwards
        const char* message;
    } cases[] = {
        {0,
         {{"TH_Edit1", "2"},
          {"TX_ComboBox1", "Multi-choice"},
          {"TM_memo5", "Pick the verb."},
          {"XXA_Edit", "run"},
          {"XXD_Edit", "blue"},
          {"DA_ComboBox", "A"},
          {"ZJ_ComboBox1", "1.1  Words"},
          {"NY_ComboBox1", "Medium"}},
         {{"TM_memo5", "Pick the\nverb!"}, {"XXC_Edit", " swim "}, {"NY_ComboBox1", "Hard"}},
         {{"TypeID", 1},
          {"TM", "Pick the\nverb!"},
          {"C", " swim "},
          {"DA", "A"},
          {"NY", 14},
          {"CZ", "1.1  Words"}},
         "Update successfull"},
        {1,
         {{"TX_ComboBox2", "Fill-in-Blank"},
          {"TM_Edit2", "A ___ and a ___."},
          {"K_ComboBox", "2"},
          {"K_Edit2", "pot"},
          {"NY_ComboBox2", "Hard"}},
         {{"K_ComboBox", "3"}, {"K_Edit3", "pan"}, {"ZJ_ComboBox2", "9  Typed"}},
         {{"YTS", 3}, {"K3", "pan"}, {"K2", "pot"}, {"CZ", "9  Typed"}, {"NY", 14}},
         "Update successful"},
        {2,
         {{"TH_Edit3", "2"}, {"DA_Memo1", "Attitude."}, {"NY_ComboBox3", "Medium"}},
         {{"DA_Memo1", "Speaker's attitude."}},
         {{"DA", "Speaker's attitude."}, {"TM", "Explain mood."}, {"TypeID", 3}},
         "Update successful"},
        {3,
         {{"TX_ComboBox4", "Type 5"}, {"TM_Memo2", "Argue for B."}},
         {{"TM_Memo2", "Argue for C."}},
         {{"TM", "Argue for C."}, {"TypeID", 5}, {"NY", 14}},
         "Update successful"},
        {4,
         {{"TX_ComboBox5", "Type 4"}, {"DAWJ_Edit", "page.doc"}, {"TMWJ_Edit", ""}},
         {{"TMWJ_Edit", "plan"}, {"DAWJ_Edit", "nowhere.doc"}},
         {{"TMBG", "plan"}, {"DABG", "nowhere.doc"}, {"TypeID", 4}, {"DA", "See page."}},
         "Update successful"},
        {5,
         {{"TX_ComboBox6", "Type 6"},
          {"TM_Memo4", "Read the letter."},
          {"WTS_ComboBox", "1"},
          {"W1DA_Edit", "yes"},
          {"DAWJ1_Edit", ""}},
         {{"WTS_ComboBox", "2"}, {"W2DA_Edit", "no"}, {"DAWJ2_Edit", "b2"}, {"TMWJ1_Edit", "l"}},
         {{"WTS", 2}, {"W1DA", "yes"}, {"W2DA", "no"}, {"W2DABG", "b2"}, {"TMBG", "l"}},
         "Update successful"},
    };
    // An Update stores only names of documents that are in Doc/.
    for (const char* doc : {"plan", "nowhere.doc", "b2", "l"})
        bank->addDoc(doc);
    // Each case starts from the seeded rows of its own page, since each page has its own table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        enter(c.page);
        // Row index 1 is the second seeded row, BH 2.
        clickRow(c.page, 1);
        for (const auto& [name, text] : c.loaded)
            EXPECT_EQ(get(name), text) << name.toStdString();
        // The first row's dump line is taken before typing, so the comparison below proves that
        // Update touched only the loaded row.
        const QString other = dump(kTables[c.page]).section('\n', 0, 0);
        for (const auto& [name, text] : c.typed)
            set(name, text);
        // Cleared so that only the message raised by this Update is compared.
        messages.clear();
        click(kUpdate[c.page]);
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        // A success is reported as a plain message, with no icon.
        EXPECT_EQ(messages.last().icon, MsgIcon::None);
        const Row row = stored(kTables[c.page], "BH = 2");
        for (const auto& [column, value] : c.written)
            EXPECT_EQ(row.at(column).toString(), value.toString()) << column.toStdString();
        EXPECT_EQ(dump(kTables[c.page]).section('\n', 0, 0), other) << "row 1 untouched";
        EXPECT_EQ(rows(kTables[c.page]), 2);
        // Update relists the grid, and the captions must survive that relist.
        EXPECT_EQ(titles(c.page).at(2), "Question") << "the grid keeps its titles";
    }
}

// The mouse loads row 1; the Down key then selects row 2, and the editors follow it. Update must
// write the row shown, BH 2, and leave BH 1 as seeded. The Up key then reloads row 1 from the
// database.
TEST_P(MaintenanceWindow, TheEditorsFollowTheKeyboardSoUpdateWritesTheRowShown) {
    enter(2);
    clickRow(2, 0);
    EXPECT_EQ(get("TM_Memo1"), "Explain tense.");
    // Key clicks go to the focused widget, so the grid needs the focus first.
    grid(2)->setFocus();
    QTest::keyClick(grid(2), Qt::Key_Down);
    EXPECT_EQ(grid(2)->selectedRow(), 1);
    EXPECT_EQ(get("TH_Edit3"), "2");
    EXPECT_EQ(get("TM_Memo1"), "Explain mood.");
    EXPECT_EQ(get("DA_Memo1"), "Attitude.");
    set("DA_Memo1", "The speaker's attitude.");
    // JDgx_BitBtn is page 2's Update button, kUpdate[2].
    click("JDgx_BitBtn");
    EXPECT_EQ(bank->text("SELECT TM FROM JianDaTi WHERE BH = 1"), "Explain tense.");
    EXPECT_EQ(bank->text("SELECT DA FROM JianDaTi WHERE BH = 1"), "Time of action.");
    EXPECT_EQ(bank->text("SELECT TM FROM JianDaTi WHERE BH = 2"), "Explain mood.");
    EXPECT_EQ(bank->text("SELECT DA FROM JianDaTi WHERE BH = 2"), "The speaker's attitude.");

    QTest::keyClick(grid(2), Qt::Key_Up);
    EXPECT_EQ(get("DA_Memo1"), "Time of action.");
}

// For every question page, the required editors are checked in the order listed. Blanking editor i
// and every editor after it must report editor i's message alone. So the first blank editor in
// this order is the one reported, and no refused Update writes anything.
TEST_P(MaintenanceWindow, RequiredEditorsAreTestedInOrder) {
    const std::vector<std::pair<QString, QString>> order[] = {
        {{"TX_ComboBox1", "Type cannot be blank!"},
         {"DA_ComboBox", "Answer cannot be blank!"},
         {"ZJ_ComboBox1", "\"Chapter belongs\" cannot be blank!"},
         {"TM_memo5", "Question cannot be blank!"},
         {"NY_ComboBox1", "Difficulty cannot be blank!"},
         {"XXA_Edit", "Choice A cannot be blank!"},
         {"XXB_Edit", "Choice B cannot be blank!"},
         {"XXC_Edit", "Choice C cannot be blank!"},
         {"XXD_Edit", "Choice D cannot be blank!"}},
        {{"TX_ComboBox2", "Type cannot be blank!"},
         {"K_ComboBox", "\"No. of blank\" cannot be blank!"},
         {"ZJ_ComboBox2", "\"Chapter belongs\" cannot be blank!"},
         {"TM_Edit2", "Question cannot be blank!"},
         {"NY_ComboBox2", "Difficulty cannot be blank!"}},
        {{"TX_ComboBox3", "Type cannot be blank!"},
         {"DA_Memo1", "Answer cannot be blank!"},
         {"ZJ_ComboBox3", "\"Chapter belongs\" cannot be blank!"},
         {"TM_Memo1", "Question cannot be blank!"},
         {"NY_ComboBox3", "Difficulty cannot be blank!"}},
        {{"TX_ComboBox4", "Type cannot be blank!"},
         {"DA_Memo2", "Answer cannot be blank!"},
         {"ZJ_ComboBox4", "\"Chapter belongs\" cannot be blank!"},
         {"TM_Memo2", "Question cannot be blank!"},
         {"NY_ComboBox4", "Difficulty cannot be blank!"}},
        {{"TX_ComboBox5", "Type cannot be blank!"},
         {"DA_Memo3", "Answer cannot be blank!"},
         {"ZJ_ComboBox5", "\"Chapter belongs\" cannot be blank!"},
         {"TM_Memo3", "Question cannot be blank!"},
         {"NY_ComboBox5", "Difficulty cannot be blank!"}},
        {{"TX_ComboBox6", "Type cannot be blank!"},
         {"ZJ_ComboBox6", "\"Chapter belongs\" cannot be blank!"},
         {"TM_Memo4", "Question cannot be blank!"},
         {"NY_ComboBox6", "Difficulty cannot be blank!"},
         {"WTS_ComboBox", "\"No. of question\" cannot be blank!"},
         {"W1DA_Edit", "Answer cannot be blank!"}},
        {{"TX_ComboBox7", "Type cannot be blank!"},
         {"ZJ_ComboBox7", "\"Chapter belongs\" cannot be blank!"},
         {"TM_Memo6", "Question cannot be blank!"},
         {"NY_ComboBox7", "Difficulty cannot be blank!"}},
    };
    // Each page gets its own before-dump, compared once all its editors have been tried.
    for (int page = 0; page < 7; ++page) {
        enter(page);
        const QString before = dump(kTables[page]);
        for (size_t i = 0; i < order[page].size(); ++i) {
            SCOPED_TRACE(order[page][i].first.toStdString());
            // Clicking the row reloads every editor from the database, so the editors blanked in
            // the previous round are filled again.
            clickRow(page, 0);
            // This and every later editor empty: only this one is reported.
            for (size_t j = i; j < order[page].size(); ++j)
                set(order[page][j].first, "");
            messages.clear();
            click(kUpdate[page]);
            // The texts must be exactly this one message, so no second check ran after the first
            // failure.
            EXPECT_EQ(messages.texts(), QStringList{order[page][i].second});
            EXPECT_EQ(messages.last().icon, MsgIcon::None);
        }
        // None of the refused Updates wrote anything.
        EXPECT_EQ(dump(kTables[page]), before);
    }
}

// An empty grid gives Update nothing to change, so it inserts a new question instead. Two routes
// to an empty grid are tried: a search that matches nothing, and a table emptied outright.
TEST_P(MaintenanceWindow, AnEmptyResultTakesANewQuestion) {
    for (const bool emptyTable : {false, true}) {
        SCOPED_TRACE(emptyTable ? "empty table" : "search that found nothing");
        // After the DELETE, leaving the page and entering it again makes the window relist the now
        // empty table.
        if (emptyTable) {
            bank->exec("DELETE FROM JianDaTi");
            enter(3);
            enter(2);
        }
        if (!emptyTable) {
            // A row is loaded first, so the search starts from filled editors. The chapter text
            // then matches no question.
            clickRow(2, 0);
            set("ZJ_ComboBox3", "3  Nothing filed here");
            click("JDcxun_BitBtn");
            EXPECT_EQ(grid(2)->model()->rowCount(), 0);
        }
        set("TX_ComboBox3", "Type 3");
        set("TM_Memo1", "A new question.");
        set("DA_Memo1", "Its answer.");
        set("NY_ComboBox3", "Easy");
        set("ZJ_ComboBox3", "1  Basics");
        messages.clear();
        click("JDgx_BitBtn");
        EXPECT_EQ(messages.texts(), QStringList{"Update successful"});
        // The new row is looked up by its text, because its number BH is assigned by the database.
        // "Easy" is stored as NY 12.
        const Row row = stored("JianDaTi", "TM = 'A new question.'");
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row.at("TypeID").toInt(), 3);
        EXPECT_EQ(row.at("NY").toInt(), 12);
        EXPECT_EQ(row.at("DA").toString(), "Its answer.");
        // The editor shows the number the database gave the new row.
        EXPECT_EQ(get("TH_Edit3"), row.at("BH").toString()) << "the new number is shown";
        // In the search case the table holds three rows, but the grid lists only the inserted one.
        EXPECT_EQ(grid(2)->model()->rowCount(), 1);
    }
}

// Three refusals of an edit to page 2's first row are tried. Each raises its own message and icon.
// Selecting another row and coming back must not write the refused edit later. Then a stored
// difficulty the window cannot name, and a count that is not a whole number, are tried.
TEST_P(MaintenanceWindow, RefusedOrFailedUpdatesLeaveNothingToBeWrittenLater) {
    // NY 99 matches no difficulty the window knows. Leaving and re-entering the page relists the
    // grid with this value.
    bank->exec("UPDATE JianDaTi SET NY = 99 WHERE BH = 2");
    enter(3);
    enter(2);
    // Everything the cases below try must leave JianDaTi exactly like this.
    const QString before = dump("JianDaTi");
    const struct {
        const char* control;
        const char* text;
        QString message;
        MsgIcon icon;
    } cases[] = {
        {"TX_ComboBox3", "Type 5",
         "The type \"Type 5\" is not the type of the questions on this page; a question cannot "
         "change its type here.",
         MsgIcon::None},
        {"TX_ComboBox3", "Type 9", "The question bank has no question type named 'Type 9'.",
         MsgIcon::Error},
        {"NY_ComboBox3", "Very hard", "The question bank has no difficulty named 'Very hard'.",
         MsgIcon::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Reloads the first row, so each case starts from stored values.
        clickRow(2, 0);
        set("TM_Memo1", "Changed, never to be kept.");
        set(c.control, c.text);
        messages.clear();
        click("JDgx_BitBtn");
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(messages.last().icon, c.icon);
        // Moving on to another row writes nothing of the failed Update.
        clickRow(2, 1);
        clickRow(2, 0);
        // Unchanged after leaving and returning to the row, so the refused edits were discarded
        // rather than held back.
        EXPECT_EQ(dump("JianDaTi"), before);
    }

    // A difficulty with no NYD row loads as an empty box and stops an Update.
    clickRow(2, 1);
    EXPECT_EQ(get("NY_ComboBox3"), "");
    // The other editors still load even though the difficulty box is empty.
    EXPECT_EQ(get("TM_Memo1"), "Explain mood.");
    messages.clear();
    click("JDgx_BitBtn");
    EXPECT_EQ(messages.texts(), QStringList{"Difficulty cannot be blank!"});

    // A count that is no whole number.
    enter(5);
    clickRow(5, 0);
    set("WTS_ComboBox", "two");
    messages.clear();
    click("XTCZgx_BitBtn");
    EXPECT_EQ(messages.texts(), QStringList{"'two' is not a valid integer value"});
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    // The query yields WTS itself, which must still be the seeded 2.
    EXPECT_EQ(bank->count("SELECT WTS FROM XiTongCZ WHERE BH = 1"), 2);
    // Failing on another page wrote nothing to page 2's table either.
    EXPECT_EQ(dump("JianDaTi"), before);
}

// Search compares the chapter text as a whole, through a bound parameter. The extra row filed
// under "1 Basics", with a single space, must not match "1  Basics". The row found becomes
// current, and the captions survive.
TEST_P(MaintenanceWindow, SearchMatchesTheWholeChapterTextAndKeepsTheTitles) {
    // The same chapter text as the seed but with one space, to show the match is exact.
    bank->exec(
        "INSERT INTO JianDaTi (TypeID,TM,DA,NY,CZ) VALUES (3,'One space.','x',12,'1 Basics')");
    enter(2);
    const QStringList pageTitles = titles(2);
    set("ZJ_ComboBox3", "1  Basics");
    click("JDcxun_BitBtn");
    // The chapter text is bound as :temp rather than pasted into the SQL.
    EXPECT_EQ(w->ADOQuery1->sql(), "Select * from JianDaTi where CZ=:temp");
    // One row, the seeded "Explain tense."; the single-space row is not found.
    ASSERT_EQ(grid(2)->model()->rowCount(), 1);
    EXPECT_EQ(grid(2)->selectedText(2), "Explain tense.");
    EXPECT_EQ(titles(2), pageTitles);
    EXPECT_EQ(get("TM_Memo1"), "Explain tense.") << "the row found is the row shown";

    // Moving a question to another chapter: the old chapter text no longer
    // finds it.
    set("ZJ_ComboBox3", "1.1  Words");
    // Question 1 now belongs to "1.1  Words", so that text matches both seeded questions and the
    // old text matches none.
    click("JDgx_BitBtn");
    set("ZJ_ComboBox3", "1  Basics");
    click("JDcxun_BitBtn");
    // Searching the old chapter text after the move finds nothing.
    EXPECT_EQ(grid(2)->model()->rowCount(), 0);
    set("ZJ_ComboBox3", "1.1  Words");
    click("JDcxun_BitBtn");
    EXPECT_EQ(grid(2)->model()->rowCount(), 2);

    set("ZJ_ComboBox3", "");
    click("JDcxun_BitBtn");
    // An empty chapter text matches no row here, because every stored question has a chapter text.
    EXPECT_EQ(grid(2)->model()->rowCount(), 0);
    enter(3);
    enter(2);
    // Re-entering the page drops the search and lists all three rows.
    EXPECT_EQ(grid(2)->model()->rowCount(), 3) << "entering the page lists every row again";
}

// Delete first asks for confirmation. No keeps the row; Yes removes only the current row and moves
// the editors to the next one. Saved papers quoting the row stay. With the table empty, confirming
// a delete raises an error.
TEST_P(MaintenanceWindow, DeleteAsksFirst) {
    // A saved paper whose SJT row (paper, TypeID 4, BH 1, mark 10) quotes the question about to be
    // deleted.
    bank->exec("INSERT INTO SJ VALUES ('2024-01-01 10:00:00', 'admin', 'Easy')");
    bank->exec("INSERT INTO SJT VALUES ('2024-01-01 10:00:00', 4, 1, 10)");
    enter(4);
    clickRow(4, 0);
    // The recorder gives this reply to the next question box the window raises.
    messages.answer(QMessageBox::No);
    click("XTSJsc_BitBtn");
    ASSERT_EQ(messages.count(), 1);
    // The confirmation's text, caption, icon and buttons are all part of what the lecturer sees.
    EXPECT_EQ(messages.last().text, "Confirm deletion of this record?");
    EXPECT_EQ(messages.last().caption, "Delete");
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(messages.last().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(rows("XiTongSheJi"), 2);

    messages.answer(QMessageBox::Yes);
    click("XTSJsc_BitBtn");
    EXPECT_EQ(rows("XiTongSheJi"), 1);
    EXPECT_EQ(bank->count("SELECT COUNT(*) FROM XiTongSheJi WHERE BH = 1"), 0);
    // The SJT row for the deleted question is still there.
    EXPECT_EQ(rows("SJT"), 1) << "saved papers are not touched";
    EXPECT_EQ(get("TM_Memo3"), "Design a page.") << "the editors show the row now current";

    messages.answer(QMessageBox::Yes);
    click("XTSJsc_BitBtn");
    EXPECT_EQ(rows("XiTongSheJi"), 0);
    messages.clear();
    messages.answer(QMessageBox::Yes);
    click("XTSJsc_BitBtn");
    // Two messages: the confirmation, then the error, because there was no current row to remove.
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error) << "nothing to delete";
}

// Chapter maintenance: editors loaded from a row, blank checks, Add, Modify, exact-code Search,
// Modify on an empty result, and Delete. Chapter text already stored in questions is never
// rewritten by these actions.
TEST_P(MaintenanceWindow, ChaptersAreAddedModifiedSearchedAndDeleted) {
    bank->exec("INSERT INTO JianDaTi (TypeID,TM,DA,NY,CZ) VALUES (3,'Q','A',12,'1.1  Words')");
    enter(kChapters);
    EXPECT_EQ(w->ADOQuery1->sql(), "Select * from ZhangJie");
    clickRow(kChapters, 1);
    // XH_Edit shows the ID, ZJXH_Edit the chapter code and ZJM_Edit the name.
    EXPECT_EQ(get("XH_Edit"), "2");
    EXPECT_EQ(get("ZJXH_Edit"), "1.1");
    EXPECT_EQ(get("ZJM_Edit"), "Words");

    // The empty-field messages, spelt as the lecturer has always seen them.
    const struct {
        const char* button;
        const char* code;
        const char* name;
        const char* message;
    } blanks[] = {
        {"ZJTJ_BitBtn", "", "x", "\"Chapter ID\" cannot be balnk!"},
        {"ZJTJ_BitBtn", "2", "", "\"Chapter Name\" cannot be blank!"},
        {"ZJXG_BitBtn", "", "x", "\"Chapter ID\" cannot be balnk!"},
        {"ZJXG_BitBtn", "2", "", "\"Chapter Name\" cannot be balnk!"},
    };
    // None of the four refused Adds or Modifies may change ZhangJie.
    const QString before = dump("ZhangJie");
    for (const auto& b : blanks) {
        set("ZJXH_Edit", b.code);
        set("ZJM_Edit", b.name);
        messages.clear();
        click(b.button);
        EXPECT_EQ(messages.texts(), QStringList{b.message}) << b.button;
    }
    EXPECT_EQ(dump("ZhangJie"), before);

    // Add: a code already present makes a second row; the titles come back.
    set("ZJXH_Edit", "1.1");
    set("ZJM_Edit", "More words");
    messages.clear();
    click("ZJTJ_BitBtn");
    EXPECT_EQ(messages.count(), 0);
    // A duplicate code is accepted: code "1.1" now has two rows.
    EXPECT_EQ(bank->count("SELECT COUNT(*) FROM ZhangJie WHERE ZJ = '1.1'"), 2);
    EXPECT_EQ(titles(kChapters), (QStringList{"ID", "Chapter ID", "Chapter Name"}));
    // The new chapter gets ID 3 and becomes the current row.
    EXPECT_EQ(get("XH_Edit"), "3") << "the new chapter is the current row";
    EXPECT_EQ(get("ZJM_Edit"), "More words");

    // Modify the chapter 1.1 Words: its question keeps its chapter text.
    clickRow(kChapters, 1);
    set("ZJM_Edit", "Vocabulary");
    click("ZJXG_BitBtn");
    EXPECT_EQ(messages.count(), 0);
    // ID 2 is the seeded "1.1 Words" row, now renamed.
    EXPECT_EQ(bank->text("SELECT ZJName FROM ZhangJie WHERE ID = 2"), "Vocabulary");
    // Questions store the chapter as text, so renaming a chapter leaves their CZ as it was.
    EXPECT_EQ(bank->text("SELECT CZ FROM JianDaTi WHERE TM = 'Q'"), "1.1  Words");

    // Search by the exact code; the titles stay.
    set("ZJXH_Edit", "1.1");
    click("ZJCX_BitBtn");
    // The exact code "1.1" matches the seeded row and the duplicate added above.
    EXPECT_EQ(grid(kChapters)->model()->rowCount(), 2);
    EXPECT_EQ(titles(kChapters), (QStringList{"ID", "Chapter ID", "Chapter Name"}));
    set("ZJXH_Edit", "");
    click("ZJCX_BitBtn");
    EXPECT_EQ(grid(kChapters)->model()->rowCount(), 0);
    // Modify on an empty result adds the chapter.
    set("ZJXH_Edit", "4");
    set("ZJM_Edit", "Reading");
    // With no current row, Modify inserts the chapter instead of changing one.
    click("ZJXG_BitBtn");
    EXPECT_EQ(bank->count("SELECT COUNT(*) FROM ZhangJie WHERE ZJ = '4' AND ZJName = 'Reading'"),
              1);

    // Delete: No keeps, Yes removes the current chapter only.
    enter(0);
    // Leaving and re-entering relists all four chapters, so row 0 is ID 1.
    enter(kChapters);
    clickRow(kChapters, 0);
    messages.answer(QMessageBox::No);
    click("ZJSC_BitBtn");
    // Four chapters: the two seeded, the duplicate "1.1" and the added "4".
    EXPECT_EQ(rows("ZhangJie"), 4);
    messages.answer(QMessageBox::Yes);
    click("ZJSC_BitBtn");
    EXPECT_EQ(rows("ZhangJie"), 3);
    EXPECT_EQ(bank->count("SELECT COUNT(*) FROM ZhangJie WHERE ID = 1"), 0);
    // Deleting chapters leaves the questions filed under them. The question pages' chapter boxes
    // keep the two chapters read when the window opened.
    EXPECT_EQ(rows("JianDaTi"), 3) << "questions are not touched";
    // The chapter boxes of the question pages are filled once per opening.
    EXPECT_EQ(w->ZJ_ComboBox3->count(), 2);
}

// Each Open button reads a file name from its edit, resolves it inside the bank's document folder,
// and hands the path to the desktop through the shell-open handler. Names that are empty, missing,
// or that lead outside the folder raise a message instead, and the desktop is never asked. A
// desktop that refuses the file is reported.
TEST_P(MaintenanceWindow, OpenHandsTheTypedNameInDocToTheDesktop) {
    QStringList opened;
    // The handler's return value tells the window whether the desktop took the file.
    bool desktopTakesIt = true;
    setShellOpenHandler([&](const QString& path) {
        opened << path;
        return desktopTakesIt;
    });
    bank->addDoc("form.doc");
    bank->addDoc("plan");
    bank->addDoc("   ");
    // The desktop opens the file from where the bank's documents are read:
    // Doc/, or a server bank's cache.
    const QString doc = bank->docFolder();
    // Only a bank stored in files gets the symbolic-link cases; the cases marked fileOnly are
    // skipped otherwise.
    const bool file = !bank->isServer();
    if (file) {
        // Links: one to a document of Doc, one that leads out of it (a bank
        // on a server has no links among its documents).
        ASSERT_TRUE(QFile::link("form.doc", doc + "alias.doc"));
        // A real file in the bank's folder but outside Doc, as the target of the second link.
        const QString outside = bank->dir() + "outside.doc";
        {
            QFile f(outside);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // A link whose target lies outside Doc: it must be refused even though its own name is
        // inside Doc.
        ASSERT_TRUE(QFile::link(outside, doc + "bank.doc"));
    }
    // Worked cases: a name of three spaces is a real file and opens. "form", without its
    // extension, is not found. "../DB/TiKu.mdb" leaves the folder and is refused. "alias.doc"
    // opens as the path of the form.doc it links to.
    const struct {
        const char* button;
        const char* edit;
        const char* name;
        QString opened;  // empty when the desktop is not asked
        QString message; // empty when none
        bool fileOnly = false;
    } cases[] = {
        {"DKTM_BitBtn1", "TMWJ_Edit", "form.doc", doc + "form.doc", ""},
        {"DKDA_BitBtn1", "DAWJ_Edit", "plan", doc + "plan", ""},
        {"BitBtn7", "TMWJ1_Edit", "   ", doc + "   ", ""},
        {"BitBtn5", "DAWJ1_Edit", "", "", "Sorry, File not exist!"},
        {"BitBtn6", "DAWJ2_Edit", "form", "",
         "The file \"form\" is not in the document folder Doc."},
        {"BitBtn8", "DAWJ3_Edit", "../DB/TiKu.mdb", "",
         "The file \"../DB/TiKu.mdb\" is not in the document folder Doc."},
        {"BitBtn9", "DAWJ4_Edit", "alias.doc", doc + "form.doc", "", true},
        {"BitBtn9", "DAWJ4_Edit", "bank.doc", "",
         "The file \"bank.doc\" leads outside the document folder Doc, so it is not opened.", true},
        {"BitBtn10", "DAWJ5_Edit", "", "", "Sorry, File not exist!"},
    };
    // Cases marked fileOnly depend on the links made above, which a server bank does not have.
    for (const auto& c : cases) {
        if (c.fileOnly && !file)
            continue;
        SCOPED_TRACE(c.button);
        // The two DK buttons are on page 4, the others on page 5.
        enter(QString(c.button).startsWith("DK") ? 4 : 5);
        set(c.edit, c.name);
        opened.clear();
        messages.clear();
        click(c.button);
        // At most one path is handed to the desktop per click, and none when a message was due.
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList{} : QStringList{c.opened});
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
    // The same file and button as before, but the desktop now refuses it.
    desktopTakesIt = false;
    set("DAWJ4_Edit", "form.doc");
    messages.clear();
    click("BitBtn9");
    EXPECT_EQ(messages.texts(),
              QStringList{"The desktop has no program that opens the file \"form.doc\"."});
}

} // namespace

// No open handler is set, so the window's own way of opening a file runs. A fake xdg-mime placed
// first on PATH records its arguments and answers nothing, which the window must report as no
// program for the file. The recorded arguments show that it asked for the .doc file's MIME type.
TEST_P(MaintenanceWindow, ADocumentTheDesktopHasNoProgramForIsReported) {
    // A desktop whose MIME database names no program for any file.
    QTemporaryDir bin;
    // Written into a temporary folder that is removed when `bin` goes out of scope.
    QFile query(bin.path() + "/xdg-mime");
    ASSERT_TRUE(query.open(QIODevice::WriteOnly));
    // $0 is the script's own path, so the arguments land in xdg-mime.asked beside it. The script
    // prints nothing, so the query gets an empty reply.
    query.write("#!/bin/sh\necho \"$@\" > \"$0.asked\"\n");
    query.close();
    // The owner-execute bit is needed for the shell to run the script when it is found on PATH.
    query.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Prepending makes this script win over any xdg-mime already installed.
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    bank->addDoc("form.doc");
    enter(4);
    set("TMWJ_Edit", "form.doc");
    click("DKTM_BitBtn1");
    // Restored right after the click, before any ASSERT can end the test early and leave PATH
    // changed.
    qputenv("PATH", path);
    EXPECT_EQ(messages.texts(),
              QStringList{"The desktop has no program that opens the file \"form.doc\"."});
    QFile asked(bin.path() + "/xdg-mime.asked");
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
    // The query named the MIME type of a .doc file.
    EXPECT_EQ(asked.readAll().trimmed(), "query default application/msword");
}

// LastUsed_L names the most recent saved paper holding the selected question, with the count of
// papers that hold it. The match is on both type and number: type 3 number 2 is in no paper,
// although type 1 number 2 is.
TEST_P(MaintenanceWindow, TheSelectedQuestionTellsWhenItWasLastUsed) {
    // Two saved papers; only their identifiers matter to this test.
    bank->exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('P1', 'admin', 'Easy'), "
               "('P2', 'admin', 'Easy')");
    // Number 2 of type 3 is in no paper: only number 2 of type 1 is.
    bank->exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('P1', 3, 1, 5), ('P2', 3, 1, 5), "
               "('P2', 1, 2, 5)");
    auto* label = control<QLabel>("LastUsed_L");
    enter(2);
    clickRow(2, 0);
    // Type 3 number 1 is in both P1 and P2.
    EXPECT_EQ(label->text(), "Last used: P2 (in 2 saved papers)");
    grid(2)->setFocus();
    QTest::keyClick(grid(2), Qt::Key_Down);
    // Moving by keyboard updates the label as the editors are updated.
    EXPECT_EQ(label->text(), "Last used: never used");
    enter(bank::kChapterPage);
    // The chapter page holds no question, so the label is emptied.
    EXPECT_TRUE(label->text().isEmpty());
}

// A question with six choices and two right answers. Six choices show F and hide G; the answer
// "BE" ticks B and E. Ticking D rebuilds the answer in letter order. Each refused edit leaves the
// stored row exactly as the successful Update left it.
TEST_P(MaintenanceWindow, ASixChoiceQuestionWithSeveralAnswersLoadsAndUpdates) {
    bank->exec("INSERT INTO XuanZeTi (TypeID,TM,A,B,C,D,E,F,DA,CZ,NY) VALUES "
               "(1,'Six of them.','a','b','c','d','e','f','BE','1  Basics',13)");
    enter(0);
    clickRow(0, 2);
    // XXS_ComboBox holds the number of choices.
    EXPECT_EQ(get("XXS_ComboBox"), "6");
    EXPECT_EQ(get("XXF_Edit"), "f");
    EXPECT_TRUE(w->XXF_Edit->isVisibleTo(w.get()));
    EXPECT_FALSE(w->XXG_Edit->isVisibleTo(w.get()));
    for (const char* letter : {"A", "B", "C", "D", "E", "F"})
        EXPECT_EQ(control<QCheckBox>(QString("XX%1_CheckBox").arg(letter))->isChecked(),
                  QString("BE").contains(letter))
            << letter;

    // Ticking a third choice makes the answer three letters.
    control<QCheckBox>("XXD_CheckBox")->click();
    // Ticking D gives "BDE", always in alphabetical order, not in the order ticked.
    EXPECT_EQ(get("DA_ComboBox"), "BDE");
    click(kUpdate[0]);
    EXPECT_EQ(messages.texts(), QStringList{"Update successfull"});
    // Kept as the reference row that every refused case below must leave unchanged.
    Row row = stored("XuanZeTi", "BH = 3");
    EXPECT_EQ(row.at("DA").toString(), "BDE");
    EXPECT_EQ(row.at("F").toString(), "f");
    // An unused choice is stored as NULL, not as an empty string.
    EXPECT_TRUE(row.at("G").isNull());

    // What the rules refuse leaves the row as it was.
    const struct {
        // Worked refusals: 5 choices while F is still filled; an answer "BF" naming F when only A
        // to E exist; 7 choices with G blank; 11 choices, outside 2 to 10.
        Inputs typed;
        const char* message;
    } refused[] = {
        {{{"XXS_ComboBox", "5"}}, "Choice F is filled, but the question has 5 choices (A to E)!"},
        {{{"XXS_ComboBox", "5"}, {"XXF_Edit", ""}, {"DA_ComboBox", "BF"}},
         "The answer \"BF\" must be one or more of the letters A to E, in alphabetical order "
         "with nothing between them!"},
        {{{"XXS_ComboBox", "7"}}, "Choice G cannot be blank!"},
        {{{"XXS_ComboBox", "11"}}, "\"No. of choices\" must be 2 to 10!"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        // Reloading row 3 discards the previous case's typing.
        clickRow(0, 2);
        for (const auto& [name, text] : c.typed)
            set(name, text);
        messages.clear();
        click(kUpdate[0]);
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        // The whole row is compared, so no column changed.
        EXPECT_EQ(stored("XuanZeTi", "BH = 3"), row);
    }
}

// A count no question can hold and a document that is not there used to be
// stored, and every later preview of a paper holding the question failed.
TEST_P(MaintenanceWindow, UpdateRefusesWhatEveryLaterPreviewWouldFailOn) {
    // The documents quoted by the seeded first row of page 5, so that only the edit under test can
    // fail the file checks.
    bank->addDoc("a1.doc");
    bank->addDoc("r.doc");
    // Worked cases: 6 sub-questions where at most 5 fit. A missing answer document. "../r.doc",
    // refused even though r.doc is in Doc, because the name leads out of the folder. A missing
    // question document. 11 blanks where at most 10 fit.
    const struct {
        int page;
        Inputs typed;
        const char* message;
    } cases[] = {
        {5,
         {{"WTS_ComboBox", "6"}},
         "A Type 6 question holds at most 5 sub-questions; \"No. of question\" is 6!"},
        {5, {{"DAWJ2_Edit", "missing.doc"}}, "File quoted by answer 2 not exist!"},
        {5, {{"TMWJ1_Edit", "../r.doc"}}, "File quoted by question not exist!"},
        {4, {{"TMWJ_Edit", "gone.doc"}}, "File quoted by question not exist!"},
        {1,
         {{"K_ComboBox", "11"}},
         "A fill-in-blank question holds at most 10 blanks; \"No. of blank\" is 11!"},
    };
    // Each case reloads row 1 of its page and must leave that table as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        enter(c.page);
        clickRow(c.page, 0);
        const QString before = dump(kTables[c.page]);
        for (const auto& [name, text] : c.typed)
            set(name, text);
        messages.clear();
        click(kUpdate[c.page]);
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(dump(kTables[c.page]), before);
    }
    // Ten blanks are within the rules.
    enter(1);
    // Ten blanks, the limit, is accepted, and K10 is written.
    clickRow(1, 0);
    set("K_ComboBox", "10");
    set("K_Edit10", "tenth");
    messages.clear();
    click(kUpdate[1]);
    EXPECT_EQ(messages.texts(), QStringList{"Update successful"});
    EXPECT_EQ(bank->text("SELECT K10 FROM TianKong WHERE BH = 1"), "tenth");
}

namespace {
// Runs openQuotedDocument without a window; TearDown only clears the open handler each test
// installs.
class QuotedDocumentsOpened : public test::OnBothKinds {
protected:
    void TearDown() override { setShellOpenHandler({}); }
};
} // namespace

// Instantiates the fixture's tests for the bank kinds the macro supplies.
TOLVANE_ON_BOTH_KINDS(QuotedDocumentsOpened);

// openQuotedDocument returns nullopt when the desktop took the file, and the message text when it
// refuses. The name is matched regardless of case, so "form.DOC" finds "Form.doc". Missing names
// and names leading out of the folder get the same message, and the desktop is never asked for
// them.
TEST_P(QuotedDocumentsOpened, TheDesktopGetsTheBanksDocumentAsAFileOfItsFolder) {
    test::TestBank bank(GetParam());
    test::MessageRecorder messages;
    QStringList opened;
    setShellOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    bank.addDoc("Form.doc", "the form");
    // The lookup ignores case, and nullopt means the file was handed over.
    EXPECT_EQ(bank::openQuotedDocument("form.DOC"), std::nullopt);
    ASSERT_EQ(opened.size(), 1);
    // The desktop gets the canonical path of the stored file, spelt with the file's own case.
    EXPECT_EQ(opened.first(), QFileInfo(bank.docFolder() + "Form.doc").canonicalFilePath());
    QFile file(opened.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reading the handed path back proves it is the bank's document itself.
    EXPECT_EQ(file.readAll(), QByteArray("the form"));

    opened.clear();
    EXPECT_EQ(bank::openQuotedDocument("gone.doc"),
              QString("The file \"gone.doc\" is not in the document folder Doc."));
    EXPECT_EQ(bank::openQuotedDocument("../Form.doc"),
              QString("The file \"../Form.doc\" is not in the document folder Doc."));
    // Neither refusal reached the desktop.
    EXPECT_TRUE(opened.isEmpty());
}

// The variables of fill-in-blank question 2, stored in BL, and its number setting for blank 1,
// stored in TKSZ, are not shown in the grid. An edit of the question's texts must keep them, and
// deleting the question must remove them too.
TEST_P(MaintenanceWindow, AQuestionsVariablesOutliveAnEditAndGoWithItsDeletion) {
    // The grid shows no variables: editing the question's texts keeps them,
    // and no edit is taken for another user's change.
    bank->exec("INSERT INTO BL (TypeID, BH, XH, MC, ZX, ZD, XS, FB, ZZ) VALUES "
               "(2, 2, 0, 'x', '1', '9', 0, 0, '')");
    // Blank 1 of question 2 gets the unit "kg".
    bank->exec("INSERT INTO TKSZ (BH, K, RC, RL, DW) VALUES (2, 1, '0.5', 0, 'kg')");
    enter(1);
    clickRow(1, 1);
    set("TM_Edit2", "Twice {x} is ___ and a ___.");
    set("K_Edit1", "{=2*x}");
    messages.clear();
    click(kUpdate[1]);
    EXPECT_EQ(messages.texts(), QStringList{"Update successful"});
    const auto store = db::Store::of(bank->connection());
    // Read through the store, which joins the question with its variables and blank settings.
    const db::Question edited = *store->question(2, 2);
    EXPECT_EQ(edited.text, "Twice {x} is ___ and a ___.");
    // Still the inserted x, with minimum 1 and maximum 9.
    EXPECT_EQ(edited.variables,
              (QList<db::Variable>{{"x", 1, 9, 0, db::Variable::Spread::Uniform, {}}}));
    // The unit is kept in the setting of blank 1.
    EXPECT_EQ(edited.as<db::FillInBlank>()->numbers.value(1).unit, "kg");

    // Reloads the row so the delete acts on question 2.
    clickRow(1, 1);
    messages.clear();
    messages.answer(QMessageBox::Yes);
    click(kDelete[1]);
    // The question is gone from the store, and so are its BL and TKSZ rows.
    EXPECT_FALSE(store->question(2, 2));
    EXPECT_EQ(bank->count("SELECT COUNT(*) FROM BL"), 0);
    EXPECT_EQ(bank->count("SELECT COUNT(*) FROM TKSZ"), 0);
}

// A question imported with no right choice keeps that answer through an
// edit; another question cannot be given it by hand.
TEST_P(MaintenanceWindow, AQuestionWithNoRightChoiceKeepsItThroughAnEdit) {
    // DA "-" marks a question stored with no right choice.
    bank->exec("INSERT INTO XuanZeTi (TypeID,TM,A,B,C,D,DA,CZ,NY) VALUES "
               "(1,'Which are prime: 4, 6, 8, 9?','4','6','8','9','-','1  Basics',13)");
    enter(0);
    clickRow(0, 2);
    // The window loads "-" as the answer rather than refusing it.
    EXPECT_EQ(get("DA_ComboBox"), "-");
    set("XXA_Edit", "four");
    click(kUpdate[0]);
    EXPECT_EQ(messages.texts(), QStringList{"Update successfull"});
    const Row row = stored("XuanZeTi", "BH = 3");
    EXPECT_EQ(row.at("A").toString(), "four");
    // An edit of another column keeps the "-" answer.
    EXPECT_EQ(row.at("DA").toString(), "-");

    // Row 2 had a real answer, so giving it "-" by hand is refused.
    clickRow(0, 1);
    set("DA_ComboBox", "-");
    messages.clear();
    click(kUpdate[0]);
    EXPECT_EQ(messages.texts(),
              QStringList{"The answer \"-\" says that no choice is right; it is stored only for a "
                          "question asked for as one!"});
}

// The matching page shows a row's items, answers and extra answers in the Matching editor, and
// only that row's. An answer duplicated among the extra answers is refused and nothing is written.
// A valid change rewrites the pairs, the extra answers and the difficulty of that row alone.
// Search by chapter and Delete then act on the right row.
TEST_P(MaintenanceWindow, AMatchingQuestionLoadsChangesAndUpdates) {
    const int page = bank::kMatchingPage;
    enter(page);
    EXPECT_EQ(w->ADOQuery1->sql(), "Select * from PeiDuiTi");
    clickRow(page, 0);
    // Row 1 stores "Rome" in Z1, its extra answer.
    EXPECT_EQ(w->Matching->extraAnswers(), QStringList{"Rome"});
    // Another row shows its own rows only.
    clickRow(page, 1);
    EXPECT_EQ(get("TH_Edit7"), "2");
    EXPECT_EQ(get("TX_ComboBox7"), "Matching");
    EXPECT_EQ(get("TM_Memo6"), "Match the plurals.");
    EXPECT_EQ(get("NY_ComboBox7"), "Medium");
    // Row 2's X columns become items and its Y columns their answers. Its Z1 is NULL, so it has no
    // extra answer.
    EXPECT_EQ(w->Matching->items(), (QStringList{"mouse", "goose"}));
    EXPECT_EQ(w->Matching->itemAnswers(), (QStringList{"mice", "geese"}));
    EXPECT_TRUE(w->Matching->extraAnswers().isEmpty());

    const auto store = db::Store::of(bank->connection());
    // A copy of row 1, compared at the end to show the Update did not touch it.
    const db::Question first = *store->question(7, 1);
    // Refused by the rules of every matching question, nothing written.
    test::fillMatching(w->Matching, {{"mouse", "mice"}, {"goose", "geese"}, {"child", "children"}},
                       {"Mice "});
    messages.clear();
    click(kUpdate[page]);
    // "Mice " counts as alike with "mice": the message quotes the trimmed text, and the comparison
    // ignores the case.
    EXPECT_EQ(messages.texts(),
              QStringList{"The answer of item 1 and extra answer 1 are alike (\"Mice\"); "
                          "every answer a student chooses from must differ!"});
    // The refused edit left row 2 with its two stored pairs.
    EXPECT_EQ(store->question(7, 2)->as<db::Matching>()->pairs.size(), 2);

    test::fillMatching(w->Matching, {{"mouse", "mice"}, {"goose", "geese"}, {"child", "children"}},
                       {"mouses"});
    set("NY_ComboBox7", "Hard");
    messages.clear();
    click(kUpdate[page]);
    EXPECT_EQ(messages.texts(), QStringList{"Update successful"});
    const db::Question changed = *store->question(7, 2);
    EXPECT_EQ(changed.as<db::Matching>()->pairs,
              (QList<db::MatchPair>{{"mouse", "mice"}, {"goose", "geese"}, {"child", "children"}}));
    EXPECT_EQ(changed.as<db::Matching>()->extraAnswers, QStringList{"mouses"});
    // "Hard" is stored as 14.
    EXPECT_EQ(changed.difficulty, 14);
    EXPECT_EQ(*store->question(7, 1), first) << "the other row untouched";
    EXPECT_EQ(titles(page).at(5), "Item 1") << "the grid keeps its titles";

    set("ZJ_ComboBox7", "1  Basics");
    // Only row 1 is filed under "1  Basics", so the search finds it and makes it current.
    click(kSearch[page]);
    EXPECT_EQ(grid(page)->model()->rowCount(), 1);
    EXPECT_EQ(get("TM_Memo6"), "Match the capitals.");
    // Deletes the current row, BH 1, and leaves BH 2.
    messages.answer(QMessageBox::Yes);
    click(kDelete[page]);
    EXPECT_FALSE(store->question(7, 1));
    EXPECT_TRUE(store->question(7, 2));
}

// Every question page has the "Variables" panel: it shows the question's
// variables, a list of values and how a range is drawn included, "Try"
// draws the editors' texts, and an Update writes the panel's variables.
TEST_P(MaintenanceWindow, TheVariablesPanelShowsTriesAndWritesAQuestionsVariables) {
    // Every question page has its own panel, indexed by tab.
    for (int page = 0; page < bank::kQuestionPages; ++page)
        EXPECT_NE(w->VariablesPanels[size_t(page)], nullptr) << page;
    const auto store = db::Store::of(bank->connection());
    // asRead is kept so updateQuestion can compare the question as read with the changed one.
    db::Question q = *store->question(2, 2);
    const db::Question asRead = q;
    q.text = "Twice {x} is ___, and a ___ of {y} and {z}.";
    q.as<db::FillInBlank>()->blanks = {"{=2*x}", "pot"};
    // Columns shown per variable: name, minimum, maximum, a fourth value, and the list of values
    // joined by "; ". y's first listed value, 0.1+0.2, is not exactly 0.3 as a double, but it
    // displays as "0.3".
    q.variables = {{"x", 1, 9, 0, db::Variable::Spread::Uniform, {}},
                   // A value whose text would round it.
                   {"y", 0.1, 8, 0, db::Variable::Spread::Uniform, {0.1 + 0.2, 4, 8}},
                   {"z", 1, 100, 1, db::Variable::Spread::LogUniform, {}}};
    {
        // Written inside a committed transaction before the row is loaded, so the window reads
        // these variables.
        db::SaveTransaction saving(bank->connection());
        store->updateQuestion(q, asRead);
        saving.commit();
    }
    enter(1);
    clickRow(1, 1);
    bank::VariablesPanel* panel = w->VariablesPanels[1];
    // Reads one panel row as text, with an absent cell read as an empty string.
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < panel->Variables_Table->columnCount(); ++c)
            cells << (panel->Variables_Table->item(r, c)
                          ? panel->Variables_Table->item(r, c)->text()
                          : QString());
        return cells;
    };
    EXPECT_EQ(row(0), (QStringList{"x", "1", "9", "0", ""}));
    // The list shows "0.3" though the stored value is 0.30000000000000004.
    EXPECT_EQ(row(1), (QStringList{"y", "0.1", "8", "0", "0.3; 4; 8"}));
    EXPECT_EQ(row(2), (QStringList{"z", "1", "100", "1", ""}));

    panel->Try_Button->click();
    const QString tried = panel->Try_Label->text();
    // "Try" fills the text from drawn values: x is one digit from 1 to 9, y one of its three
    // listed values, z a number. The tried text ends in a line break.
    EXPECT_TRUE(QRegularExpression("^Twice [1-9] is ___, and a ___ of (0\\.3|4|8) and [0-9.]+\\.\n")
                    .match(tried)
                    .hasMatch())
        << tried.toStdString();

    // Written back as read: the list, its every digit, and the spread
    // outlive an edit.
    set("TM_Edit2", "Twice {x} is ___, and a ___ of {y} and {z}!");
    messages.clear();
    click(kUpdate[1]);
    EXPECT_EQ(messages.texts(), QStringList{"Update successful"});
    // Equal in every digit, so the window writes back the values it read, not the rounded text it
    // shows.
    EXPECT_EQ(store->question(2, 2)->variables, q.variables);

    // Row 0, column 2 is x's maximum.
    panel->Variables_Table->item(0, 2)->setText("5");
    messages.clear();
    click(kUpdate[1]);
    EXPECT_EQ(messages.texts(), QStringList{"Update successful"});
    EXPECT_EQ(store->question(2, 2)->variables.value(0).maximum, 5);

    // Column 1 is x's minimum; text that is no number must be refused.
    panel->Variables_Table->item(0, 1)->setText("one");
    messages.clear();
    click(kUpdate[1]);
    EXPECT_EQ(messages.texts(), QStringList{"The minimum of variable x is no number."});
    // The refused Update left the minimum at 1.
    EXPECT_EQ(store->question(2, 2)->variables.value(0).minimum, 1);
}

// Pictures of the matching page with a question loaded, for looking at the
// layout; written only on request.
TEST_P(MaintenanceWindow, Screenshots) {
    // The folder comes from the environment; when the variable is unset, the test skips.
    const QString dir = qEnvironmentVariable("TOLVANE_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set TOLVANE_SCREENSHOTS to a folder to take them";
    enter(bank::kMatchingPage);
    clickRow(bank::kMatchingPage, 0);
    // A variable is typed into the panel by hand, so the picture shows a filled row.
    w->VariablesPanels[bank::kMatchingPage]->Variables_Table->setItem(0, 0,
                                                                      new QTableWidgetItem("g"));
    w->VariablesPanels[bank::kMatchingPage]->Variables_Table->setItem(
        0, 4, new QTableWidgetItem("9.8; 9.81; 9.79"));
    // grab renders the window into a pixmap, saved as a PNG file in the chosen folder.
    w->grab().save(QString("%1/maintenance-matching.png").arg(dir));
    enter(1);
    clickRow(1, 1);
    w->grab().save(QString("%1/maintenance-blank.png").arg(dir));
}
