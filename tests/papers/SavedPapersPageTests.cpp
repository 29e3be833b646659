// The saved-papers page in the main window, and the three document buttons
// of the main window rendering into the recording word processor.
#include "app/Main_Form.h"
#include "core/RateProcess_Form.h"
#include "core/Session.h"
#include "db/Store.h"
#include "papers/SaveFiles_Form.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/RecordingWord.h"
#include "tests/support/TestBank.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tolvane;
using docs::RecordingWordApplication;

namespace {

// Hands every rendering the one recording application of a test.
class SharedWord : public docs::WordApplication {
public:
    explicit SharedWord(RecordingWordApplication& word) : m_word(word) {}
    void connect() override { m_word.connect(); }
    docs::WordDocument& addDocument() override { return m_word.addDocument(); }
    void setCheckSpellingAsYouType(bool on) override { m_word.setCheckSpellingAsYouType(on); }
    void setCheckGrammarAsYouType(bool on) override { m_word.setCheckGrammarAsYouType(on); }
    void setVisible(bool visible) override { m_word.setVisible(visible); }
    void disconnect() override { m_word.disconnect(); }

private:
    // Held by reference, not owned. The fixture's recording must outlive every SharedWord that the
    // factory returns.
    RecordingWordApplication& m_word;
};

// The factory runs once per rendering and wraps the same recording each time, so documentCount on
// the fixture's recording counts every document that previews and answer saves write during a
// test.
void renderInto(TMain_F& main, RecordingWordApplication& word) {
    main.setWordApplicationFactory([&word] { return std::make_unique<SharedWord>(word); });
}

// Members are built in order: bank, recorder, progress, window, then recording. The constructor
// fills the bank and sets the globals before it creates the window, which reads the papers as it
// opens.
struct PageFixture {
    test::TestBank bank;
    test::MessageRecorder messages;
    // Installed as the global RateProcess_F in the constructor. Tests read its visibility to check
    // that a rendering closed the progress window.
    std::unique_ptr<TRateProcess_F> progress = std::make_unique<TRateProcess_F>();
    std::unique_ptr<TMain_F> main;
    RecordingWordApplication recording;
    // Tests read what the renderings wrote through this pointer. Only the pause test swaps in
    // applications of its own.
    RecordingWordApplication* word = &recording;

