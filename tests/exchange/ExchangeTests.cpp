/*
 * Tests importing and exporting question banks in Moodle XML and GIFT through importFile,
 * exportBank and the exchange tool's runExchange. The local Bank struct makes an independent bank
 * per instance, a bank file or a server bank, each with its own documents store, so a round trip
 * can export from one bank and import into another. Bank::snapshot() gathers every table, every
 * server document row and the document names, so comparing snapshots shows that a refused, locked
 * or dry-run import changed nothing. Cases that depend on how a bank stores rows or documents run
 * on both kinds; those about reading files run on a bank file. Tool cases run the command line in
 * this process and check its exit status and output.
 */
#include "bank/DemoCourse.h"
#include "core/AppPaths.h"
#include "core/IniFile.h"
#include "core/Progress.h"
#include "db/Database.h"
#include "db/Documents.h"
#include "db/Query.h"
#include "db/QuestionNumbers.h"
#include "db/Schema.h"
#include "db/Store.h"
#include "exchange/BankExchange.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolRun.h"
#include "tools/exchange/ExchangeTool.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// SQLITE_HAS_CODEC must be defined before the SQLCipher header is included, because the header
// reads it. Here the header supplies sqlite3_busy_timeout, used on another connection's handle.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace tolvane;
using namespace tolvane::exchange;

namespace {

// A bank in a folder of its own, without the data module: the round trips
// need two at once. A bank file has Doc/ beside it; a server bank is made on
// a database of its own, named by the folder's set.ini (so that the
// exchange program finds it with --dir), and keeps its documents in the
// bank, read through a cache in the folder.
struct Bank {
    // Holds DB/ and Doc/ and, for a server bank, set.ini and cache/. QTemporaryDir deletes it
    // along with the Bank.
    QTemporaryDir dir;
    // Set only for a server bank; isServer() and every helper below branch on it.
    std::unique_ptr<test::PgTestDatabase> server;
    db::Connection c;
    // A pointer, so the store is built after the connection opens and can be reset before that
    // connection closes.
    std::unique_ptr<db::Documents> store;
    // The value XDG_CACHE_HOME had before a server bank replaced it, restored by the destructor.
    QByteArray oldCache;
    bool hadCache = false;

