/*
 * Drives the login window through its widgets and checks what follows: the message a refused login
 * shows, the main window a successful one runs, and the session globals CurrentUserName and
 * CurrentPermission it sets. A successful login runs the main window modally, and the click does
 * not return until that window closes. So timers poll the top-level widgets from inside that loop,
 * record what the main window shows and close it. LoginFixture seeds extra YH rows and resets the
 * globals, and logsIn does the same for one attempt on whatever bank db::Zenlo_DM points to. The
 * last two tests open banks that hold plain passwords: they check the passwords are hashed on
 * opening, and that a server role with the README's rights logs in without reading them.
 */
#include "app/Enter.h"
#include "app/Main_Form.h"
#include "core/IniFile.h"
#include "core/Session.h"
#include "db/Passwords.h"
#include "options/Set_Form.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/TestBank.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Waits for the modal main window, lets the test look at it, then closes it.
struct MainWindowWatcher {
    // Set only by poll; tests read these after the login click returns, which happens only once
    // poll has closed the main window.
    bool seen = false;
    QString title;
    int permission = -1;
    bool optionsEnabled = false;
    // Must be called before the click that logs in: the click blocks in the main window's modal
    // loop, and only a timer already queued can run there.
    void arm() {
        QTimer::singleShot(20, [this] { poll(); });
    }
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // qobject_cast yields null for any other top-level widget, so the login form itself is
            // passed over.
            if (auto* m = qobject_cast<TMain_F*>(w); m && m->isVisible()) {
                seen = true;
                title = m->windowTitle();
                // Read while the main window is still open, so it is the value the login set.
                permission = CurrentPermission;
                optionsEnabled = m->XXSZ_P->isEnabled();
                // Closing ends the main window's modal loop and lets the login click return to the
                // test.
                m->close();
                return;
            }
        }
        // No main window yet: look again in 20 ms, one single shot after another.
        QTimer::singleShot(20, [this] { poll(); });
    }
};

struct LoginFixture {
    test::TestBank bank;
    test::MessageRecorder messages;
    TEnter_Form form;
    LoginFixture() {
        // Adds a user with a NULL password and one with an empty password next to Lee, so both
        // kinds of empty password can be tried.
        bank.exec("INSERT INTO YH (UserName, Password, QXID) VALUES ('Lee', 'Secret', 0), "
                  "('nopass', NULL, 0), ('Ann', '', 1)");
        form.show();
        // Reset after show(), so a user or permission left by an earlier test cannot make a
        // refused login look like a success.
        CurrentUserName.clear();
        CurrentPermission = -1;
    }
    void login(const QString& user, const QString& password) {
        // Sets the edit text rather than choosing an item, so names not in the list, or in another
        // letter case, reach the login as typed.
        form.XM_CB->setEditText(user);
        form.MM_E->setText(password);
        form.Enter_Btn->click();
    }
};

} // namespace

