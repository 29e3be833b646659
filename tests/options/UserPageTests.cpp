/*
 * Drives the user page of the options window through its widgets, as a user would, and checks the
 * YH table and the recorded message boxes afterwards. The fixture seeds a test bank with the
 * logged-in administrator "admin" and the lecturer "lecturer" and sets the session globals. The
 * window is built only by open(), so a test can change the bank or CurrentUserName before the
 * window reads them. After that, choose() clicks grid rows and fill() types into the form. Each
 * test presses Submit or Delete and reads the outcome back through stored(), users() and
 * passwordIs().
 */
#include "options/Set_Form.h"

#include "core/Session.h"
#include "core/Shell.h"
#include "db/Passwords.h"
#include "db/Query.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"
#include "widgets/DataGrid.h"
#include "widgets/FlatButton.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace tolvane;
using options::TSet_F;

namespace {

// The options window on a bank with the administrator "admin" (logged in)
// and the lecturer "lecturer".
class UserPage : public ::testing::Test {
protected:
    // Each test gets its own bank; stored(), users() and passwordIs() read it directly, bypassing
    // the window's grid.
    test::TestBank bank;
    // Captures every message box instead of showing it; answer() sets the reply to the next
    // question, and clear() lets a test count only the messages of one click.
    test::MessageRecorder messages;
    // Null until open(); every helper dereferences it, so they must be called after open().
    std::unique_ptr<TSet_F> w;

    // Runs before the window exists, so the window sees "admin" with permission 1 when open()
    // builds it.
    void SetUp() override {
        CurrentUserName = QStringLiteral("admin");
        CurrentPermission = 1;
        // The lecturer's password is stored as plain text, so tests can compare it verbatim to
        // show that a change left it untouched.
        bank.exec("INSERT INTO YH (UserName, Password, QXID) VALUES ('lecturer', 'lect', 0)");
    }
    void open() {
        w = std::make_unique<TSet_F>();
        w->show();
    }

    // Clicks the grid row of a user, as the lecturer would.
    void choose(const QString& name) {
        // Scans the rows of the grid's query by the display text of column 0, then clicks the
        // centre of that cell in the viewport so the window's own row-change handling runs.
        db::Query* q = w->YH_ADOQ;
        for (int row = 0; row < q->recordCount(); ++row) {
            if (db::Query::displayText(q->value(row, 0)) == name) {
                const QRect cell = w->YHXX_DBG->visualRect(w->YHXX_DBG->model()->index(row, 0));
                QTest::mouseClick(w->YHXX_DBG->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        }
        // A missing user is a non-fatal failure, and nothing is clicked.
        ADD_FAILURE() << "not listed: " << name.toStdString();
    }
    void fill(const QString& name, const QString& permission, const QString& password,
              const QString& confirmation) {
        // The name field is disabled while an existing user is shown, so when editing a user the
        // name passed in is ignored.
        if (w->YHM_FE->isEnabled())
            w->YHM_FE->setText(name);
        // findText gives -1 for "" or an unknown name, which clears the selection; the "no
        // permission" case relies on this.
        w->QX_FCB->setCurrentIndex(w->QX_FCB->findText(permission));
        w->MM_FE->setText(password);
        w->QRMM_FE->setText(confirmation);
    }
    QString stored(const QString& name, const char* column) {
        return bank.text(QStringLiteral("SELECT %1 FROM YH WHERE UserName = '%2'")
                             .arg(QLatin1String(column), name));
    }
    // Two after SetUp; checks use it to show that a refused add or delete wrote nothing.
    qint64 users() { return bank.count("SELECT COUNT(*) FROM YH"); }
    // Whether the user's stored password is `password`, kept as its hash
    // (or as typed, for one the test stored so).
    bool passwordIs(const QString& name, const QString& password) {
        return db::passwords::matches(stored(name, "Password"), password);
    }
    // An index of -1 means no permission is selected.
    void expectFieldsEmpty() {
        EXPECT_EQ(w->YHM_FE->text(), "");
        EXPECT_EQ(w->QX_FCB->currentIndex(), -1);
        EXPECT_EQ(w->MM_FE->text(), "");
        EXPECT_EQ(w->QRMM_FE->text(), "");
    }
};

} // namespace

TEST_F(UserPage, OpensOnTheUsersPageShowingTheFirstUser) {
    open();
    EXPECT_EQ(w->windowTitle(), "Programme options");
    // The page is switched by the side tool buttons, so the tab bar of Set_PC stays hidden.
    EXPECT_EQ(w->Set_PC->currentWidget(), w->YHGL_TS);
    EXPECT_FALSE(w->Set_PC->tabBar()->isVisible());
    EXPECT_TRUE(w->YHGL_TBtn->isChecked());
    EXPECT_FALSE(w->SJKGL_TBtn->isChecked());
    EXPECT_EQ(w->YHGL_TBtn->text(), "Users");
    EXPECT_EQ(w->SJKGL_TBtn->text(), "Database");
    EXPECT_EQ(w->ToolButton4->text(), "Help");
    EXPECT_EQ(w->ToolButton5->text(), "About");
    EXPECT_EQ(w->Label6->text(), "If no change in PW please keep the above blank.");
    // Both password edits mask input and draw '*' for each character under the current style.
    for (QLineEdit* e : {w->MM_FE, w->QRMM_FE}) {
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_EQ(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), '*');
    }

