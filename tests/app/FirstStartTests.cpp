#include "app/Enter.h"
#include "app/FirstStart_Form.h"
#include "app/Main_Form.h"
#include "app/Startup.h"
#include "core/AppPaths.h"
#include "core/IniFile.h"
#include "core/Session.h"
#include "db/DataModule.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/TestBank.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// An installed program: its folder holds no DB/, and the user's data folder
// is a temporary one (XDG_DATA_HOME).
struct InstalledProgram {
    QTemporaryDir tmp;
    QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    QString oldCwd = QDir::currentPath();
    test::MessageRecorder messages;

    InstalledProgram() {
        QDir(tmp.path()).mkpath(QStringLiteral("program"));
        qputenv("XDG_DATA_HOME", (tmp.path() + QStringLiteral("/xdg")).toLocal8Bit());
        AppPaths::setExeDirOverride(tmp.path() + QStringLiteral("/program"));
    }
    ~InstalledProgram() {
        AppPaths::setExeDirOverride(QString());
        if (hadXdg)
            qputenv("XDG_DATA_HOME", oldXdg);
        else
            qunsetenv("XDG_DATA_HOME");
        QDir::setCurrent(oldCwd);
    }
    QString dataDir() const { return tmp.path() + QStringLiteral("/xdg/Tolvane/"); }
};

// Answers the first-start window the moment it is shown.
void whenShown(std::function<void(TFirstStart_F*)> act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFirstStart_F*>(w); f && f->isVisible())
                return act(f);
        ADD_FAILURE() << "no first-start window";
    });
}

// Start-up with a bank it can open goes on without the first-start window;
// one shown all the same is closed at once, so that the test goes on.
void expectStartUpGoesOnWithoutAsking() {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFirstStart_F*>(w); f && f->isVisible()) {
                shown = true;
                f->reject();
            }
    });
    EXPECT_TRUE(ensureBank());
    QApplication::processEvents();
    EXPECT_FALSE(shown);
}

} // namespace

TEST(FirstStart, MakesABankThatTheLoginOpens) {
    InstalledProgram p;
    ASSERT_EQ(AppPaths::dataDir(), p.dataDir());
    bool shown = false;
    whenShown([&](TFirstStart_F* f) {
        shown = true;
        EXPECT_EQ(f->objectName(), "FirstStart_F");
        EXPECT_TRUE(f->Folder_L->text().contains(QDir::cleanPath(p.dataDir())));
        f->Admin_Edit->setText("Dr Moss");
        f->Password_Edit->setText("s3cret");
        f->Confirm_Edit->setText("s3cret");
        f->Create_Btn->click();
    });
    ASSERT_TRUE(ensureBank());
    EXPECT_TRUE(shown);
    EXPECT_EQ(p.messages.count(), 0) << p.messages.texts().join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(p.dataDir() + "DB/TiKu.mdb"));
    EXPECT_FALSE(QFile::exists(AppPaths::exeDir() + "DB")) << "nothing beside the program";

    // Start-up goes on in the data folder: the login opens the new bank.
    QDir::setCurrent(AppPaths::dataDir());
    db::TZenlo_DM dm;
    db::Zenlo_DM = &dm;
    TEnter_Form login;
    login.show();
    EXPECT_EQ(login.XM_CB->count(), 1);
    EXPECT_EQ(login.XM_CB->itemText(0), "Dr Moss");
    bool mainShown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TMain_F*>(w); m && m->isVisible()) {
                mainShown = true;
                m->close();
            }
    });
    login.XM_CB->setEditText("Dr Moss");
    login.MM_E->setText("s3cret");
    login.Enter_Btn->click();
    EXPECT_TRUE(mainShown);
    EXPECT_EQ(CurrentUserName, "Dr Moss");
    EXPECT_EQ(CurrentPermission, 1) << "the new bank's user is its administrator";
    EXPECT_EQ(p.messages.count(), 0) << p.messages.texts().join('\n').toStdString();
    db::Zenlo_DM = nullptr;
}

