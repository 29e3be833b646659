// The demo bank, made once with a real LibreOffice and read back the way the
// program reads it.

#include "bank/MakeBank.h"
#include "bank/OfficeConvert.h"
#include "db/Passwords.h"
#include "db/Query.h"
#include "db/QuestionRules.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tolvane;

namespace {

// Pairs a question table's name with the TypeID its rows must carry, so the tests can loop over
// all six tables and map a paper's TypeID back to its table.
struct QuestionTable {
    const char* table;
    int typeId;
};

// Each table holds the questions of one type code; codes 4 and 5 are crossed.
const QuestionTable kTables[] = {{"XuanZeTi", 1},    {"TianKong", 2},     {"JianDaTi", 3},
                                 {"XiTongSheJi", 4}, {"YuanLiLunShu", 5}, {"XiTongCZ", 6}};

// Returns nullptr for a TypeID outside 1 to 6; the paper test asserts that range before calling
// it, so the null never reaches the SQL text.
const char* tableOf(int typeId) {
    for (const QuestionTable& t : kTables)
        if (t.typeId == typeId)
            return t.table;
    return nullptr;
}

// Counts the runs of two or more underscores, each run once however long, because the match is
// greedy; a lone underscore is not a blank. For example, "a __ b _____ c _" gives 2.
int blankRuns(const QString& text) {
    int n = 0;
    for (auto it = QRegularExpression(QStringLiteral("_{2,}")).globalMatch(text); it.hasNext();
         it.next())
        ++n;
    return n;
}

// Builds the demo bank once for the whole suite and shares the folder, the maker's result and an
// open connection through static members, which all tests only read.
class DemoBank : public ::testing::Test {
protected:
    // A failure here is stored rather than asserted, so every test can report it from SetUp
    // instead of running against a missing bank.
    static void SetUpTestSuite() {
        tmp = new QTemporaryDir;
        bank::MakeBankOptions o;
        o.dir = tmp->path();
        o.demo = true;
        auto made = bank::makeBank(o);
        if (!made) {
            failure = made.message();
            return;
        }
        // Kept for its summary counts and its list of written documents, which later tests compare
        // with the database and with Doc/.
        result = new bank::MakeBankResult(std::move(made).value());
        try {
            // The connection is allocated before open, so if open throws, TearDownTestSuite still
            // deletes it.
            connection = new db::Connection;
            connection->open(tmp->path() + QStringLiteral("/DB/TiKu.mdb"));
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    // The connection is closed before the temporary folder holding its file is removed; after a
    // failed makeBank the null pointers are simply deleted.
    static void TearDownTestSuite() {
        delete connection;
        delete result;
        delete tmp;
    }
    // Turns a suite setup failure into a fatal failure of each test, with the stored message.
    void SetUp() override { ASSERT_TRUE(failure.isEmpty()) << failure.toStdString(); }

    // Returns the query already opened and placed on its first row, to be walked with eof() and
    // next().
    std::unique_ptr<db::Query> query(const QString& sql) {
        auto q = std::make_unique<db::Query>(connection);
        q->setSql(sql);
        q->open();
        return q;
    }
    QString docPath(const QString& name) const {
        return tmp->path() + QStringLiteral("/Doc/") + name;
    }

    static QTemporaryDir* tmp;
    static bank::MakeBankResult* result;
    static db::Connection* connection;
    static QString failure;
};

QTemporaryDir* DemoBank::tmp = nullptr;
bank::MakeBankResult* DemoBank::result = nullptr;
db::Connection* DemoBank::connection = nullptr;
QString DemoBank::failure;

// Rows come back in ID order, which is the order they were stored.
TEST_F(DemoBank, ChaptersHaveTwoToFourSectionsAndAreStoredOutOfOrder) {
    auto q = query(QStringLiteral("SELECT ID, ZJ, ZJName FROM ZhangJie ORDER BY ID"));
    QMap<int, int> sectionsOf; // chapter -> sections
    QList<double> storedOrder;
    for (; !q->eof(); q->next()) {
        const QString zj = q->fieldText(QStringLiteral("ZJ"));
        bool ok = false;
        // A code that does not parse as a number stops the test, since the later checks depend on
        // it.
        const double code = zj.toDouble(&ok);
        ASSERT_TRUE(ok) << zj.toStdString();
        // The tree writes codes in their shortest form and questions must
        // match it, so the stored code has to be that form already.
        EXPECT_EQ(QString::number(code), zj);
        EXPECT_FALSE(q->fieldText(QStringLiteral("ZJName")).trimmed().isEmpty());
        storedOrder << code;
        // The part before the first dot: "3.2" and "3" both give chapter 3.
        const int chapter = zj.section('.', 0, 0).toInt();
        // A section adds one to its chapter's count. A chapter row only makes sure its key exists,
        // keeping any count already built from its sections, which may come before it.
        if (zj.contains('.'))
            ++sectionsOf[chapter];
        else
            sectionsOf.insert(chapter, sectionsOf.value(chapter));
    }
    // A chapter with no sections stays at 0 and fails the lower bound below.
    EXPECT_GE(sectionsOf.size(), 4);
    for (auto it = sectionsOf.begin(); it != sectionsOf.end(); ++it) {
        EXPECT_GE(it.value(), 2) << "chapter " << it.key();
        EXPECT_LE(it.value(), 4) << "chapter " << it.key();
    }
    QList<double> sorted = storedOrder;
    std::sort(sorted.begin(), sorted.end());
    // Sorting by code must change the order, or the rows were stored in order. The check that
    // follows takes the integer part of each code, so 3.2 must be matched by a chapter row 3.
    EXPECT_NE(storedOrder, sorted);
    // Every section belongs to a chapter row.
    for (double code : storedOrder)
        EXPECT_TRUE(storedOrder.contains(double(int(code)))) << code;
}

// Questions file their chapter item as the code and name joined by two spaces, so that is the form
// collected here.
TEST_F(DemoBank, EveryTypeHasEnoughQuestionsOfEachDifficultyFiledUnderChapterItems) {
    QSet<QString> items;
    QSet<QString> sections;
    for (auto q = query(QStringLiteral("SELECT ZJ, ZJName FROM ZhangJie")); !q->eof(); q->next()) {
        const QString item = q->fieldText(QStringLiteral("ZJ")) + QStringLiteral("  ") +
                             q->fieldText(QStringLiteral("ZJName"));
        items.insert(item);
        if (q->fieldText(QStringLiteral("ZJ")).contains('.'))
            sections.insert(item);
    }
    for (const QuestionTable& t : kTables) {
        SCOPED_TRACE(t.table);
        auto q = query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t.table)));
        // recordCount is checked before the walk over the rows.
        EXPECT_GE(q->recordCount(), 12);
        QMap<qint64, int> byDifficulty;
        QSet<QString> texts;
        QSet<QString> sectionsUsed;
        for (; !q->eof(); q->next()) {
            const QString tm = q->fieldText(QStringLiteral("TM"));
            EXPECT_EQ(q->fieldInt(QStringLiteral("TypeID")), t.typeId) << tm.toStdString();
            ++byDifficulty[q->fieldInt(QStringLiteral("NY"))];
            const QString cz = q->fieldText(QStringLiteral("CZ"));
            EXPECT_TRUE(items.contains(cz)) << cz.toStdString();
            if (sections.contains(cz))
                sectionsUsed.insert(cz);
            EXPECT_FALSE(tm.trimmed().isEmpty());
            // Duplicate question texts would also make texts.size() smaller than the row count,
            // which the summary check below relies on.
            EXPECT_FALSE(texts.contains(tm)) << "twice: " << tm.toStdString();
            texts.insert(tm);
            // Only tables with a DA column are checked; columnIndex returns a negative index when
            // the column is absent.
            if (q->columnIndex(QStringLiteral("DA")) >= 0) {
                EXPECT_FALSE(q->fieldText(QStringLiteral("DA")).trimmed().isEmpty())
                    << tm.toStdString();
            }
        }
        // QMap keys come out in ascending order, so exactly these three difficulty values must
        // occur, with no others.
        EXPECT_EQ(byDifficulty.keys(), QList<qint64>({12, 13, 14}));
        for (int n : byDifficulty)
            EXPECT_GE(n, 3);
        // Spread over the sections, so the covering draw has something to do.
        EXPECT_GE(sectionsUsed.size(), 8);
        // The maker's reported count per type must equal the distinct texts read back.
        EXPECT_EQ(result->summary.questions[t.typeId], texts.size());
    }
}