    // The grid lists only name and permission, one row per user in the bank.
    ASSERT_EQ(w->YH_ADOQ->columnNames(), QStringList({"UserName", "Permission"}));
    ASSERT_EQ(w->YH_ADOQ->recordCount(), 2);
    EXPECT_EQ(w->QX_FCB->count(), 2);
    EXPECT_EQ(w->QX_FCB->itemText(1), "Administrator");
    // On opening, XG_FRBtn is checked, the mode in which Submit changes the user shown.
    EXPECT_TRUE(w->XG_FRBtn->isChecked());
    // The first user is the one logged in: the password fields are open.
    EXPECT_EQ(w->YHM_FE->text(), "admin");
    // An existing user's name cannot be edited; only a new user's can.
    EXPECT_FALSE(w->YHM_FE->isEnabled());
    EXPECT_EQ(w->QX_FCB->currentText(), "Administrator");
    EXPECT_TRUE(w->MM_FE->isEnabled());
    EXPECT_TRUE(w->QRMM_FE->isEnabled());

    // Another user than the one logged in closes the password fields, so their password cannot be
    // set here.
    choose("lecturer");
    EXPECT_EQ(w->YHM_FE->text(), "lecturer");
    EXPECT_EQ(w->QX_FCB->currentText(), "Lecturer");
    EXPECT_FALSE(w->MM_FE->isEnabled());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(UserPage, ANewUserIsCheckedInOrder) {
    open();
    // TJ_FRBtn switches to adding: the fields are emptied and the name and password fields open.
    w->TJ_FRBtn->click();
    expectFieldsEmpty();
    EXPECT_TRUE(w->YHM_FE->isEnabled());
    EXPECT_TRUE(w->MM_FE->isEnabled());

    const struct {
        const char* name;
        const char* permission;
        const char* password;
        const char* confirmation;
        const char* text;
        const char* caption;
    } cases[] = {
        {"", "Lecturer", "pw", "pw", "Error: User name cannot be blank!", "Information incomplete"},
        {"  ", "Lecturer", "", "", "Error: User name cannot be blank!", "Information incomplete"},
        {"smith", "", "", "x", "Error: Please select user permission!", "Information incomplete"},
        {"smith", "Lecturer", "", "x", "Error: Password cannot be blank!", "Information incorrect"},
        {"smith", "Lecturer", "pw", "PW", "Error: Two passwords not the same, please re-enter!",
         "Error in passwords"},
        {"LECTURER", "Lecturer", "pw", "pw", "Error: User already existed!",
         "Information incorrect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fill(c.name, c.permission, c.password, c.confirmation);
        // Cleared after filling, so only the message produced by Submit is counted.
        messages.clear();
        w->Run_FBtn->click();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, c.text);
        EXPECT_EQ(messages.last().caption, c.caption);
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(users(), 2);
        // Only a mismatch empties the password fields; every other refusal leaves the password as
        // typed.
        const bool emptied = QString(c.text).contains("Two passwords");
        EXPECT_EQ(w->MM_FE->text().isEmpty(), emptied || QString(c.password).isEmpty());
        if (emptied) {
            EXPECT_EQ(w->QRMM_FE->text(), "");
        }
    }
}

TEST_F(UserPage, ANewUserIsStoredWithTheCodeOfItsPermission) {
    // A third permission whose code is not its place in the list.
    bank.exec("INSERT INTO QX (QXID, QXM) VALUES (7, 'Reviewer')");
    open();
    ASSERT_EQ(w->QX_FCB->count(), 3);
    ASSERT_EQ(w->QX_FCB->itemText(2), "Reviewer");

    w->TJ_FRBtn->click();
    fill("Smith", "Reviewer", "s3 cret", "s3 cret");
    w->Run_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, "User information added successfully!");
    EXPECT_EQ(messages.last().caption, "Successful");
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(stored("Smith", "QXID"), "7");
    // The password is stored as a hash, and passwordIs() confirms the hash matches the typed text,
    // including its inner space.
    EXPECT_TRUE(db::passwords::isHash(stored("Smith", "Password")))
        << "never stored as typed: " << stored("Smith", "Password").toStdString();
    EXPECT_TRUE(passwordIs("Smith", "s3 cret"));
    EXPECT_EQ(w->YH_ADOQ->recordCount(), 3) << "the grid is reloaded";
    expectFieldsEmpty();
}

// Choosing a row while adding loads that user but keeps the add mode, so Submit runs the add
// checks and stops at the blank password.
TEST_F(UserPage, ChoosingAUserWhileAddingLoadsItAndAddsNothing) {
    open();
    w->TJ_FRBtn->click();
    choose("lecturer");
    EXPECT_EQ(w->YHM_FE->text(), "lecturer");
    EXPECT_FALSE(w->YHM_FE->isEnabled());
    w->Run_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, "Error: Password cannot be blank!");
    EXPECT_EQ(users(), 2);
}

