/*
 * Tests the backup and restore tool at several levels. runJob is driven by the request in
 * set.ini's [bakup] section. restoreBackup is made to fail at each step in turn through a step
 * hook. recoverRestore and recoverInterruptedRestore pick up after an interrupted or killed
 * restore. Argument parsing, the window and the built BackUp.exe run as a real process are also
 * covered. The Backup fixture builds a program folder with a bank holding an inserted question,
 * documents in Doc and a set.ini sending backups to a backups folder. Restore adds one backup and
 * then changes both bank and Doc. Tests compare whole file trees and the bank's question text
 * before and after, and check that no .restoring, journal or .partial leftovers remain.
 */
#include "options/BackupJob.h"
#include "tools/backup/BackupWindow.h"
#include "tools/backup/CommandLine.h"

#include "app/Startup.h"
#include "core/AppPaths.h"
#include "db/Database.h"
#include "db/Query.h"
#include "options/BackupSettings.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tolvane;
using backup::JobOptions;
using backup::JobOutcome;
using options::IniFile;

namespace {

using test::readFile;
using test::writeFile;

// Every file under a folder, by its relative path, with its content.
QMap<QString, QByteArray> tree(const QString& dir) {
    QMap<QString, QByteArray> files;
    // Only files are listed, so empty folders leave no trace. Hidden is included so dot files also
    // count.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Keys are relative to dir: Doc/sub/a1.doc under dir()+"Doc" becomes "sub/a1.doc".
        files.insert(QDir(dir).relativeFilePath(it.filePath()), readFile(it.filePath()));
    }
    return files;
}

// A program folder with a bank (the bank closed, as after Tolvane ended),
// documents and set.ini.
class Backup : public ::testing::Test {
protected:
    test::TestBank bank{false};

    void SetUp() override {
        // Its TM text is what questions() reads back, so a bank restored from a backup made after
        // SetUp must give exactly this text.
        exec("INSERT INTO JianDaTi (TypeID, TM, DA, NY, CZ) VALUES "
             "(3, 'What is a noun?', 'A word for a thing.', 12, '1  Basics')");
        bank.addDoc("q1.doc", "question one");
        writeFile(bank.dir() + "Doc/sub/a1.doc", "answer one");
        // dir() ends with a separator, so backups go to the folder's own backups subfolder.
        writeSettings("[bakup]\nBakPath=" + bank.dir().toUtf8() + "backups\n");
    }

    QString dir() const { return bank.dir(); }
    void writeSettings(const QByteArray& text) { writeFile(dir() + "set.ini", text); }
    IniFile settings() const { return IniFile(dir() + "set.ini"); }

    void exec(const QString& sql) {
        // A new connection for each statement, so each call opens the bank again.
        db::Connection c;
        c.open(bank.bankPath());
        db::Query q(&c);
        q.setSql(sql);
        q.execSql();
    }
    QString questions() {
        db::Connection c;
        c.open(bank.bankPath());
        db::Query q(&c);
        // Ordered by BH and joined with '|', so the result is stable; a single row gives just its
        // text.
        q.setSql("SELECT TM FROM JianDaTi ORDER BY BH");
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.fieldText("TM");
        return out.join('|');
    }

    // The operation and label go into set.ini before runJob, which reads its request from there;
    // an empty label clears RQ. The tests use "0" for a backup and "1" for a restore. waitSeconds
    // is short so that waiting for a busy bank ends quickly.
    JobOutcome run(const QByteArray& operation, const QString& label = QString()) {
        IniFile s = settings();
        s.write({{"bakup", "CZ", QString::fromLatin1(operation)}, {"bakup", "RQ", label}});
        JobOptions o;
        o.programDir = dir();
        o.waitSeconds = 1;
        return backup::runJob(o);
    }

    // Nothing half-made is left beside the bank, Doc or the backups.
    void expectNoLeftovers() {
        EXPECT_FALSE(QFile::exists(dir() + "DB/TiKu.mdb.restoring"));
        EXPECT_FALSE(QFile::exists(dir() + "Doc.restoring"));
        EXPECT_FALSE(QFile::exists(dir() + "BackUp.restore-journal"));
        // Hidden is needed because a half-made backup folder's name can start with a dot, as in
        // the one this file plants.
        EXPECT_TRUE(QDir(dir() + "backups")
                        .entryList({"*.partial"}, QDir::AllEntries | QDir::Hidden)
                        .isEmpty());
    }
};

} // namespace

