// "Answer Sheets..." on the saved-papers page: the window asks for the
// folder, copies or a class list, size and ID digits, and the sheets of the
// selected paper are written and stored as the command line writes them.
#include "app/Main_Form.h"
#include "core/RateProcess_Form.h"
#include "core/Session.h"
#include "db/Store.h"
#include "sheets/AnswerSheets_Form.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Sets the session globals the main window reads (user, permission, progress form), seeds one
// paper, then builds and shows the main window; the destructor undoes these steps in reverse order
// and puts back the defaults they changed.
struct WindowFixture {
    test::TestBank bank;
    test::MessageRecorder messages;
    // The fixture owns the progress form; the global `RateProcess_F` only points at it and is
    // cleared in the destructor before the form is destroyed.
    std::unique_ptr<TRateProcess_F> progress = std::make_unique<TRateProcess_F>();
    std::unique_ptr<TMain_F> main;
    QTemporaryDir out;

    // Paper "P1": three multiple-choice questions and a written one.
    WindowFixture() {
        CurrentUserName = "admin";
        CurrentPermission = 1;
        RateProcess_F = progress.get();
        // Shortens the progress form's finishing pause to 10 ms so the tests do not wait; the
        // destructor sets it back to 1000.
        TRateProcess_F::setFinishPauseMsForTests(10);
        // Three multiple-choice questions with BH 1, 2 and 3, all with answer 'A'.
        for (int i = 1; i <= 3; ++i)
            bank.exec(QString("INSERT INTO XuanZeTi (BH, TypeID, TM, A, B, C, D, E, DA, NY) "
                              "VALUES (%1, 1, 'Q%1', 'a', 'b', 'c', 'd', 'e', 'A', 12)")
                          .arg(i));
        bank.exec("INSERT INTO JianDaTi (BH, TypeID, TM, DA, NY, CZ) VALUES (1, 3, 'Why', 'So', "
                  "12, '1')");
        bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('P1', 'admin', 'Easy')");
        // Links P1 to the three choice questions and the written one, with FZ values 2, 2, 2 and
        // 4.
        bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('P1', 1, 1, 2), ('P1', 1, 2, "
                  "2), ('P1', 1, 3, 2), ('P1', 3, 1, 4)");
        // The window is built only after the rows exist, so it opens with P1 as `CurrentTestID`,
        // which the second test asserts without selecting anything.
        main = std::make_unique<TMain_F>();
        main->resize(1000, 700);
        main->show();
    }
    ~WindowFixture() {
        // Clears the injected asker so later tests do not reuse this fixture's lambda, which
        // refers to the fixture.
        sheets::setAnswerSheetsAsker({});
        main.reset();
        RateProcess_F = nullptr;
        TRateProcess_F::setFinishPauseMsForTests(1000);
    }
};

} // namespace