TEST_F(DemoBank, AnswersMatchTheShapeOfEachQuestion) {
    QSet<qsizetype> choiceCounts;
    bool several = false;
    for (auto q = query(QStringLiteral("SELECT * FROM XuanZeTi")); !q->eof(); q->next()) {
        // The choices and answer are parsed the way the program parses them; problem explains an
        // invalid row.
        const db::ChoiceQuestion choice = db::readChoiceQuestion(*q);
        EXPECT_TRUE(choice.valid()) << choice.problem.toStdString();
        choiceCounts.insert(choice.choices.size());
        several = several || choice.answer.size() > 1;
    }
    // Four choices as a rule, and the other shapes a course writes.
    EXPECT_TRUE(choiceCounts.contains(2) && choiceCounts.contains(4) && choiceCounts.contains(7));
    EXPECT_TRUE(several);
    QSet<qint64> blankCounts;
    for (auto q = query(QStringLiteral("SELECT * FROM TianKong")); !q->eof(); q->next()) {
        // An out-of-range YTS stops the test before K fields outside K1 to K10 would be read.
        const qint64 yts = q->fieldInt(QStringLiteral("YTS"));
        ASSERT_TRUE(yts >= 1 && yts <= 10) << yts;
        blankCounts.insert(yts);
        // Blank k's answer is stored in column Kk; every blank up to YTS needs one.
        for (int k = 1; k <= yts; ++k)
            EXPECT_FALSE(q->fieldText(QStringLiteral("K%1").arg(k)).isEmpty())
                << q->fieldText(QStringLiteral("TM")).toStdString() << " K" << k;
        // The text shows as many blanks as it has answers.
        EXPECT_EQ(blankRuns(q->fieldText(QStringLiteral("TM"))), yts)
            << q->fieldText(QStringLiteral("TM")).toStdString();
    }
    EXPECT_TRUE(blankCounts.contains(1) && blankCounts.contains(5) && blankCounts.contains(7));
    QSet<qint64> partCounts;
    for (auto q = query(QStringLiteral("SELECT * FROM XiTongCZ")); !q->eof(); q->next()) {
        // Same rule for the parts: WTS from 1 to 5, and each part's answer in W1DA to W5DA.
        const qint64 wts = q->fieldInt(QStringLiteral("WTS"));
        ASSERT_TRUE(wts >= 1 && wts <= 5) << wts;
        partCounts.insert(wts);
        for (int k = 1; k <= wts; ++k)
            EXPECT_FALSE(q->fieldText(QStringLiteral("W%1DA").arg(k)).isEmpty())
                << q->fieldText(QStringLiteral("TM")).toStdString() << " W" << k;
    }
    EXPECT_TRUE(partCounts.contains(2) && partCounts.contains(5));
}