TEST(FirstStart, RefusesWhatCouldNeverLogInAndWritesNothing) {
    InstalledProgram p;
    struct Case {
        const char* name;
        const char* password;
        const char* again;
        const char* message;
    } cases[] = {
        {"", "pw", "pw", "Please enter the administrator's name."},
        {"   ", "pw", "pw", "Please enter the administrator's name."},
        {"boss", "", "", "Please enter a password for the administrator."},
        {"boss", "pw", "pW", "The two passwords differ. Please type them again."},
        {"boss", "pw", "", "The two passwords differ. Please type them again."},
    };
    TFirstStart_F f(p.dataDir());
    f.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password + "/" + c.again);
        p.messages.clear();
        f.Admin_Edit->setText(c.name);
        f.Password_Edit->setText(c.password);
        f.Confirm_Edit->setText(c.again);
        f.Create_Btn->click();
        ASSERT_EQ(p.messages.count(), 1);
        EXPECT_EQ(p.messages.last().text, c.message);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.result(), 0);
        EXPECT_FALSE(QFile::exists(p.dataDir() + "DB/TiKu.mdb"));
    }
}

TEST(FirstStart, AskedOnlyByAnInstalledProgramWithoutABank) {
    // Cancelled: start-up ends without a word.
    {
        InstalledProgram p;
        whenShown([](TFirstStart_F* f) { f->Exit_Btn->click(); });
        EXPECT_FALSE(ensureBank());
        EXPECT_EQ(p.messages.count(), 0);
    }
    // An installed program with its bank, and a portable one without: no
    // window (the portable one reports its missing bank at the login, as
    // ever).
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "installed");
        InstalledProgram p;
        if (portable) {
            QDir(AppPaths::exeDir()).mkpath("DB");
        } else {
            QDir().mkpath(p.dataDir() + "DB");
            QFile bank(p.dataDir() + "DB/TiKu.mdb");
            bank.open(QIODevice::WriteOnly);
        }
        expectStartUpGoesOnWithoutAsking();
    }
}