// Builds the window directly from a default choice, with no main window, and reads back what the
// user set.
TEST(AnswerSheetsWindow, AsksWhatToPrintAndGivesItBack) {
    sheets::SheetsChoice defaults;
    defaults.folder = "/tmp";
    sheets::TAnswerSheets_F window(defaults);
    EXPECT_EQ(window.objectName(), "TAnswerSheets_F");
    EXPECT_TRUE(window.Copies_RB->isChecked());
    EXPECT_FALSE(window.ClassList_Edit->isEnabled());
    EXPECT_EQ(window.IdDigits_SE->value(), 8);
    EXPECT_EQ(window.IdDigits_SE->maximum(), 12);

    // Choosing a class list enables its file field and disables the copies count; the two modes
    // exclude each other.
    window.ClassList_RB->setChecked(true);
    EXPECT_TRUE(window.ClassList_Edit->isEnabled());
    EXPECT_FALSE(window.Copies_SE->isEnabled());
    // The surrounding spaces are trimmed in `choice()`, and the shown size "Letter" comes back as
    // "letter".
    window.ClassList_Edit->setText(" class.csv ");
    window.Size_CBB->setCurrentIndex(window.Size_CBB->findText("Letter"));
    window.IdDigits_SE->setValue(6);
    const sheets::SheetsChoice c = window.choice();
    EXPECT_TRUE(c.byClassList);
    EXPECT_EQ(c.classList, "class.csv");
    EXPECT_EQ(c.size, "letter");
    EXPECT_EQ(c.idDigits, 6);
    // With a class list, the request names the list as its students and asks for 0 copies.
    const sheets::SheetsRequest r = sheets::sheetsRequestOf(c, "P1", 0, std::nullopt);
    EXPECT_EQ(r.students, "class.csv");
    EXPECT_EQ(r.copies, 0);
    EXPECT_FALSE(r.scoreBoxes);

    // Half marks go with score boxes only.
    EXPECT_EQ(window.ScoreBoxes_CB->objectName(), "ScoreBoxes_CB");
    EXPECT_EQ(window.HalfMarks_CB->objectName(), "HalfMarks_CB");
    EXPECT_FALSE(window.HalfMarks_CB->isEnabled());
    window.ScoreBoxes_CB->setChecked(true);
    EXPECT_TRUE(window.HalfMarks_CB->isEnabled());
    window.HalfMarks_CB->setChecked(true);
    const sheets::SheetsRequest scored =
        sheets::sheetsRequestOf(window.choice(), "P1", 0, std::nullopt);
    EXPECT_TRUE(scored.scoreBoxes);
    EXPECT_TRUE(scored.halfMarks);
    // Once score boxes are off, `halfMarks` is false in the choice, even though the half-marks box
    // itself was left checked.
    window.ScoreBoxes_CB->setChecked(false);
    EXPECT_FALSE(window.choice().halfMarks);
}

TEST(AnswerSheetsWindow, TheSavedPapersPagePrintsTheSelectedPapersSheets) {
    WindowFixture f;
    papers::TAvailablePapersPage& page = *f.main->AvailablePage;
    EXPECT_EQ(page.Sheets_FBtn->objectName(), "Sheets_FBtn");
    EXPECT_EQ(page.Sheets_FBtn->text(), "Answer Sheets...");
    ASSERT_EQ(f.main->CurrentTestID, "P1");

    // With 2 versions and 5 copies, the pages alternate versions 0, 1, 0, 1, 0, as checked below.
    page.Versions_FSE->setValue(2);
    // Stands in for the dialog: it returns the window's defaults with the output folder and 5
    // copies.
    sheets::setAnswerSheetsAsker([&](const sheets::SheetsChoice& defaults) {
        sheets::SheetsChoice c = defaults;
        c.folder = f.out.path();
        c.copies = 5;
        return std::optional<sheets::SheetsChoice>(c);
    });
    page.Sheets_FBtn->click();
    ASSERT_EQ(f.messages.count(), 1);
    const QString pdf = QDir(f.out.path()).filePath("P1-sheets.pdf");
    EXPECT_EQ(f.messages.last().caption, "Answer Sheets");
    EXPECT_EQ(f.messages.last().text, "Answer sheets for 5 copies (5 pages) written:\n" + pdf);
    EXPECT_TRUE(QFile::exists(pdf));
    const QList<db::SheetSet> sets = db::Store::of(f.bank.connection())->sheetSets("P1");
    ASSERT_EQ(sets.size(), 1);
    QList<int> versions;
    for (const db::SheetPage& p : sets[0].pages)
        versions << p.version;
    EXPECT_EQ(versions, (QList<int>{0, 1, 0, 1, 0}));

    // Refused: the same files again, and a class list asked for but not
    // named. Nothing more is stored.
    f.messages.clear();
    // The same asker again, without `replace`, hits the PDF already written and is refused.
    page.Sheets_FBtn->click();
    ASSERT_EQ(f.messages.count(), 1);
    EXPECT_TRUE(f.messages.last().text.contains("already exists"));
    sheets::setAnswerSheetsAsker([&](const sheets::SheetsChoice& defaults) {
        sheets::SheetsChoice c = defaults;
        c.folder = f.out.path();
        c.byClassList = true;
        // `replace` gets past the existing-file check, so the refusal comes from the empty
        // class-list name.
        c.replace = true;
        return std::optional<sheets::SheetsChoice>(c);
    });
    page.Sheets_FBtn->click();
    EXPECT_TRUE(f.messages.last().text.startsWith("Choose the class list"));
    EXPECT_EQ(db::Store::of(f.bank.connection())->sheetSets("P1").size(), 1);
}