    // Doc/ is made for both kinds because the documents store is always given docDir().
    explicit Bank(test::BankKind kind = test::BankKind::File) {
        QDir(dir.path()).mkpath(QStringLiteral("DB"));
        QDir(dir.path()).mkpath(QStringLiteral("Doc"));
        if (kind == test::BankKind::Server) {
            server = std::make_unique<test::PgTestDatabase>();
            {
                // A separate connection creates the schema and the required rows, and it goes out
                // of scope before c opens the same server database.
                db::Connection maker;
                maker.connectServer(server->uri());
                db::createBank(maker);
                db::insertRequiredRows(maker);
            }
            c.openServer(server->uri());
            IniFile(dir.path() + QStringLiteral("/set.ini"))
                .write(QString::fromLatin1(databaseini::kSection),
                       QString::fromLatin1(databaseini::kServer), server->uri());
            // The exchange program's cache of the bank's documents is the
            // folder's, not the user's.
            hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
            // hadCache tells an unset variable apart from an empty one, so the destructor can
            // unset it rather than leave it set to empty.
            oldCache = qgetenv("XDG_CACHE_HOME");
            qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + QStringLiteral("/cache")));
        } else {
            // A bank file lives at DB/TiKu.mdb, the same path connectAnother opens.
            c.create(dir.path() + QStringLiteral("/DB/TiKu.mdb"));
            db::createSchema(c);
            db::insertRequiredRows(c);
        }
        store = std::make_unique<db::Documents>(c, docDir());
    }
    // The store is destroyed before the connection it uses is closed. The environment is restored
    // only for a server bank, the only kind that changed it.
    ~Bank() {
        store.reset();
        c.close();
        if (server) {
            if (hadCache)
                qputenv("XDG_CACHE_HOME", oldCache);
            else
                qunsetenv("XDG_CACHE_HOME");
        }
    }
    bool isServer() const { return server != nullptr; }
    QString docDir() const { return dir.path() + QStringLiteral("/Doc/"); }
    // Opens the same bank on another connection, as another program would.
    void connectAnother(db::Connection& other) const {
        if (server)
            other.openServer(server->uri());
        else
            other.open(dir.path() + QStringLiteral("/DB/TiKu.mdb"));
    }
    // A server bank's document goes through the store, inside the bank. A bank file's document is
    // written straight into Doc/ without the store.
    void addDoc(const QString& name, const QByteArray& data) {
        if (server) {
            store->add(name, data);
            return;
        }
        QFile f(docDir() + name);
        // ASSERT_TRUE in a void helper returns from addDoc only, not from the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray doc(const QString& name) const {
        // A missing document reads as the literal <missing>, so a comparison shows which side
        // lacks it instead of throwing.
        if (server)
            return store->read(name).value_or(QByteArray("<missing>"));
        QFile f(docDir() + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The documents' names; of a bank file, every file in Doc/ (a left-over
    // temporary file among them).
    QStringList docs() const {
        if (server)
            return store->names();
        // Hidden files are included and the list is sorted by name, so the lists of two banks
        // compare directly.
        return QDir(docDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList rows(const QString& sql) { return test::rowsOf(c, sql); }
    // Everything an import may change.
    QStringList snapshot() {
        QStringList all;
        // Collects the rows of every table, then the server's document names with their checksums,
        // then the document names. Equal snapshots mean nothing an import could touch has changed.
        for (const QString& t : db::tableNames())
            all << rows(QStringLiteral("SELECT * FROM %1").arg(t));
        if (server)
            all << rows(QStringLiteral("SELECT WJM, JYM FROM WJ ORDER BY WJM"));
        return all + docs();
    }
    Outcome<ImportReport> tryImport(const QByteArray& data, ImportOptions options = {}) {
        // Every import made through the helpers runs with lockWaitMs 0. The tests that need a real
        // wait call importFile themselves.
        options.lockWaitMs = 0;
        return importFile(c, *store, data, options);
    }
    // An import that is to succeed.
    ImportReport import(const QByteArray& data, ImportOptions options = {}) {
        Outcome<ImportReport> report = tryImport(data, options);
        // A refused import records a test failure and returns an empty report, so the later
        // assertions still run and fail visibly.
        if (!report) {
            ADD_FAILURE() << report.message().toStdString();
            return {};
        }
        return std::move(report).value();
    }
    ExportReport exportAll(const ExportOptions& options = {}) {
        return exportBank(c, *store, options);
    }
};

// The demo course with a distinct document for every name its questions
// quote.
void fillDemo(Bank& bank) {
    // After the demo course is written, the document names are collected from the TMBG and DABG
    // columns of XiTongSheJi and from TMBG and W1DABG to W5DABG of XiTongCZ.
    bank::writeDemoCourse(bank.c);
    QStringList names;
    for (const char* col : {"TMBG", "DABG"})
        names << bank.rows(QStringLiteral("SELECT %1 FROM XiTongSheJi").arg(col));
    for (const char* col : {"TMBG", "W1DABG", "W2DABG", "W3DABG", "W4DABG", "W5DABG"})
        names << bank.rows(QStringLiteral("SELECT %1 FROM XiTongCZ").arg(col));
    // Empty cells are dropped, and so are names that several questions quote, so each name gets
    // exactly one document.
    names.removeAll(QString());
    names.removeDuplicates();
    ASSERT_GT(names.size(), 5);
    for (const QString& n : names)
        bank.addDoc(n, "document " + n.toUtf8() + QByteArray("\0\xff\x01", 3));
}

// Lists every question table's rows ordered by BH, columns joined, so two banks can be compared
// row for row with the numbers included.
QStringList questionRows(Bank& bank) {
    QStringList all;
    for (const QString& t : db::questionTables())
        all << bank.rows(QStringLiteral("SELECT * FROM %1 ORDER BY BH").arg(t));
    return all;
}

QByteArray quiz(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n" + body + "\n</quiz>\n";
}

// The cases in which the bank matters (what an import writes, what an export
// reads, the round trips) run on both kinds of bank; the files' reading and
// mapping alone runs on a bank file.
class ExchangeRoundTrip : public test::OnBothKinds {};
class ImportOnBank : public test::OnBothKinds {};
class ExportOnBank : public test::OnBothKinds {};
class ToolOnBank : public test::OnBothKinds {};

} // namespace

TOLVANE_ON_BOTH_KINDS(ExchangeRoundTrip);
TOLVANE_ON_BOTH_KINDS(ImportOnBank);
TOLVANE_ON_BOTH_KINDS(ExportOnBank);
TOLVANE_ON_BOTH_KINDS(ToolOnBank);

TEST_P(ExchangeRoundTrip, MoodleXmlCarriesEveryQuestionOfTheDemoBankExactly) {
    Bank source(GetParam());
    fillDemo(source);
    // The export of the filled demo bank must leave no question out and find every document it
    // names.
    const ExportReport exported = source.exportAll();
    EXPECT_TRUE(exported.leftOut.isEmpty());
    EXPECT_TRUE(exported.missingDocuments.isEmpty());
    // exported is indexed by type id, and types 1 to 6 must each contribute at least one question.
    for (int t = 1; t <= 6; ++t)
        EXPECT_GT(exported.exported[t], 0) << t;

    Bank target(GetParam());
    const ImportReport imported = target.import(exported.data);
    EXPECT_TRUE(imported.leftOut.isEmpty()) << imported.lines().join('\n').toStdString();
    EXPECT_EQ(imported.total(), exported.total());
    // SELECT * includes BH, so this equality also shows that the import kept each exported
    // question's number.
    EXPECT_EQ(questionRows(target), questionRows(source));

    // The chapters the questions are filed under come back with their codes.
    const QStringList used = source.rows(
        "SELECT DISTINCT CZ FROM (SELECT CZ FROM XuanZeTi UNION SELECT CZ FROM TianKong UNION "
        "SELECT CZ FROM JianDaTi UNION SELECT CZ FROM YuanLiLunShu UNION SELECT CZ FROM "
        "XiTongSheJi UNION SELECT CZ FROM XiTongCZ) AS used");
    // The rebuilt chapters are compared as code, two spaces and name, the form CZ holds, e.g. "1
    // Default for English".
    const QStringList chapters = target.rows("SELECT ZJ || '  ' || ZJName FROM ZhangJie");
    for (const QString& cz : used)
        EXPECT_TRUE(chapters.contains(cz)) << cz.toStdString();

    // Every document, byte for byte.
    EXPECT_EQ(target.docs(), source.docs());
    for (const QString& d : source.docs())
        EXPECT_EQ(target.doc(d), source.doc(d)) << d.toStdString();

    // A second import finds every question already there.
    const QStringList before = target.snapshot();
    const ImportReport again = target.import(exported.data);
    // On a repeat import every question is left out as already existing, and the snapshot,
    // documents included, is unchanged.
    EXPECT_EQ(again.total(), 0);
    EXPECT_EQ(again.leftOut.size(), imported.total());
    EXPECT_TRUE(again.leftOut.first().reason.startsWith("the question already exists"));
    EXPECT_EQ(target.snapshot(), before);
}

TEST_P(ExchangeRoundTrip, GiftCarriesWhatItCanAndReportsTheRest) {
    Bank source(GetParam());
    fillDemo(source);
    ExportOptions options;
    options.format = Format::Gift;
    const ExportReport exported = source.exportAll(options);
    // GIFT carries neither documents nor questions with several blanks, so some demo questions are
    // left out, and only for those two reasons.
    ASSERT_FALSE(exported.leftOut.isEmpty());
    for (const LeftOut& l : exported.leftOut)
        EXPECT_TRUE(l.reason == "GIFT carries no documents" ||
                    l.reason == "GIFT carries no question with several blanks")
            << l.reason.toStdString();

    Bank target(GetParam());
    const ImportReport imported = target.import(exported.data);
    EXPECT_TRUE(imported.leftOut.isEmpty()) << imported.lines().join('\n').toStdString();
    EXPECT_EQ(imported.format, Format::Gift);
    EXPECT_EQ(imported.total(), exported.total());
    // Each question that went out comes back as it was, number included.
    const QStringList back = questionRows(target);
    const QStringList all = questionRows(source);
    // Only what went out comes back, and each returned row, BH included, must be one of the
    // source's rows.
    EXPECT_EQ(back.size(), exported.total());
    for (const QString& row : back)
        EXPECT_TRUE(all.contains(row)) << row.toStdString();
}

TEST_P(ExchangeRoundTrip, AwkwardTextSurvivesBothFormats) {
    // The text holds what each format must escape: XML markup and a CDATA terminator, the GIFT
    // specials { } ~ = # : and backslashes, a tab, a literal \n, non-ASCII text, and spaces at
    // both ends.
    const QString awkward =
        QStringLiteral("  Leading spaces, a  double space, <b>not bold</b> & \"quotes\"\n"
                       "a ]]> inside, {braces} ~tilde =equals #hash :colon \\backslash\\n\n"
                       "\ttab, caf\u00e9 \u4e2d\u6587, trailing ");
    // Each format gets fresh source and target banks, so the counts below belong to that format
    // alone.
    for (const Format format : {Format::MoodleXml, Format::Gift}) {
        Bank source(GetParam());
        db::Query q(&source.c);
        q.setSql("INSERT INTO JianDaTi (TypeID, TM, DA, NY, CZ) VALUES (3, :TM, :DA, 14, '')");
        q.bindText("TM", awkward);
        q.bindText("DA", QStringLiteral("answer with ]]> and <tags> &amp;"));
        q.execSql();
        q.setSql("INSERT INTO XuanZeTi (TypeID, TM, A, B, C, D, DA, CZ, NY) VALUES "
                 "(1, :TM, :A, 'b', 'c', 'd', 'A', '', 12)");
        q.bindText("TM", QStringLiteral("Which? {1:SA:=x} stays text"));
        q.bindText("A", QStringLiteral("a <choice> & ~one"));
        q.execSql();
        // A control character an older bank holds leaves its question out
        // of the import, and only that one.
        q.setSql("INSERT INTO YuanLiLunShu (TypeID, TM, DA, NY, CZ) VALUES (5, :TM, 'a', 13, '')");
        // U+0001 is a control character, and its question is refused by the import. The round trip
        // therefore gives 2 imported and exactly 1 left out.
        q.bindText("TM", QStringLiteral("control \x01 char"));
        q.execSql();
        ExportOptions options;
        options.format = format;
        const ExportReport exported = source.exportAll(options);
        Bank target(GetParam());
        const ImportReport imported = target.import(exported.data);
        EXPECT_EQ(imported.total(), 2) << imported.lines().join('\n').toStdString();
        ASSERT_EQ(imported.leftOut.size(), 1);
        EXPECT_TRUE(imported.leftOut[0].reason.contains("control character (U+0001)"))
            << imported.leftOut[0].reason.toStdString();
        const QStringList rows = target.rows("SELECT TM, DA FROM JianDaTi");
        ASSERT_EQ(rows.size(), 1);
        if (format == Format::MoodleXml) {
            EXPECT_EQ(rows[0], awkward + "|answer with ]]> and <tags> &amp;");
        } else {
            // GIFT cuts the spaces at the ends of a question text.
            EXPECT_EQ(rows[0], awkward.trimmed() + "|answer with ]]> and <tags> &amp;");
        }
        // The choice question's {1:SA:=x} stays literal text, and the choice text's <, & and ~
        // come back unchanged along with difficulty 12.
        EXPECT_EQ(target.rows("SELECT TM, A, NY FROM XuanZeTi"),
                  QStringList{"Which? {1:SA:=x} stays text|a <choice> & ~one|12"});
    }
}

TEST_P(ExchangeRoundTrip, FillInBlankGapsFollowTheRunsOfUnderscores) {
    Bank source(GetParam());
    db::Query q(&source.c);
    q.setSql("INSERT INTO TianKong (TypeID, TM, K1, K2, K3, K4, K5, YTS, NY, CZ) VALUES "
             "(2, :TM, :K1, :K2, :K3, NULL, NULL, :YTS, 13, '')");
    // The first text has three underscore runs of lengths 2, 6 and 1. The second has one run of 4,
    // yet binds the same three answers and YTS 3. Both must survive the round trip unchanged.
    const struct {
        const char* tm;
        int yts;
    } cases[] = {{"A __ and a ______ then _.", 3}, {"Runs do not match ____.", 3}};
    for (const auto& c : cases) {
        q.bindText("TM", QString::fromUtf8(c.tm));
        q.bindText("K1", "one}#~/\"\\");
        q.bindText("K2", "two & <2>");
        q.bindText("K3", "3");
        q.bindInt("YTS", c.yts);
        q.execSql();
    }
    const ExportReport exported = source.exportAll();
    EXPECT_TRUE(exported.data.contains("{1:SHORTANSWER:=one\\}\\#\\~\\/\\\"\\\\}"));
    Bank target(GetParam());
    EXPECT_EQ(target.import(exported.data).total(), 2);
    EXPECT_EQ(questionRows(target), questionRows(source));
}

// Each rule of the mapping, on small files written in Moodle XML.
TEST_P(ImportOnBank, MoodleXmlQuestionTypesMapOrAreLeftOutWithTheirReason) {
    const QByteArray file = quiz(R"(
<question type="category"><category><text>$course$/top/Default for English/Week 1/Verbs</text></category></question>
<question type="multichoice"><name><text>mc ok</text></name>
 <questiontext format="html"><text><![CDATA[<p>Pick &amp; choose&nbsp;one</p><p>second <b>line</b></p>]]></text></questiontext>
 <single>true</single>
 <answer fraction="0" format="html"><text>&amp;lt;a&amp;gt;</text></answer>
 <answer fraction="100" format="html"><text><![CDATA[<p>b</p>]]></text></answer>
 <answer fraction="0"><text>c</text></answer>
 <tags><tag><text>difficulty:hard</text></tag></tags>
</question>
<question type="multichoice"><name><text>five</text></name><questiontext><text>q5</text></questiontext>
 <answer fraction="100"><text>a</text></answer><answer fraction="0"><text>b</text></answer>
 <answer fraction="0"><text>c</text></answer><answer fraction="0"><text>d</text></answer>
 <answer fraction="0"><text>e</text></answer></question>
<question type="multichoice"><name><text>several</text></name><questiontext><text>qs</text></questiontext>
 <single>false</single>
 <answer fraction="50"><text>a</text></answer><answer fraction="50"><text>b</text></answer></question>
<question type="truefalse"><name><text>tf</text></name><questiontext><text>The sky is blue.</text></questiontext>
 <answer fraction="100"><text>true</text></answer><answer fraction="0"><text>false</text></answer></question>
<question type="numerical"><name><text>num</text></name><questiontext><text>Pi?</text></questiontext>
 <answer fraction="100"><text>3.14</text><tolerance>0.01</tolerance></answer></question>
<question type="shortanswer"><name><text>sa</text></name><questiontext><text>Capital of France?</text></questiontext>
 <answer fraction="50"><text>Lyon</text></answer><answer fraction="100"><text>Paris</text></answer></question>
<question type="cloze"><name><text>cloze</text></name><questiontext format="html"><text><![CDATA[Go {1:SA:=went#ok~%50%goed} and {2:NUMERICAL:=2:0.5} or {1:MC:~x~=y}.]]></text></questiontext></question>
<question type="cloze"><name><text>six gaps</text></name><questiontext><text>{:SA:=1}{:SA:=2}{:SA:=3}{:SA:=4}{:SA:=5}{:SA:=6}</text></questiontext></question>
<question type="cloze"><name><text>no right</text></name><questiontext><text>x {1:SA:~a~b}</text></questiontext></question>
<question type="category"><category><text>$course$/top/2  Writing/2.5  Letters</text></category></question>
<question type="essay"><name><text>essay</text></name><questiontext format="html"><text><![CDATA[Describe <img src="@@PLUGINFILE@@/pic%201.png" alt="x"> it.]]></text>
 <file name="pic 1.png" path="/" encoding="base64">UE5H</file></questiontext>
 <graderinfo format="html"><text>Model answer</text></graderinfo></question>
<question type="essay"><name><text>essay doc</text></name><questiontext format="html"><text><![CDATA[Read it.<p><a href="@@PLUGINFILE@@/../../etc/passage.doc">passage.doc</a></p>]]></text>
 <file name="../../etc/passage.doc" path="/" encoding="base64">RE9D</file></questiontext>
 <graderinfo format="html"><text>Key</text></graderinfo></question>
<question type="match"><name><text>match</text></name><questiontext><text>m</text></questiontext></question>
<question type="description"><name><text>desc</text></name><questiontext><text>d</text></questiontext></question>
<question type="calculated"><name><text>calc</text></name><questiontext><text>c</text></questiontext></question>
)");
    Bank bank(GetParam());
    const ImportReport r = bank.import(file);
    QStringList left;
    // Left-out questions are compared as type|name|reason, in file order.
    for (const LeftOut& l : r.leftOut)
        left << l.type + "|" + l.name + "|" + l.reason;
    EXPECT_EQ(left,
              (QStringList{"cloze|no right|gap 1 has no fully correct answer",
                           "match|match|the question type \"match\" has no place in this bank",
                           "description|desc|a description asks no question",
                           "calculated|calc|no answer is fully correct"}));
    // The category path's first level after top becomes chapter 1 and its last level becomes
    // section 1.1. "Week 1", between them, leaves no trace.
    const QString week = "1  Default for English";
    const QString verbs = "1.1  Verbs";
    // Five choices, several correct ones and true/false are multiple choice.
    EXPECT_EQ(bank.rows("SELECT TM, A, B, C, D, E, DA, NY, CZ FROM XuanZeTi"),
              (QStringList{"Pick & choose one\nsecond line|<a>|b|c|||B|14|" + verbs,
                           "q5|a|b|c|d|e|A|13|" + verbs, "qs|a|b||||AB|13|" + verbs,
                           "The sky is blue.|True|False||||A|13|" + verbs}));
    // Numerical and short-answer questions become one-blank questions that keep the fully correct
    // answer: Paris, not Lyon at 50 %. The cloze's gaps become underscore runs, and its MC gap
    // takes y, the right choice. The six empty-numbered gaps fill K1 to K6, and each gap is four
    // underscores, so six adjacent gaps give 24.
    EXPECT_EQ(bank.rows("SELECT TM, K1, K2, K3, K6, YTS, NY FROM TianKong"),
              (QStringList{"Pi?|3.14||||1|13", "Capital of France?|Paris||||1|13",
                           "Go ____ and ____ or ____.|went|2|y||3|13",
                           "________________________|1|2|3|6|6|13"}));
    // A numerical answer and a numerical gap are blanks answered by a number
    // with their tolerance, which a marker checks an answer against.
    const QList<db::Question> blanks = db::Store::of(bank.c)->questionsOfType(2);
    ASSERT_EQ(blanks.size(), 4);
    // blanks[0] is the numerical question and blanks[2] the cloze, whose NUMERICAL gap is gap 2.
    // The short answer, blanks[1], has no number.
    EXPECT_EQ(blanks[0].as<db::FillInBlank>()->numbers,
              (QMap<int, db::BlankNumber>{{1, {0.01, db::BlankNumber::Tolerance::Absolute, {}}}}));
    EXPECT_TRUE(blanks[1].as<db::FillInBlank>()->numbers.isEmpty());
    EXPECT_EQ(blanks[2].as<db::FillInBlank>()->numbers,
              (QMap<int, db::BlankNumber>{{2, {0.5, db::BlankNumber::Tolerance::Absolute, {}}}}));
    // The percent-encoded src pic%201.png matches the file named "pic 1.png" and becomes an
    // [image:] marker. The essay falls under the second category, 2.5  Letters.
    EXPECT_EQ(bank.rows("SELECT TM, DA, CZ FROM JianDaTi"),
              QStringList{"Describe [image: pic 1.png] it.|Model answer|2.5  Letters"});
    // An essay that links a document goes to XiTongSheJi with the document's name in TMBG, reduced
    // from ../../etc/passage.doc to its base name.
    EXPECT_EQ(bank.rows("SELECT TM, DA, TMBG, DABG FROM XiTongSheJi"),
              QStringList{"Read it.|Key|passage.doc|"});
    // The category path made a chapter with a section under it, and kept the
    // codes it was given.
    EXPECT_EQ(bank.rows("SELECT ZJ, ZJName FROM ZhangJie ORDER BY ID"),
              (QStringList{"1|Default for English", "1.1|Verbs", "2|Writing", "2.5|Letters"}));
    EXPECT_EQ(r.newChapters, (QStringList{week, verbs, "2  Writing", "2.5  Letters"}));
    EXPECT_EQ(bank.docs(), (QStringList{"passage.doc", "pic 1.png"}));
    EXPECT_EQ(bank.doc("pic 1.png"), "PNG");
    // The file's ../.. must not write outside the bank's folder.
    EXPECT_FALSE(QFile::exists(bank.dir.path() + "/etc/passage.doc"));
    // imported is indexed by type id: four multiple-choice questions and four fill-in-blank
    // questions.
    EXPECT_EQ(r.imported[1], 4);
    EXPECT_EQ(r.imported[2], 4);
    // perChapter is keyed by chapter text and then by type id.
    EXPECT_EQ(r.perChapter.value(verbs)[2], 4);
}

// A category path whose codes the bank already gives to other chapters
// makes its chapter under the next free code, not a second chapter 4; the
// same file imported again finds what the first import made.
TEST_P(ImportOnBank, ACodeTakenByAnotherChapterGivesTheNextFreeOne) {
    Bank bank(GetParam());
    db::Query q(&bank.c);
    q.setSql("INSERT INTO ZhangJie (ZJ, ZJName) VALUES ('4', 'Reading'), ('4.1', 'Comprehension')");
    q.execSql();
    const QByteArray file = quiz(R"(
<question type="category"><category><text>$course$/top/4  Statistics/4.1  Regression</text></category></question>
<question type="essay"><name><text>e</text></name><questiontext><text>Derive it.</text></questiontext></question>
<question type="category"><category><text>$course$/top/4  Reading/4.1  Comprehension</text></category></question>
<question type="essay"><name><text>f</text></name><questiontext><text>Read it.</text></questiontext></question>
)");
    const ImportReport r = bank.import(file);
    // Codes 4 and 4.1 already belong to Reading, so Statistics takes 5 and its section takes 5.1.
    // The Reading path matches the existing chapters by code and name, and makes nothing new.
    EXPECT_EQ(r.newChapters, (QStringList{"5  Statistics", "5.1  Regression"}));
    EXPECT_EQ(bank.rows("SELECT TM, CZ FROM JianDaTi ORDER BY BH"),
              (QStringList{"Derive it.|5.1  Regression", "Read it.|4.1  Comprehension"}));
    // The same Statistics path imported again finds the 5 and 5.1 made before, instead of moving
    // on to 6.
    bank.import(quiz(R"(
<question type="category"><category><text>$course$/top/4  Statistics/4.1  Regression</text></category></question>
<question type="essay"><name><text>g</text></name><questiontext><text>Again.</text></questiontext></question>
)"));
    EXPECT_EQ(bank.rows("SELECT ZJ, ZJName FROM ZhangJie ORDER BY ID"),
              (QStringList{"4|Reading", "4.1|Comprehension", "5|Statistics", "5.1|Regression"}));
    EXPECT_EQ(bank.rows("SELECT CZ FROM JianDaTi WHERE TM = 'Again.'"),
              QStringList{"5.1  Regression"});
}

TEST(ExchangeImport, GiftSyntaxWithEscapesCategoriesAndTags) {
    const QByteArray gift = R"(// a comment
$CATEGORY: $course$/top/Grammar

// [tag:difficulty:easy]
::Q1::What is 2\+2 \= ?\nThink\: carefully {
  =four \{4\}
  ~three # no
  ~five
}

::Q2::Grant is buried in Grant's tomb.{FALSE}

Who wrote \~Hamlet\~?{=Shakespeare =William Shakespeare}

::Q4::When was Grant born?{#1822:5}

::Q5::Grant is {~buried =entombed ~living} in Grant's tomb.

::Q6::Write about your day.{####A good answer \# has detail}

::Q7::Match {=a -> 1 =b -> 2}

::Q8::Just a description

::Q9::Broken {=a
)";
    Bank bank;
    const ImportReport r = bank.import(gift);
    EXPECT_EQ(r.format, Format::Gift);
    // \= , \: , \{ and \} become plain characters and \n becomes a newline, but \+ is no GIFT
    // escape and stays as written. The comment after # is dropped. The easy tag gives NY 12,
    // {FALSE} gives DA B, and a choice inside the sentence leaves a gap of underscores.
    EXPECT_EQ(
        bank.rows("SELECT TM, A, B, C, DA, NY, CZ FROM XuanZeTi"),
        (QStringList{"What is 2\\+2 = ?\nThink: carefully|four {4}|three|five|A|12|1  Grammar",
                     "Grant is buried in Grant's tomb.|True|False||B|13|1  Grammar",
                     "Grant is ____ in Grant's tomb.|buried|entombed|living|B|13|1  Grammar"}));
    // \~ is unescaped. Of several = answers only the first is kept, and {#1822:5} keeps 1822.
    EXPECT_EQ(bank.rows("SELECT TM, K1 FROM TianKong"),
              (QStringList{"Who wrote ~Hamlet~?|Shakespeare", "When was Grant born?|1822"}));
    // {####...} is an essay whose grader answer follows ####, with its \# unescaped.
    EXPECT_EQ(bank.rows("SELECT TM, DA FROM JianDaTi"),
              QStringList{"Write about your day.|A good answer # has detail"});
    // The matching pairs fill X1/Y1 and X2/Y2, and unused columns stay empty.
    EXPECT_EQ(bank.rows("SELECT TM, X1, Y1, X2, Y2, X3 FROM PeiDuiTi"),
              QStringList{"Match|a|1|b|2|"});
    ASSERT_EQ(r.leftOut.size(), 2);
    EXPECT_EQ(r.leftOut[0].reason, "a description asks no question");
    EXPECT_EQ(r.leftOut[1].reason, "its answers are not closed with \"}\"");
    EXPECT_EQ(r.leftOut[1].line, 25);
}

TEST(ExchangeImport, OptionsGiveDifficultyChapterAndEssayType) {
    const QByteArray gift = "Essay one{}\n\n// [tag:difficulty:hard]\nEssay two{}\n";
    Bank bank;
    ImportOptions options;
    options.defaultDifficulty = 12;
    options.defaultChapter = "3  Own";
    options.essayTypeId = 5;
    const ImportReport r = bank.import(gift, options);
    EXPECT_EQ(r.imported[5], 2);
    // The file gives no difficulty for Essay one, so it gets the default 12. Essay two's hard tag
    // overrides the default and gives 14. Both take the default chapter, and essayTypeId 5 sends
    // them to YuanLiLunShu rather than JianDaTi.
    EXPECT_EQ(bank.rows("SELECT TM, NY, CZ, TypeID FROM YuanLiLunShu"),
              (QStringList{"Essay one|12|3  Own|5", "Essay two|14|3  Own|5"}));
}

TEST_P(ImportOnBank, DocumentNamesNeverClashAndSameBytesAreReused) {
    Bank bank(GetParam());
    bank.addDoc("a.doc", "old");
    bank.addDoc("same.doc", "SAME");
    const QByteArray file = quiz(R"(
<question type="essay"><name><text>1</text></name><questiontext><text><![CDATA[One<a href="@@PLUGINFILE@@/a.doc">a.doc</a>]]></text>
 <file name="a.doc" encoding="base64">bmV3</file></questiontext></question>
<question type="essay"><name><text>2</text></name><questiontext><text><![CDATA[Two<a href="@@PLUGINFILE@@/a.doc">a.doc</a>]]></text>
 <file name="a.doc" encoding="base64">b3RoZXI=</file></questiontext>
 <graderinfo><text><![CDATA[<a href="@@PLUGINFILE@@/same.doc">s</a>]]></text><file name="same.doc" encoding="base64">U0FNRQ==</file></graderinfo></question>
<question type="essay"><name><text>3</text></name><questiontext><text><![CDATA[Three<a href="@@PLUGINFILE@@/sub/a.doc">a.doc</a>]]></text>
 <file name="sub/a.doc" encoding="base64">bmV3</file></questiontext></question>
)");
    const ImportReport r = bank.import(file);
    EXPECT_EQ(r.total(), 3);
    // a.doc already holds other bytes, so question One's a.doc becomes a-2.doc and Two's, with
    // different bytes again, a-3.doc. Three's sub/a.doc carries the same base64 as One's and
    // reuses a-2.doc. same.doc is taken as it stands, with no -2 copy.
    EXPECT_EQ(bank.rows("SELECT TM, TMBG, DABG FROM XiTongSheJi ORDER BY BH"),
              (QStringList{"One|a-2.doc|", "Two|a-3.doc|same.doc", "Three|a-2.doc|"}));
    EXPECT_EQ(bank.doc("a.doc"), "old");
    EXPECT_EQ(bank.doc("a-2.doc"), "new");
    EXPECT_EQ(bank.doc("a-3.doc"), "other");
    EXPECT_EQ(bank.docs(), (QStringList{"a-2.doc", "a-3.doc", "a.doc", "same.doc"}));
}

TEST(ExchangeImport, BadFilesLeaveTheBankExactlyAsItWas) {
    Bank bank;
    fillDemo(bank);
    // The export reads documents from the folder path given to it. The truncated case cuts it in
    // half.
    const QByteArray good = exportBank(bank.c, bank.docDir(), {}).data;
    Bank target;
    target.addDoc("kept.doc", "x");
    // An existing essay and document make the snapshot non-empty, so any partial write or deletion
    // would show.
    target.import(quiz("<question type=\"essay\"><name><text>e</text></name><questiontext>"
                       "<text>Already here</text></questiontext></question>"));
    const QStringList before = target.snapshot();

    const struct {
        const char* what;
        QByteArray data;
        const char* message;
    } cases[] = {
        {"truncated", good.left(good.size() / 2), "not well-formed XML at line "},
        {"ill-formed", quiz("<question type=\"essay\"><name><text>x</name></question>"),
         "not well-formed XML at line 3"},
        {"not UTF-8", quiz("<question type=\"essay\"><name><text>caf\xe9</text></name>"),
         "not UTF-8 text: an invalid byte at line 3, column 39"},
        {"GIFT not UTF-8", QByteArray("Q{}\n\nR\xff{}"),
         "not UTF-8 text: an invalid byte at line 3, column 2"},
        {"other root", QByteArray("<?xml version=\"1.0\"?><html/>"), "its root element is <html>"},
    };
    for (const auto& c : cases) {
        const Outcome<ImportReport> r = target.tryImport(c.data);
        if (r.ok()) {
            ADD_FAILURE() << c.what << ": no error";
        } else {
            const QString& text = r.message();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.message)))
                << c.what << ": " << text.toStdString();
            // The XML reader's own text ends with a full stop already.
            EXPECT_TRUE(text.endsWith('.') && !text.endsWith(".."))
                << c.what << ": " << text.toStdString();
        }
        // Every refused file, whatever its fault, leaves the snapshot exactly as it was.
        EXPECT_EQ(target.snapshot(), before) << c.what;
    }
}

// A file is refused for bytes that are no UTF-8, but not for the
// replacement character U+FFFD written properly, which some files hold.
TEST(ExchangeImport, Utf8IsCheckedByTheBytesNotByTheReplacementCharacter) {
    // U+FFFD properly encoded (EF BF BD) passes. An overlong form, an encoded surrogate and a
    // sequence cut short at the end are all refused for their bytes.
    EXPECT_TRUE(requireUtf8(QByteArray("caf\xc3\xa9 \xef\xbf\xbd end")).ok());
    for (const QByteArray& bad : {QByteArray("over\xc0\xaflong"), QByteArray("sur\xed\xa0\x80gate"),
                                  QByteArray("cut\xe2\x82")})
        EXPECT_FALSE(requireUtf8(bad).ok()) << bad.toStdString();
}

// U+FEFF inside a text is a character; only the one that opens a file is
// its byte-order mark. A control character, in the file's bytes or made by
// a character reference, leaves its question out, named with where it
// stands in the question's text.
TEST(ExchangeImport, AByteOrderMarkInsideATextIsACharacterAndControlsLeaveTheirQuestionOut) {
    Bank bank;
    // The leading EF BB BF is dropped as the file's byte-order mark. The one after Zero stays in
    // the stored text as U+FEFF.
    const ImportReport bom = bank.import("\xEF\xBB\xBFZero\xEF\xBB\xBFwidth{}\n");
    EXPECT_EQ(bom.imported[3], 1);
    EXPECT_EQ(bank.rows("SELECT TM FROM JianDaTi"),
              QStringList{QString::fromUtf8("Zero\uFEFFwidth")});

    const struct {
        const char* what;
        QByteArray file;
        int line; // of the question in the file
        const char* reason;
    } cases[] = {
        {"ESC in GIFT", "Kept{}\n\nFirst\nR \x1b[2J{}\n", 3,
         "The question text holds a control character (U+001B) at line 2, column 3"},
        {"NUL in a GIFT choice", QByteArray("Q{=a ~b\0c}\n", 11), 1,
         "Choice B holds a control character (U+0000) at line 1, column 2"},
        {"a lone CR in GIFT", "Q\rR{}\n", 1,
         "The question text holds a control character (U+000D) at line 1, column 2"},
        {"C1 control in GIFT", "Q \xc2\x9b{}\n", 1,
         "The question text holds a control character (U+009B) at line 1, column 3"},
        {"a character reference in Moodle's HTML",
         quiz("<question type=\"essay\"><name><text>e</text></name><questiontext "
              "format=\"html\"><text><![CDATA[<p>Ring</p><p>the &#7; bell</p>]]></text>"
              "</questiontext></question>"),
         3, "The question text holds a control character (U+0007) at line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One bank serves every case, so questions a case imports pile up; each case must still
        // leave out exactly one question.
        const ImportReport r = bank.import(c.file);
        ASSERT_EQ(r.leftOut.size(), 1) << r.lines().join('\n').toStdString();
        EXPECT_EQ(r.leftOut[0].line, c.line);
        EXPECT_TRUE(r.leftOut[0].reason.startsWith(QString::fromUtf8(c.reason)))
            << r.leftOut[0].reason.toStdString();
        // No C0 control other than tab and newline, no DEL and no C1 control may reach any table,
        // document name or stored row.
        EXPECT_FALSE(bank.snapshot().join('\n').contains(
            QRegularExpression("[\\x00-\\x08\\x0b-\\x1f\\x7f-\\x9f]")));
    }
}

TEST_P(ImportOnBank, DryRunReportsWithoutWriting) {
    Bank source(GetParam());
    fillDemo(source);
    const QByteArray data = source.exportAll().data;
    Bank target(GetParam());
    const QStringList before = target.snapshot();
    ImportOptions options;
    options.dryRun = true;
    const ImportReport r = target.import(data, options);
    // More than 20 questions, their documents and new chapters are reported as if written, yet the
    // snapshot is unchanged.
    EXPECT_GT(r.total(), 20);
    EXPECT_FALSE(r.documents.isEmpty());
    EXPECT_FALSE(r.newChapters.isEmpty());
    EXPECT_EQ(target.snapshot(), before);
}

// Another program in the middle of writing a question (its transaction
// open): the import waits for it, says so once, and gives up writing nothing.
TEST_P(ImportOnBank, ABankAnotherProgramWritesIsWaitedForThenReported) {
    Bank bank(GetParam());
    db::Connection other;
    bank.connectAnother(other);
    // The open transaction with an insert holds the bank's write lock until rollback.
    other.begin();
    other.execScript("INSERT INTO JianDaTi (TypeID, TM) VALUES (3, 'Being written')");
    QStringList told;
    ImportOptions options;
    // The import waits up to 300 ms and reports the wait through onWaiting, which must be called
    // exactly once.
    options.lockWaitMs = 300;
    options.onWaiting = [&](const QString& text) { told << text; };
    const Outcome<ImportReport> refused = importFile(bank.c, *bank.store, "Q{}\n", options);
    ASSERT_FALSE(refused.ok()) << "no error";
    EXPECT_TRUE(refused.message().contains("stayed locked")) << refused.message().toStdString();
    EXPECT_EQ(told.size(), 1);
    // Giving up leaves no transaction open and writes no row.
    EXPECT_FALSE(bank.c.inTransaction());
    EXPECT_EQ(bank.rows("SELECT TM FROM JianDaTi"), QStringList());
    // Once the other transaction rolls back, its row is gone and the same import writes only its
    // own question.
    other.rollback();
    const Outcome<ImportReport> later = importFile(bank.c, *bank.store, "Q{}\n", options);
    ASSERT_TRUE(later.ok()) << later.message().toStdString();
    EXPECT_EQ(later->total(), 1);
    EXPECT_EQ(bank.rows("SELECT TM FROM JianDaTi"), QStringList{"Q"});
}

namespace {

// Calls `act` when the import turns to writing, that is once it holds the
// bank's write lock and has decided what to write.
struct OnWriting : NullProgress {
    std::function<void()> act;
    // act runs on every progress operation whose text starts with "Writing", and does nothing when
    // act is empty.
    void setOperation(const QString& text) override {
        if (text.startsWith("Writing") && act)
            act();
    }
};

// An essay with an optional idnumber. Identifiers such as tolvane:3:50 below carry the type id and
// the number the question asks to keep.
QByteArray essay(const QByteArray& text, const QByteArray& id = {}) {
    return "<question type=\"essay\"><name><text>e</text></name><questiontext><text>" + text +
           "</text></questiontext><idnumber>" + id + "</idnumber></question>";
}

} // namespace

// Files made to exhaust the reader: a nesting that would exhaust the stack
// is refused with its place, one outside any question is passed over, and a
// blank length no question has is cut to a sane one and said so.
TEST(ExchangeImport, HostileNestingAndGapLengthsAreBounded) {
    Bank bank;
    const int levels = 200000;
    const QByteArray open = QByteArray("<a>").repeated(levels);
    const QByteArray close = QByteArray("</a>").repeated(levels);
    const Outcome<ImportReport> deep =
        bank.tryImport(quiz("<question type=\"essay\">" + open + close + "</question>"));
    ASSERT_FALSE(deep.ok()) << "no error";
    EXPECT_TRUE(deep.message().contains("more than 64 deep at line 3"))
        << deep.message().toStdString();
    // The same nesting outside any question is skipped, and the essay after it still imports.
    EXPECT_EQ(bank.import(quiz(open + close + essay("After the deep part"))).total(), 1);

    // The identifier asks for a blank of 2000000000 underscores. The stored gap is cut to 100 and
    // reported as a change.
    const ImportReport r =
        bank.import(quiz("<question type=\"cloze\"><name><text>c</text></name><questiontext "
                         "format=\"html\"><text>Fill {1:SHORTANSWER:=a} in</text></questiontext>"
                         "<idnumber>tolvane:2:5:u2000000000</idnumber></question>"));
    EXPECT_EQ(r.total(), 1);
    EXPECT_EQ(bank.rows("SELECT TM FROM TianKong"),
              QStringList{"Fill " + QString(100, '_') + " in"});
    EXPECT_TRUE(r.lines().contains("Changed (line 3): cloze \"c\": its identifier asks for a "
                                   "blank of 2000000000 underscores; it has 100."))
        << r.lines().join('\n').toStdString();
}

// A number of our own export is kept only while the table's numbers stay
// within what the drawing searches; otherwise the bank numbers the question,
// and later draws of that type keep working.
TEST_P(ImportOnBank, KeptNumbersKeepEveryTableDrawable) {
    Bank bank(GetParam());
    // The three questions take BH 1 to 3 in JianDaTi.
    for (int i = 1; i <= 3; ++i)
        bank.c.execScript(
            QStringLiteral("INSERT INTO JianDaTi (TypeID, TM) VALUES (3, 'Q%1')").arg(i));
    // A table the imports leave alone keeps its numbers too: the number of
    // a deleted question (a saved paper may name it) is not given again.
    bank.c.execScript("INSERT INTO XiTongCZ (TypeID, TM) VALUES (6, 'One')");
    bank.c.execScript("INSERT INTO XiTongCZ (TypeID, TM) VALUES (6, 'Deleted')");
    bank.c.execScript("DELETE FROM XiTongCZ WHERE TM = 'Deleted'");
    // Keeping Far at 99999999 would stretch JianDaTi's range far past kWidestNumberRange, so the
    // bank numbers it. Near at 50 is kept. Far gets 51, one past Near, although it comes first in
    // the file.
    bank.import(quiz(essay("Far", "tolvane:3:99999999") + essay("Near", "tolvane:3:50")));
    // An empty table keeps a large number, but a second one far from it is
    // numbered by the bank.
    bank.import(quiz(essay("Alone", "tolvane:5:99999999")));
    // Farther at 150000000 lies far from 99999999 and is numbered by the bank, while Close at
    // 100000005 is kept. Farther gets 100000006, one past Close, and the table's range is only 8.
    bank.import(
        quiz(essay("Farther", "tolvane:5:150000000") + essay("Close", "tolvane:5:100000005")));
    EXPECT_EQ(bank.rows("SELECT TM, BH FROM JianDaTi ORDER BY TM"),
              (QStringList{"Far|51", "Near|50", "Q1|1", "Q2|2", "Q3|3"}));
    EXPECT_EQ(bank.rows("SELECT TM, BH FROM YuanLiLunShu ORDER BY TM"),
              (QStringList{"Alone|99999999", "Close|100000005", "Farther|100000006"}));
    bank.c.execScript("INSERT INTO XiTongCZ (TypeID, TM) VALUES (6, 'Later')");
    // One took 1 and the deleted row took 2, so Later gets 3: the deleted number is not given out
    // again.
    EXPECT_EQ(bank.rows("SELECT TM, BH FROM XiTongCZ ORDER BY BH"),
              (QStringList{"One|1", "Later|3"}));
    // For each table, the span from the lowest to the highest BH stays within kWidestNumberRange.
    for (const char* table : {"JianDaTi", "YuanLiLunShu"}) {
        const QStringList range =
            bank.rows(QStringLiteral("SELECT MAX(BH) - MIN(BH) + 1 FROM %1").arg(table));
        EXPECT_LE(range.value(0).toLongLong(), db::kWidestNumberRange) << table;
    }
}

// The import holds the write lock from its wait to its commit: another
// writer cannot slip in between and have its rows checked against nothing.
TEST_P(ImportOnBank, NoOtherWriterComesInDuringAnImport) {
    Bank bank(GetParam());
    db::Connection other;
    bank.connectAnother(other);
    // The other writer gives up at once instead of waiting for the import.
    if (bank.isServer())
        other.execScript("SET lock_timeout = 1");
    else
        sqlite3_busy_timeout(other.handle(), 0);
    OnWriting progress;
    QString refused;
    // The insert runs at the moment the import reports that it is writing. Having no wait, the
    // other writer fails at once, and its error text is kept.
    progress.act = [&] {
        try {
            other.execScript("INSERT INTO JianDaTi (TypeID, TM) VALUES (3, 'Same')");
        } catch (const db::DbError& e) {
            refused = e.text();
        }
    };
    ImportOptions options;
    options.progress = &progress;
    EXPECT_EQ(bank.import(quiz(essay("Same")), options).total(), 1);
    // A server bank reports "lock timeout", a bank file "locked".
    EXPECT_TRUE(refused.contains(bank.isServer() ? "lock timeout" : "locked"))
        << refused.toStdString();
    // Only the import's row exists, because the other writer's insert was refused.
    EXPECT_EQ(bank.rows("SELECT TM FROM JianDaTi"), QStringList{"Same"});
}

// A document that cannot be put into Doc/ after the rows are committed is
// reported by name, and its contents are kept. A bank file's alone: a
// server bank's documents go in with the rows, in their transaction.
TEST(ExchangeImport, ADocumentThatCannotBePutInPlaceIsReportedByName) {
    Bank bank;
    const QByteArray data =
        quiz("<question type=\"essay\"><name><text>d</text></name><questiontext format=\"html\">"
             "<text><![CDATA[See <a href=\"@@PLUGINFILE@@/plan.doc\">plan.doc</a>]]></text>"
             "<file name=\"plan.doc\" encoding=\"base64\">UExBTg==</file></questiontext>"
             "</question>");
    OnWriting progress;
    // Something takes the name in the moment between planning and placing.
    progress.act = [&] { QDir(bank.docDir()).mkdir("plan.doc"); };
    ImportOptions options;
    options.progress = &progress;
    const ImportReport r = bank.import(data, options);
    EXPECT_EQ(r.total(), 1);
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.problems[0].startsWith("The document \"plan.doc\" could not be put into the "
                                         "document folder"))
        << r.problems[0].toStdString();
    // The contents stay in the hidden .plan.doc.part in Doc, named after the document.
    EXPECT_EQ(bank.doc(".plan.doc.part"), "PLAN");
    // The committed row still names plan.doc even though the file could not be put in place.
    EXPECT_EQ(bank.rows("SELECT TMBG FROM XiTongSheJi"), QStringList{"plan.doc"});
}

TEST_P(ExportOnBank, ChaptersSelectQuestionsAndDocumentsMayStayOut) {
    Bank bank(GetParam());
    fillDemo(bank);
    // Code 1 must give more than one chapter text, so the export covers more than one chapter.
    const QStringList texts = chapterTextsForCodes(bank.c, {"1"}).value();
    ASSERT_GT(texts.size(), 1);
    ExportOptions options;
    options.chapters = texts;
    // With embedding off, no base64 file element is written.
    options.embedDocuments = false;
    const ExportReport r = bank.exportAll(options);
    EXPECT_FALSE(r.data.contains("encoding=\"base64\""));
    Bank target(GetParam());
    target.import(r.data);
    // Only questions filed under the selected chapter texts come across.
    for (const QString& cz : target.rows("SELECT CZ FROM XuanZeTi UNION SELECT CZ FROM TianKong"))
        EXPECT_TRUE(texts.contains(cz)) << cz.toStdString();
    const Outcome<QStringList> unknown = chapterTextsForCodes(bank.c, {"97"});
    ASSERT_FALSE(unknown.ok());
    // An unknown code is a usage problem, with a message naming the code.
    EXPECT_EQ(unknown.problem().kind, Problem::Kind::Usage);
    EXPECT_EQ(unknown.message(), QStringLiteral("The bank holds no chapter with the code \"97\"."));
}

namespace {

using test::ToolRun;

// Runs the exchange tool in this process with its output and error streams captured, then clears
// any exe-dir override so a run does not affect where later runs look.
ToolRun runTool(const QStringList& arguments, int lockWaitMs = 0) {
    const ToolRun r = test::runInProcess([&](QTextStream& out, QTextStream& err) {
        return tools::runExchange(arguments, out, err, lockWaitMs);
    });
    AppPaths::setExeDirOverride(QString());
    return r;
}

// Writes data into dir under name and returns the path, so case tables can build their files
// inline.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data) {
    const QString path = dir.filePath(name);
    test::writeFile(path, data);
    return path;
}

} // namespace

TEST(ExchangeTool, AnImportFromAPipeOrADeviceIsReadNoFurtherThanItsLimit) {
    Bank bank;
    QTemporaryDir files;
    const QStringList before = bank.snapshot();
    // A pipe offering 300 MB of repeated GIFT lines, more than the 256 MB limit.
    test::FifoFeed endless(files.path(), 300ll * 1024 * 1024, "::Q:: 1+1? {=2}\n");
    // /dev/zero never ends, so only the size limit stops the read. Both sources exit with status 1
    // and the same message, and the bank is untouched.
    for (const QString& file : {QStringLiteral("/dev/zero"), endless.path()}) {
        const ToolRun r = runTool({"import", "--dir", bank.dir.path(), file});
        EXPECT_EQ(r.status, 1) << file.toStdString();
        EXPECT_EQ(r.err, QStringLiteral("tolvane-exchange: \"%1\" is larger than 256 MB; split it "
                                        "and import the parts.\n")
                             .arg(file));
    }
    EXPECT_EQ(bank.snapshot(), before);
}

TEST(ExchangeTool, CommandLinesItCannotUseExitWithTwo) {
    Bank bank;
    const QString dir = bank.dir.path();
    // Each line misuses the command line in one way: a missing command, file, format or output, a
    // bad value, an unknown option, a second file, a flag given a value, an option lacking its
    // value, a folder without a bank, or an unknown chapter. Every one must exit with 2 and print
    // something on standard error.
    const QStringList cases[] = {
        {},
        {"convert", "x"},
        {"import", "--dir", dir},
        {"import", "--dir", dir, "--difficulty", "tough", "f.xml"},
        {"import", "--dir", dir, "--format", "gift", "f.xml"},
        {"import", "--dir", dir, "a.xml", "b.xml"},
        {"export", "--dir", dir, "-o", "out.xml"},
        {"export", "--dir", dir, "--format", "word", "-o", "out.xml"},
        {"export", "--dir", dir, "--format", "gift"},
        {"export", "--dir", dir, "--format", "gift", "-o", "x", "--bogus"},
        {"export", "--dir", dir, "--format", "gift", "-o", "x", "--output=y"},
        {"export", "--dir", dir, "--format=gift", "--no-documents=yes", "-o", "x"},
        {"import", "--dir", dir, "f.xml", "--difficulty"},
        {"export", "--dir", dir + "/nowhere", "--format", "gift", "-o", "x"},
        {"export", "--dir", dir, "--format", "gift", "--chapter", "42", "-o", "x"},
    };
    for (const QStringList& args : cases) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    // --help exits with 0 and prints the usage on standard output.
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: tolvane-exchange import"));
}

TEST_P(ToolOnBank, ImportReportsEachQuestionLeftOutAndExitsOneOnlyWhenNothingCouldBeRead) {
    Bank source(GetParam());
    fillDemo(source);
    QTemporaryDir files;
    const QString xml = files.filePath("demo.xml");
    ToolRun r = runTool({"export", "--dir", source.dir.path(), "--format", "moodle", "-o", xml});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The summary's last sentence ends "left out 0." on its own line.
    EXPECT_TRUE(
        r.out.contains(QRegularExpression("(^|\\n)Exported [0-9]+ questions .*left out 0.\\n")));

    Bank target(GetParam());
    const QStringList before = target.snapshot();
    // A dry run exits with 0, says that nothing was written, and leaves the snapshot unchanged.
    r = runTool({"import", "--dir", target.dir.path(), "--dry-run", xml});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.contains("Dry run: nothing was written."));
    EXPECT_EQ(target.snapshot(), before);

    r = runTool({"import", "--dir", target.dir.path(), xml});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(questionRows(target), questionRows(source));

    const QString mixed =
        writeFile(files, "mixed.gift", "::A::Match{=a -> b}\n\n::B::New question{=yes}\n");
    // Question A, a matching question with one pair, is left out and reported first. B is
    // imported, and --difficulty hard stores it as NY 14. The exit status stays 0 because
    // something was read.
    r = runTool({"import", "--dir", target.dir.path(), "--difficulty", "hard", mixed});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.split('\n').first(),
              "Left out (line 1): matching \"A\": A matching question needs at least 2 items, each "
              "with its answer.");
    EXPECT_TRUE(r.out.contains("Imported 1 question (multiple choice 0, fill-in-blank 1"));
    EXPECT_TRUE(r.out.contains("left out 1."));
    EXPECT_EQ(target.rows("SELECT NY FROM TianKong WHERE TM='New question'"), QStringList{"14"});

    const QStringList after = target.snapshot();
    // Each unreadable file exits with 1 and writes its error on standard error, and none of them
    // changes the bank.
    const struct {
        QString file;
        const char* message;
    } bad[] = {
        {files.filePath("missing.xml"), "Cannot read"},
        {writeFile(files, "bad.xml", "<quiz>\n<question type=\"essay\">\n</quiz>"),
         "not well-formed XML at line 3"},
        {writeFile(files, "empty.gift", "// nothing here\n"), "holds no questions"},
    };
    for (const auto& b : bad) {
        r = runTool({"import", "--dir", target.dir.path(), b.file});
        EXPECT_EQ(r.status, 1) << b.message;
        EXPECT_TRUE(r.err.contains(b.message)) << r.err.toStdString();
        EXPECT_EQ(target.snapshot(), after);
    }

    // Another program in the middle of writing a question.
    db::Connection other;
    target.connectAnother(other);
    other.begin();
    other.execScript("INSERT INTO JianDaTi (TypeID, TM) VALUES (3, 'Being written')");
    // lockWaitMs 200 makes the tool wait for the other writer, report the wait, then give up with
    // 1.
    r = runTool({"import", "--dir", target.dir.path(), mixed}, 200);
    other.rollback();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(target.snapshot(), after);
    EXPECT_TRUE(r.err.contains("is locked by another program; waiting")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("stayed locked"));
}

TEST_P(ImportOnBank, ALargeFileWithALargeDocumentComesInWhole) {
    // About 10 MB: a document of 6 MB, and 2,000 essays of 1,000 characters.
    QByteArray document(6 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < document.size(); ++i)
        document[i] = static_cast<char>((i * 7919) % 251);
    QByteArray body = "<question type=\"essay\"><name><text>big</text></name><questiontext>"
                      "<text><![CDATA[Read it <a href=\"@@PLUGINFILE@@/big.doc\">big.doc</a>]]>"
                      "</text><file name=\"big.doc\" encoding=\"base64\">" +
                      document.toBase64() + "</file></questiontext></question>\n";
    for (int i = 0; i < 2000; ++i)
        body += "<question type=\"essay\"><name><text>e</text></name><questiontext><text>" +
                QByteArray::number(i) + QByteArray(1000, 'x') +
                "</text></questiontext></question>\n";
    const QByteArray file = quiz(body);
    ASSERT_GT(file.size(), 10 * 1000 * 1000);
    Bank bank(GetParam());
    const ImportReport r = bank.import(file);
    // The document's essay plus 2,000 essays give 2001 questions, and the 6 MB document reads back
    // identical.
    EXPECT_EQ(r.total(), 2001);
    EXPECT_EQ(bank.doc("big.doc"), document);
    EXPECT_EQ(bank.rows("SELECT TMBG FROM XiTongSheJi"), QStringList{"big.doc"});
}

// Questions as other programs write them (R/exams, learning-management
// systems): five choices, several correct, many gaps; and the files whose
// questions still cannot come in, each with its reason.
TEST_P(ImportOnBank, ManyChoicesSeveralAnswersAndManyGaps) {
    QByteArray nineGaps;
    // Nine gaps, w1 {a1} through w9 {a9}.
    for (int i = 1; i <= 9; ++i)
        nineGaps += QByteArray("w") + QByteArray::number(i) + " {1:SHORTANSWER:=a" +
                    QByteArray::number(i) + "} ";
    // Eleven gaps and eleven choices, each one more than a question may hold.
    QByteArray elevenGaps;
    for (int i = 1; i <= 11; ++i)
        elevenGaps += "{1:SA:=x}";
    QByteArray elevenChoices;
    for (int i = 0; i < 11; ++i)
        elevenChoices += QByteArray("<answer fraction=\"") + (i == 0 ? "100" : "0") + "\"><text>c" +
                         QByteArray::number(i) + "</text></answer>";
    const QByteArray file = quiz(R"(
<question type="multichoice"><name><text>one of five</text></name><questiontext format="html"><text><![CDATA[<p>Which is prime?</p>]]></text></questiontext>
 <single>true</single><shuffleanswers>true</shuffleanswers>
 <answer fraction="0" format="html"><text>4</text></answer><answer fraction="0" format="html"><text>6</text></answer>
 <answer fraction="0" format="html"><text>8</text></answer><answer fraction="0" format="html"><text>9</text></answer>
 <answer fraction="100" format="html"><text>11</text></answer></question>
<question type="multichoice"><name><text>three of five</text></name><questiontext format="html"><text>Which are even?</text></questiontext>
 <single>false</single>
 <answer fraction="33.33333"><text>2</text></answer><answer fraction="-50"><text>3</text></answer>
 <answer fraction="33.33333"><text>4</text></answer><answer fraction="-50"><text>5</text></answer>
 <answer fraction="33.33333"><text>6</text></answer></question>
<question type="cloze"><name><text>nine gaps</text></name><questiontext format="html"><text><![CDATA[)" +
                                 nineGaps + R"(]]></text></questiontext></question>
<question type="multichoice"><name><text>does not add up</text></name><questiontext><text>q1</text></questiontext>
 <single>false</single><answer fraction="50"><text>a</text></answer><answer fraction="25"><text>b</text></answer>
 <answer fraction="0"><text>c</text></answer></question>
<question type="multichoice"><name><text>all zero</text></name><questiontext><text>q2</text></questiontext>
 <single>false</single><answer fraction="0"><text>a</text></answer><answer fraction="0"><text>b</text></answer></question>
<question type="multichoice"><name><text>empty choice</text></name><questiontext><text>q3</text></questiontext>
 <single>true</single><answer fraction="100" format="html"><text>a</text></answer>
 <answer fraction="0" format="html"><text>b</text></answer>
 <answer fraction="0" format="html"><text><![CDATA[<p>&nbsp; </p>]]></text></answer></question>
<question type="multichoice"><name><text>eleven</text></name><questiontext><text>q4</text></questiontext>)" +
                                 elevenChoices + R"(</question>
<question type="cloze"><name><text>eleven gaps</text></name><questiontext><text>)" +
                                 elevenGaps + R"(</text></questiontext></question>
)");
    Bank bank(GetParam());
    const ImportReport r = bank.import(file);
    QStringList left;
    for (const LeftOut& l : r.leftOut)
        left << l.name + "|" + l.reason;
    // The fractions 50 and 25 add up to 75 %. A choice of only &nbsp; and a space is blank once
    // decoded. Eleven choices or gaps are refused.
    EXPECT_EQ(left, (QStringList{
                        "does not add up|the fractions of its correct choices add up to 75 %, "
                        "not 100 %",
                        "empty choice|Choice C cannot be blank",
                        "eleven|it has 11 choices; a multiple-choice question holds at most ten",
                        "eleven gaps|it has 11 gaps; a fill-in-blank question holds at most ten"}));
    // One correct of five gives DA E. The three 33.33333 % choices give ACE, the negative ones
    // counting as wrong. The all-zero question stores DA "-".
    EXPECT_EQ(bank.rows("SELECT TM, A, B, C, D, E, F, DA FROM XuanZeTi"),
              (QStringList{"Which is prime?|4|6|8|9|11||E", "Which are even?|2|3|4|5|6||ACE",
                           "q2|a|b|||||-"}));
    // Several answers, none above 0 %: the right response is to mark none.
    ASSERT_EQ(r.changed.size(), 1);
    EXPECT_EQ(r.changed[0].name, "all zero");
    EXPECT_EQ(r.changed[0].reason,
              "no choice scores above 0 %: kept as a question whose right response is to mark "
              "none");
    // The nine-gap cloze stores YTS 9 with a1 in K1 and a9 in K9, and K10 stays empty.
    EXPECT_EQ(bank.rows("SELECT YTS, K1, K9, K10 FROM TianKong"), QStringList{"9|a1|a9|"});

    // Written back as Moodle takes them: several correct as single=false
    // with fractions from its list, one correct as before.
    const ExportReport moodle = bank.exportAll();
    EXPECT_TRUE(moodle.data.contains("<single>false</single>"));
    EXPECT_EQ(moodle.data.count("fraction=\"33.33333\""), 3);
    EXPECT_EQ(moodle.data.count("fraction=\"100\""), 1);
    Bank again(GetParam());
    // Four questions go out, the three stored choice questions and the nine-gap cloze, and all
    // come back row for row.
    EXPECT_EQ(again.import(moodle.data).total(), 4);
    EXPECT_EQ(questionRows(again), questionRows(bank));

    // GIFT carries several answers with their weights.
    ExportOptions giftOptions;
    giftOptions.format = Format::Gift;
    const ExportReport gift = bank.exportAll(giftOptions);
    // Only the correct choices carry a weight; a wrong one is written bare, as ~3.
    EXPECT_TRUE(gift.data.contains("~%33.33333%2\n\t~3\n\t~%33.33333%4"));
    Bank fromGift(GetParam());
    EXPECT_EQ(fromGift.import(gift.data).total(), 2)
        << "the nine gaps and no right choice stay out of GIFT";
    QStringList giftLeft;
    for (const LeftOut& l : gift.leftOut)
        giftLeft << l.reason;
    EXPECT_TRUE(giftLeft.contains("GIFT reads a question none of whose choices is right as one of "
                                  "one answer with none right"));
    EXPECT_EQ(fromGift.rows("SELECT TM, A, E, DA FROM XuanZeTi"),
              (QStringList{"Which is prime?|4|11|E", "Which are even?|2|6|ACE"}));

    // GIFT's several fully correct answers are each an answer.
    Bank either(GetParam());
    EXPECT_EQ(either.import("::Q::Pick a vowel {=a ~b =e ~d}").total(), 1);
    // Two = answers give DA AC, the positions of a and e.
    EXPECT_EQ(either.rows("SELECT A, B, C, D, DA FROM XuanZeTi"), QStringList{"a|b|e|d|AC"});
    // One fully correct answer beside partial credit is the one answer.
    EXPECT_EQ(either.import("::P::Pick the best {~%50%good =best ~bad}").total(), 1);
    // An answer worth 50 % is not a second correct answer, so DA stays B.
    EXPECT_EQ(either.rows("SELECT DA FROM XuanZeTi WHERE TM='Pick the best'"), QStringList{"B"});
}

// A stored answer that breaks the rules is not exported as a wrong one.
TEST(ExchangeExport, AStoredAnswerThatBreaksTheRulesIsLeftOutWithWhatIsStored) {
    Bank bank;
    // CA names the right letters in the wrong order. Only the alphabetical AC row is exported.
    bank.c.execScript("INSERT INTO XuanZeTi (TypeID, TM, A, B, C, DA, CZ, NY) VALUES "
                      "(1, 'Bad order', 'a', 'b', 'c', 'CA', '', 12), "
                      "(1, 'Good', 'a', 'b', 'c', 'AC', '', 12)");
    const ExportReport r = exportBank(bank.c, bank.docDir(), {});
    EXPECT_EQ(r.exported[1], 1);
    ASSERT_EQ(r.leftOut.size(), 1);
    EXPECT_EQ(r.leftOut[0].reason, "its stored answer \"CA\" is not one or more of the letters A "
                                   "to C in alphabetical order");
}

// A bank an earlier copy made gets the columns of the new questions when a
// script imports into it; a dry run and an export leave it as it is. Only
// bank files were ever made without them.
TEST(ExchangeTool, ImportIntoAnOlderBankAddsTheColumnsFirst) {
    Bank old;
    old.c.execScript("DROP TABLE XuanZeTi");
    // Recreates XuanZeTi without E and F: ten columns in all.
    old.c.execScript("CREATE TABLE XuanZeTi (BH INTEGER PRIMARY KEY AUTOINCREMENT, TypeID "
                     "INTEGER, TM TEXT COLLATE NOCASE, A TEXT COLLATE NOCASE, B TEXT COLLATE "
                     "NOCASE, C TEXT COLLATE NOCASE, D TEXT COLLATE NOCASE, DA TEXT COLLATE "
                     "NOCASE, CZ TEXT COLLATE NOCASE, NY INTEGER)");
    old.c.execScript("INSERT INTO XuanZeTi (TypeID, TM, A, B, C, D, DA, CZ, NY) VALUES "
                     "(1, 'Four', 'a', 'b', 'c', 'd', 'D', '', 12)");
    QTemporaryDir files;
    const QString gift = writeFile(files, "six.gift", "::S::Six{~a ~b ~c ~d ~e =f}\n");
    const QString out = files.filePath("out.xml");
    // Exporting from the old table works without adding anything.
    ToolRun r = runTool({"export", "--dir", old.dir.path(), "--format", "moodle", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = runTool({"import", "--dir", old.dir.path(), "--dry-run", gift});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // A dry run adds no columns; table_info still lists ten.
    EXPECT_EQ(old.rows("PRAGMA table_info(XuanZeTi)").size(), 10);
    r = runTool({"import", "--dir", old.dir.path(), gift});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The real import first adds the missing columns, then stores Six with F as its answer. The
    // old row's F is empty.
    EXPECT_EQ(old.rows("SELECT TM, D, F, DA FROM XuanZeTi ORDER BY BH"),
              (QStringList{"Four|d||D", "Six|d|f|F"}));
}

TEST_P(ExchangeRoundTrip, PicturesAndFormulasComeBackByteForByteThroughMoodleXml) {
    Bank source(GetParam());
    // The 20 bytes are the PNG signature, a name, a NUL and 0xFF, so any handling of the picture
    // as text would change them.
    const QByteArray circuit("\x89PNG\r\n\x1a\n circuit \0\xff", 20);
    const QByteArray graph("GIF89a graph bytes");
    source.addDoc("circuit.png", circuit);
    source.addDoc("graph 1.gif", graph);
    db::Query q(&source.c);
    q.setSql("INSERT INTO XuanZeTi (TypeID, TM, A, B, C, D, DA, CZ, NY) VALUES "
             "(1, :TM, :A, :B, 'c', 'd', 'B', '', 12)");
    // The text holds an inline \( \) formula, a lone $ and a <. The essay holds $$ and an escaped
    // \[image: literal] that is not a picture.
    const QString tm = "In [image: circuit.png], what is \\(\\frac{U}{R}\\) when $5 < x?";
    q.bindText("TM", tm);
    q.bindText("A", "[image: graph 1.gif]");
    q.bindText("B", "\\[\\sum_{i=1}^{n} x_i \\le \\left( a \\right)\\]");
    q.execSql();
    q.setSql("INSERT INTO JianDaTi (TypeID, TM, DA, NY, CZ) VALUES (3, :TM, :DA, 14, '')");
    q.bindText("TM", "Draw it: $$x^2$$ and \\[image: literal]");
    q.bindText("DA", "See [image: circuit.png] again");
    q.execSql();

    ExportOptions options;
    options.format = Format::MoodleXml;
    const ExportReport exported = source.exportAll(options);
    const QString xml = QString::fromUtf8(exported.data);
    // Moodle shows the pictures from the files embedded beside their text.
    EXPECT_TRUE(xml.contains("<img src=\"@@PLUGINFILE@@/circuit.png\" alt=\"circuit.png\">"));
    // The space in the name is percent-encoded in the URL, while the embedded file keeps its
    // bytes.
    EXPECT_TRUE(xml.contains("<img src=\"@@PLUGINFILE@@/graph%201.gif\""));
    EXPECT_TRUE(xml.contains(QString::fromLatin1(graph.toBase64())));

    Bank target(GetParam());
    const ImportReport imported = target.import(exported.data);
    EXPECT_EQ(imported.total(), 2) << imported.lines().join('\n').toStdString();
    EXPECT_EQ(target.rows("SELECT TM, A, B FROM XuanZeTi"),
              source.rows("SELECT TM, A, B FROM XuanZeTi"));
    EXPECT_EQ(target.rows("SELECT TM, DA FROM JianDaTi"),
              source.rows("SELECT TM, DA FROM JianDaTi"));
    // Exactly the two referenced documents come in, byte for byte.
    EXPECT_EQ(target.docs(), QStringList({"circuit.png", "graph 1.gif"}));
    EXPECT_EQ(target.doc("circuit.png"), circuit);
    EXPECT_EQ(target.doc("graph 1.gif"), graph);

    // GIFT embeds no files: a question with a picture is left out, saying
    // why; formulas travel with GIFT's escapes.
    options.format = Format::Gift;
    const ExportReport gift = source.exportAll(options);
    EXPECT_TRUE(gift.lines().join('\n').contains("GIFT embeds no files"))
        << gift.lines().join('\n').toStdString();
    Bank giftTarget(GetParam());
    // Both questions show a picture, one in its text or choice and one in its answer, so GIFT
    // exports neither.
    EXPECT_EQ(giftTarget.import(gift.data).total(), 0);
    // With the choice question deleted and the answer replaced by a formula, the essay shows no
    // picture and can go through GIFT.
    source.c.execScript("DELETE FROM XuanZeTi");
    source.c.execScript("UPDATE JianDaTi SET DA = '\\(a=\\frac{1}{2}\\)'");
    const ExportReport formulas = source.exportAll(options);
    Bank formulaTarget(GetParam());
    EXPECT_EQ(formulaTarget.import(formulas.data).total(), 1);
    EXPECT_EQ(formulaTarget.rows("SELECT TM, DA FROM JianDaTi"),
              source.rows("SELECT TM, DA FROM JianDaTi"));
}

TEST(ExchangeImport, MathMLAndOutsidePicturesComeInAsFormulasOrTextWithANote) {
    const QByteArray file = quiz(R"(
<question type="essay"><name><text>mathml</text></name>
 <questiontext format="html"><text><![CDATA[<p>Solve <math display="inline"><semantics><msup><mi>x</mi><mn>2</mn></msup><annotation encoding="application/x-tex">x^2 &lt; 4</annotation></semantics></math> then <math display="block"><mi>y</mi><mo>=</mo><mn>1</mn></math> and see <img src="https://example.org/a.png" alt="a.png"> or <img src="@@PLUGINFILE@@/b.png"></p>]]></text>
 <file name="b.png" path="/" encoding="base64">iVBORw0K</file></questiontext>
</question>)");
    Bank target;
    const ImportReport report = target.import(file);
    ASSERT_EQ(report.total(), 1) << report.lines().join('\n').toStdString();
    // The annotation's TeX becomes an inline \( \) formula with &lt; decoded. MathML without TeX
    // becomes its text, y=1. The outside picture keeps only its name, as an escaped \[image:
    // a.png], while the embedded b.png becomes a real marker.
    EXPECT_EQ(
        target.rows("SELECT TM FROM JianDaTi"),
        QStringList{"Solve \\(x^2 < 4\\) then y=1 and see \\[image: a.png] or [image: b.png]"});
    const QString lines = report.lines().join('\n');
    EXPECT_TRUE(lines.contains("a MathML formula without its TeX stays as its text \"y=1\""))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains("the picture at \"https://example.org/a.png\" is not in the file"));
}

// Every named entity of HTML decodes, not only the common ones; what is no
// entity stays as it was written.
TEST(ExchangeImport, HtmlEntitiesDecodeToTheirCharacters) {
    // Besides the named entities, decimal references and hex references with x or X decode,
    // including one beyond U+FFFF.
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"&alpha;&beta;&gamma; &Delta;&Omega; &thetasym;",
         "\u03b1\u03b2\u03b3 \u0394\u03a9 \u03d1"},
        {"&pi;r&sup2; &sum; &prod; &int; &infin; &radic;&minus;1",
         "\u03c0r\u00b2 \u2211 \u220f \u222b \u221e \u221a\u22121"},
        {"a &le; b &ge; c &ne; d &asymp; e &isin; &forall;&exist; &rArr;",
         "a \u2264 b \u2265 c \u2260 d \u2248 e \u2208 \u2200\u2203 \u21d2"},
        // A no-break space is an ordinary space, and does not fold.
        {"x&nbsp;y&nbsp;&nbsp;z", "x y  z"},
        {"AT&amp;T &amp;amp; &lt;b&gt; &quot;q&quot; &apos;s", "AT&T &amp; <b> \"q\" 's"},
        {"&euro;5 &hellip; &rarr; &eacute;t&eacute; &copy;",
         "\u20ac5 \u2026 \u2192 \u00e9t\u00e9 \u00a9"},
        {"&#945;&#x3B2;&#X3b3; &#128512;", "\u03b1\u03b2\u03b3 \U0001F600"},
        // Names are case-sensitive; unknown or unfinished ones stay.
        {"&foo; &ALPHA; &Alpha; &alpha &amp ; & alone; &#xZZ; &;",
         "&foo; &ALPHA; \u0391 &alpha &amp ; & alone; &#xZZ; &;"},
    };
    // htmlToText and decodeEntities must agree with each other and with the expected text on every
    // case.
    for (const auto& c : cases) {
        const QString html = QString::fromUtf8(c.html);
        EXPECT_EQ(htmlToText(html).text, QString::fromUtf8(c.text)) << c.html;
        EXPECT_EQ(decodeEntities(html), QString::fromUtf8(c.text)) << c.html;
    }
}

