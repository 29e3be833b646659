/*
 * Tests IniFile reading and writing, then the options window's Database page. That page covers the
 * backup folder, the choice between backup and restore, the list of recorded backups, and an
 * Execute button. Execute writes a request into set.ini, starts the backup program and ends the
 * application. The fixture swaps the shell's detached-start and terminate handlers for recorders,
 * so nothing is launched and the test process keeps running. open() shows the window and clicks
 * the Database page button, which reads set.ini again on each click. The folder chooser TBFML_F
 * changes the line edit and the file only when OK is clicked.
 */
#include "options/BFML_Form.h"
#include "options/BackupSettings.h"
#include "options/Set_Form.h"

#include "core/Session.h"
#include "core/Shell.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"
#include "widgets/FlatButton.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace tolvane;
using options::IniFile;
using options::TBFML_F;
using options::TSet_F;

namespace {

using test::readFile;
using test::writeFile;

TEST(IniFile, ReadsAndWritesKeyByKeyKeepingEverythingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath("set.ini");
    // The file uses CRLF line ends, spaces around "=" and a trailing space after a value, to show
    // what reading trims and writing keeps.
    writeFile(path, "; kept\r\n[Bakup]\r\nbakpath = /data/a,b\\c \r\nnum=2\r\n\r\n"
                    "[other]\r\nx=1\r\n");
    IniFile ini(path);
    // Sections and keys without regard to case; values as written, trimmed.
    EXPECT_EQ(ini.value("bakup", "BakPath"), "/data/a,b\\c");
    EXPECT_EQ(ini.intValue("bakup", "num", 0), 2);
    EXPECT_EQ(ini.intValue("bakup", "missing", 5), 5);
    EXPECT_TRUE(ini.value("bakup", "missing").isNull());

    // A key written by another program meanwhile survives our write.
    writeFile(path, readFile(path) + "y=2\r\n");
    ini.write({{"bakup", "CZ", "1"}, {"bakup", "num", "3"}, {"bakupdian", "bak3", "label"}});
    // An existing key is replaced in place (num=3). A new key goes to the end of its section (CZ
    // after num). A new section goes to the end of the file. The untouched bakpath line keeps its
    // spacing.
    EXPECT_EQ(readFile(path), "; kept\r\n[Bakup]\r\nbakpath = /data/a,b\\c \r\nnum=3\r\nCZ=1\r\n"
                              "\r\n[other]\r\nx=1\r\ny=2\r\n\r\n[bakupdian]\r\nbak3=label\r\n");
    EXPECT_EQ(IniFile(path).value("bakupdian", "bak3"), "label");
}

TEST(IniFile, AValueThatCannotBeKeptLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("set.ini");
    writeFile(path, "[bakup]\nCZ=0\n");
    IniFile ini(path);
    // A value with a newline would add a line of its own, so the whole write throws. The valid
    // first pair (CZ=1) is not written either.
    EXPECT_THROW(ini.write({{"bakup", "CZ", "1"}, {"bakup", "RQ", "a\nCZ=0"}}), Failure);
    EXPECT_EQ(readFile(path), "[bakup]\nCZ=0\n");
    // A file that cannot be replaced: nothing half-written beside it either.
    QDir(dir.path()).mkdir("locked.ini");
    IniFile locked(dir.filePath("locked.ini"));
    EXPECT_THROW(locked.write("bakup", "CZ", "1"), Failure);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"set.ini"}));
}

// The options window on its Database page, with the shell's program start
// and the end of the application recorded.
class DatabasePage : public ::testing::Test {
protected:
    test::TestBank bank;
    test::MessageRecorder messages;
    std::unique_ptr<TSet_F> w;
    QStringList started;
    // The value the recorded start returns; setting it false makes the backup program appear not
    // to start.
    bool startWorks = true;
    // Counts calls to the terminate handler, which stand in for the application ending.
    int terminated = 0;