TEST_F(DemoBank, EveryQuotedDocumentIsAWordFileInDoc) {
    // Each entry is a query for the document names in one kind of column, and the least number of
    // rows it must return.
    const struct {
        const char* sql;
        int atLeast;
    } refs[] = {
        {"SELECT TMBG FROM XiTongSheJi WHERE TMBG<>''", 3},
        {"SELECT DABG FROM XiTongSheJi WHERE DABG<>''", 3},
        {"SELECT TMBG FROM XiTongCZ WHERE TMBG<>''", 3},
        {"SELECT W1DABG FROM XiTongCZ WHERE W1DABG<>'' UNION ALL "
         "SELECT W2DABG FROM XiTongCZ WHERE W2DABG<>'' UNION ALL "
         "SELECT W3DABG FROM XiTongCZ WHERE W3DABG<>'' UNION ALL "
         "SELECT W4DABG FROM XiTongCZ WHERE W4DABG<>'' UNION ALL "
         "SELECT W5DABG FROM XiTongCZ WHERE W5DABG<>''",
         3},
    };
    QSet<QString> quoted;
    for (const auto& r : refs) {
        auto q = query(QLatin1String(r.sql));
        EXPECT_GE(q->recordCount(), r.atLeast) << r.sql;
        for (; !q->eof(); q->next()) {
            // Column 0 of the current row holds the document name in every one of these queries.
            const QString name = db::Query::displayText(q->value(q->currentRow(), 0));
            EXPECT_TRUE(name.endsWith(QLatin1String(".doc"))) << name.toStdString();
            // Names are bare file names resolved inside Doc/, never paths.
            EXPECT_FALSE(name.contains('/') || name.contains('\\')) << name.toStdString();
            EXPECT_TRUE(bank::isOleCompoundFile(docPath(name))) << name.toStdString();
            quoted.insert(name);
        }
    }
    // Everything written is quoted somewhere, and nothing else lies in Doc/.
    QStringList written = result->documents;
    // Hidden files are listed too, so a stray hidden file also fails the comparison.
    QStringList inDoc =
        QDir(tmp->path() + QStringLiteral("/Doc")).entryList(QDir::Files | QDir::Hidden);
    QStringList quotedList = quoted.values();
    // The set and the directory listing have no fixed order, so all three lists are sorted before
    // comparing; a name written twice by the maker would make the first comparison fail.
    written.sort();
    inDoc.sort();
    quotedList.sort();
    EXPECT_EQ(written, quotedList);
    EXPECT_EQ(inDoc, quotedList);
}