// With both password fields empty, Submit updates only QXID; the plain "lect" stays byte for byte,
// so it was not rewritten or hashed.
TEST_F(UserPage, EmptyPasswordsKeepThePasswordAndChangeOnlyThePermission) {
    open();
    choose("lecturer");
    w->QX_FCB->setCurrentIndex(w->QX_FCB->findText("Administrator"));
    w->Run_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, "User information modified successfully!");
    EXPECT_EQ(messages.last().caption, "Successful");
    EXPECT_EQ(stored("lecturer", "QXID"), "1");
    EXPECT_EQ(stored("lecturer", "Password"), "lect") << "left as it was";
    // The fields keep their content, and the grid stays on the user shown.
    EXPECT_EQ(w->YHM_FE->text(), "lecturer");
    // The grid is reselected on the edited user and shows its new permission.
    EXPECT_EQ(w->YHXX_DBG->selectedText(0), "lecturer");
    EXPECT_EQ(w->YHXX_DBG->selectedText(1), "Administrator");
}

TEST_F(UserPage, OnlyTheLoggedInUsersPasswordChangesAndNeverAnothers) {
    open();
    // The logged-in user's own password.
    fill("", "Administrator", "new", "other");
    w->Run_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, "Error: Two passwords not the same, please re-enter!");
    // A mismatch empties both fields, and the stored password stays "admin".
    EXPECT_EQ(w->MM_FE->text(), "");
    EXPECT_EQ(w->QRMM_FE->text(), "");
    EXPECT_TRUE(passwordIs("admin", "admin"));
    fill("", "Administrator", "new", "new");
    w->Run_FBtn->click();
    EXPECT_TRUE(passwordIs("admin", "new"));
    EXPECT_TRUE(db::passwords::isHash(stored("admin", "Password")));

    // Typed while the logged-in user was shown, then another user chosen:
    // the fields are emptied as they are closed.
    w->MM_FE->setText("typed");
    w->QRMM_FE->setText("typed");
    choose("lecturer");
    EXPECT_FALSE(w->MM_FE->isEnabled());
    EXPECT_EQ(w->MM_FE->text(), "");
    w->Run_FBtn->click();
    EXPECT_EQ(stored("lecturer", "Password"), "lect") << "left as it was";

    // Letter case counts: "Admin" logged in is not the user "admin".
    CurrentUserName = QStringLiteral("Admin");
    choose("admin");
    EXPECT_FALSE(w->MM_FE->isEnabled());
}

TEST_F(UserPage, TheLastAdministratorKeepsThePermission) {
    open();
    // With one administrator, a lecturer can still be changed.
    choose("lecturer");
    // Submitting the lecturer unchanged succeeds while only one administrator exists.
    w->Run_FBtn->click();
    EXPECT_EQ(messages.last().text, "User information modified successfully!");

    choose("admin");
    w->QX_FCB->setCurrentIndex(w->QX_FCB->findText("Lecturer"));
    // Cleared so that only the refusal is counted.
    messages.clear();
    w->Run_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text,
              "Programme needs at least one Administrator, cannot degrade the permission!");
    EXPECT_EQ(messages.last().caption, "Error");
    EXPECT_EQ(stored("admin", "QXID"), "1");

    // With a second one, the first may be degraded.
    bank.exec("UPDATE YH SET QXID = 1 WHERE UserName = 'lecturer'");
    w->Run_FBtn->click();
    EXPECT_EQ(messages.last().text, "User information modified successfully!");
    // The admin now has code 0, the lecturer's code.
    EXPECT_EQ(stored("admin", "QXID"), "0");
}

