// Several lecturers on one bank: every case opens a second connection to the
// same bank (a second copy of the program) and writes through it between
// what the first one read and what it saves.
#include "bank/Maintenance.h"
#include "bank/TiMuWH_Unit.h"
#include "core/Handler.h"
#include "core/Session.h"
#include "db/Query.h"
#include "db/Saving.h"
#include "options/Set_Form.h"
#include "papers/PaperSave.h"
#include "tests/bank/TextControls.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/TestBank.h"
#include "widgets/FlatButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace tolvane;

namespace {

class SharedBank : public ::testing::TestWithParam<test::BankKind> {
protected:
    void SetUp() override {
        TOLVANE_SKIP_WITHOUT_SERVER(GetParam());
        bank = std::make_unique<test::TestBank>(GetParam());
        bank->exec("INSERT INTO YH (UserName, Password, QXID) VALUES ('lecturer', 'lect', 0)");
        bank->exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics')");
        bank->exec("INSERT INTO JianDaTi (TypeID,TM,DA,NY,CZ) VALUES "
                   "(3,'Explain tense.','Time of action.',12,'1  Basics')");
        if (bank->isServer())
            other.openServer(bank->serverUri());
        else
            other.open(bank->bankPath());
    }
    void TearDown() override {
        CurrentUserName.clear();
        CurrentPermission = 0;
        w.reset();
        users.reset();
        other.close();
    }

    // A statement of the other lecturer's copy.
    void elsewhere(const QString& sql) {
        db::Query q(&other);
        q.setSql(sql);
        q.execSql();
    }
    qint64 count(const QString& sql) { return bank->count(sql); }
    QString text(const QString& sql) { return bank->text(sql); }

    void openMaintenance(int page) {
        w = std::make_unique<bank::TForm1>();
        w->show();
        w->PageControl1->setCurrentIndex(page);
    }

    std::unique_ptr<test::TestBank> bank;
    db::Connection other;
    test::MessageRecorder messages;
    std::unique_ptr<bank::TForm1> w;
    std::unique_ptr<options::TSet_F> users;
};

} // namespace