TEST_F(Backup, BackupsAreCompleteCheckedAndRecordedAndARestorePutsOneBack) {
    const QMap<QString, QByteArray> docs = tree(dir() + "Doc");
    // A half-made backup as a killed run would leave it; the next backup must clear it away.
    writeFile(dir() + "backups/.2020-01-01 10.00.00.partial/DB/TiKu.mdb", "killed half-way");
    const JobOutcome first = run("0");
    ASSERT_TRUE(first.ok()) << messageOf(first).toStdString();
    // Made straight after the first, most likely within the same second.
    const JobOutcome second = run("0");
    ASSERT_TRUE(second.ok()) << messageOf(second).toStdString();
    EXPECT_NE(first->label, second->label) << "two backups in the same second differ";
    // entryList sorts by name, so the expected list holds exactly the two new folders, first
    // before second.
    EXPECT_EQ(
        QDir(dir() + "backups").entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({backup::folderNameOf(first->label), backup::folderNameOf(second->label)}))
        << "a half-made backup of an earlier run is cleared away";

    // num counts the recorded backups; bakupdian maps bakN to its label, and bakupdir maps it to
    // its folder.
    IniFile s = settings();
    EXPECT_EQ(s.value("bakup", "num"), "2");
    EXPECT_EQ(s.value("bakupdian", "bak1"), first->label);
    EXPECT_EQ(s.value("bakupdian", "bak2"), second->label);
    const QString folder = s.value("bakupdir", "bak1");
    EXPECT_TRUE(folder.startsWith(dir() + "backups/"));
    EXPECT_EQ(tree(folder + "/Doc"), docs);
    backup::verifyBank(folder + "/DB/TiKu.mdb");
    // A plain SQLite file starts with this header, so its absence shows the copy was not written
    // out decrypted.
    EXPECT_FALSE(readFile(folder + "/DB/TiKu.mdb").startsWith("SQLite format 3"))
        << "the copy stays encrypted";

    // The lecturer changes things, then goes back to the first backup.
    exec("DELETE FROM JianDaTi");
    exec("INSERT INTO JianDaTi (TypeID, TM, DA, NY, CZ) VALUES (3, 'Later', 'x', 12, '1')");
    writeFile(dir() + "Doc/q1.doc", "changed");
    bank.addDoc("new.doc", "new");
    // Captured after the changes: this is what the restore must keep beside the bank.
    const QByteArray replaced = readFile(dir() + "DB/TiKu.mdb");
    const QMap<QString, QByteArray> replacedDocs = tree(dir() + "Doc");

    const JobOutcome restored = run("1", first->label);
    ASSERT_TRUE(restored.ok()) << messageOf(restored).toStdString();
    EXPECT_EQ(questions(), "What is a noun?");
    EXPECT_EQ(tree(dir() + "Doc"), docs);
    expectNoLeftovers();

    // What the restore replaced is kept beside, so the restore can be undone.
    const QStringList banks = QDir(dir() + "DB").entryList({"TiKu.mdb.before-restore-*"});
    // Exactly one before-restore copy of the bank, and below exactly one of Doc.
    ASSERT_EQ(banks.size(), 1);
    EXPECT_EQ(readFile(dir() + "DB/" + banks[0]), replaced);
    const QStringList docFolders = QDir(dir()).entryList({"Doc.before-restore-*"}, QDir::Dirs);
    ASSERT_EQ(docFolders.size(), 1);
    EXPECT_EQ(tree(dir() + docFolders[0]), replacedDocs);
    EXPECT_EQ(settings().value("bakup", "num"), "2") << "a restore records nothing";
}