    // Papers "P1" (two questions), "P2" (one) and "P3" (none listed), in
    // this stored order.
    explicit PageFixture(test::BankKind kind = test::BankKind::File) : bank(kind) {
        // These are process-wide globals, so every fixture sets them again rather than relying on
        // an earlier test.
        CurrentUserName = "admin";
        CurrentPermission = 1;
        RateProcess_F = progress.get();
        // Shortens the pause the progress window takes at its end to 10 ms so tests run quickly.
        // The destructor restores 1000 ms, and the pause test raises it to 300 ms.
        TRateProcess_F::setFinishPauseMsForTests(10);
        // Question 1 of type 3 answers "So" and question 2 of type 5 answers "Thus". The
        // answer-list checks look for these two strings.
        bank.exec("INSERT INTO JianDaTi (BH, TypeID, TM, DA, NY, CZ) VALUES (1, 3, 'Why', 'So', "
                  "12, '1')");
        bank.exec("INSERT INTO YuanLiLunShu (BH, TypeID, TM, DA, NY, CZ) VALUES (2, 5, 'How', "
                  "'Thus', 12, '1')");
        // The stored order P1, P2, P3 gives grid rows 0, 1 and 2 for clickRow.
        bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('P1', 'admin', 'Easy'), ('P2', "
                  "'lecturer', 'Hard'), ('P3', 'admin', 'Medium')");
        // P1 holds type 3 #1 worth 4 and type 5 #2 worth 6. P2 holds type 3 #1 worth 9. P3 has no
        // rows, so selecting it empties the question list.
        bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('P1', 3, 1, 4), ('P1', 5, 2, "
                  "6), ('P2', 3, 1, 9)");
        main = std::make_unique<TMain_F>();
        renderInto(*main, recording);
        // Gives the grid a real size, so the cell rectangles that clickRow aims at lie inside the
        // viewport.
        main->resize(1000, 700);
        main->show();
    }
    ~PageFixture() {
        // The window must go first. Members are destroyed in reverse order, which would destroy
        // recording before main while the window's factory still refers to it, and progress before
        // the window that uses the global pointing at it.
        main.reset();
        // Clears the global before progress is destroyed, so it never points at a deleted window.
        RateProcess_F = nullptr;
        TRateProcess_F::setFinishPauseMsForTests(1000);
    }
    papers::TAvailablePapersPage& page() { return *main->AvailablePage; }
    // Sends a real mouse click to the centre of the row's first cell. The tests show that only a
    // click changes CurrentTestID; moving the selection with the keyboard does not.
    void clickRow(int row) {
        widgets::TDBGrid* grid = page().SJ_DBG;
        const QRect rect = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Joins the displayed text of each column with '|' for every record, e.g. "P1|Type 3|1|4".
    // Returns an empty list when the query is null or closed.
    QStringList questionRows() {
        QStringList rows;
        db::Query* q = page().SJT_ADOQ();
        for (int r = 0; q && q->isOpen() && r < q->recordCount(); ++r) {
            QStringList fields;
            for (int c = 0; c < q->columnNames().size(); ++c)
                fields << db::Query::displayText(q->value(r, c));
            rows << fields.join('|');
        }
        return rows;
    }
};

} // namespace

// Each TEST_P below runs once for each bank kind, which the fixture receives through GetParam.
class SavedPapersPageOnBank : public test::OnBothKinds {};
TOLVANE_ON_BOTH_KINDS(SavedPapersPageOnBank);

TEST_P(SavedPapersPageOnBank, OpensListingThePapersAndTheFirstPapersQuestions) {
    PageFixture f(GetParam());
    papers::TAvailablePapersPage& p = f.page();
    // On opening, the saved-papers page is the page the tab control shows.
    EXPECT_EQ(f.main->SJ_PC->currentWidget(), &p);
    EXPECT_EQ(p.objectName(), "XYSJ_TS");
    EXPECT_EQ(p.SJT_L->text(), "Questions in Test");
    EXPECT_EQ(p.YLSJ_FBtn->text(), "Preview Test");
    EXPECT_EQ(p.SCSJ_FBtn->text(), "Delete Test");
    EXPECT_EQ(p.BCDA_FBtn->text(), "Save Answers");
    EXPECT_EQ(p.SJ_ADOQ()->columnNames(), (QStringList{"Test_ID", "Test_Creator", "Difficulty"}));
    EXPECT_EQ(p.SJ_ADOQ()->recordCount(), 3);
    // The first listed paper is selected as soon as the window opens, without a click.
    EXPECT_EQ(f.main->CurrentTestID, "P1");
    EXPECT_EQ(p.SJT_ADOQ()->columnNames(),
              (QStringList{"Test_ID", "Question_Type", "Question_ID", "Question_Mark"}));
    // The stored type name: the YuanLiLunShu question reads "Type 5".
    EXPECT_EQ(f.questionRows(), (QStringList{"P1|Type 3|1|4", "P1|Type 5|2|6"}));
    EXPECT_EQ(f.messages.count(), 0);
}

TEST_P(SavedPapersPageOnBank, OnlyAClickSelectsAPaperNotTheKeyboard) {
    PageFixture f(GetParam());
    papers::TAvailablePapersPage& p = f.page();
    f.clickRow(1);
    EXPECT_EQ(f.main->CurrentTestID, "P2");
    EXPECT_EQ(f.questionRows(), QStringList{"P2|Type 3|1|9"});

    p.SJ_DBG->setFocus();
    // Down moves the grid's highlight to P3, but CurrentTestID and the question list stay on P2.
    QTest::keyClick(p.SJ_DBG, Qt::Key_Down);
    EXPECT_EQ(p.SJ_DBG->selectedText(0), "P3");
    EXPECT_EQ(f.main->CurrentTestID, "P2");
    EXPECT_EQ(f.questionRows(), QStringList{"P2|Type 3|1|9"});

    // Preview still renders the paper last clicked.
    p.YLSJ_FBtn->click();
    ASSERT_EQ(f.word->documentCount(), 1);
    // "So" is the only answer P2 has. "Thus" belongs only to P1, so its absence shows that P2 was
    // rendered.
    EXPECT_TRUE(f.main->AnswerList->contains(docs::AnswerLine::answer("So")));
    EXPECT_FALSE(f.main->AnswerList->contains(docs::AnswerLine::answer("Thus")));

    // Clicking the paper already shown reloads nothing; another one does.
    f.clickRow(2);
    EXPECT_EQ(f.main->CurrentTestID, "P3");
    // P3 has no SJT rows, so its question list is empty.
    EXPECT_TRUE(f.questionRows().isEmpty());
}

TEST_P(SavedPapersPageOnBank, DeleteTakesTheSelectedRowAndBothTables) {
    PageFixture f(GetParam());
    papers::TAvailablePapersPage& p = f.page();
    // Selected by the keyboard: Delete still takes it.
    p.SJ_DBG->setFocus();
    QTest::keyClick(p.SJ_DBG, Qt::Key_Down);
    // The Cancel answer refuses the confirmation. The message is still recorded, but SJ keeps all
    // three papers.
    f.messages.answer(QMessageBox::Cancel);
    p.SCSJ_FBtn->click();
    ASSERT_EQ(f.messages.count(), 1);
    EXPECT_EQ(f.messages.last().text, "Warning: Deletion is non-restorable, confirm deletion?");
    EXPECT_EQ(f.messages.last().caption, "Confirm deletion");
    EXPECT_EQ(f.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(f.messages.last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJ"), 3);

    f.messages.clear();
    // This time the confirmation goes ahead, and deletion follows with a success message after the
    // warning.
    p.SCSJ_FBtn->click();
    EXPECT_EQ(f.messages.texts(), (QStringList{"Warning: Deletion is non-restorable, confirm "
                                               "deletion?",
                                               "Test deleted successfully!"}));
    EXPECT_EQ(f.messages.last().caption, "Deletion successful");
    EXPECT_EQ(f.messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJ WHERE SJDH='P2'"), 0);
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJT WHERE SJDH='P2'"), 0);
    // Only P1's two question rows remain in SJT.
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJT"), 2);
    // The page is opened again: the first paper is selected once more.
    EXPECT_EQ(p.SJ_ADOQ()->recordCount(), 2);
    EXPECT_EQ(f.main->CurrentTestID, "P1");
}

TEST_P(SavedPapersPageOnBank, AfterTheLastPaperIsDeletedItsIdentifierStays) {
    PageFixture f(GetParam());
    // Leaves P3 as the only paper, and it has no questions.
    f.bank.exec("DELETE FROM SJ WHERE SJDH <> 'P3'");
    f.bank.exec("DELETE FROM SJT");
    // Reopening the page selects P3 because it is now the first row.
    f.main->XYSJ_FBtnClick();
    ASSERT_EQ(f.main->CurrentTestID, "P3");
    f.page().SCSJ_FBtn->click();
    EXPECT_EQ(f.messages.last().text, "Test deleted successfully!");
    EXPECT_EQ(f.page().SJ_ADOQ()->recordCount(), 0);
    // The grid is empty, yet CurrentTestID still holds the deleted paper's identifier.
    EXPECT_EQ(f.main->CurrentTestID, "P3");
    EXPECT_TRUE(f.questionRows().isEmpty());

    // Once more: reported as deleted, though nothing is left to delete.
    f.messages.clear();
    f.page().SCSJ_FBtn->click();
    EXPECT_EQ(f.messages.last().text, "Test deleted successfully!");

    // The preview of the paper that is gone: the title lines only.
    f.page().YLSJ_FBtn->click();
    ASSERT_EQ(f.word->documentCount(), 1);
    // "\r" separates the paragraphs: a title line, a line of blanks to fill in, and an empty body.
    EXPECT_EQ(f.word->lastDocument().text(),
              "English Final Test\rCourse________  Name___________ Score_____ \r \r");
    EXPECT_TRUE(f.main->AnswerList->isEmpty());
}

TEST(SavedPapersPage, AFailedDeleteLeavesPaperAndQuestionsTogether) {
    PageFixture f;
    // The trigger aborts every delete on SJT. The P1 row surviving in SJ shows that the two tables
    // are deleted together or not at all.
    f.bank.exec("CREATE TRIGGER keep BEFORE DELETE ON SJT BEGIN SELECT RAISE(ABORT, 'kept'); END");
    f.page().SCSJ_FBtn->click();
    // Two messages: the confirmation, then the error.
    ASSERT_EQ(f.messages.count(), 2);
    EXPECT_EQ(f.messages.last().text, "Unknow error in deleting question!");
    EXPECT_EQ(f.messages.last().caption, "Deletion failed");
    EXPECT_EQ(f.messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJ WHERE SJDH='P1'"), 1);
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJT WHERE SJDH='P1'"), 2);
}

TEST_P(SavedPapersPageOnBank, WithNoPaperEverSelectedPreviewAndDeleteDoNothing) {
    PageFixture f(GetParam());
    f.bank.exec("DELETE FROM SJ");
    f.bank.exec("DELETE FROM SJT");
    // A main window that never saw a paper.
    f.main = std::make_unique<TMain_F>();
    renderInto(*f.main, f.recording);
    f.main->show();
    EXPECT_TRUE(f.main->CurrentTestID.isEmpty());

    f.page().SCSJ_FBtn->click();
    // Only the confirmation appears. No success or failure message follows when there is no
    // identifier.
    EXPECT_EQ(f.messages.texts(),
              QStringList{"Warning: Deletion is non-restorable, confirm deletion?"});

    f.messages.clear();
    f.page().YLSJ_FBtn->click();
    ASSERT_EQ(f.messages.count(), 1);
    EXPECT_EQ(f.messages.last().text,
              "No test paper selected yet, please select a test paper first!");
    // The refusal is shown without the error icon, and the progress window never appears.
    EXPECT_NE(f.messages.last().icon, MsgIcon::Error);
    EXPECT_FALSE(f.progress->isVisible());
}

TEST_P(SavedPapersPageOnBank, PreviewFillsTheAnswersThatBothAnswerButtonsWrite) {
    PageFixture f(GetParam());
    TMain_F& m = *f.main;
    m.AvailablePage->YLSJ_FBtn->click();
    ASSERT_EQ(f.word->documentCount(), 1);
    using L = docs::AnswerLine;
    // Each group of questions adds a heading line followed by one answer line per question, in the
    // paper's order.
    EXPECT_EQ(*m.AnswerList,
              (docs::AnswerLines{L::heading("3. Type 3 (1 Questions, Each 4 Mark, Total 4 Marks)"),
                                 L::answer("So"),
                                 L::heading("4. Type 4 Question(1 Questions, Each 6 Mark, Total "
                                            "6 Marks)"),
                                 L::answer("Thus")}));
    EXPECT_FALSE(f.progress->isVisible());

    m.AvailablePage->BCDA_FBtn->click();
    m.AutoGenPage->YLDA_FBtn->click();
    // Save Answers and the auto-generation page's answer preview each write one document from the
    // same AnswerList, so documents 1 and 2 have equal paragraphs.
    ASSERT_EQ(f.word->documentCount(), 3);
    EXPECT_EQ(f.word->document(1).caption(), "Tolvane Test Answers");
    EXPECT_EQ(f.word->document(1).paragraphs(), f.word->document(2).paragraphs());
    EXPECT_EQ(f.messages.count(), 0);

    // Opening the page again throws the answers away.
    m.XYSJ_FBtn->click();
    EXPECT_TRUE(m.AnswerList->isEmpty());
    // With AnswerList empty, Save Answers refuses with an error and writes nothing, so the count
    // stays at 3.
    m.AvailablePage->BCDA_FBtn->click();
    EXPECT_EQ(f.messages.last().text, "Answers not generated yet, please preview test first!");
    EXPECT_EQ(f.messages.last().caption, "Answers not generated");
    EXPECT_EQ(f.messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(f.word->documentCount(), 3);
}

TEST_P(SavedPapersPageOnBank, TheAutoGenerationPreviewRendersTheDrawnPaper) {
    PageFixture f(GetParam());
    TMain_F& m = *f.main;
    m.ZDSJ_FBtn->click();
    // Two asked for, one drawn: the bank fell short. The heading counts the
    // one the paper prints.
    m.findChild<widgets::TFlatSpinEditInteger*>("JDTRY_FSE")->setValue(2);
    // The spin boxes are found by object name. The mark of 50 set here shows up in the heading
    // below.
    m.findChild<widgets::TFlatSpinEditInteger*>("JDTZDFZ_FSE")->setValue(50);
    // GeneratedTest is set directly instead of being drawn from the bank.
    m.GeneratedTest = {{3, 1}, {0, 0}};
    m.AutoGenPage->ZDYLSJ_FBtn->click();
    ASSERT_EQ(f.word->documentCount(), 1);
    // The heading counts 1 question at 50 marks, for a total of 50, even though the spin box asked
    // for 2.
    const QString heading = "1. Type 3 (1 Questions, Each 50 Mark, Total 50 Marks)";
    // Requiring "\r" on both sides checks that the heading is a whole paragraph, not part of one.
    EXPECT_TRUE(f.word->document(0).text().contains("\r" + heading + "\r"))
        << f.word->document(0).text().toStdString();
    EXPECT_EQ(*m.AnswerList, (docs::AnswerLines{docs::AnswerLine::heading(heading),
                                                docs::AnswerLine::answer("So")}));
    EXPECT_FALSE(f.progress->isVisible());
}

TEST_P(SavedPapersPageOnBank, AFailedRenderingClosesTheProgressAndShowsTheError) {
    PageFixture f(GetParam());
    // A NULL question text makes the rendering fail partway through.
    f.bank.exec("UPDATE JianDaTi SET TM = NULL");
    f.page().YLSJ_FBtn->click();
    ASSERT_EQ(f.messages.count(), 1);
    EXPECT_EQ(f.messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(f.messages.last().text.contains("field TM"));
    EXPECT_FALSE(f.progress->isVisible());
    // After the failure the application is disconnected as well as the progress window closed.
    EXPECT_FALSE(f.word->isConnected());
}

TEST_P(SavedPapersPageOnBank, TheWindowTellsWhatDidNotPrintAndAnOfficeNotReached) {
    PageFixture f(GetParam());
    // In C++ source, "\\(" puts a literal backslash and parenthesis into the stored text.
    f.bank.exec("UPDATE JianDaTi SET TM = 'Explain \\( x + 1'");
    // Told once the document is there to look at and the progress is gone.
    bool shownAndClosed = false;
    // The hook runs at the moment the message is shown, so it captures the state of the windows
    // right then.
    f.messages.onMessage = [&](const MessageRequest&) {
        shownAndClosed = f.word->isVisible() && !f.progress->isVisible();
    };
    f.page().YLSJ_FBtn->click();
    ASSERT_EQ(f.messages.count(), 1);
    EXPECT_TRUE(shownAndClosed);
    EXPECT_EQ(f.messages.last().caption, "Pictures and formulas");
    EXPECT_EQ(f.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(f.messages.last().text.contains("Type 3 question 1 (number 1): "))
        << f.messages.last().text.toStdString();

    f.messages.clear();
    // Told while the progress still shows, which closes after it.
    bool toldWhileShowing = false;
    f.messages.onMessage = [&](const MessageRequest&) {
        toldWhileShowing = f.progress->isVisible();
    };
    // When connecting fails, the message comes while progress is still visible, and progress is
    // closed only after the message.
    f.word->setConnectFailure("no office here");
    f.page().YLSJ_FBtn->click();
    ASSERT_EQ(f.messages.count(), 1);
    EXPECT_TRUE(toldWhileShowing);
    EXPECT_EQ(f.messages.last().text, "Cannot connect, Word not installed");
    EXPECT_EQ(f.messages.last().caption, "Connection error");
    EXPECT_EQ(f.messages.last().icon, MsgIcon::Error);
    EXPECT_FALSE(f.progress->isVisible());
}

TEST_P(SavedPapersPageOnBank, AClickDuringTheClosingPauseWritesItsDocumentToo) {
    PageFixture f(GetParam());
    TMain_F& m = *f.main;
    // Each rendering with an application of its own, as in the program.
    std::vector<std::unique_ptr<RecordingWordApplication>> apps;
    // Each rendering gets a new application, kept in apps so that every one can be inspected after
    // the clicks return.
    m.setWordApplicationFactory([&apps] {
        apps.push_back(std::make_unique<RecordingWordApplication>());
        return std::make_unique<SharedWord>(*apps.back());
    });
    TRateProcess_F::setFinishPauseMsForTests(300);
    // "Save Answers" clicked while the preview pauses at its end.
    QTimer::singleShot(100, [&m] { m.AvailablePage->BCDA_FBtn->click(); });
    m.AvailablePage->YLSJ_FBtn->click();
    EXPECT_EQ(f.messages.count(), 0) << f.messages.texts().join("; ").toStdString();
    // Two renderings, each with its own application. Each wrote one document and left its
    // application visible and disconnected.
    ASSERT_EQ(apps.size(), 2u);
    for (const auto& app : apps) {
        ASSERT_EQ(app->documentCount(), 1);
        EXPECT_TRUE(app->isVisible());
        EXPECT_FALSE(app->isConnected());
    }
    EXPECT_EQ(apps[1]->lastDocument().caption(), "Tolvane Test Answers");
}

TEST_P(SavedPapersPageOnBank, PaperBDocumentsAreCaptionedAsPaperB) {
    PageFixture f(GetParam());
    TMain_F& m = *f.main;
    m.ZDSJ_FBtn->click();
    m.findChild<widgets::TFlatSpinEditInteger*>("JDTRY_FSE")->setValue(1);
    m.findChild<widgets::TFlatSpinEditInteger*>("JDTZDFZ_FSE")->setValue(100);
    // With GeneratedTestB empty, the paper B preview refuses and writes no document.
    m.AutoGenPage->ZDYLSJB_FBtn->click();
    EXPECT_EQ(f.messages.texts(), QStringList{"Paper B not generated yet, please tick \"Also draw "
                                              "paper B\" and generate test first!"});
    EXPECT_EQ(f.word->documentCount(), 0);

    m.GeneratedTest = {{3, 1}};
    m.GeneratedTestB = {{3, 1}};
    m.AutoGenPage->ZDYLSJB_FBtn->click();
    m.AutoGenPage->YLDA_FBtn->click();
    // Paper A's documents keep their captions.
    m.AutoGenPage->ZDYLSJ_FBtn->click();
    m.AutoGenPage->YLDA_FBtn->click();
    // Order: B test, B answers, A test, A answers. Preparing paper B does not change the captions
    // of paper A.
    ASSERT_EQ(f.word->documentCount(), 4);
    EXPECT_EQ(f.word->document(0).caption(), "Tolvane Test (Paper B)");
    EXPECT_EQ(f.word->document(0).paragraphs().value(0).text, "English Final Test (Paper B)");
    EXPECT_EQ(f.word->document(1).caption(), "Tolvane Test Answers (Paper B)");
    EXPECT_EQ(f.word->document(1).paragraphs().value(0).text,
              "English Final Test Answers (Paper B)");
    EXPECT_EQ(f.word->document(2).caption(), "Tolvane Test");
    EXPECT_EQ(f.word->document(3).caption(), "Tolvane Test Answers");

    // A saved paper B is told by its identifier.
    f.bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('P1 (B)', 'admin', 'Easy')");
    f.bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('P1 (B)', 3, 1, 4)");
    m.XYSJ_FBtn->click();
    // The new paper is listed after P3, as row 3.
    f.clickRow(3);
    ASSERT_EQ(m.CurrentTestID, "P1 (B)");
    m.AvailablePage->YLSJ_FBtn->click();
    m.AvailablePage->BCDA_FBtn->click();
    // A saved paper whose identifier is "P1 (B)" is captioned as paper B for both the test and its
    // answers.
    ASSERT_EQ(f.word->documentCount(), 6);
    EXPECT_EQ(f.word->document(4).caption(), "Tolvane Test (Paper B)");
    EXPECT_EQ(f.word->document(5).caption(), "Tolvane Test Answers (Paper B)");
}

TEST_P(SavedPapersPageOnBank, CompareTellsWhatTwoSelectedPapersShare) {
    PageFixture f(GetParam());
    papers::TAvailablePapersPage& p = f.page();
    EXPECT_EQ(p.Compare_FBtn->text(), "Compare");
    const QString ask = "Please select two papers to compare: click one, then hold Ctrl and click "
                        "the other.";
    p.Compare_FBtn->click();
    EXPECT_EQ(f.messages.texts(), QStringList{ask});

    // P2 clicked, then P1 added with Ctrl: listed in the grid's order.
    f.clickRow(1);
    widgets::TDBGrid* grid = p.SJ_DBG;
    // Ctrl-click adds P1 to the selection, and CurrentTestID follows whichever paper was clicked
    // last.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      grid->visualRect(grid->model()->index(0, 0)).center());
    EXPECT_EQ(f.main->CurrentTestID, "P1") << "the paper last clicked is the selected one";
    f.messages.clear();
    p.Compare_FBtn->click();
    ASSERT_EQ(f.messages.count(), 1);
    EXPECT_EQ(f.messages.last().caption, "Compare papers");
    // Worked numbers: the papers share one question. That is 1 of P1's 2 questions (50 %) and 1 of
    // P2's 1 question (100 %).
    EXPECT_EQ(f.messages.last().text,
              "\"P1\" and \"P2\" share 1 question: 50 % of the 2 questions of \"P1\" and 100 % of "
              "the 1 question of \"P2\".\n\nShared questions (by question number):\nType 3: 1");

    // A third paper makes the choice unclear again.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      grid->visualRect(grid->model()->index(2, 0)).center());
    // With three papers selected, Compare asks again for exactly two.
    p.Compare_FBtn->click();
    EXPECT_EQ(f.messages.last().text, ask);
}

TEST_P(SavedPapersPageOnBank, VersionsPreviewAnswersKeyFilesAndDeletion) {
    PageFixture f(GetParam());
    papers::TAvailablePapersPage& p = f.page();
    EXPECT_EQ(p.Versions_FSE->value(), 1);
    EXPECT_EQ(p.SaveFiles_FBtn->text(), "Save Files...");
    EXPECT_TRUE(p.ShuffleChoices_CB->isChecked());

    p.Versions_FSE->setValue(27);
    // 27 exceeds the 26 versions A to Z, so the preview refuses before writing any document.
    p.YLSJ_FBtn->click();
    EXPECT_EQ(f.messages.texts(),
              QStringList{"A paper has 1 to 26 versions (A to Z); 27 were asked for."});
    EXPECT_EQ(f.word->documentCount(), 0);
    f.messages.clear();

    p.Versions_FSE->setValue(3);
    p.YLSJ_FBtn->click();
    ASSERT_EQ(f.word->documentCount(), 3);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(f.word->document(v).caption(),
                  QString("Tolvane Test - Version %1").arg(QChar('A' + v)));
    // Three versions leave two distinct BB values for P1 in SJBB.
    EXPECT_EQ(f.bank.count("SELECT COUNT(DISTINCT BB) FROM SJBB WHERE SJDH='P1'"), 2);

    p.BCDA_FBtn->click();
    // One answers document per version (documents 3 to 5) plus a key, for 7 documents in all.
    ASSERT_EQ(f.word->documentCount(), 7);
    EXPECT_EQ(f.word->document(5).caption(), "Tolvane Test Answers - Version C");
    EXPECT_EQ(f.word->document(6).caption(), "Tolvane Test Key");
    EXPECT_EQ(f.messages.count(), 0);

    // The files, through the folder and formats the lecturer gives.
    QTemporaryDir out;
    // Replaces the dialog. It keeps the defaults, which include the key, and sets the folder to
    // the temporary directory and turns odt on.
    papers::setSaveFilesAsker([&](const papers::SaveFilesChoice& defaults) {
        EXPECT_TRUE(defaults.key);
        papers::SaveFilesChoice c = defaults;
        c.folder = out.path();
        c.odt = true;
        return std::optional<papers::SaveFilesChoice>(c);
    });
    p.SaveFiles_FBtn->click();
    ASSERT_EQ(f.messages.count(), 1);
    EXPECT_TRUE(f.messages.last().text.startsWith("14 files written:\n"))
        << f.messages.last().text.toStdString();
    EXPECT_TRUE(QFile::exists(out.filePath("P1-C-answers.odt")));
    // Written without being shown: every document of the files is closed.
    for (int d = 7; d < f.word->documentCount(); ++d)
        EXPECT_TRUE(f.word->document(d).isClosed());
    // Again: refused, nothing replaced.
    f.messages.clear();
    // The files from the first run are still there, so the second run refuses.
    p.SaveFiles_FBtn->click();
    EXPECT_EQ(f.messages.last().caption, "Save Files");
    EXPECT_TRUE(f.messages.last().text.contains("already exists"));
    // Resets the asker so that no later test calls a lambda tied to this test's temporary
    // directory.
    papers::setSaveFilesAsker({});

    // The versions go with the paper.
    f.messages.clear();
    // P1 is still selected. Deleting it also removes its SJBB rows.
    p.SCSJ_FBtn->click();
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJBB WHERE SJDH='P1'"), 0);
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJ WHERE SJDH='P1'"), 0);
}

TEST(SavedPapersPage, StatisticsAndUpdateDifficultyOpenTheirWindows) {
    PageFixture f;
    papers::TAvailablePapersPage& p = f.page();
    EXPECT_EQ(p.Stats_FBtn->text(), "Statistics...");
    EXPECT_EQ(p.Difficulty_FBtn->text(), "Update Difficulty...");
    // P1 is listed, but no copy of it is marked.
    p.Stats_FBtn->click();
    EXPECT_EQ(f.messages.texts(),
              QStringList{"No copy of this paper is marked yet: there are no statistics."});

    // One marked copy of P1 gives statistics something to report.
    db::CopyResult copy;
    copy.sheetSet = 0;
    copy.copy = 1;
    copy.questions = {{1, 3, 1, "", "", 3, db::ResultState::Read}};
    ASSERT_TRUE(db::Store::of(f.bank.connection())->saveCopyResults("P1", {copy}, false));
    QStringList opened;
    // A click on these buttons returns only after its modal window closes. The zero-delay timer,
    // armed before each click, records the active modal's object name and title, then closes it.
    const auto closeWhenOpen = [&] {
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << modal->objectName() + ": " + modal->windowTitle();
                modal->close();
            }
        });
    };
    closeWhenOpen();
    p.Stats_FBtn->click();
    closeWhenOpen();
    p.Difficulty_FBtn->click();
    closeWhenOpen();
    p.WrittenMarks_FBtn->click();
    EXPECT_EQ(opened,
              (QStringList{"Stats_Form: Statistics of P1", "Difficulty_Form: Update Difficulty",
                           "Marks_Form: Written marks of P1"}));
    // The only message is the earlier "no copy" one; the three windows add none.
    EXPECT_EQ(f.messages.count(), 1);
}