// A question or a chapter another lecturer changed or deleted after the
// window showed it: the save is refused, says why, and the window shows the
// stored row; nothing of what the other lecturer wrote is overwritten.
TEST_P(SharedBank, AStaleSaveInMaintenanceIsRefusedAndTheStoredRowShown) {
    struct Case {
        const char* name;
        int page;
        const char* change; // by the other lecturer
        const char* edit;   // the control typed into here
        const char* save;   // the button
        const char* message;
        const char* shown; // what the edit shows afterwards
        const char* check; // the stored value afterwards
        const char* expected;
    };
    const Case cases[] = {
        {"question changed", 2,
         "UPDATE JianDaTi SET TM='Explain aspect.' WHERE TM='Explain tense.'", "TM_Memo1",
         "JDgx_BitBtn", "Another user has changed this question", "Explain aspect.",
         "SELECT TM FROM JianDaTi WHERE DA='Time of action.'", "Explain aspect."},
        {"question deleted", 2, "DELETE FROM JianDaTi WHERE TM='Explain tense.'", "TM_Memo1",
         "JDgx_BitBtn", "Another user has deleted this question", "Explain mood.",
         "SELECT COUNT(*) FROM JianDaTi", "1"},
        {"chapter changed", bank::kChapterPage,
         "UPDATE ZhangJie SET ZJName='Grammar' WHERE ZJName='Basics'", "ZJM_Edit", "ZJXG_BitBtn",
         "Another user has changed this chapter", "Grammar",
         "SELECT ZJName FROM ZhangJie WHERE ZJ='1'", "Grammar"},
        {"chapter deleted", bank::kChapterPage, "DELETE FROM ZhangJie WHERE ZJName='Basics'",
         "ZJM_Edit", "ZJXG_BitBtn", "Another user has deleted this chapter", "Words",
         "SELECT COUNT(*) FROM ZhangJie", "1"},
        {"question changed, then deleted here", 2,
         "UPDATE JianDaTi SET DA='Past, present.' WHERE TM='Explain tense.'", nullptr,
         "JDsc_BitBtn", "Another user has changed this question", "Explain tense.",
         "SELECT DA FROM JianDaTi WHERE TM='Explain tense.'", "Past, present."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bank->exec("DELETE FROM JianDaTi");
        bank->exec("DELETE FROM ZhangJie");
        bank->exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1', 'Basics')");
        bank->exec("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('1.1', 'Words')");
        bank->exec("INSERT INTO JianDaTi (TypeID,TM,DA,NY,CZ) VALUES "
                   "(3,'Explain tense.','Time of action.',12,'1  Basics')");
        bank->exec("INSERT INTO JianDaTi (TypeID,TM,DA,NY,CZ) VALUES "
                   "(3,'Explain mood.','Attitude.',13,'1  Basics')");
        openMaintenance(c.page);
        // The first row is shown.
        QWidget* edit = w->findChild<QWidget*>(c.edit ? QString::fromLatin1(c.edit)
                                                      : QStringLiteral("TM_Memo1"));
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(test::controlText(edit).isEmpty());

        elsewhere(QString::fromLatin1(c.change));
        if (c.edit)
            test::setControlText(edit, QStringLiteral("Mine"));
        messages.clear();
        messages.answer(QMessageBox::Yes); // a deletion's question
        w->findChild<QPushButton*>(QString::fromLatin1(c.save))->click();

        ASSERT_GE(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.contains(QString::fromLatin1(c.message)))
            << messages.last().text.toStdString();
        EXPECT_EQ(text(QString::fromLatin1(c.check)), QString::fromLatin1(c.expected));
        EXPECT_EQ(count("SELECT COUNT(*) FROM JianDaTi WHERE TM='Mine'"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ZhangJie WHERE ZJName='Mine'"), 0);
        // The window shows the row as stored (or, the row gone, the one
        // now current), never what was refused.
        EXPECT_EQ(test::controlText(edit), QString::fromLatin1(c.shown));
        EXPECT_FALSE(bank->connection().inTransaction());
        w.reset();
    }
}

// Two lecturers save a paper made in the same second: both are kept with
// their own questions, the later one under the next free second, and a
// pair's paper B moves with its paper A.
TEST_P(SharedBank, PapersSavedInTheSameSecondKeepTheirQuestionsUnderDistinctIdentifiers) {
    const QDateTime when(QDate(2026, 12, 10), QTime(13, 5, 9));
    papers::PaperRecord mine = papers::newPaper("admin", 100, when);
    mine.questions = {{3, 1, 10}};
    papers::PaperRecord theirs = papers::newPaper("lecturer", 100, when);
    theirs.questions = {{3, 1, 20}, {3, 2, 30}};
    papers::PaperRecord theirsB = theirs;
    theirsB.identifier = theirs.identifier + " (B)";
    theirsB.questions = {{3, 3, 40}};

    db::Query here(&bank->connection());
    db::Query there(&other);
    QStringList first, second, third;
    ASSERT_TRUE(papers::storePapers(here, {mine}, &first));
    ASSERT_TRUE(papers::storePapers(there, {theirs, theirsB}, &second));
    ASSERT_TRUE(papers::storePapers(there, {theirs, theirsB}, &third));

    const QString at = papers::paperIdentifier(when);
    const QString next = papers::paperIdentifier(when.addSecs(1));
    const QString after = papers::paperIdentifier(when.addSecs(2));
    EXPECT_EQ(first, QStringList{at});
    EXPECT_EQ(second, QStringList({next, next + " (B)"}));
    EXPECT_EQ(third, QStringList({after, after + " (B)"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SJ"), 5);
    const struct {
        QString id;
        QStringList rows;
    } expected[] = {{at, {"3|1|10"}},
                    {next, {"3|1|20", "3|2|30"}},
                    {next + " (B)", {"3|3|40"}},
                    {after, {"3|1|20", "3|2|30"}}};
    for (const auto& e : expected)
        EXPECT_EQ(
            bank->rows("SELECT TypeID, BH, FZ FROM SJT WHERE SJDH='" + e.id + "' ORDER BY BH"),
            e.rows)
            << e.id.toStdString();
    EXPECT_EQ(text("SELECT CJLS FROM SJ WHERE SJDH='" + next + "'"), "lecturer");

    // A paper without a time keeps its identifier or is refused: nothing is
    // stored under another one.
    papers::PaperRecord fixed{at, "admin", "Easy", {{3, 9, 10}}, {}};
    EXPECT_FALSE(papers::storePapers(here, {fixed}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SJT WHERE BH=9"), 0);
}

// Two copies saving papers made in the same seconds at the same moment, each
// on its own connection and thread: the look for a free identifier and the
// writing of the rows are one, so no save is refused and none is lost.
TEST_P(SharedBank, PapersSavedAtTheSameMomentAreAllKept) {
    constexpr int kRounds = 10;
    const QDateTime base(QDate(2026, 12, 11), QTime(9, 0, 0));
    const auto saver = [&](db::Connection* connection, const QString& creator, int* saved) {
        db::Query q(connection);
        for (int i = 0; i < kRounds; ++i) {
            papers::PaperRecord paper = papers::newPaper(creator, 100, base.addSecs(600 * i));
            paper.questions = {{3, 1, 10}};
            try {
                if (papers::storePapers(q, {paper}))
                    ++*saved;
            } catch (const std::exception&) {
            }
        }
    };
    int mine = 0, theirs = 0;
    std::thread here(saver, &bank->connection(), QStringLiteral("admin"), &mine);
    std::thread there(saver, &other, QStringLiteral("lecturer"), &theirs);
    here.join();
    there.join();
    EXPECT_EQ(mine, kRounds);
    EXPECT_EQ(theirs, kRounds);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SJ"), 2 * kRounds);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT SJDH) FROM SJ"), 2 * kRounds);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SJT"), 2 * kRounds) << "every paper has its question";
}

// Many saves of papers made in one second, on four connections at once:
// each takes a second of its own, together exactly the seconds that follow
// it, and a pair's paper B stays in its paper A's second.
TEST_P(SharedBank, ManySavesOfOneSecondTakeTheSecondsThatFollowIt) {
    constexpr int kClients = 4;
    constexpr int kSaves = 6;
    const QDateTime when(QDate(2026, 12, 12), QTime(10, 30, 0));
    std::vector<std::unique_ptr<db::Connection>> more;
    std::vector<db::Connection*> connections{&bank->connection(), &other};
    while (static_cast<int>(connections.size()) < kClients) {
        more.push_back(std::make_unique<db::Connection>());
        if (bank->isServer())
            more.back()->openServer(bank->serverUri());
        else
            more.back()->open(bank->bankPath());
        connections.push_back(more.back().get());
    }
    std::vector<QList<QStringList>> stored(kClients);
    const auto saver = [&](int client) {
        db::Query q(connections[client]);
        for (int i = 0; i < kSaves; ++i) {
            papers::PaperRecord paper = papers::newPaper("admin", 100, when);
            paper.questions = {{3, client, i}};
            QList<papers::PaperRecord> toSave{paper};
            if (i % 3 == 0) {
                papers::PaperRecord b = paper;
                b.identifier += " (B)";
                b.questions = {{3, client, 100 + i}};
                toSave << b;
            }
            QStringList identifiers;
            try {
                if (papers::storePapers(q, toSave, &identifiers))
                    stored[client] << identifiers;
            } catch (const std::exception&) {
            }
        }
    };
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back(saver, c);
    for (std::thread& t : threads)
        t.join();

    QStringList expected, seconds;
    for (int s = 0; s < kClients * kSaves; ++s)
        expected << papers::paperIdentifier(when.addSecs(s));
    int pairs = 0;
    for (int c = 0; c < kClients; ++c) {
        ASSERT_EQ(stored[c].size(), kSaves) << "client " << c;
        for (int i = 0; i < kSaves; ++i) {
            const QStringList& ids = stored[c][i];
            seconds << ids.first();
            if (i % 3 == 0) {
                ++pairs;
                EXPECT_EQ(ids, QStringList({ids.first(), ids.first() + " (B)"}));
            }
            for (int p = 0; p < ids.size(); ++p)
                EXPECT_EQ(bank->rows("SELECT TypeID, BH, FZ FROM SJT WHERE SJDH='" + ids[p] + "'"),
                          QStringList{QString("3|%1|%2").arg(c).arg(p == 0 ? i : 100 + i)})
                    << ids[p].toStdString();
        }
    }
    seconds.sort();
    expected.sort();
    EXPECT_EQ(seconds, expected);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SJ"), kClients * kSaves + pairs);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT SJDH) FROM SJ"), kClients * kSaves + pairs);
}

// A paper whose second starts a run of taken ones takes the first free
// second after the run, however long the run; a second left free inside the
// first ones is taken.
TEST_P(SharedBank, APaperTakesTheFirstFreeSecondAfterTheTakenOnes) {
    const QDateTime when(QDate(2026, 12, 12), QTime(11, 0, 0));
    const struct {
        int run;      // seconds taken from the paper's own on
        int hole;     // one of them left free, or -1
        int expected; // the second the paper takes
    } cases[] = {{1, -1, 1},   {15, -1, 15},   {16, -1, 16}, {17, -1, 17},
                 {40, -1, 40}, {300, -1, 300}, {10, 3, 3}};
    for (const auto& c : cases) {
        bank->exec("DELETE FROM SJ");
        bank->exec("DELETE FROM SJT");
        for (int s = 0; s < c.run; ++s)
            if (s != c.hole)
                bank->exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('" +
                           papers::paperIdentifier(when.addSecs(s)) + "', 'admin', 'Easy')");
        papers::PaperRecord paper = papers::newPaper("lecturer", 100, when);
        paper.questions = {{3, 1, 10}};
        db::Query q(&other);
        QStringList identifiers;
        ASSERT_TRUE(papers::storePapers(q, {paper}, &identifiers)) << c.run;
        EXPECT_EQ(identifiers, QStringList{papers::paperIdentifier(when.addSecs(c.expected))})
            << c.run << " " << c.hole;
        EXPECT_EQ(count("SELECT COUNT(*) FROM SJT WHERE SJDH='" + identifiers.value(0) + "'"), 1);
    }
}

// On a server another save may be claiming a second at this very moment,
// not yet committed: a save passes over it at once instead of waiting for
// that save to end, and a pair whose paper B's identifier is the one being
// claimed leaves nothing behind in that second.
TEST_P(SharedBank, ASecondBeingClaimedElsewhereIsPassedOver) {
    if (!bank->isServer())
        GTEST_SKIP() << "a bank file takes one save at a time";
    // Were the save to wait, it would fail after this rather than hang.
    bank->exec("SET lock_timeout = '10s'");
    const QDateTime when(QDate(2026, 12, 12), QTime(12, 0, 0));
    const QString at = papers::paperIdentifier(when);
    const QString next = papers::paperIdentifier(when.addSecs(1));
    const QString after = papers::paperIdentifier(when.addSecs(2));
    other.begin();
    for (const QString& id : {at + " (B)", next})
        ASSERT_TRUE(db::insertUnlessTaken(other, "SJ", "SJDH",
                                          {{"SJDH", id}, {"CJLS", "lecturer"}, {"ND", "Easy"}}));

    papers::PaperRecord a = papers::newPaper("admin", 100, when);
    a.questions = {{3, 1, 10}};
    papers::PaperRecord b = a;
    b.identifier += " (B)";
    db::Query here(&bank->connection());
    QStringList identifiers;
    ASSERT_TRUE(papers::storePapers(here, {a, b}, &identifiers));
    EXPECT_EQ(identifiers, QStringList({after, after + " (B)"}));
    other.commit();
    EXPECT_EQ(bank->rows("SELECT SJDH FROM SJ ORDER BY SJDH"),
              QStringList({at + " (B)", next, after, after + " (B)"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SJT WHERE SJDH='" + after + " (B)'"), 1);
}

// A lecturer the administrator removed while logged in saves nothing more:
// papers, questions, chapters and users are all refused with the same
// message, and nothing of them is written.
TEST_P(SharedBank, ARemovedLecturerCannotSaveAgain) {
    bank->connection().setSessionUser("lecturer");
    // Saves go through while the user exists.
    papers::PaperRecord paper = papers::newPaper("lecturer", 100);
    paper.questions = {{3, 1, 10}};
    db::Query q(&bank->connection());
    ASSERT_TRUE(papers::storePapers(q, {paper}));

    elsewhere("DELETE FROM YH WHERE UserName='lecturer'");
    const qint64 papersBefore = count("SELECT COUNT(*) FROM SJ");
    const QString refusal = db::removedUserText("lecturer");

    const struct {
        const char* name;
        std::function<void()> save;
    } saves[] = {
        {"paper", [&] { papers::storePapers(q, {paper}); }},
        {"question",
         [&] {
             db::Query rows(&bank->connection()), lookup(&bank->connection());
             bank::openPage(rows, 2);
             bank::QuestionEditors editors;
             editors.typeName = "Type 3";
             editors.text = "Mine";
             editors.answer = "x";
             editors.chapter = "1  Basics";
             editors.difficultyName = "Easy";
             bank::updateQuestion(rows, lookup, 2, editors);
         }},
        {"new chapter",
         [&] {
             db::Query rows(&bank->connection());
             bank::addChapter(rows, "2", "Mine");
         }},
        {"chapter",
         [&] {
             db::Query rows(&bank->connection());
             bank::openPage(rows, bank::kChapterPage);
             bank::modifyChapter(rows, "1", "Mine");
         }},
        {"deletion",
         [&] {
             db::Query rows(&bank->connection());
             bank::openPage(rows, 2);
             bank::deleteRow(rows, 2);
         }},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.name);
        try {
            s.save();
            ADD_FAILURE() << "saved";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.text(), refusal);
        }
        EXPECT_FALSE(bank->connection().inTransaction());
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM SJ"), papersBefore);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JianDaTi WHERE TM='Explain tense.'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZhangJie"), 1);
    EXPECT_EQ(text("SELECT ZJName FROM ZhangJie"), "Basics");

    // The user management of an administrator removed meanwhile: its window
    // says so and writes nothing.
    bank->connection().setSessionUser("admin");
    CurrentUserName = "admin";
    CurrentPermission = 1;
    users = std::make_unique<options::TSet_F>();
    users->show();
    elsewhere("INSERT INTO YH (UserName, Password, QXID) VALUES ('admin2', 'pw', 1)");
    elsewhere("DELETE FROM YH WHERE UserName='admin'");
    users->TJ_FRBtn->click();
    users->YHM_FE->setText("smith");
    users->QX_FCB->setCurrentIndex(0);
    users->MM_FE->setText("pw");
    users->QRMM_FE->setText("pw");
    messages.clear();
    users->Run_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, db::removedUserText("admin"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM YH WHERE UserName='smith'"), 0);
}

// The administrator's user management checks against the users as they are
// stored now, not as its window read them.
TEST_P(SharedBank, UserManagementWorksOnTheSharedUsers) {
    bank->connection().setSessionUser("admin");
    CurrentUserName = "admin";
    CurrentPermission = 1;
    users = std::make_unique<options::TSet_F>();
    users->show();
    const auto fill = [&](const QString& name, const QString& password) {
        users->YHM_FE->setText(name);
        users->QX_FCB->setCurrentIndex(users->QX_FCB->findData(0));
        users->MM_FE->setText(password);
        users->QRMM_FE->setText(password);
    };

    // Another administrator added "smith" since the window was opened.
    elsewhere("INSERT INTO YH (UserName, Password, QXID) VALUES ('smith', 'theirs', 0)");
    users->TJ_FRBtn->click();
    fill("smith", "mine");
    messages.clear();
    users->Run_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, "Error: User already existed!");
    EXPECT_EQ(text("SELECT Password FROM YH WHERE UserName='smith'"), "theirs");
    EXPECT_EQ(count("SELECT COUNT(*) FROM YH WHERE UserName='smith'"), 1);

    // ... and removed "lecturer", whom this window still lists.
    elsewhere("DELETE FROM YH WHERE UserName='lecturer'");
    users->XG_FRBtn->click();
    fill("lecturer", QString());
    users->QX_FCB->setCurrentIndex(users->QX_FCB->findData(1));
    messages.clear();
    users->Run_FBtn->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.contains("no longer exists"))
        << messages.last().text.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM YH WHERE UserName='lecturer'"), 0);

    // The last administrator is counted as stored: with a second one added
    // elsewhere, the first may be made a lecturer.
    elsewhere("INSERT INTO YH (UserName, Password, QXID) VALUES ('head', 'pw', 1)");
    fill("head", QString());
    users->QX_FCB->setCurrentIndex(users->QX_FCB->findData(0));
    messages.clear();
    users->Run_FBtn->click();
    EXPECT_EQ(messages.last().text, "User information modified successfully!");
    EXPECT_EQ(text("SELECT QXID FROM YH WHERE UserName='head'"), "0");
    EXPECT_FALSE(bank->connection().inTransaction());
}

INSTANTIATE_TEST_SUITE_P(Banks, SharedBank, ::testing::ValuesIn(test::allBankKinds()),
                         [](const ::testing::TestParamInfo<test::BankKind>& info) {
                             return std::string(test::bankKindName(info.param));
                         });

// The server's connection killed in the middle of a save (after the paper's
// row, before its questions): nothing of the paper is stored, the action
// says the connection was lost, and the next action connects again.
TEST(SharedServerBank, AConnectionKilledInTheMiddleOfASaveLeavesNothingHalfWritten) {
    TOLVANE_SKIP_WITHOUT_SERVER(test::BankKind::Server);
    test::TestBank bank(test::BankKind::Server);
    test::MessageRecorder messages;
    // A trigger that ends the saving connection's own server process when
    // the first question row of a paper is written, after its paper row.
    const auto psql = [&](const QString& sql) { test::runPsql(bank.serverUri(), sql); };
    psql("CREATE FUNCTION kill_saver() RETURNS trigger AS $$ BEGIN "
         "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$ LANGUAGE plpgsql; "
         "CREATE TRIGGER kill_saver BEFORE INSERT ON sjt FOR EACH ROW "
         "EXECUTE FUNCTION kill_saver()");
    db::Connection admin;
    admin.openServer(bank.serverUri());

    db::Query q(&bank.connection());
    papers::PaperRecord paper = papers::newPaper("admin", 100);
    paper.questions = {{3, 1, 10}, {3, 2, 10}};
    // As a window's handler runs it: the lost connection is said, nothing
    // else happens.
    setHandlerFailureHook(
        [&](const std::exception& e) { db::giveUpLostTransaction(bank.connection(), e); });
    runHandler([&] { papers::savePaper(q, paper, "Unknown error in saving Test"); });
    setHandlerFailureHook(nullptr);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(messages.last().text.contains("was lost")) << messages.last().text.toStdString();
    EXPECT_FALSE(bank.connection().inTransaction());

    psql("DROP TRIGGER kill_saver ON sjt");
    db::Query check(&admin);
    check.setSql("SELECT COUNT(*) AS n FROM SJ");
    check.open();
    EXPECT_EQ(check.fieldInt("n"), 0) << "no paper row without its questions";

    // The next action connects again and saves.
    messages.clear();
    EXPECT_TRUE(papers::savePaper(q, paper, "Unknown error in saving Test"));
    EXPECT_EQ(messages.count(), 0);
    check.open();
    EXPECT_EQ(check.fieldInt("n"), 1);
    check.setSql("SELECT COUNT(*) AS n FROM SJT");
    check.open();
    EXPECT_EQ(check.fieldInt("n"), 2);
}