TEST_F(Backup, ARestoreThatCannotBeTrustedIsRefusedAndChangesNothing) {
    const JobOutcome made = run("0");
    ASSERT_TRUE(made.ok()) << messageOf(made).toStdString();
    // The backup's bank file: each case overwrites or removes it, and the end of the loop puts the
    // good bytes back.
    const QString saved = settings().value("bakupdir", "bak1") + "/DB/TiKu.mdb";
    const QByteArray good = readFile(saved);
    exec("DELETE FROM JianDaTi");
    const QByteArray bankBefore = readFile(dir() + "DB/TiKu.mdb");
    const QMap<QString, QByteArray> docsBefore = tree(dir() + "Doc");

    QByteArray damaged = good;
    // Flips bits in bytes 1500 to 2499, bounded by the file's size, so the damage lies inside the
    // file and not at its start.
    for (int i = 1500; i < 2500 && i < damaged.size(); ++i)
        damaged[i] = char(damaged[i] ^ 0x5a);
    QByteArray otherKey;
    {
        QTemporaryDir tmp;
        db::Connection c;
        c.create(tmp.filePath("x.mdb"), "not the key");
        c.execScript("CREATE TABLE YH (UserName TEXT)");
        c.close();
        otherKey = readFile(tmp.filePath("x.mdb"));
    }

    const struct {
        const char* what;
        QString label;
        // "-" is a separate marker meaning the backup's bank is removed instead of written over.
        QByteArray file; // written over the backup's bank; empty: left alone
        const char* says;
    } cases[] = {
        {"an unknown label", "1999-01-01 00:00:00", {}, "is not recorded"},
        {"no label", "", {}, "is not recorded"},
        {"a damaged backup", made->label, damaged, "is damaged"},
        {"a bank under another key", made->label, otherKey, "is damaged"},
        {"a missing backup", made->label, "-", "is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file == "-")
            QFile::remove(saved);
        else if (!c.file.isEmpty())
            writeFile(saved, c.file);
        const JobOutcome r = run("1", c.label);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(messageOf(r).contains(c.says)) << messageOf(r).toStdString();
        EXPECT_TRUE(messageOf(r).endsWith("Nothing was changed.")) << messageOf(r).toStdString();
        // Whatever the reason for the refusal, the bank and Doc keep their exact bytes and no
        // before-restore copy is made.
        EXPECT_EQ(readFile(dir() + "DB/TiKu.mdb"), bankBefore);
        EXPECT_EQ(tree(dir() + "Doc"), docsBefore);
        EXPECT_TRUE(QDir(dir() + "DB").entryList({"*before-restore*"}).isEmpty());
        expectNoLeftovers();
        // Resets the backup for the next case, and recreates the file after the "-" case.
        writeFile(saved, good);
    }
}

TEST_F(Backup, ABackupWithoutDocumentsLeavesDocAsItIs) {
    const JobOutcome made = run("0");
    ASSERT_TRUE(made.ok()) << messageOf(made).toStdString();
    // The backup loses its Doc, while the live Doc gains new.doc.
    QDir(settings().value("bakupdir", "bak1") + "/Doc").removeRecursively();
    exec("DELETE FROM JianDaTi");
    bank.addDoc("new.doc", "new");
    const QMap<QString, QByteArray> docs = tree(dir() + "Doc");

    const JobOutcome r = run("1", made->label);
    ASSERT_TRUE(r.ok()) << messageOf(r).toStdString();
    EXPECT_TRUE(messageOf(r).contains("Doc was left as it was")) << messageOf(r).toStdString();
    EXPECT_EQ(questions(), "What is a noun?");
    // The current Doc, including new.doc, stays as it was while the bank is still restored.
    EXPECT_EQ(tree(dir() + "Doc"), docs);
    expectNoLeftovers();
}

TEST_F(Backup, ABackupThatCannotBeWrittenIsRecordedNowhere) {
    // A folder below a file can never be made, whoever runs this.
    writeFile(dir() + "plainfile", "x");
    // A prior record (num=1, bak1) shows whether a failed backup adds anything to it.
    writeSettings("[bakup]\nBakPath=" + dir().toUtf8() +
                  "plainfile/backups\nnum=1\n"
                  "[bakupdian]\nbak1=older\n");
    const JobOutcome r = run("0");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(messageOf(r).startsWith("Backup failed:")) << messageOf(r).toStdString();
    EXPECT_TRUE(messageOf(r).contains("plainfile/backups")) << messageOf(r).toStdString();
    EXPECT_EQ(settings().value("bakup", "num"), "1");
    EXPECT_FALSE(settings().contains("bakupdian", "bak2"));

    // Nor can a backup be kept inside the Doc folder it copies.
    const QMap<QString, QByteArray> docs = tree(dir() + "Doc");
    IniFile s = settings();
    // BakPath inside Doc; the job must refuse it before copying anything into Doc.
    s.write("bakup", "BakPath", dir() + "Doc/backups");
    const JobOutcome inside = run("0");
    EXPECT_FALSE(inside.ok());
    EXPECT_TRUE(messageOf(inside).contains("lies inside Doc")) << messageOf(inside).toStdString();
    EXPECT_EQ(tree(dir() + "Doc"), docs);
    EXPECT_EQ(settings().value("bakup", "num"), "1");
}

TEST_F(Backup, UnclearRequestsAreRefused) {
    // An operation the tool does not know is refused.
    EXPECT_FALSE(run("7").ok());
    {
        QLockFile other(dir() + "BackUp.exe.lock");
        // Holds the lock as a running instance would; tryLock(0) does not wait.
        ASSERT_TRUE(other.tryLock(0));
        const JobOutcome r = run("0");
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(messageOf(r).startsWith("Another backup or restore is still running"))
            << messageOf(r).toStdString();
        // The refused backup recorded nothing, so num was never written.
        EXPECT_FALSE(settings().contains("bakup", "num"));
    }
    // Without set.ini and with no explicit request, the job has nothing to read and names the file
    // it missed.
    QFile::remove(dir() + "set.ini");
    JobOptions o;
    o.programDir = dir();
    const JobOutcome r = backup::runJob(o);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(messageOf(r).contains("set.ini")) << messageOf(r).toStdString();

    const struct {
        QStringList args;
        bool valid;
    } lines[] = {
        {{"han_backup"}, true},
        {{"han_backup", "--no-window", "--wait", "5"}, true},
        {{}, false},
        {{"han_backup", "--wait", "soon"}, false},
        {{"han_backup", "--bogus"}, false},
        {{"--restore", "Monday", "--dir=/tmp/x"}, true},
        {{"--restore=Monday"}, true},
        {{"--restore", "--no-window"}, false}, // the label is missing, not "--no-window"
        {{"--backup", "--dir", "a", "--dir", "b"}, false},
        {{"--backup=now"}, false},
        {{"--backup", "--restore", "Monday"}, false},
        {{"--restore", "Monday", "--restore", "Tuesday"}, false},
        {{"--restore="}, false},
        {{"--backup", "-dir", "x"}, false},
    };
    // A line is valid exactly when parseArguments gives no error text.
    for (const auto& l : lines)
        EXPECT_EQ(backup::parseArguments(l.args).error.isEmpty(), l.valid)
            << l.args.join(' ').toStdString();
}

TEST_F(Backup, TheWindowShowsTheWorkAndStartsTolvaneAgain) {
    // Stands in for Tolvane: leaves a mark where it was started.
    writeFile(dir() + "Zenlo", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    // Owner-only permissions that still let the script run; it marks its own folder with a file
    // named started.
    QFile::setPermissions(dir() + "Zenlo", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    IniFile s = settings();
    s.write("bakup", "CZ", "0");
    JobOptions o;
    o.programDir = dir();
    backup::BackupWindow w(o);
    w.show();
    w.start();
    // start begins the job, and the Start button stays disabled until the job ends.
    EXPECT_FALSE(w.Start_Btn->isEnabled()) << "not while it works";
    // qWaitFor keeps processing events for up to 30 s, so the job's progress reaches the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.finished(); }, 30000));
    EXPECT_TRUE(w.result().ok()) << messageOf(w.result()).toStdString();
    EXPECT_EQ(w.Status_L->text(), "Done.");
    EXPECT_TRUE(w.Log_Memo->toPlainText().contains("Copying the question bank..."));
    EXPECT_TRUE(w.Log_Memo->toPlainText().contains(messageOf(w.result())));
    ASSERT_TRUE(w.Start_Btn->isEnabled());
    // Once the job is done, Start launches Zenlo from the program folder and hides the window.
    w.Start_Btn->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir() + "started"); }, 10000));
    EXPECT_FALSE(w.isVisible());
}