TEST(Login, WindowAndUserList) {
    LoginFixture f;
    EXPECT_EQ(f.form.windowTitle(), "System Login");
    EXPECT_EQ(f.form.Enter_Btn->text(), "Login");
    EXPECT_EQ(f.form.Exit_Btn->text(), "Cancel");
    EXPECT_EQ(f.form.MM_E->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(f.form.XM_CB->isEditable());
    EXPECT_EQ(f.form.XM_CB->currentText(), "");
    // The list was filled before the extra users were added; show a fresh one.
    TEnter_Form fresh;
    fresh.show();
    QStringList names;
    for (int i = 0; i < fresh.XM_CB->count(); ++i)
        names << fresh.XM_CB->itemText(i);
    // The bank's own admin comes first, then the three fixture users in the order they were
    // inserted.
    EXPECT_EQ(names, (QStringList{"admin", "Lee", "nopass", "Ann"}));
    EXPECT_EQ(fresh.XM_CB->currentIndex(), -1);
    // Tab goes user -> password -> Login -> Cancel.
    fresh.activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(fresh.XM_CB->hasFocus() || fresh.XM_CB->isAncestorOf(QApplication::focusWidget()))
        << "the focus starts in the user box";
    QWidget* order[] = {fresh.XM_CB, fresh.MM_E, fresh.Enter_Btn, fresh.Exit_Btn};
    // Three steps for four widgets; each starts from a widget given focus directly, so one wrong
    // step cannot shift the ones after it.
    for (int i = 0; i + 1 < 4; ++i) {
        order[i]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // isAncestorOf also accepts focus that lands on a child, such as the combo box's line
        // edit.
        EXPECT_TRUE(now == order[i + 1] || order[i + 1]->isAncestorOf(now))
            << "after " << order[i]->objectName().toStdString();
    }
}

TEST(Login, ATypedNameStaysAsTyped) {
    // The beginning of a user's name, or the name in another letter case,
    // must not turn into that user.
    LoginFixture f;
    TEnter_Form fresh;
    fresh.show();
    fresh.activateWindow();
    // Each entry is a prefix or a case variant of an existing user; after Tab the box must still
    // hold exactly the typed text.
    for (const char* typed : {"adm", "Le", "lee", "NOPASS"}) {
        SCOPED_TRACE(typed);
        // Cleared first, so the previous entry's text cannot join this one.
        fresh.XM_CB->setEditText(QString());
        fresh.XM_CB->setFocus();
        QTest::keyClicks(fresh.XM_CB->lineEdit(), typed);
        QTest::keyClick(fresh.XM_CB->lineEdit(), Qt::Key_Tab);
        EXPECT_EQ(fresh.XM_CB->currentText(), QString::fromLatin1(typed))
            << "nothing is completed into the box";
    }
}

TEST(Login, RefusalsKeepTheWindowOpen) {
    LoginFixture f;
    // An unknown name with a password gets the same message as a wrong password; only with an
    // empty password is the name reported as not existing.
    struct Case {
        const char* user;
        const char* password;
        const char* text;
        const char* caption;
    } cases[] = {
        {"", "x", "Username Blank, Please Select or Type in Username!", "Error"},
        {"Lee", "secret", "Password incorrect, Please Re-enter!", "Password Incorrect"},
        {"Lee", "Secret ", "Password incorrect, Please Re-enter!", "Password Incorrect"},
        {"Lee", "", "Password incorrect, Please Re-enter!", "Password Incorrect"},
        {"nobody", "x", "Password incorrect, Please Re-enter!", "Password Incorrect"},
        {"nobody", "", "User \"nobody\" does not exist, Please Select or Type in Username!",
         "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + std::string("/") + c.password);
        f.messages.clear();
        f.login(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        // ASSERT, so last() below is never read from an empty recorder.
        ASSERT_EQ(f.messages.count(), 1);
        EXPECT_EQ(f.messages.last().text, QString::fromUtf8(c.text));
        EXPECT_EQ(f.messages.last().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(f.messages.last().icon, MsgIcon::Error);
        EXPECT_TRUE(f.form.isVisible());
        EXPECT_TRUE(CurrentUserName.isEmpty()) << "nobody is logged in";
        // The blank-name case is not checked for an emptied password box.
        if (std::string(c.user) != "") {
            EXPECT_EQ(f.form.MM_E->text(), "") << "the password box is emptied";
        }
    }
}

TEST(Login, SuccessfulLoginsRunTheMainWindow) {
    struct Case {
        const char* user;
        const char* password;
        int permission;
        const char* stored;
    } cases[] = {
        {"admin", "admin", 1, "admin"},
        {"LEE", "Secret", 0, "LEE"}, // the name is looked up without regard to case
        {"nopass", "", 0, "nopass"}, // a null password is empty
        {"Ann", "", 1, "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // A new fixture per case: after a successful login the login window stays hidden and
        // cannot be reused.
        LoginFixture f;
        MainWindowWatcher watcher;
        watcher.arm();
        f.login(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        EXPECT_TRUE(watcher.seen);
        EXPECT_EQ(watcher.title, "Tolvane Test Paper Generation");
        // The name is kept as typed: LEE logs in with Lee's row, yet CurrentUserName reads LEE.
        EXPECT_EQ(CurrentUserName, QString::fromUtf8(c.stored));
        EXPECT_EQ(watcher.permission, c.permission);
        // The options panel is enabled exactly when the permission is not 0.
        EXPECT_EQ(watcher.optionsEnabled, c.permission != 0);
        EXPECT_FALSE(f.form.isVisible()) << "the login window never comes back";
        EXPECT_EQ(f.messages.count(), 0);
        EXPECT_EQ(f.form.loginQuery(), nullptr);
    }
}

TEST(Login, EnterInThePasswordBoxLogsIn) {
    LoginFixture f;
    MainWindowWatcher watcher;
    watcher.arm();
    f.form.XM_CB->setEditText("admin");
    f.form.MM_E->setFocus();
    QTest::keyClicks(f.form.MM_E, "admin");
    // Return in the password box must log in just as the Login button does.
    QTest::keyClick(f.form.MM_E, Qt::Key_Return);
    EXPECT_TRUE(watcher.seen);
    EXPECT_EQ(f.messages.count(), 0);
    EXPECT_EQ(CurrentUserName, "admin");
}

TEST(Login, AClosedBankIsReportedAndTheWindowStays) {
    test::TestBank bank;
    // Destroyed before the window is built, so showing it already reports one error and the login
    // attempt adds a second.
    db::Zenlo_DM->DataModuleDestroy();
    test::MessageRecorder messages;
    TEnter_Form form;
    form.show();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    form.XM_CB->setEditText("admin");
    form.Enter_Btn->click();
    EXPECT_EQ(messages.count(), 2);
    EXPECT_TRUE(form.isVisible());
}

namespace {

// Logs `user` in through a login window of its own; true when the main
// window came (the permission it saw in `permission`), else the message
// shown in `message`.
bool logsIn(const QString& user, const QString& password, int* permission = nullptr,
            QString* message = nullptr) {
    // A recorder and window of its own, so each call starts with no earlier messages.
    test::MessageRecorder messages;
    TEnter_Form form;
    form.show();
    CurrentUserName.clear();
    CurrentPermission = -1;
    // Polled by a timer of this scope: a refused login shows no main window,
    // and nothing may look for one after the scope ends.
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    // Captures locals by reference; the timer is destroyed at the end of this function, before any
    // of them.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TMain_F*>(w); m && m->isVisible()) {
                seen = true;
                if (permission)
                    *permission = CurrentPermission;
                m->close();
            }
    });
    poll.start();
    form.XM_CB->setEditText(user);
    form.MM_E->setText(password);
    // Blocks while a main window is open; the timer above fires inside that modal loop.
    form.Enter_Btn->click();
    // On success no message is recorded, and *message is left as it was.
    if (message && messages.count() > 0)
        *message = messages.last().text;
    // Compared with the name as typed, since the login keeps the typed spelling.
    return seen && CurrentUserName == user;
}

} // namespace

// A bank an earlier copy made keeps its passwords as typed. This program
// hashes them when it opens the bank, and every user logs in with the
// password they had; a bank that cannot be written then (another program
// holds its write lock) keeps them as typed, and they log in all the same.
TEST(Login, AnOlderBanksUsersLogInWithTheirOldPasswords) {
    // Runs once with the bank writable and once with another connection holding its write lock.
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "held by another program");
        test::TestBank bank(false);
        {
            // Scoped, so this connection, which writes plain passwords as an older copy would, is
            // closed before the data module opens the bank.
            db::Connection older;
            older.open(bank.bankPath());
            older.execScript("UPDATE YH SET Password = 'admin'");
            older.execScript("INSERT INTO YH (UserName, Password, QXID) VALUES ('Lee', 'Secret', "
                             "0), ('nopass', NULL, 0), ('Ann', '', 1)");
        }
        db::Connection holder;
        if (!writable) {
            holder.open(bank.bankPath());
            // BEGIN IMMEDIATE takes SQLite's reserved lock and keeps it until holder closes, so
            // the data module cannot write while it opens.
            holder.execScript("BEGIN IMMEDIATE");
        }
        // Constructing the data module opens the bank and hashes the passwords when it can write;
        // pointing Zenlo_DM at it makes logsIn use it.
        db::TZenlo_DM dm;
        db::Zenlo_DM = &dm;
        ASSERT_TRUE(dm.OpenError.isEmpty()) << dm.OpenError.toStdString();
        // The lock is released once the open is done; the logins below run without it.
        holder.close();

        const QStringList stored = test::rowsOf(dm.TiKu_ADOC, "SELECT Password FROM YH");
        ASSERT_EQ(stored.size(), 4);
        for (const QString& password : stored)
            EXPECT_EQ(db::passwords::isHash(password), writable) << password.toStdString();

        const struct {
            const char* user;
            const char* password;
            int permission; // -1: refused
        } cases[] = {
            {"admin", "admin", 1}, {"Lee", "Secret", 0},  {"nopass", "", 0},
            {"Ann", "", 1},        {"Lee", "secret", -1}, {"nopass", "x", -1},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.user) + "/" + c.password);
            int permission = -1;
            QString message;
            // A login is expected exactly in the cases with a permission; a failure prints the
            // message shown.
            EXPECT_EQ(logsIn(c.user, c.password, &permission, &message), c.permission >= 0)
                << message.toStdString();
            if (c.permission >= 0)
                EXPECT_EQ(permission, c.permission);
            else
                EXPECT_EQ(message, "Password incorrect, Please Re-enter!");
        }
    }
}