TEST(ExchangeImport, GreekEntitiesOfAMoodleFileAreStoredAsTheirCharacters) {
    const QByteArray file = quiz(R"(
<question type="multichoice"><name><text>angles</text></name>
 <questiontext format="html"><text><![CDATA[<p>If &alpha; + &beta; &le; &pi;, is &gamma; &ge; 0?</p>]]></text></questiontext>
 <answer fraction="100" format="html"><text>&amp;gamma; &amp;ge; 0</text></answer>
 <answer fraction="0" format="html"><text><![CDATA[&gamma; &lt; 0]]></text></answer>
</question>)");
    Bank bank;
    const ImportReport report = bank.import(file);
    ASSERT_EQ(report.total(), 1) << report.lines().join('\n').toStdString();
    // The doubly escaped &amp;gamma; &amp;ge; of the answer ends as the same characters as the
    // CDATA text, and &lt; inside CDATA becomes <.
    EXPECT_EQ(bank.rows("SELECT TM, A, B, DA FROM XuanZeTi"),
              QStringList{QString::fromUtf8("If \u03b1 + \u03b2 \u2264 \u03c0, is \u03b3 \u2265 "
                                            "0?|\u03b3 \u2265 0|\u03b3 < 0|A")});
}

// ---- Calculated questions

