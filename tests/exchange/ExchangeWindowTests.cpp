/*
 * Drives the import, export and maintenance windows through their widgets. A Chooser answers every
 * file dialog with a fixed path, and a MessageRecorder captures what would be shown to the user.
 * Each test builds a fresh TestBank. Import tests either write a file into a QTemporaryDir with
 * save or produce one from the demo course with demoExport, then click Browse or call loadFile,
 * and check the preview trees, the summary and the rows written. column reads one column of a tree
 * so a whole preview can be compared as one list. A modal dialog opened by a click is reached by a
 * zero-delay timer that runs inside that dialog's event loop.
 */
#include "bank/DemoCourse.h"
#include "bank/Export_Form.h"
#include "bank/Import_Form.h"
#include "bank/TiMuWH_Unit.h"
#include "core/FileChooser.h"
#include "db/Query.h"
#include "exchange/BankExchange.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"
#include "widgets/CheckTreeView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Answers every file chooser with one path while it lives, and keeps the
// requests.
struct Chooser {
    // Every request passed to the chooser is appended, so a test can check how many dialogs were
    // opened and whether each asked to save or to open.
    QList<FileRequest> requests;
    explicit Chooser(const QString& path) {
        // The lambda captures this, so the Chooser must outlive every click that opens a dialog;
        // the destructor clears the handler so a later test is not answered through a destroyed
        // object.
        setFileChooser([this, path](const FileRequest& r) {
            requests << r;
            return path;
        });
    }
    ~Chooser() { setFileChooser({}); }
};

// Writes the demo course into a throwaway bank and returns its export bytes, with documents not
// embedded. The source bank is gone on return, so these bytes are all that remains of it.
QByteArray demoExport(exchange::Format format = exchange::Format::MoodleXml) {
    test::TestBank source;
    bank::writeDemoCourse(source.connection());
    exchange::ExportOptions options;
    options.format = format;
    options.embedDocuments = false;
    return exchange::exportBank(source.connection(), source.dir() + "Doc", options).data;
}

// Writes data to name inside dir and returns the full path. The open result is not checked, so a
// failed write only shows up later as a failed read in the test.
QString save(const QTemporaryDir& dir, const char* name, const QByteArray& data) {
    QFile f(dir.filePath(QLatin1String(name)));
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return f.fileName();
}

// Only top-level items are visited; child rows of a tree are never collected.
QStringList column(const QTreeWidget* tree, int c) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(c);
    return out;
}

} // namespace

// The file holds an essay before any category, a category "Week 1", a shortanswer question and a
// matching question with no items to pair.
TEST(ImportWindow, PreviewsPerChapterAndTypeThenImportsWithTheChosenDefaults) {
    QTemporaryDir files;
    const QString path = save(files, "lms.xml", R"(<?xml version="1.0"?>
<quiz>
<question type="essay"><name><text>free</text></name><questiontext><text>No category here</text></questiontext></question>
<question type="category"><category><text>$course$/top/Week 1</text></category></question>
<question type="shortanswer"><name><text>sa</text></name><questiontext><text>Capital?</text></questiontext>
 <answer fraction="100"><text>Paris</text></answer></question>
<question type="matching"><name><text>m</text></name><questiontext><text>Match</text></questiontext></question>
</quiz>)");
    // Only chapter 1 exists beforehand, so the imported category "Week 1" is previewed as the next
    // number, "2  Week 1".
    test::TestBank bank;
    bank.exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics')");
    test::MessageRecorder messages;
    bank::TImport_Form form;
    Chooser chooser(path);
    form.Browse_Btn->click();
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_FALSE(chooser.requests[0].save);
    EXPECT_TRUE(chooser.requests[0].filter.contains("*.gift *.txt"));
    EXPECT_EQ(form.File_Edit->text(), path);
    // The essay that precedes every category is shown as "(no chapter)" until a default chapter is
    // chosen. The itemless matching question appears only in the left-out list.
    EXPECT_EQ(column(form.Preview_Tree, 0),
              (QStringList{"(no chapter)", "2  Week 1", "All chapters"}));
    EXPECT_EQ(column(form.LeftOut_Tree, 3),
              QStringList{"A matching question needs at least 2 items, each with its answer"});
    EXPECT_TRUE(form.Import_Btn->isEnabled());
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM ZhangJie"), 1); // a preview writes nothing

    // Choosing "1  Basics" as the default chapter relabels the uncategorised row at once, before
    // anything is written.
    form.ZJ_ComboBox->setCurrentIndex(form.ZJ_ComboBox->findData("1  Basics"));
    form.NY_ComboBox->setCurrentIndex(2);
    // Essay index 1 sends the essay to the type 4 table. The message counts it as "type 4 1", and
    // the YuanLiLunShu row confirms where it went.
    form.Essay_ComboBox->setCurrentIndex(1);
    EXPECT_EQ(column(form.Preview_Tree, 0),
              (QStringList{"1  Basics", "2  Week 1", "All chapters"}));
    form.Import_Btn->click();
    // Two questions are imported: the shortanswer as fill-in-blank and the essay as type 4. The
    // matching question is the one left out.
    EXPECT_EQ(messages.texts(),
              QStringList{"Imported 2 questions (multiple choice 0, fill-in-blank 1, type 3 0, "
                          "type 4 1, type 5 0, type 6 0, matching 0); left out 1."});
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(bank.rows("SELECT TM, NY, CZ FROM YuanLiLunShu"),
              QStringList{"No category here|14|1  Basics"});
    EXPECT_EQ(bank.rows("SELECT TM, K1, CZ FROM TianKong"),
              QStringList{"Capital?|Paris|2  Week 1"});
}