    void SetUp() override {
        CurrentUserName = QStringLiteral("admin");
        // Each start is recorded as one string: the program, then its arguments joined by spaces.
        setStartDetachedHandler([this](const QString& program, const QStringList& args) {
            started << program + ' ' + args.join(' ');
            return startWorks;
        });
        setTerminateHandler([this] { ++terminated; });
    }
    void TearDown() override {
        // The window is destroyed before the handlers are cleared, so anything it does while
        // closing still reaches the recorders.
        w.reset();
        setStartDetachedHandler({});
        setTerminateHandler({});
    }
    QString ini() const { return bank.dir() + "set.ini"; }
    void open() {
        w = std::make_unique<TSet_F>();
        w->show();
        w->SJKGL_TBtn->click();
    }
    QStringList timeList() const {
        QStringList items;
        for (int i = 0; i < w->SJD_FCB->count(); ++i)
            items << w->SJD_FCB->itemText(i);
        return items;
    }
};

} // namespace

TEST_F(DatabasePage, TheFirstVisitWritesTheDefaultBackupFolder) {
    // There is no set.ini yet, so the first visit must create it.
    ASSERT_FALSE(QFile::exists(ini()));
    open();
    EXPECT_EQ(w->Set_PC->currentWidget(), w->SJKGL_TS);
    EXPECT_TRUE(w->SJKGL_TBtn->isChecked());
    EXPECT_EQ(w->LJ_FE->text(), bank.dir() + "BackupDB");
    EXPECT_FALSE(w->LJ_P->isEnabled()) << "the path cannot be typed into";
    // The default folder, BackupDB under the bank's folder, is written to the file on this first
    // visit.
    EXPECT_EQ(IniFile(ini()).value("bakup", "BakPath"), bank.dir() + "BackupDB");
    EXPECT_TRUE(w->BF_FRBtn->isChecked());
    EXPECT_FALSE(w->SJD_FCB->isEnabled());
    // With no num key there are no recorded backups. The list is empty and disabled while backup
    // is selected.
    EXPECT_EQ(w->SJD_FCB->count(), 0);
    EXPECT_EQ(messages.count(), 0);

    w->YHGL_TBtn->click();
    EXPECT_EQ(w->Set_PC->currentWidget(), w->YHGL_TS);
}

TEST_F(DatabasePage, TheTimeListFollowsTheCountAndIsForRestoresOnly) {
    // num=3 with only bak1 labelled gives three entries; each missing label shows as "0".
    writeFile(ini(), "[bakup]\nBakPath=/srv/backups\nnum=3\n[bakupdian]\nbak1=first\n");
    const QByteArray before = readFile(ini());
    open();
    EXPECT_EQ(w->LJ_FE->text(), "/srv/backups");
    EXPECT_EQ(timeList(), QStringList({"first", "0", "0"}));
    EXPECT_EQ(w->SJD_FCB->currentText(), "first");
    EXPECT_EQ(readFile(ini()), before) << "a set folder is not written again";

    w->HY_FRBtn->click();
    EXPECT_TRUE(w->SJD_FCB->isEnabled());
    w->BF_FRBtn->click();
    EXPECT_FALSE(w->SJD_FCB->isEnabled());
    w->HY_FRBtn->click();

    // Every visit reads the file again and starts on a backup.
    writeFile(ini(), "[bakup]\nBakPath=/srv/backups\nnum=1\n[bakupdian]\nbak1=other\n");
    w->SJKGL_TBtn->click();
    EXPECT_EQ(timeList(), QStringList({"other"}));
    EXPECT_TRUE(w->BF_FRBtn->isChecked());
    EXPECT_FALSE(w->SJD_FCB->isEnabled());
}