TEST_P(ExchangeRoundTrip, CalculatedQuestionsComeInWithTheirVariablesAndGoBackAlike) {
    const QByteArray file = quiz(R"(
<question type="calculated"><name><text>energy</text></name>
 <questiontext format="html"><text><![CDATA[A mass of {m} kg at {h} m: its energy?]]></text></questiontext>
 <answer fraction="100"><text>{m}*9.81*{h}</text><tolerance>0.05</tolerance><tolerancetype>1</tolerancetype>
  <correctanswerformat>2</correctanswerformat><correctanswerlength>3</correctanswerlength></answer>
 <units><unit><multiplier>1</multiplier><unit_name>J</unit_name></unit></units>
 <dataset_definitions>
  <dataset_definition><status><text>private</text></status><name><text>m</text></name><type>calculated</type>
   <distribution><text>uniform</text></distribution><minimum><text>1</text></minimum><maximum><text>10</text></maximum>
   <decimals><text>1</text></decimals><itemcount>3</itemcount><dataset_items>
    <dataset_item><number>2</number><value>2.5</value></dataset_item>
    <dataset_item><number>1</number><value>1.5</value></dataset_item>
    <dataset_item><number>3</number><value>9.9</value></dataset_item></dataset_items></dataset_definition>
  <dataset_definition><status><text>private</text></status><name><text>h</text></name><type>calculated</type>
   <distribution><text>loguniform</text></distribution><minimum><text>0.5</text></minimum><maximum><text>200</text></maximum>
   <decimals><text>2</text></decimals><itemcount>0</itemcount></dataset_definition>
 </dataset_definitions></question>
<question type="calculatedsimple"><name><text>square</text></name>
 <questiontext><text>The square of {x}?</text></questiontext>
 <answer fraction="100"><text>{x}**2</text><tolerance>0.1</tolerance><tolerancetype>2</tolerancetype></answer>
 <dataset_definitions><dataset_definition><name><text>x</text></name><distribution><text>uniform</text></distribution>
  <minimum><text>2</text></minimum><maximum><text>9</text></maximum><decimals><text>0</text></decimals></dataset_definition></dataset_definitions></question>
<question type="calculatedmulti"><name><text>sum</text></name>
 <questiontext><text>{a} + {b} = ?</text></questiontext><single>1</single>
 <answer fraction="100"><text>{={a}+{b}}</text></answer>
 <answer fraction="0"><text>{={a}-{b}}</text></answer>
 <answer fraction="0"><text>{={a}*{b}}</text></answer>
 <dataset_definitions>
  <dataset_definition><name><text>a</text></name><distribution><text>uniform</text></distribution><minimum><text>10</text></minimum><maximum><text>20</text></maximum><decimals><text>0</text></decimals></dataset_definition>
  <dataset_definition><name><text>b</text></name><distribution><text>uniform</text></distribution><minimum><text>2</text></minimum><maximum><text>5</text></maximum><decimals><text>0</text></decimals></dataset_definition>
 </dataset_definitions></question>
<question type="calculated"><name><text>xor</text></name>
 <questiontext><text>{x}?</text></questiontext>
 <answer fraction="100"><text>{x}^2</text></answer>
 <dataset_definitions><dataset_definition><name><text>x</text></name><minimum><text>1</text></minimum><maximum><text>2</text></maximum></dataset_definition></dataset_definitions></question>
<question type="calculated"><name><text>undeclared</text></name>
 <questiontext><text>{x}?</text></questiontext>
 <answer fraction="100"><text>{x}*{y}</text></answer>
 <dataset_definitions><dataset_definition><name><text>x</text></name><minimum><text>1</text></minimum><maximum><text>2</text></maximum></dataset_definition></dataset_definitions></question>
)");
    Bank source(GetParam());
    const ImportReport imported = source.import(file);
    QStringList left;
    for (const LeftOut& l : imported.leftOut)
        left << l.name + "|" + l.reason;
    // ^ is refused because Moodle reads it as exclusive or. y is not among the question's dataset
    // definitions.
    EXPECT_EQ(left,
              (QStringList{"xor|its formula \"{x}^2\" uses ^, which Moodle reads as exclusive or; "
                           "write ** or pow() for a power",
                           "undeclared|The formula \"{x}*{y}\" uses y, which is neither a variable "
                           "of the question nor a function"}));
    const auto store = db::Store::of(source.c);
    const QList<db::Question> blanks = store->questionsOfType(2);
    ASSERT_EQ(blanks.size(), 2);
    const db::Question& energy = blanks[0];
    // The formula becomes the blank {=...#3s}, from correctanswerlength 3 and correctanswerformat
    // 2.
    EXPECT_EQ(energy.as<db::FillInBlank>()->blanks, QStringList{"{={m}*9.81*{h}#3s}"});
    // tolerancetype 1 gives a relative tolerance of 0.05, and the unit whose multiplier is 1 gives
    // J.
    EXPECT_EQ(energy.as<db::FillInBlank>()->numbers.value(1),
              (db::BlankNumber{0.05, db::BlankNumber::Tolerance::Relative, "J"}));
    // Dataset items are ordered by their number, so the values read 1.5, 2.5, 9.9 although the
    // file lists number 2 first. h, with itemcount 0, has no items.
    EXPECT_EQ(energy.variables,
              (QList<db::Variable>{{"m", 1, 10, 1, db::Variable::Spread::Uniform, {1.5, 2.5, 9.9}},
                                   {"h", 0.5, 200, 2, db::Variable::Spread::LogUniform, {}}}));
    // The calculatedsimple formula {x}**2 is stored as {={x}^2}.
    EXPECT_EQ(blanks[1].as<db::FillInBlank>()->blanks, QStringList{"{={x}^2}"});
    const QList<db::Question> choices = store->questionsOfType(1);
    ASSERT_EQ(choices.size(), 1);
    // calculatedmulti becomes a multiple-choice question whose choices are its formulas, with the
    // first one correct.
    EXPECT_EQ(choices[0].as<db::MultipleChoice>()->choices,
              (QStringList{"{={a}+{b}}", "{={a}-{b}}", "{={a}*{b}}"}));
    EXPECT_EQ(choices[0].as<db::MultipleChoice>()->correctLetters, "A");

    // Exported and imported again: the same questions.
    const ExportReport exported = source.exportAll();
    EXPECT_TRUE(exported.leftOut.isEmpty());
    // The stored ^ goes out again as **, Moodle's power.
    EXPECT_TRUE(exported.data.contains("<answer fraction=\"100\">\n      <text>{x}**2</text>") ||
                exported.data.contains("{x}**2"));
    Bank target(GetParam());
    const ImportReport again = target.import(exported.data);
    EXPECT_TRUE(again.leftOut.isEmpty()) << again.lines().join('\n').toStdString();
    const auto targetStore = db::Store::of(target.c);
    for (int typeId : {1, 2}) {
        const QList<db::Question> before = store->questionsOfType(typeId);
        const QList<db::Question> after = targetStore->questionsOfType(typeId);
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            db::Question expected = before[i];
            // Numbers and chapters may differ between the two banks; everything else must be
            // equal.
            expected.number = after[i].number;
            expected.chapter = after[i].chapter;
            EXPECT_EQ(after[i], expected) << typeId << " " << i;
        }
    }
}