namespace {

// set.ini of the data folder as written, or empty text without one.
QString settingsOf(const QString& dataDir) {
    QFile f(AppPaths::settingsFileIn(dataDir));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The URI of the same server and database as a role of another name.
QString asRole(const QString& uri, const QString& role) {
    QUrl url(uri);
    url.setUserName(role);
    return url.toString();
}

} // namespace

// An address that cannot be used is refused with a message that says why,
// and nothing is written.
TEST(FirstStart, ADepartmentsBankIsTriedBeforeItIsKept) {
    InstalledProgram p;
    struct Case {
        QString uri;
        QString password;
        const char* says;
    };
    std::vector<Case> cases = {
        {"", "", "Please enter the address"},
        {"dbserver tolvane", "", "cannot be used"},
        {"mysql://teacher@dbserver/tolvane", "", "cannot be used"},
        {"postgresql://teacher:secret@dbserver/tolvane", "", "cannot be used"},
        {"postgresql://teacher@127.0.0.1:1/tolvane?connect_timeout=5", "", "Could not connect"},
    };
    std::unique_ptr<test::PgTestDatabase> empty, banked;
    if (test::PgTestDatabase::available()) {
        empty = std::make_unique<test::PgTestDatabase>();
        cases.push_back({empty->uri(), "", "holds no question bank"});
        cases.push_back({asRole(empty->uri(), "tolvane_pw"), "", "asks for a password"});
        cases.push_back({asRole(empty->uri(), "tolvane_pw"), "wrong", "Could not connect"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        const QString problem = keepDepartmentBank(p.dataDir(), c.uri, c.password);
        EXPECT_TRUE(problem.contains(QString::fromLatin1(c.says))) << problem.toStdString();
        EXPECT_TRUE(settingsOf(p.dataDir()).isEmpty());
    }

    // Through the window: the choice, a refusal, the window stays.
    TFirstStart_F f(p.dataDir());
    f.show();
    const QString folderText = f.Folder_L->text();
    EXPECT_TRUE(folderText.startsWith("It will be kept in ")) << folderText.toStdString();
    f.Server_RBtn->click();
    EXPECT_EQ(f.Create_Btn->text(), "Connect");
    EXPECT_FALSE(f.Admin_Edit->isEnabled());
    EXPECT_TRUE(f.Uri_Edit->isEnabled());
    // Nothing of the bank is kept in the folder: only the server's address,
    // without a password.
    const QString serverText = f.Folder_L->text();
    EXPECT_FALSE(serverText.contains("It will be kept")) << serverText.toStdString();
    EXPECT_TRUE(serverText.contains(
        QDir::toNativeSeparators(AppPaths::settingsFileIn(QDir::cleanPath(p.dataDir())))))
        << serverText.toStdString();
    EXPECT_TRUE(serverText.contains("without any password")) << serverText.toStdString();
    f.Demo_RBtn->click();
    EXPECT_EQ(f.Folder_L->text(), folderText);
    f.Server_RBtn->click();
    f.Uri_Edit->setText("mysql://teacher@dbserver/tolvane");
    p.messages.clear();
    f.Create_Btn->click();
    ASSERT_EQ(p.messages.count(), 1);
    EXPECT_EQ(p.messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.result(), 0);
}

// A bank on the server is named in set.ini; its password, typed for the
// trial, is not. Start-up then asks for no bank file, and the login asks
// for the password the server wants.
TEST(FirstStart, ADepartmentsBankThatAnswersIsNamedInTheSettings) {
    TOLVANE_SKIP_WITHOUT_SERVER(test::BankKind::Server);
    // A bank on a database of its own, which the role that must give a
    // password may use. Made first: the test bank stands in for the
    // program's folder, which the installed program's then replaces.
    test::TestBank made(test::BankKind::Server, false);
    InstalledProgram p;
    {
        db::Connection owner;
        owner.openServer(made.serverUri());
        owner.execScript("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public "
                         "TO tolvane_pw; "
                         "GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO tolvane_pw");
    }
    const QString uri = asRole(made.serverUri(), "tolvane_pw");
    QDir::setCurrent(p.tmp.path());

    whenShown([&](TFirstStart_F* f) {
        f->Server_RBtn->click();
        f->Uri_Edit->setText(uri);
        f->ServerPassword_Edit->setText("secret");
        f->Create_Btn->click();
    });
    ASSERT_TRUE(ensureBank());
    EXPECT_EQ(p.messages.count(), 0) << p.messages.texts().join('\n').toStdString();
    IniFile ini(AppPaths::settingsFileIn(p.dataDir()));
    EXPECT_EQ(ini.value(databaseini::kSection, databaseini::kServer), uri);
    EXPECT_FALSE(settingsOf(p.dataDir()).contains("secret")) << "a password is never written";
    EXPECT_FALSE(QFile::exists(p.dataDir() + "DB/TiKu.mdb"));

    // The next start: no first-start window, and the login asks for the
    // server's password before it lists the users.
    {
        SCOPED_TRACE("the next start");
        expectStartUpGoesOnWithoutAsking();
    }

    QDir::setCurrent(AppPaths::dataDir());
    auto dm = openDataModule();
    db::Zenlo_DM = dm.get();
    EXPECT_EQ(dm->OpenReason, db::DbError::Reason::PasswordNeeded);
    EXPECT_EQ(p.messages.count(), 0) << "the login asks, start-up does not complain";
    {
        TEnter_Form login;
        login.show();
        EXPECT_TRUE(login.ServerMM_E->isVisible());
        EXPECT_EQ(login.XM_CB->count(), 0);
        // A wrong password: said, and asked again.
        login.ServerMM_E->setText("wrong");
        login.Enter_Btn->click();
        ASSERT_EQ(p.messages.count(), 1);
        EXPECT_TRUE(login.ServerMM_E->isVisible());
        EXPECT_TRUE(login.ServerMM_E->text().isEmpty());
        // The right one: the users are listed, the field goes.
        login.ServerMM_E->setText("secret");
        login.Enter_Btn->click();
        EXPECT_EQ(p.messages.count(), 1) << p.messages.texts().join('\n').toStdString();
        EXPECT_FALSE(login.ServerMM_E->isVisible());
        EXPECT_EQ(login.XM_CB->count(), 1);
        EXPECT_EQ(login.XM_CB->itemText(0), "admin");
    }
    db::Zenlo_DM = nullptr;
}