TEST_F(UserPage, DeletionAsksProtectsAndEmptiesTheFields) {
    open();
    // The logged-in user, compared exactly.
    w->Del_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, "Error: Cannot delete current user!");
    EXPECT_EQ(messages.last().caption, "Error");

    choose("lecturer");
    messages.clear();
    // Answering No to the confirmation deletes nothing and keeps the user shown.
    messages.answer(QMessageBox::No);
    w->Del_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, "Warning: Deletion is non-restorable. Confirm deletion?");
    EXPECT_EQ(messages.last().caption, "Confirm deletion");
    EXPECT_EQ(messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(messages.last().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(users(), 2);
    EXPECT_EQ(w->YHM_FE->text(), "lecturer");

    messages.clear();
    messages.answer(QMessageBox::Yes);
    w->Del_FBtn->click();
    // Two messages: the confirmation, then the success report.
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().text, "User deletion successful!");
    EXPECT_EQ(messages.last().caption, "Successful");
    EXPECT_EQ(users(), 1);
    EXPECT_EQ(w->YH_ADOQ->recordCount(), 1);
    expectFieldsEmpty();

    // Nothing is shown now: "Submit" finds no user and changes nothing.
    messages.clear();
    // With no user shown, Submit neither writes nor shows a message.
    w->Run_FBtn->click();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(stored("admin", "QXID"), "1");
}

TEST_F(UserPage, TheLastAdministratorCannotBeDeleted) {
    // Logged in under another spelling, the exact check lets "admin" through.
    CurrentUserName = QStringLiteral("ADMIN");
    open();
    w->Del_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text,
              "Programme needs at least one Administrator, cannot delete the last one!");
    EXPECT_EQ(users(), 2);
}

TEST_F(UserPage, AFailedWriteIsReportedAndLeavesNothingPending) {
    open();
    // Both triggers make every INSERT and UPDATE on YH abort with a known text, which the error
    // message must include.
    bank.exec("CREATE TRIGGER refuse_users BEFORE INSERT ON YH BEGIN "
              "SELECT RAISE(ABORT, 'the disk is full'); END");
    bank.exec("CREATE TRIGGER refuse_changes BEFORE UPDATE ON YH BEGIN "
              "SELECT RAISE(ABORT, 'the disk is full'); END");
    w->TJ_FRBtn->click();
    fill("smith", "Lecturer", "pw", "pw");
    w->Run_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().caption, "Error");
    EXPECT_TRUE(messages.last().text.startsWith("Error: User information could not be added!"));
    EXPECT_TRUE(messages.last().text.contains("the disk is full"));
    // After the failure YH_ADOT is no longer in editing state, so a later write does not inherit a
    // half-done edit.
    EXPECT_FALSE(w->YH_ADOT->isEditing());
    EXPECT_EQ(users(), 2);
    EXPECT_EQ(w->YHM_FE->text(), "smith") << "the input is kept for another try";

    // Back to editing an existing user, so the refused UPDATE is exercised too.
    w->XG_FRBtn->click();
    choose("lecturer");
    w->Run_FBtn->click();
    EXPECT_TRUE(messages.last().text.startsWith("Error: User information could not be modified!"));
    EXPECT_FALSE(w->YH_ADOT->isEditing());
}

TEST_F(UserPage, HelpAndAbout) {
    open();
    QStringList opened;
    // Captures the path the shell would open instead of launching anything; the handler is reset
    // right after Help.
    setShellOpenHandler([&](const QString& p) {
        opened << p;
        return true;
    });
    // An empty Zenlo.chm in the bank's directory is enough for Help to find the file and open it.
    QFile chm(bank.dir() + "Zenlo.chm");
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    w->ToolButton4->click();
    setShellOpenHandler({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith("/Zenlo.chm"));

    QString caption;
    // The About dialog is modal and blocks the click, so a timer firing inside its event loop
    // records the title and closes it.
    QTimer::singleShot(50, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            caption = modal->windowTitle();
            modal->close();
        }
    });
    w->ToolButton5->click();
    EXPECT_EQ(caption, "About");
}