TEST_F(DemoBank, UsersAndSavedPapers) {
    QStringList users;
    for (auto q =
             query(QStringLiteral("SELECT UserName, Password, QXID FROM YH ORDER BY QXID DESC"));
         !q->eof(); q->next()) {
        // Stored hashed; the user's name is the demo's password.
        const QString name = q->fieldText(QStringLiteral("UserName"));
        // The check below needs a hash that matches the user's own name.
        const QString stored = q->fieldText(QStringLiteral("Password"));
        EXPECT_TRUE(db::passwords::isHash(stored) && db::passwords::matches(stored, name))
            << stored.toStdString();
        users << name + '/' + QString::number(q->fieldInt(QStringLiteral("QXID")));
    }
    // Descending QXID puts admin (1) before lecturer (0).
    EXPECT_EQ(users, QStringList({"admin/1", "lecturer/0"}));

    auto papers = query(QStringLiteral("SELECT SJDH, CJLS, ND FROM SJ"));
    EXPECT_GE(papers->recordCount(), 1);
    for (; !papers->eof(); papers->next()) {
        const QString sjdh = papers->fieldText(QStringLiteral("SJDH"));
        SCOPED_TRACE(sjdh.toStdString());
        EXPECT_TRUE(
            QStringList({"admin", "lecturer"}).contains(papers->fieldText(QStringLiteral("CJLS"))));
        EXPECT_TRUE(QStringList({"Easy", "Medium", "Hard"})
                        .contains(papers->fieldText(QStringLiteral("ND"))));
        // Each saved paper's rows in SJT are found by its SJDH and name a question by its type and
        // BH.
        db::Query rows(connection);
        rows.setSql(QStringLiteral("SELECT TypeID, BH FROM SJT WHERE SJDH=:DH"));
        rows.bindText(QStringLiteral("DH"), sjdh);
        rows.open();
        EXPECT_GT(rows.recordCount(), 0);
        for (; !rows.eof(); rows.next()) {
            const int type = int(rows.fieldInt(QStringLiteral("TypeID")));
            // Guards tableOf, which has no table for other values.
            ASSERT_TRUE(type >= 1 && type <= 6);
            db::Query one(connection);
            one.setSql(
                QStringLiteral("SELECT 1 FROM %1 WHERE BH=:BH").arg(QLatin1String(tableOf(type))));
            one.bindInt(QStringLiteral("BH"), rows.fieldInt(QStringLiteral("BH")));
            one.open();
            // Each paper row must point at exactly one existing question in its type's table.
            EXPECT_EQ(one.recordCount(), 1)
                << "type " << type << " BH " << rows.fieldInt(QStringLiteral("BH"));
        }
    }
    // No SJT row may belong to a paper that is not in SJ.
    EXPECT_EQ(query(QStringLiteral("SELECT 1 FROM SJT WHERE SJDH NOT IN (SELECT SJDH FROM SJ)"))
                  ->recordCount(),
              0);
}

} // namespace