// Each path gives contents that cannot be previewed. Each case must produce exactly one message, a
// disabled Import button and an empty preview.
TEST(ImportWindow, AnUnreadableFileIsReportedAndNothingCanBeImported) {
    QTemporaryDir files;
    const struct {
        QString path;
        QString says;
    } cases[] = {
        {save(files, "bad.xml", "<quiz>\n<question type=\"essay\">\n"),
         "not well-formed XML at line 3"},
        // A device is read no further than an import may be long.
        {"/dev/zero", "\"/dev/zero\" is larger than 256 MB; split it and import the parts."},
    };
    test::TestBank bank;
    for (const auto& c : cases) {
        test::MessageRecorder messages;
        bank::TImport_Form form;
        // loadFile reads the path directly, so no file dialog and no Chooser is involved.
        form.loadFile(c.path);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.contains(c.says)) << messages.last().text.toStdString();
        EXPECT_FALSE(form.Import_Btn->isEnabled());
        EXPECT_EQ(form.Preview_Tree->topLevelItemCount(), 0);
    }
}

// The bank fails while the questions are written: the error is shown, the
// window stays open and nothing is taken for imported.
TEST(ImportWindow, ABankErrorAtImportIsShownAndTheWindowStaysOpen) {
    QTemporaryDir files;
    // Two GIFT questions: an essay with an empty answer block, and a shortanswer with Paris as its
    // answer.
    const QString path = save(files, "two.gift", "First essay{}\n\nCapital?{=Paris}\n");
    test::TestBank bank;
    test::MessageRecorder messages;
    bank::TImport_Form form;
    form.loadFile(path);
    ASSERT_TRUE(form.Import_Btn->isEnabled());
    // The essay table is dropped after the preview succeeded, so only the write can fail.
    bank.exec("DROP TABLE JianDaTi");

    form.Import_Btn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(messages.last().text.contains("JianDaTi")) << messages.last().text.toStdString();
    EXPECT_FALSE(form.importDone());
    EXPECT_NE(form.result(), QDialog::Accepted);
    // The fill-in-blank question is absent too, so the failed essay write leaves no part of the
    // file in the bank.
    EXPECT_EQ(bank.count("SELECT COUNT(*) FROM TianKong"), 0);
}

TEST(MaintenanceWindow, ImportFromTheWindowRefreshesTheGridAndChapterLists) {
    QTemporaryDir files;
    const QString path = save(files, "demo.xml", demoExport());
    test::TestBank bank;
    test::MessageRecorder messages;
    bank::TForm1 window;
    window.show();
    // The window starts on an empty bank, so every row counted afterwards comes from the import.
    ASSERT_EQ(window.ADOQuery1->recordCount(), 0);
    Chooser chooser(path);
    bool sawDialog = false;
    // Clicking Import_BitBtn opens the import form modally and blocks. This timer fires inside
    // that modal loop, finds the form as the active modal widget, browses (answered by the
    // Chooser) and imports. A failed ASSERT here only returns from the lambda, so sawDialog stays
    // false and the check after the click reports it.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<bank::TImport_Form*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        sawDialog = true;
        form->Browse_Btn->click();
        form->Import_Btn->click();
    });
    window.findChild<QPushButton*>("Import_BitBtn")->click();
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(messages.count(), 1);
    // The page in view ("Type 3") shows the imported questions at once.
    EXPECT_EQ(window.ADOQuery1->recordCount(), bank.count("SELECT COUNT(*) FROM JianDaTi"));
    EXPECT_GT(window.ADOQuery1->recordCount(), 0);
    // The chapter combo holds one entry per ZhangJie row, so chapters created by the import appear
    // without reopening the window.
    EXPECT_EQ(window.ZJ_ComboBox3->count(), bank.count("SELECT COUNT(*) FROM ZhangJie"));
}