TEST_F(DatabasePage, ExecuteWritesTheRequestStartsTheBackupProgramAndEnds) {
    writeFile(ini(), "[bakup]\nnum=2\n[bakupdian]\nbak1=one\nbak2=two\n");
    open();
    const QByteArray before = readFile(ini());

    // Cancel: nothing written, nothing started, still running.
    messages.answer(QMessageBox::Cancel);
    w->FlatButton1->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, "To ensure correct backup programme must be closed, confirm");
    EXPECT_EQ(messages.last().caption, "Confirm backup");
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(messages.last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(readFile(ini()), before);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(terminated, 0);

    w->FlatButton1->click();
    // A confirmed backup writes CZ=0, starts BackUp.exe from the bank's folder with han_backup,
    // and ends the application once.
    EXPECT_EQ(IniFile(ini()).value("bakup", "CZ"), "0");
    EXPECT_EQ(started, QStringList({bank.dir() + "BackUp.exe han_backup"}));
    EXPECT_EQ(terminated, 1);

    w->HY_FRBtn->click();
    // Index 1 selects the label "two". A confirmed restore later writes CZ=1 and RQ=two.
    w->SJD_FCB->setCurrentIndex(1);
    messages.clear();
    messages.answer(QMessageBox::Cancel);
    w->FlatButton1->click();
    EXPECT_EQ(messages.last().text,
              "To ensure correct restoration programme must be closed, confirm?");
    EXPECT_EQ(messages.last().caption, "Confirm restoration");
    // The cancelled restore leaves CZ at the 0 written by the earlier backup.
    EXPECT_EQ(IniFile(ini()).value("bakup", "CZ"), "0");
    EXPECT_EQ(terminated, 1);

    w->FlatButton1->click();
    IniFile written(ini());
    EXPECT_EQ(written.value("bakup", "CZ"), "1");
    EXPECT_EQ(written.value("bakup", "RQ"), "two");
    EXPECT_EQ(written.value("bakupdian", "bak1"), "one") << "other keys are kept";
    EXPECT_EQ(started.size(), 2);
    EXPECT_EQ(terminated, 2);
}

TEST_F(DatabasePage, ExecuteThatCannotWorkSaysSoAndKeepsRunning) {
    open();
    // A restore with nothing recorded.
    w->HY_FRBtn->click();
    // With no backups recorded, the restore is refused before the confirmation and before anything
    // is written.
    w->FlatButton1->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, "Error: Please select the backup to restore!");
    EXPECT_FALSE(IniFile(ini()).contains("bakup", "CZ"));

    // A backup program that does not start.
    startWorks = false;
    w->BF_FRBtn->click();
    messages.clear();
    w->FlatButton1->click();
    // Two messages: the confirmation, then the error saying the program did not start.
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().text,
              QString("Error: The backup programme \"%1BackUp.exe\" could not be started!")
                  .arg(bank.dir()));
    // Because the start failed, the application is not ended.
    EXPECT_EQ(terminated, 0);

    // A settings file that cannot be written: the backup program is not
    // started on a request it cannot read.
    startWorks = true;
    started.clear();
    QFile::remove(ini());
    // A directory at the path of set.ini makes the request write fail, so the backup program is
    // never asked to start.
    QDir(bank.dir()).mkdir("set.ini");
    messages.clear();
    w->FlatButton1->click();
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(messages.last().text.contains("set.ini")) << messages.last().text.toStdString();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(terminated, 0);
}

TEST_F(DatabasePage, TheFolderChooserKeepsTheFolderOnlyOnOK) {
    QDir(bank.dir()).mkpath("backups/daily");
    open();
    const QByteArray before = readFile(ini());
    {
        // The chooser is given the line edit it fills and opens on the bank's folder.
        TBFML_F chooser(w->LJ_FE);
        EXPECT_EQ(chooser.windowTitle(), "Select Backup Directory");
        EXPECT_GT(chooser.DriveComboBox1->count(), 0);
        EXPECT_EQ(chooser.currentFolder(), QDir::cleanPath(bank.dir()));
        // Clicking a folder opens it.
        QListWidgetItem* backups = chooser.Dir_LB->findItems("backups", Qt::MatchEndsWith).value(0);
        ASSERT_NE(backups, nullptr);
        // Calling the click slot directly opens the folder, and the list then shows its subfolder
        // daily.
        chooser.Dir_LBClick(backups);
        EXPECT_EQ(chooser.currentFolder(), QDir::cleanPath(bank.dir() + "backups"));
        EXPECT_FALSE(chooser.Dir_LB->findItems("daily", Qt::MatchEndsWith).isEmpty());
        // Leaving with Exit must keep both the line edit and set.ini as they were.
        chooser.Exit_Btn->click();
    }
    EXPECT_EQ(w->LJ_FE->text(), bank.dir() + "BackupDB");
    EXPECT_EQ(readFile(ini()), before);

    TBFML_F chooser(w->LJ_FE);
    chooser.openFolder(bank.dir() + "backups/daily");
    // OK puts the chosen folder into the line edit and into BakPath in set.ini.
    chooser.OK_Btn->click();
    EXPECT_EQ(w->LJ_FE->text(), bank.dir() + "backups/daily");
    EXPECT_EQ(IniFile(ini()).value("bakup", "BakPath"), bank.dir() + "backups/daily");
}