// A blank answered by a number goes out as a number with its tolerance and
// unit, and comes back as the same question from either format: a relative
// or geometric tolerance, which the formats hold only as absolute, by our
// own identifier; a gap among several as Moodle's numerical gap.
TEST_P(ExchangeRoundTrip, NumberedBlanksComeBackAlikeFromBothFormats) {
    using Tolerance = db::BlankNumber::Tolerance;
    // Builds a type-2 question at difficulty 13, with numbers keyed by 1-based blank index.
    auto numbered = [](const QString& text, const QStringList& blanks,
                       QMap<int, db::BlankNumber> numbers) {
        db::Question q = db::Question::ofType(2);
        q.text = text;
        q.difficulty = 13;
        *q.as<db::FillInBlank>() = {static_cast<int>(blanks.size()), blanks, numbers};
        return q;
    };
    const QList<db::Question> questions = {
        numbered("Pi to two places?", {"3.14"}, {{1, {0.01, Tolerance::Absolute, {}}}}),
        numbered("Acceleration of a fall?", {"9.81"},
                 {{1, {0.02, Tolerance::Relative, "m/s\u00B2"}}}),
        numbered("A price below zero?", {"-5"}, {{1, {0.1, Tolerance::Geometric, {}}}}),
        numbered("A bag of sugar weighs", {"1"}, {{1, {0, Tolerance::Absolute, "kg"}}}),
        numbered("He ____ home after ____ hours.", {"went", "2"},
                 {{2, {0.5, Tolerance::Absolute, {}}}}),
    };
    for (const Format format : {Format::MoodleXml, Format::Gift}) {
        SCOPED_TRACE(format == Format::Gift ? "GIFT" : "Moodle XML");
        Bank source(GetParam());
        const auto store = db::Store::of(source.c);
        for (const db::Question& q : questions)
            store->addQuestion(q);
        ExportOptions options;
        options.format = format;
        const ExportReport exported = source.exportAll(options);
        const QString data = QString::fromUtf8(exported.data);
        int expected = static_cast<int>(questions.size());
        if (format == Format::MoodleXml) {
            EXPECT_TRUE(exported.leftOut.isEmpty());
            // The four one-blank questions export as numerical, and the two-blank one as a cloze
            // with a NUMERICAL gap.
            EXPECT_EQ(data.count("<question type=\"numerical\">"), 4);
            EXPECT_TRUE(data.contains("<unit_name>kg</unit_name>"));
            // 9.81 within 2 %: the absolute tolerance that covers it.
            EXPECT_TRUE(data.contains("<tolerance>0.1962</tolerance>"));
            EXPECT_TRUE(data.contains("{1:NUMERICAL:=2:0.5}"));
        } else {
            ASSERT_EQ(exported.leftOut.size(), 1); // the question of two blanks
            --expected;
            EXPECT_TRUE(data.contains("{#3.14:0.01}"));
            // A zero tolerance writes no :tolerance part, so 1 kg goes out as {#1}.
            EXPECT_TRUE(data.contains("{#1}"));
            EXPECT_TRUE(data.contains("[unit:kg]"));
        }
        Bank target(GetParam());
        const ImportReport imported = target.import(exported.data);
        // Neither format leaves anything out or reports a change, so relative and geometric
        // tolerances come back exactly.
        EXPECT_TRUE(imported.leftOut.isEmpty() && imported.changed.isEmpty())
            << imported.lines().join('\n').toStdString();
        const QList<db::Question> after = db::Store::of(target.c)->questionsOfType(2);
        ASSERT_EQ(after.size(), expected);
        for (int i = 0; i < expected; ++i) {
            db::Question want = questions[i];
            want.number = after[i].number;
            want.chapter = after[i].chapter;
            EXPECT_EQ(after[i], want) << i;
        }
    }
}