// The program itself, copied beside a bank as it is installed.
class BackupProgram : public Backup {
protected:
    void SetUp() override {
        Backup::SetUp();
        // Copied beside the bank so the program finds it as an installed copy would.
        ASSERT_FALSE(test::copyBuiltProgram("BackUp.exe", dir()).isEmpty());
    }
    // Runs the copy with the bank folder as working directory; output gets both channels and the
    // exit code is returned.
    int runProgram(const QStringList& args, QString* output) {
        test::ToolOptions inBankFolder;
        inBankFolder.workingDirectory = dir();
        const test::ToolRun r = test::runProgram(dir() + "BackUp.exe", args, inBankFolder);
        *output = r.output();
        return r.status;
    }
};

TEST_F(BackupProgram, RunsWithoutAWindowAndSaysHowItWent) {
    // set.ini ends inside [bakup], so the appended line asks for a backup there.
    writeSettings(readFile(dir() + "set.ini") + "CZ=0\n");
    QString out;
    EXPECT_EQ(runProgram({"han_backup", "--no-window"}, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("Backup \"")) << out.toStdString();
    EXPECT_EQ(settings().value("bakup", "num"), "1");

    // While another program holds the bank, it waits, then gives up.
    {
        db::Connection holder;
        // Keeps the bank open while the program runs, so it sees the bank in use, waits one second
        // and exits with 1.
        holder.open(bank.bankPath());
        EXPECT_EQ(runProgram({"han_backup", "--no-window", "--wait", "1"}, &out), 1);
        EXPECT_TRUE(out.contains("is still in use")) << out.toStdString();
        EXPECT_EQ(settings().value("bakup", "num"), "1");
    }

    // No operation given, so the program prints its usage and exits with 2.
    EXPECT_EQ(runProgram({"--no-window"}, &out), 2);
    EXPECT_TRUE(out.contains("Usage:")) << out.toStdString();
}

namespace {

// A backup made, then the bank and Doc changed: the state a restore replaces.
class Restore : public Backup {
protected:
    QString label;
    QMap<QString, QByteArray> savedDocs; // what the backup holds
    QByteArray laterBank;                // the bank a restore replaces
    QMap<QString, QByteArray> laterDocs;

    void SetUp() override {
        Backup::SetUp();
        savedDocs = tree(dir() + "Doc");
        const JobOutcome made = run("0");
        ASSERT_TRUE(made.ok()) << messageOf(made).toStdString();
        label = made->label;
        // Every question becomes 'Later', so questions() returning "Later" identifies the
        // unrestored bank.
        exec("UPDATE JianDaTi SET TM = 'Later'");
        writeFile(dir() + "Doc/q1.doc", "changed");
        bank.addDoc("new.doc", "new");
        laterBank = readFile(dir() + "DB/TiKu.mdb");
        laterDocs = tree(dir() + "Doc");
    }
    // Clears the hook even when a test ends early on a failed ASSERT, so no later test inherits
    // it.
    void TearDown() override { backup::setStepHook({}); }

    QStringList before(const QString& where, const QString& pattern) {
        // An empty where lists the program folder itself; the names come back without their
        // folder.
        return QDir(dir() + where)
            .entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The bank and Doc are exactly those before the restore, with nothing
    // of it left; or exactly the restored ones, with what they replaced kept
    // beside them. Returns whether the restore took place.
    bool expectOldOrRestored() {
        expectNoLeftovers();
        const QStringList banks = before("DB", "TiKu.mdb.before-restore-*");
        const QStringList docs = before("", "Doc.before-restore-*");
        // The bank decides which state is expected, and Doc must then match the same state.
        if (questions() == "Later") {
            EXPECT_EQ(tree(dir() + "Doc"), laterDocs);
            EXPECT_TRUE(banks.isEmpty() && docs.isEmpty()) << banks.join(' ').toStdString();
            return false;
        }
        EXPECT_EQ(questions(), "What is a noun?");
        EXPECT_EQ(tree(dir() + "Doc"), savedDocs);
        EXPECT_EQ(banks.size(), 1);
        EXPECT_EQ(docs.size(), 1);
        // Guarded, so a wrong count is reported and no missing entry is indexed.
        if (banks.size() == 1) {
            EXPECT_EQ(readFile(dir() + "DB/" + banks[0]), laterBank);
        }
        if (docs.size() == 1) {
            EXPECT_EQ(tree(dir() + docs[0]), laterDocs);
        }
        return true;
    }

    // Back to the state before the restore.
    void putBackLater() {
        // Removes the bank together with every sibling starting with its name, then Doc together
        // with every Doc.* folder, and writes the later state back.
        for (const QString& name : before("DB", "TiKu.mdb*"))
            QFile::remove(dir() + "DB/" + name);
        for (const QString& name : before("", "Doc*"))
            QDir(dir() + name).removeRecursively();
        writeFile(dir() + "DB/TiKu.mdb", laterBank);
        for (auto it = laterDocs.begin(); it != laterDocs.end(); ++it)
            writeFile(dir() + "Doc/" + it.key(), it.value());
    }
};

} // namespace

TEST_F(Restore, ARequestIsCarriedOutOnceAndAScheduledBackupKeepsTheRestoredBank) {
    const JobOutcome restored = run("1", label);
    ASSERT_TRUE(restored.ok()) << messageOf(restored).toStdString();
    // A restore request is done once: CZ goes back to "0" and RQ is cleared, so the next run is a
    // backup.
    EXPECT_EQ(settings().value("bakup", "CZ"), "0");
    EXPECT_EQ(settings().value("bakup", "RQ"), "");

    // A scheduled run of han_backup afterwards backs up the restored bank.
    JobOptions o;
    o.programDir = dir();
    o.waitSeconds = 1;
    // With no explicit request the job follows set.ini, which now asks for a backup.
    const JobOutcome later = backup::runJob(o);
    ASSERT_TRUE(later.ok()) << messageOf(later).toStdString();
    EXPECT_TRUE(messageOf(later).startsWith("Backup \"")) << messageOf(later).toStdString();
    EXPECT_EQ(questions(), "What is a noun?");
    EXPECT_EQ(settings().value("bakup", "num"), "2");

    // A refused request is cleared all the same.
    const JobOutcome refused = run("1", "no such backup");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(settings().value("bakup", "CZ"), "0");
    EXPECT_EQ(settings().value("bakup", "RQ"), "");

    // Explicit requests leave set.ini's request alone.
    IniFile s = settings();
    s.write("bakup", "CZ", "7");
    // An explicit Backup request ignores set.ini's CZ and leaves it unchanged.
    const JobOutcome explicitBackup = backup::runJob(o, {backup::Request::Backup, {}});
    ASSERT_TRUE(explicitBackup.ok()) << messageOf(explicitBackup).toStdString();
    EXPECT_EQ(settings().value("bakup", "CZ"), "7");
    EXPECT_EQ(settings().value("bakup", "num"), "3");
}

TEST_F(Restore, AFailingStepPutsEverythingBackAndSaysSo) {
    // Each step of the restore fails in turn, until one past the last.
    bool completed = false;
    // k picks which call of the hook throws: k=1 fails the first step, and so on. The limit of 40
    // ends the loop even if the steps never run out.
    for (int k = 1; !completed && k < 40; ++k) {
        SCOPED_TRACE(k);
        QString failedStep;
        bool prepared = false; // the restore had got past its preparation
        int count = 0;
        // Called before each step with its description. prepared is set only once a "(swapping)"
        // step has passed the check without failing.
        backup::setStepHook([&](const QString& what) {
            if (++count == k) {
                failedStep = what;
                throw Failure("The disk is full.");
            }
            if (what.contains("(swapping)"))
                prepared = true;
        });
        const JobOutcome r = backup::restoreBackup({dir(), 1, {}}, label);
        backup::setStepHook({});
        // No step failed, so k is past the last step and the restore must complete.
        if (failedStep.isEmpty()) {
            ASSERT_TRUE(r.ok()) << messageOf(r).toStdString();
            EXPECT_TRUE(expectOldOrRestored());
            completed = true;
            break;
        }
        SCOPED_TRACE(failedStep.toStdString());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(messageOf(r).contains("The disk is full.")) << messageOf(r).toStdString();
        // Before swapping, nothing had changed; after it, the message must say what was put back.
        EXPECT_EQ(messageOf(r).endsWith("Nothing was changed."), !prepared)
            << messageOf(r).toStdString();
        if (prepared) {
            EXPECT_TRUE(messageOf(r).endsWith("were put back as they were before the restore."))
                << messageOf(r).toStdString();
        }
        // After any failed step, the bank and Doc are back in their state from before the restore.
        EXPECT_FALSE(expectOldOrRestored());
    }
    EXPECT_TRUE(completed);
}

TEST_F(Restore, WhenPuttingBackFailsTooTheMessageSaysWhereThingsAreAndTheNextStartEndsIt) {
    // Every rename fails from the moment the restored documents go into
    // place.
    bool failing = false;
    // From the rename of Doc.restoring onward every rename throws, including those of the
    // rollback.
    backup::setStepHook([&](const QString& what) {
        if (what.contains("Doc.restoring\" to"))
            failing = true;
        if (failing && what.startsWith("rename"))
            throw Failure("The disk is gone.");
    });
    const JobOutcome r = backup::restoreBackup({dir(), 1, {}}, label);
    backup::setStepHook({});
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(messageOf(r).contains("Putting things back failed too"))
        << messageOf(r).toStdString();
    EXPECT_TRUE(
        messageOf(r).contains("There is no Doc: the documents from before the restore are in"))
        << messageOf(r).toStdString();
    EXPECT_TRUE(messageOf(r).contains("is the one from before the restore"))
        << messageOf(r).toStdString();
    EXPECT_FALSE(messageOf(r).contains("Nothing was changed")) << messageOf(r).toStdString();
    EXPECT_TRUE(messageOf(r).endsWith("the next start of BackUp.exe or Tolvane tries again to put "
                                      "things back."))
        << messageOf(r).toStdString();
    // The journal stays behind as the record the next start recovers from.
    EXPECT_TRUE(QFile::exists(dir() + "BackUp.restore-journal"));

    // Reads the journal and undoes the half-done restore, leaving the state from before it.
    const backup::RecoveryOutcome next = backup::recoverRestore(dir());
    ASSERT_TRUE(next.ok()) << next.message().toStdString();
    ASSERT_TRUE(next.value().has_value());
    EXPECT_TRUE(next.value()->message.contains("undone")) << next.value()->message.toStdString();
    EXPECT_FALSE(expectOldOrRestored());
}

TEST_F(Restore, ALeftoverDocRestoringIsNeverRemoved) {
    // A leftover Doc.restoring may hold the only copy of a document, so the restore must stop
    // without touching it or the bank.
    writeFile(dir() + "Doc.restoring/only-copy.doc", "the lecturer's");
    const JobOutcome r = run("1", label);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(messageOf(r).contains("Doc.restoring\" left by an earlier restore is in the way"))
        << messageOf(r).toStdString();
    EXPECT_EQ(readFile(dir() + "Doc.restoring/only-copy.doc"), "the lecturer's");
    EXPECT_EQ(questions(), "Later");
}

TEST_F(Restore, AKilledRestoreIsFinishedOrUndoneAtTheNextStartOfEitherProgram) {
    const QString program = test::copyBuiltProgram("BackUp.exe", dir());
    ASSERT_FALSE(program.isEmpty());
    // Points the program-folder lookup of recoverInterruptedRestore at this test's folder.
    AppPaths::setExeDirOverride(dir());
    test::MessageRecorder messages;

    // First the next start of BackUp.exe recovers, then Tolvane's startup recovers.
    for (const bool byZenlo : {false, true}) {
        bool completed = false;
        for (int k = 1; !completed && k < 40; ++k) {
            SCOPED_TRACE(QStringLiteral("kill at step %1, next start: %2")
                             .arg(k)
                             .arg(byZenlo ? "Zenlo" : "BackUp.exe")
                             .toStdString());
            test::ToolOptions killed;
            // The program dies before step k; mayCrash keeps that death from failing the test.
            killed.environment.insert("TOLVANE_BACKUP_KILL_AT_STEP", QString::number(k));
            killed.mayCrash = true;
            const test::ToolRun restore = test::runProgram(
                program, {"--restore", label, "--no-window", "--wait", "1"}, killed);
            const QString& err = restore.err;
            // Not killed, so k is past the last step: the restore completed.
            if (!restore.crashed) {
                EXPECT_EQ(restore.status, 0) << err.toStdString();
                EXPECT_TRUE(expectOldOrRestored());
                completed = true;
                break;
            }
            SCOPED_TRACE(err.toStdString());
            ASSERT_TRUE(err.contains("Killed before the step"));
            // Killed before its journal was written, the restore had not begun.
            const bool journaled = !err.contains("(preparing)");
            // Read from the text on err: prepared runs, those with neither the copy step nor the
            // swap step named, are expected to be finished by recovery, and the others undone.
            const bool prepared =
                journaled && !err.contains("copy the backup") && !err.contains("(swapping)");

            messages.clear();
            if (byZenlo) {
                EXPECT_TRUE(recoverInterruptedRestore());
                // Tolvane reports one message, and only when a journal was there to recover.
                ASSERT_EQ(messages.count(), journaled ? 1 : 0);
                if (journaled) {
                    EXPECT_TRUE(messages.last().text.contains("was interrupted"));
                }
            } else {
                const test::ToolRun next =
                    test::runProgram(program, {"--backup", "--no-window", "--wait", "1"});
                const QString out = next.output();
                EXPECT_EQ(next.status, 0) << out.toStdString();
                EXPECT_EQ(out.contains("was interrupted"), journaled) << out.toStdString();
            }
            EXPECT_EQ(expectOldOrRestored(), prepared);
            // Puts back the later state so the next k starts from the same place.
            putBackLater();
        }
        EXPECT_TRUE(completed);
        putBackLater();
    }

    // While the backup program is at work, Tolvane leaves its restore alone
    // and does not start.
    writeFile(dir() + "BackUp.restore-journal", "{}");
    {
        QLockFile working(dir() + "BackUp.exe.lock");
        // Held as a running BackUp.exe would hold it, so Tolvane refuses to recover and refuses to
        // start.
        ASSERT_TRUE(working.tryLock(0));
        messages.clear();
        EXPECT_FALSE(recoverInterruptedRestore());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.contains("is still restoring"));
    }
    EXPECT_TRUE(QFile::exists(dir() + "BackUp.restore-journal"));
    // Nor does it guess at a journal it cannot read.
    messages.clear();
    // Now that the lock is gone, the unreadable journal is still refused and kept.
    EXPECT_FALSE(recoverInterruptedRestore());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains("is not one this programme wrote"));
    EXPECT_TRUE(QFile::exists(dir() + "BackUp.restore-journal"));
    // Clears the override so later tests use the real program folder.
    AppPaths::setExeDirOverride({});
}