TEST(ExportWindow, ExportsTheTickedChaptersInTheChosenFormat) {
    test::TestBank bank;
    bank::writeDemoCourse(bank.connection());
    QTemporaryDir files;
    const QString path = files.filePath("out.gift");
    test::MessageRecorder messages;
    bank::TExport_Form form;
    ASSERT_GT(form.ZJ_CT->topLevelItemCount(), 2);

    // Nothing ticked: nothing to export.
    form.ZJ_CT->SetAllStates(widgets::csUnchecked);
    Chooser chooser(path);
    form.Gift_RadioButton->setChecked(true);
    // Choosing GIFT disables embedding, because that option is not offered for this format.
    EXPECT_FALSE(form.Embed_CheckBox->isEnabled());
    form.Browse_Btn->click();
    EXPECT_TRUE(chooser.requests.at(0).save);
    EXPECT_EQ(form.File_Edit->text(), path);
    form.Export_Btn->click();
    EXPECT_EQ(messages.texts(), QStringList{"Tick the chapters to export."});
    EXPECT_FALSE(QFile::exists(path));

    // The first chapter with its sections.
    QTreeWidgetItem* first = form.ZJ_CT->topLevelItem(0);
    // ToggleNode ticks the first chapter together with its sections; every other chapter stays
    // unticked.
    form.ZJ_CT->ToggleNode(first);
    form.Export_Btn->click();
    ASSERT_EQ(messages.count(), 2);
    EXPECT_TRUE(
        messages.last().text.contains(QRegularExpression("Exported [1-9][0-9]* questions")));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QString gift = QString::fromUtf8(out.readAll());
    // The ticked chapter appears as a GIFT category. No other top-level chapter name appears
    // anywhere in the output.
    EXPECT_TRUE(gift.contains("$CATEGORY: $course$/top/" + first->text(0)));
    for (int i = 1; i < form.ZJ_CT->topLevelItemCount(); ++i)
        EXPECT_FALSE(gift.contains(form.ZJ_CT->topLevelItem(i)->text(0)));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The preview is made again for each option from what was read when the file
// was chosen: neither the file nor the bank is read again.
TEST(ImportWindow, AChangeOfOptionPreviewsWithoutReadingTheBankAgain) {
    QTemporaryDir files;
    // Three essays, the last one matching a type 3 question already in the bank.
    const QString path = save(files, "two.gift", "First essay{}\n\nSecond essay{}\n\nKnown{}\n");
    test::TestBank bank;
    bank.exec("INSERT INTO JianDaTi (TypeID, TM) VALUES (3, 'Known')");
    test::MessageRecorder messages;
    bank::TImport_Form form;
    form.loadFile(path);
    // Essays default to type 3, so "Known" is left out as a duplicate of the existing row.
    EXPECT_EQ(column(form.LeftOut_Tree, 3), QStringList{"the question already exists (Type 3)"});

    // Another program holds the bank whole: a read would now fail.
    db::Connection other;
    other.open(bank.bankPath());
    other.execScript("BEGIN EXCLUSIVE");
    QFile::remove(path);
    form.Essay_ComboBox->setCurrentIndex(1); // essays as Type 4
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(form.Summary_Label->text().contains("3 questions to import"))
        << form.Summary_Label->text().toStdString();
    // Duplicates were looked up among the type 3 questions read at load. As type 4 nothing
    // matches, so all three questions count.
    EXPECT_TRUE(form.LeftOut_Tree->topLevelItemCount() == 0); // "Known" is no Type 4 yet
    // Rolling back ends the exclusive transaction before the test bank is torn down.
    other.rollback();
}

// A page of a thousand questions in view keeps no read open between a
// person's actions, so another program's import commits.
TEST(MaintenanceWindow, AnotherProgramImportsWhileAPageOfAThousandQuestionsIsShown) {
    test::TestBank bank;
    // The recursive CTE inserts 1000 type 3 rows, named "Question 1" to "Question 1000".
    bank.exec("INSERT INTO JianDaTi (TypeID, TM) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
              "SELECT i + 1 FROM n WHERE i < 1000) SELECT 3, 'Question ' || i FROM n");
    test::MessageRecorder messages;
    bank::TForm1 window;
    window.show();
    // Processing events lets the window load its first page before the check.
    QApplication::processEvents();
    // canFetchMore being true means the model has rows it has not read yet, which is the situation
    // under test.
    ASSERT_TRUE(window.ADOQuery1->canFetchMore()) << "the page holds rows not yet read";

    db::Connection other;
    other.open(bank.bankPath());
    exchange::ImportOptions options;
    // With no lock wait, the import fails at once if the window holds a read open, instead of
    // waiting it out.
    options.lockWaitMs = 0;
    const Outcome<exchange::ImportReport> report =
        exchange::importFile(other, bank.dir() + "Doc", "Imported meanwhile{}\n", options);
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    EXPECT_EQ(report->total(), 1);

    // Reading the rest now sees 1001 rows: the 1000 inserted plus the one imported meanwhile.
    window.ADOQuery1->fetchAll();
    EXPECT_EQ(window.ADOQuery1->recordCount(), 1001);
    EXPECT_EQ(messages.count(), 0);
}