// How a numerical answer of either format comes into a blank: its number,
// its absolute tolerance and unit; a GIFT range as its midpoint and half its
// width, exactly; an answer that is no number stays text and is reported.
TEST(ExchangeImport, NumericalAnswersBecomeBlanksAnsweredByNumbers) {
    using Tolerance = db::BlankNumber::Tolerance;
    struct Case {
        const char* file;
        QString blank;
        std::optional<db::BlankNumber> number;
        bool changed = false;
    };
    auto moodle = [](const char* answer, const char* units = "") {
        return quiz(QByteArray("<question type=\"numerical\"><name><text>n</text></name>"
                               "<questiontext><text>How much?</text></questiontext>") +
                    answer + units + "</question>");
    };
    // Of the two units, kg with multiplier 1 becomes the blank's unit; g at 1000 does not.
    const QByteArray m1 =
        moodle("<answer fraction=\"100\"><text>2.5</text><tolerance>0.1</tolerance>"
               "</answer>",
               "<units><unit><multiplier>1000</multiplier><unit_name>g</unit_name>"
               "</unit><unit><multiplier>1</multiplier><unit_name>kg</unit_name>"
               "</unit></units>");
    // Only the fully correct 42 becomes the blank, and the missing tolerance means 0.
    const QByteArray m2 = moodle("<answer fraction=\"0\"><text>7</text></answer>"
                                 "<answer fraction=\"100\"><text>42</text></answer>");
    // "*" is no number: the blank keeps the text, gets no number, and is reported as changed.
    const QByteArray m3 = moodle("<answer fraction=\"100\"><text>*</text></answer>");
    // A range is its midpoint plus or minus half its width: 1..2 gives 1.5 ± 0.5, and
    // 1.2345678..1.3 gives 1.2672839 ± 0.0327161. Partial credit 40:5 loses to the full 42:0.5,
    // and a [unit:m] tag gives the unit m.
    const QList<Case> cases = {
        {m1.constData(), "2.5", db::BlankNumber{0.1, Tolerance::Absolute, "kg"}},
        {m2.constData(), "42", db::BlankNumber{0, Tolerance::Absolute, {}}},
        {m3.constData(), "*", std::nullopt, true},
        {"How much?{#3.14:0.01}", "3.14", db::BlankNumber{0.01, Tolerance::Absolute, {}}},
        {"How much?{#1..2}", "1.5", db::BlankNumber{0.5, Tolerance::Absolute, {}}},
        {"How much?{#1.2345678..1.3}", "1.2672839",
         db::BlankNumber{0.0327161, Tolerance::Absolute, {}}},
        {"How much?{#=%50%40:5 =42:0.5}", "42", db::BlankNumber{0.5, Tolerance::Absolute, {}}},
        {"// [unit:m]\nHow much?{#-7}", "-7", db::BlankNumber{0, Tolerance::Absolute, "m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bank bank;
        const ImportReport r = bank.import(c.file);
        EXPECT_EQ(r.changed.size(), c.changed ? 1 : 0) << r.lines().join('\n').toStdString();
        const QList<db::Question> blanks = db::Store::of(bank.c)->questionsOfType(2);
        ASSERT_EQ(blanks.size(), 1);
        const db::FillInBlank& blank = *blanks[0].as<db::FillInBlank>();
        EXPECT_EQ(blank.blanks, QStringList{c.blank});
        if (c.number) {
            ASSERT_TRUE(blank.numbers.contains(1));
            const db::BlankNumber got = blank.numbers.value(1);
            // Tolerances are compared within 1e-12 because they come from arithmetic on the range.
            EXPECT_NEAR(got.tolerance, c.number->tolerance, 1e-12);
            EXPECT_EQ(got.kind, c.number->kind);
            EXPECT_EQ(got.unit, c.number->unit);
        } else {
            EXPECT_TRUE(blank.numbers.isEmpty());
        }
    }
}

// An exported question's name is the start of its text as a person reads
// it: no picture, no formula notation, one line, bounded.
TEST(ExchangeExport, NamesAreWordsAPersonReads) {
    // Pictures and formula delimiters are removed, whitespace folds to single spaces, and the name
    // is cut at a word with "...". When no words remain, the name falls back to the type and
    // number.
    const struct {
        QString text;
        QString name;
    } cases[] = {
        {"Given the following information: [image: orange.png] \\(+\\) which holds?",
         "Given the following information: + which holds?"},
        {"Given the following information: [image: orange.png]", "Given the following information"},
        {"Solve \\(x^2 = 4\\) for x.", "Solve x^2 = 4 for x."},
        {"Simplify \\[\\frac{a}{b} \\cdot b\\] now", "Simplify now"},
        {"Two\n\tlines   and  spaces", "Two lines and spaces"},
        {"[image: a.png]\\(\\alpha\\)", "Multiple choice 7"},
        {QString(40, 'a') + " " + QString(40, 'b'), QString(40, 'a') + "..."},
    };
    QTemporaryDir docs;
    for (const auto& c : cases) {
        db::Question q = db::Question::ofType(1);
        // Number 7 feeds the fallback name "Multiple choice 7".
        q.number = 7;
        q.text = c.text;
        *q.as<db::MultipleChoice>() = {{"a", "b"}, "A"};
        const ExportItem item = toExchanged(q, Format::MoodleXml, docs.path(), false);
        ASSERT_TRUE(item.ok) << item.reason.toStdString();
        EXPECT_EQ(item.question.name, c.name) << c.text.toStdString();
    }
}

TEST_P(ExchangeRoundTrip, MatchingQuestionsGoBothWaysAndBadOnesAreLeftOutWithTheirLine) {
    // Twenty items, more than the ten allowed.
    QByteArray twenty;
    for (int i = 1; i <= 20; ++i)
        twenty += QStringLiteral("<subquestion format=\"html\"><text>item %1</text><answer>"
                                 "<text>answer %1</text></answer></subquestion>")
                      .arg(i)
                      .toUtf8();
    const QByteArray file = quiz(R"(<question type="matching"><name><text>capitals</text></name>
 <questiontext format="html"><text><![CDATA[<p>Match the <b>capitals</b></p>]]></text></questiontext>
 <subquestion format="html"><text><![CDATA[<p>France</p>]]></text><answer><text>Paris</text></answer></subquestion>
 <subquestion format="html"><text>Italy &amp; Rome?</text><answer><text>Rome &amp; co</text></answer></subquestion>
 <subquestion format="html"><text></text><answer><text>Madrid</text></answer></subquestion>
 <subquestion format="html"><text>Austria</text><answer><text>Vienna</text></answer></subquestion>
</question>
<question type="matching"><name><text>one</text></name><questiontext><text>One only</text></questiontext>
 <subquestion><text>a</text><answer><text>b</text></answer></subquestion>
 <subquestion><text></text><answer><text>c</text></answer></subquestion>
</question>
<question type="matching"><name><text>twenty</text></name><questiontext><text>Many</text></questiontext>
)" + twenty + R"(
</question>
<question type="matching"><name><text>unanswered</text></name><questiontext><text>Half</text></questiontext>
 <subquestion><text>a</text><answer><text>b</text></answer></subquestion>
 <subquestion><text>c</text><answer><text></text></answer></subquestion>
</question>)");
    Bank source(GetParam());
    const ImportReport r = source.import(file);
    QStringList left;
    for (const LeftOut& l : r.leftOut)
        left << QStringLiteral("%1|%2|%3").arg(l.line).arg(l.name, l.reason);
    // line is where each question starts: the "one" question on 10, "twenty" on 14 and
    // "unanswered" on 17. In "one", the item with empty text becomes an extra answer, leaving a
    // single item.
    EXPECT_EQ(left, (QStringList{
                        "10|one|A matching question needs at least 2 items, each with its answer",
                        "14|twenty|A matching question holds at most 10 items; this one has 20",
                        "17|unanswered|The answer of item 2 cannot be blank"}));
    EXPECT_EQ(r.imported[7], 1);
    const QList<db::Question> read = db::Store::of(source.c)->questionsOfType(7);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].text, "Match the capitals");
    // The item with empty text but the answer Madrid becomes an extra answer, not a pair, and its
    // position is lost. Tags and &amp; are decoded.
    const db::Matching expected{
        {{"France", "Paris"}, {"Italy & Rome?", "Rome & co"}, {"Austria", "Vienna"}}, {"Madrid"}};
    EXPECT_EQ(read[0].as<db::Matching>()->pairs, expected.pairs);
    EXPECT_EQ(read[0].as<db::Matching>()->extraAnswers, expected.extraAnswers);

    // Out and in again, through either format: the same question.
    for (const Format format : {Format::MoodleXml, Format::Gift}) {
        ExportOptions options;
        options.format = format;
        const ExportReport exported = source.exportAll(options);
        EXPECT_TRUE(exported.leftOut.isEmpty());
        Bank target(GetParam());
        const ImportReport back = target.import(exported.data);
        EXPECT_TRUE(back.leftOut.isEmpty()) << back.lines().join('\n').toStdString();
        // Both formats must carry the matching question back unchanged, extra answer included.
        EXPECT_EQ(questionRows(target), questionRows(source)) << int(format);
    }
}