TEST_F(Backup, DocIsBackedUpWholeOrRefusedNamingWhatCannotBe) {
    QTemporaryDir outside;
    writeFile(outside.path() + "/elsewhere.doc", "kept elsewhere");
    // A link to a file outside Doc, and below a relative link to a file within Doc.
    ASSERT_TRUE(QFile::link(outside.path() + "/elsewhere.doc", dir() + "Doc/linked.doc"));
    ASSERT_TRUE(QFile::link("q1.doc", dir() + "Doc/alias.doc"));
    const JobOutcome made = run("0");
    ASSERT_TRUE(made.ok()) << messageOf(made).toStdString();
    const QString copy = settings().value("bakupdir", "bak1") + "/Doc/";
    EXPECT_EQ(readFile(copy + "linked.doc"), "kept elsewhere");
    EXPECT_EQ(readFile(copy + "alias.doc"), "question one");
    // The backup holds the linked document's bytes as a plain file.
    EXPECT_FALSE(QFileInfo(copy + "linked.doc").isSymLink()) << "the document, not the link";

    const struct {
        const char* what;
        std::function<bool(const QString&)> make;
        const char* says;
    } cases[] = {
        {"a dangling link", [](const QString& p) { return QFile::link("/nowhere/gone.doc", p); },
         "which does not exist"},
        {"a named pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p), 0600) == 0; },
         "is a named pipe, not a document"},
        {"a link to a device", [](const QString& p) { return QFile::link("/dev/zero", p); },
         "which is a character device"},
        {"a link to a folder", [&](const QString& p) { return QFile::link(outside.path(), p); },
         "which is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString bad = dir() + "Doc/sub/bad.doc";
        // Each bad entry sits in Doc/sub; the refused backup names its full path and adds nothing
        // to the one backup already made.
        ASSERT_TRUE(c.make(bad));
        const JobOutcome r = run("0");
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(messageOf(r).contains(c.says)) << messageOf(r).toStdString();
        EXPECT_TRUE(messageOf(r).contains(bad)) << messageOf(r).toStdString();
        EXPECT_EQ(settings().value("bakup", "num"), "1");
        expectNoLeftovers();
        // Removed so the next case meets only its own bad entry.
        QFile::remove(bad);
    }
}

TEST_F(BackupProgram, TakesExplicitCommandsAndFollowsTheCommandLineConvention) {
    QString out;
    EXPECT_EQ(runProgram({"--help"}, &out), 0);
    EXPECT_TRUE(out.contains("--restore LABEL")) << out.toStdString();

    // The bank's folder named on the command line; no request in set.ini.
    const test::ToolRun r = test::runProgram(test::builtProgram("BackUp.exe"),
                                             {"--backup", "--no-window", "--dir", dir()});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QString label = settings().value("bakupdian", "bak1");
    ASSERT_FALSE(label.isEmpty());

    exec("UPDATE JianDaTi SET TM = 'Later'");
    EXPECT_EQ(runProgram({"--restore", label, "--no-window"}, &out), 0) << out.toStdString();
    EXPECT_EQ(questions(), "What is a noun?");
    // The scheduled task afterwards adds a backup and keeps the restored bank.
    EXPECT_EQ(runProgram({"--backup", "--no-window"}, &out), 0) << out.toStdString();
    EXPECT_EQ(questions(), "What is a noun?");
    EXPECT_EQ(settings().value("bakup", "num"), "2");
    // An unknown label exits with 1, while a malformed command line exits with 2.
    EXPECT_EQ(runProgram({"--restore", "no such", "--no-window"}, &out), 1);

    for (const QStringList& bad : QList<QStringList>{{"--backup", "han_backup"},
                                                     {"--restore"},
                                                     {"--backup", "--dir"},
                                                     {"--backup", "--wait"}}) {
        // --no-window is added to each line; every malformed line exits with 2 and prints the
        // usage.
        EXPECT_EQ(runProgram(bad + QStringList{"--no-window"}, &out), 2)
            << bad.join(' ').toStdString();
        EXPECT_TRUE(out.contains("Usage:")) << out.toStdString();
    }
}