// A department's bank made by an earlier copy: opened by its owner's copy,
// its passwords are hashed and the login's functions made. A lecturers' role
// with the rights the README gives then reads no password, yet logs in
// through the login window and manages the users.
TEST(ServerLogin, ARoleWithTheReadmesRightsReadsNoPasswordButLogsIn) {
    TOLVANE_SKIP_WITHOUT_SERVER(test::BankKind::Server);
    test::TestBank bank(test::BankKind::Server, false);
    // Drops the login functions and stores a plain password, so the bank looks as an earlier copy
    // left it.
    test::runPsql(bank.serverUri(),
                  "DROP FUNCTION tolvane_login_settings(text); "
                  "DROP FUNCTION tolvane_login(text, text); "
                  "UPDATE yh SET password = 'admin'; "
                  "INSERT INTO yh (username, password, qxid) VALUES ('Lee', 'Secret', 0)");
    {
        // Opened with the test server's own role; the scope closes it before the checks below.
        db::TZenlo_DM owners;
        ASSERT_TRUE(owners.OpenError.isEmpty()) << owners.OpenError.toStdString();
    }
    // A count of 0 means every stored password now carries the argon2id hash prefix.
    EXPECT_EQ(test::runPsql(bank.serverUri(),
                            "SELECT count(*) FROM yh WHERE password NOT LIKE '$argon2id$%'"),
              "0");
    // 't' means opening the bank recreated the login function.
    EXPECT_EQ(test::runPsql(bank.serverUri(),
                            "SELECT to_regprocedure('tolvane_login(text,text)') IS NOT NULL"),
              "t");

    // The README's rights, for this database and the test server's role.
    QFile readme(QStringLiteral(TOLVANE_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const int section = text.indexOf("**The role and its rights.**");
    const int start = text.indexOf("```sql\n", section);
    // The SQL starts after the seven characters of the opening fence line, hence start + 7 both
    // when searching for the closing fence and when cutting the text.
    const int end = text.indexOf("```", start + 7);
    ASSERT_TRUE(section >= 0 && start >= 0 && end > start);
    QString grants = text.mid(start + 7, end - start - 7);
    // The URI's path without its leading slash; a path /abc gives abc.
    const QString database = QUrl(bank.serverUri()).path().mid(1);
    grants.replace("DATABASE tolvane ", "DATABASE " + database + ' ');
    // The README grants its rights to lecturers; here they go to the test server's tolvane_pw
    // role.
    grants.replace("lecturers", "tolvane_pw");
    test::runPsql(bank.serverUri(), grants);

    QUrl url(bank.serverUri());
    url.setUserName("tolvane_pw");
    const QString lecturers = url.toString();
    {
        db::Connection role;
        role.openServer(lecturers, "secret");
        // Each statement reads or filters on the password column and must throw DbError for this
        // role.
        for (const char* sql : {"SELECT Password FROM YH", "SELECT * FROM YH",
                                "SELECT UserName FROM YH WHERE Password LIKE '$%'"}) {
            SCOPED_TRACE(sql);
            EXPECT_THROW(test::rowsOf(role, sql), db::DbError);
        }
        // Name and permission stay readable, returned as name|permission rows.
        EXPECT_EQ(test::rowsOf(role, "SELECT UserName, QXID FROM YH ORDER BY rowid"),
                  (QStringList{"admin|1", "Lee|0"}));
    }

    // Points the bank setting at the role's URI, so the reopen below connects as that role.
    IniFile(bank.dir() + "set.ini")
        .write(QString::fromLatin1(databaseini::kSection),
               QString::fromLatin1(databaseini::kServer), lecturers);
    db::TZenlo_DM dm;
    dm.reopen("secret");
    db::Zenlo_DM = &dm;
    ASSERT_TRUE(dm.OpenError.isEmpty()) << dm.OpenError.toStdString();

    int permission = -1;
    QString message;
    EXPECT_TRUE(logsIn("Lee", "Secret", &permission));
    EXPECT_EQ(permission, 0);
    EXPECT_TRUE(logsIn("ADMIN", "admin", &permission)) << "the name without regard to case";
    EXPECT_EQ(permission, 1);
    EXPECT_FALSE(logsIn("Lee", "secret", nullptr, &message));
    EXPECT_EQ(message, "Password incorrect, Please Re-enter!");
    EXPECT_FALSE(logsIn("nobody", "", nullptr, &message));
    EXPECT_EQ(message, "User \"nobody\" does not exist, Please Select or Type in Username!");

    // The administrator, logged in as that role, adds a user and changes
    // their own password.
    {
        test::MessageRecorder messages;
        // Sets the session as a login would, so the user window acts as the administrator.
        CurrentUserName = "admin";
        CurrentPermission = 1;
        dm.TiKu_ADOC.setSessionUser("admin");
        options::TSet_F users;
        users.show();
        // TJ_FRBtn followed by Run_FBtn adds the user; XG_FRBtn followed by Run_FBtn below
        // modifies admin's own row, as the changed password shows.
        users.TJ_FRBtn->click();
        users.YHM_FE->setText("Kim");
        users.QX_FCB->setCurrentIndex(users.QX_FCB->findText("Lecturer"));
        users.MM_FE->setText("kims pw");
        users.QRMM_FE->setText("kims pw");
        users.Run_FBtn->click();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, "User information added successfully!");
        users.XG_FRBtn->click();
        users.QX_FCB->setCurrentIndex(users.QX_FCB->findText("Administrator"));
        users.MM_FE->setText("new admin");
        users.QRMM_FE->setText("new admin");
        users.Run_FBtn->click();
        EXPECT_EQ(messages.last().text, "User information modified successfully!");
        // Cleared, so the logins below start without a session user.
        dm.TiKu_ADOC.setSessionUser(QString());
    }
    EXPECT_TRUE(logsIn("Kim", "kims pw", &permission));
    EXPECT_EQ(permission, 0);
    EXPECT_TRUE(logsIn("admin", "new admin"));
    // Once changed, the old password is refused.
    EXPECT_FALSE(logsIn("admin", "admin"));
}
