#include "bank/Maintenance.h"

#include "bank/QuestionEntry.h"
#include "core/AppPaths.h"
#include "core/Shell.h"
#include "db/DataModule.h"
#include "db/Documents.h"
#include "db/Query.h"
#include "db/QuestionRules.h"
#include "db/Saving.h"
#include "db/Store.h"

#include <QFileInfo>

namespace tolvane::bank {

namespace {

const QString kQuestionNo = QStringLiteral("Question No.");
const QString kType = QStringLiteral("Type");
const QString kQuestion = QStringLiteral("Question");
const QString kAnswer = QStringLiteral("Answer");
const QString kDifficulty = QStringLiteral("Difficulty");
const QString kChapter = QStringLiteral("Chapter belongs");

const char kTypeBlank[] = "Type cannot be blank!";
const char kAnswerBlank[] = "Answer cannot be blank!";
const char kChapterBlank[] = "\"Chapter belongs\" cannot be blank!";
const char kQuestionBlank[] = "Question cannot be blank!";
const char kDifficultyBlank[] = "Difficulty cannot be blank!";

// The matching table's columns: the question's own, then items 1 to 10,
// their answers, and the extra answers.
constexpr int kFirstItemColumn = 5;
constexpr int kFirstAnswerColumn = kFirstItemColumn + db::kMaxMatchItems;
constexpr int kFirstExtraColumn = kFirstAnswerColumn + db::kMaxMatchItems;

std::vector<std::pair<int, QString>> matchingTitles() {
    std::vector<std::pair<int, QString>> titles{
        {0, kQuestionNo}, {1, kType}, {2, kQuestion}, {3, kChapter}, {4, kDifficulty}};
    for (int k = 0; k < db::kMaxMatchItems; ++k) {
        titles.emplace_back(kFirstItemColumn + k, QStringLiteral("Item %1").arg(k + 1));
        titles.emplace_back(kFirstAnswerColumn + k, QStringLiteral("Answer %1").arg(k + 1));
    }
    for (int k = 0; k < db::kMaxExtraAnswers; ++k)
        titles.emplace_back(kFirstExtraColumn + k, QStringLiteral("Extra answer %1").arg(k + 1));
    return titles;
}

std::vector<std::pair<int, int>> matchingWidths() {
    std::vector<std::pair<int, int>> widths{{2, 30}};
    for (int c = kFirstItemColumn; c < kFirstExtraColumn + db::kMaxExtraAnswers; ++c)
        widths.emplace_back(c, 15);
    return widths;
}

const QuestionPage kPages[kQuestionPages] = {
    {"XuanZeTi",
     1,
     "Select * from XuanZeTi",
     "Select * from XuanZeTi where CZ=:temp",
     {{0, kQuestionNo},
      {1, kType},
      {2, kQuestion},
      {3, QStringLiteral("Choice A")},
      {4, QStringLiteral("Choice B")},
      {5, QStringLiteral("Choice C")},
      {6, QStringLiteral("Choice D")},
      {7, kAnswer},
      {8, kChapter},
      {9, kDifficulty},
      {10, QStringLiteral("Choice E")},
      {11, QStringLiteral("Choice F")},
      {12, QStringLiteral("Choice G")},
      {13, QStringLiteral("Choice H")},
      {14, QStringLiteral("Choice I")},
      {15, QStringLiteral("Choice J")}},
     {{2, 30},
      {3, 10},
      {4, 10},
      {5, 10},
      {6, 10},
      {10, 10},
      {11, 10},
      {12, 10},
      {13, 10},
      {14, 10},
      {15, 10}},
     "Update successfull"},
    {"TianKong",
     2,
     "Select * from TianKong",
     "Select * from TianKong where CZ=:temp",
     {{0, kQuestionNo},
      {1, kType},
      {2, kQuestion},
      {3, QStringLiteral("Blank 1")},
      {4, QStringLiteral("Blank 2")},
      {5, QStringLiteral("Blank 3")},
      {6, QStringLiteral("Blank 4")},
      {7, QStringLiteral("Blank 5")},
      {8, QStringLiteral("No. of Blank")},
      {9, kDifficulty},
      {10, kChapter},
      {11, QStringLiteral("Blank 6")},
      {12, QStringLiteral("Blank 7")},
      {13, QStringLiteral("Blank 8")},
      {14, QStringLiteral("Blank 9")},
      {15, QStringLiteral("Blank 10")}},
     {{2, 30},
      {3, 15},
      {4, 15},
      {5, 15},
      {6, 15},
      {7, 15},
      {11, 15},
      {12, 15},
      {13, 15},
      {14, 15},
      {15, 15}},
     "Update successful"},
    {"JianDaTi",
     3,
     "Select * from JianDaTi",
     "Select * from JianDaTi where CZ=:temp",
     {{0, kQuestionNo}, {1, kType}, {2, kQuestion}, {3, kAnswer}, {4, kDifficulty}, {5, kChapter}},
     {},
     "Update successful"},
    {"YuanLiLunShu",
     5,
     "Select * from YuanLiLunShu",
     "Select * from YuanLiLunShu where CZ=:temp",
     {{0, kQuestionNo}, {1, kType}, {2, kQuestion}, {3, kAnswer}, {4, kDifficulty}, {5, kChapter}},
     {},
     "Update successful"},
    {"XiTongSheJi",
     4,
     "Select * from XiTongSheJi",
     "Select * from XiTongSheJi where CZ=:temp",
     {{0, kQuestionNo}, {1, kType}, {2, kQuestion}, {3, kAnswer}, {4, kDifficulty}, {5, kChapter}},
     {},
     "Update successful"},
    {"XiTongCZ",
     6,
     "Select * from XiTongCZ",
     "Select * from XiTongCZ where CZ=:temp",
     {{0, kQuestionNo},
      {1, kType},
      {2, kQuestion},
      {3, kDifficulty},
      {4, kChapter},
      {15, QStringLiteral("No. of sub-questions")}},
     {{2, 30}},
     "Update successful"},
    {"PeiDuiTi", 7, "Select * from PeiDuiTi", "Select * from PeiDuiTi where CZ=:temp",
     matchingTitles(), matchingWidths(), "Update successful"},
};

// Whether a page's editors include a count box that is written: the blanks
// of fill-in-blank and the sub-questions of "Type 6".
bool hasCount(int page) {
    return page == 1 || page == 5;
}

// The editors an Update needs filled, in the order they are tested.
std::vector<std::pair<QString, const char*>> requiredEditors(int page, const QuestionEditors& e) {
    switch (page) {
    case 0:
        return {{e.typeName, kTypeBlank},
                {e.answer, kAnswerBlank},
                {e.chapter, kChapterBlank},
                {e.text, kQuestionBlank},
                {e.difficultyName, kDifficultyBlank}};
    case 1:
        return {{e.typeName, kTypeBlank},
                {e.count, "\"No. of blank\" cannot be blank!"},
                {e.chapter, kChapterBlank},
                {e.text, kQuestionBlank},
                {e.difficultyName, kDifficultyBlank}};
    case kMatchingPage:
        // The items and answers are held to the rules of every matching
        // question after these.
        return {{e.typeName, kTypeBlank},
                {e.chapter, kChapterBlank},
                {e.text, kQuestionBlank},
                {e.difficultyName, kDifficultyBlank}};
    case 5:
        return {{e.typeName, kTypeBlank},
                {e.chapter, kChapterBlank},
                {e.text, kQuestionBlank},
                {e.difficultyName, kDifficultyBlank},
                {e.count, "\"No. of question\" cannot be blank!"},
                {e.subAnswers.value(0), kAnswerBlank}};
    default:
        return {{e.typeName, kTypeBlank},
                {e.answer, kAnswerBlank},
                {e.chapter, kChapterBlank},
                {e.text, kQuestionBlank},
                {e.difficultyName, kDifficultyBlank}};
    }
}

void checkPage(int page) {
    if (page < 0 || page >= kQuestionPages)
        throw db::DbError(QStringLiteral("There is no question page %1.").arg(page));
}

// The first row's text of a one-parameter lookup, or empty text without one.
QString lookupText(db::Query& lookup, const char* sql, const char* param, qint64 value,
                   const char* column) {
    lookup.close();
    lookup.clearParams();
    lookup.setSql(QString::fromLatin1(sql));
    lookup.bindInt(QString::fromLatin1(param), value);
    lookup.open();
    const QString text =
        lookup.eof() ? QString(QLatin1String("")) : lookup.fieldText(QString::fromLatin1(column));
    lookup.close();
    return text;
}

// The first row's number of a lookup by name; a name that names no row is
// an error, reported with `missing`.
qint64 lookupNumber(db::Query& lookup, const char* sql, const QString& name, const char* column,
                    const QString& missing) {
    lookup.close();
    lookup.clearParams();
    lookup.setSql(QString::fromLatin1(sql));
    lookup.bindText(QStringLiteral("temp"), name);
    lookup.open();
    if (lookup.eof())
        throw db::DbError(missing);
    const qint64 n = lookup.fieldInt(QString::fromLatin1(column));
    lookup.close();
    return n;
}

// Writes the pending row in a save of its own (the session user checked);
// a failure leaves nothing pending on it.
template <typename Fill> void writeRow(db::Query& rows, Fill fill) {
    if (rows.eof())
        rows.append();
    else
        rows.edit();
    try {
        fill();
        db::SaveTransaction saving(*rows.connection());
        rows.post();
        saving.commit();
    } catch (...) {
        rows.cancel();
        throw;
    }
}

bool isStale(const db::DbError& e) {
    return e.reason() == db::DbError::Reason::StaleRow;
}

} // namespace

const char kChapterSelect[] = "Select * from ZhangJie";
const char kChapterSearch[] = "select * from ZhangJie where ZJ=:temp";

const QuestionPage& questionPage(int page) {
    checkPage(page);
    return kPages[page];
}

std::vector<std::pair<int, QString>> chapterTitles() {
    return {{0, QStringLiteral("ID")},
            {1, QStringLiteral("Chapter ID")},
            {2, QStringLiteral("Chapter Name")}};
}

QuestionEditors loadQuestion(const db::Query& rows, db::Query& lookup, int page) {
    const db::Question q = db::questionAt(rows, questionPage(page).typeId);
    QuestionEditors editors;
    static_cast<QuestionTexts&>(editors) = textsOfQuestion(q);
    editors.number = QString::number(q.number);
    editors.typeName = lookupText(lookup, "Select TypeName From Type Where TypeID=:temp1", "temp1",
                                  q.typeId, "TypeName");
    editors.difficultyName =
        lookupText(lookup, "Select NYD From NYD Where BH=:temp11", "temp11", q.difficulty, "NYD");
    // The grid holds no variables: they are read from the bank.
    if (lookup.connection()) {
        db::Question stored = q;
        db::Store::of(*lookup.connection())->fillInNumbers(stored);
        editors.variables = stored.variables;
    }
    return editors;
}

UpdateResult updateQuestion(db::Query& rows, db::Query& lookup, int page,
                            const QuestionEditors& editors) {
    const QuestionPage& info = questionPage(page);
    for (const auto& [text, message] : requiredEditors(page, editors))
        if (text.isEmpty())
            return {false, QString::fromLatin1(message)};

    // The rules of the fields: the same check as question entry and the
    // exchange, but a count only held to its range, so that a lecturer can
    // store what an older entry left short; and no name of a document that
    // is not there, which every later preview would fail on.
    db::QuestionCheck check;
    check.requireCountedAnswers = false;
    check.documents = &db::documents();
    check.ending = QStringLiteral("!");
    // A count that is no whole number fails as before.
    const int count = hasCount(page) ? toInteger(editors.count) : 0;
    if (page == 0) {
        bool ok = false;
        check.choiceCount = editors.count.trimmed().toInt(&ok);
        if (editors.count.isEmpty())
            check.choiceCount = -1;
        else if (!ok)
            check.choiceCount = 0; // refused with the range
    }
    db::Question question = questionOfTexts(info.typeId, editors, count, 0);
    // The grid shows no variables: an edited question takes those of the
    // "Variables" panel, or without one keeps those stored.
    if (editors.variables)
        question.variables = *editors.variables;
    if (!rows.eof() && rows.connection()) {
        db::Question stored = db::questionAt(rows, info.typeId);
        db::Store::of(*rows.connection())->fillInNumbers(stored);
        if (!editors.variables)
            question.variables = stored.variables;
        // A question stored with no right choice (imported so) keeps that
        // answer through an edit.
        if (const auto* choice = stored.as<db::MultipleChoice>();
            choice && choice->noChoiceIsRight())
            check.allowNoChoice = true;
        if (db::FillInBlank* blank = question.as<db::FillInBlank>();
            blank && stored.as<db::FillInBlank>())
            blank->numbers = stored.as<db::FillInBlank>()->numbers;
    }
    if (const auto problem = db::questionProblem(question, check))
        return {false, *problem};

    const QString typeName = editors.typeName;
    const qint64 typeId = lookupNumber(
        lookup, "Select TypeID from Type where TypeName=:temp", typeName, "TypeID",
        QStringLiteral("The question bank has no question type named '%1'.").arg(typeName));
    // Papers find a question through the table of its type code: a code
    // foreign to this table would send them to the wrong table.
    if (typeId != info.typeId)
        return {false, QStringLiteral("The type \"%1\" is not the type of the questions on this "
                                      "page; a question cannot change its type here.")
                           .arg(typeName)};
    const QString difficulty = editors.difficultyName;
    question.difficulty = int(lookupNumber(
        lookup, "Select BH from NYD where NYD=:temp", difficulty, "BH",
        QStringLiteral("The question bank has no difficulty named '%1'.").arg(difficulty)));

    if (!rows.connection())
        throw db::DbError(QStringLiteral("No question bank is open."));
    db::Connection& connection = *rows.connection();
    const auto store = db::Store::of(connection);
    // The question as the grid shows it: written over only while it is
    // still stored so.
    std::optional<db::Question> asRead;
    if (!rows.eof()) {
        asRead = db::questionAt(rows, info.typeId);
        store->fillInNumbers(*asRead);
        question.number = asRead->number;
    }
    // The rest of the rows are read before the table changes under them.
    rows.fetchAll();
    try {
        // The pictures added for the question are written with its row.
        db::writeWithDocuments(connection, db::documents(),
                               question.printedTexts() + question.quotedDocuments(), [&] {
                                   db::SaveTransaction saving(connection);
                                   if (asRead)
                                       store->updateQuestion(question, *asRead);
                                   else
                                       question.number = store->addQuestion(question);
                                   saving.commit();
                               });
    } catch (const db::DbError& e) {
        if (!isStale(e))
            throw;
        return {false, showStoredRow(rows, page, StaleWrite::Update), true};
    }
    // A question's number is its row's rowid.
    rows.showWrittenRow(question.number);
    return {true, QString::fromLatin1(info.updated)};
}

void openPage(db::Query& rows, int page) {
    rows.close();
    rows.clearParams();
    // The rows as they were stored, edited and deleted in place.
    const bool chapters = page == kChapterPage;
    rows.setSql(db::Sql::storedOrder(
        QString::fromLatin1(chapters ? kChapterSelect : questionPage(page).select)));
    rows.setUpdatable(chapters ? QStringLiteral("ZhangJie")
                               : QString::fromLatin1(questionPage(page).table));
    rows.open();
}

void searchPage(db::Query& rows, int page, const QString& chapter) {
    const QuestionPage& info = questionPage(page);
    rows.close();
    rows.clearParams();
    rows.setSql(db::Sql::storedOrder(QString::fromLatin1(info.search)));
    rows.setUpdatable(QString::fromLatin1(info.table));
    rows.bindText(QStringLiteral("temp"), chapter);
    rows.open();
}

ChapterEditors loadChapter(const db::Query& rows) {
    return {QString::number(rows.fieldInt(QStringLiteral("ID"))),
            rows.fieldText(QStringLiteral("ZJ")), rows.fieldText(QStringLiteral("ZJName"))};
}

std::optional<QString> chapterBlank(ChapterAction action, const QString& code,
                                    const QString& name) {
    if (code.isEmpty())
        return QStringLiteral("\"Chapter ID\" cannot be balnk!");
    if (name.isEmpty())
        return action == ChapterAction::Add ? QStringLiteral("\"Chapter Name\" cannot be blank!")
                                            : QStringLiteral("\"Chapter Name\" cannot be balnk!");
    return std::nullopt;
}

void addChapter(db::Query& rows, const QString& code, const QString& name) {
    rows.close();
    rows.clearParams();
    rows.setSql(QStringLiteral("INSERT INTO ZhangJie(ZJ,ZJName) values(:ZJ,:ZJName)"));
    rows.bindText(QStringLiteral("ZJ"), code);
    rows.bindText(QStringLiteral("ZJName"), name);
    {
        db::SaveTransaction saving(*rows.connection());
        rows.execSql();
        saving.commit();
    }
    openPage(rows, kChapterPage);
    rows.fetchAll();
    // The new chapter is numbered after every other: make it the current
    // row, so that the edits, which still hold it, show the row a Modify
    // would write.
    const int idColumn = rows.columnIndex(QStringLiteral("ID"));
    int newest = -1;
    qint64 newestId = 0;
    for (int row = 0; row < rows.recordCount(); ++row) {
        const qint64 id = rows.value(row, idColumn).toLongLong();
        if (newest < 0 || id > newestId) {
            newest = row;
            newestId = id;
        }
    }
    if (newest >= 0)
        rows.setCurrentRow(newest);
}

std::optional<QString> modifyChapter(db::Query& rows, const QString& code, const QString& name) {
    try {
        writeRow(rows, [&] {
            rows.setFieldText(QStringLiteral("ZJ"), code);
            rows.setFieldText(QStringLiteral("ZJName"), name);
        });
    } catch (const db::DbError& e) {
        if (!isStale(e))
            throw;
        return showStoredRow(rows, kChapterPage, StaleWrite::Update);
    }
    return std::nullopt;
}

std::optional<QString> deleteRow(db::Query& rows, int page) {
    try {
        if (page == kChapterPage) {
            db::SaveTransaction saving(*rows.connection());
            rows.deleteCurrent();
            saving.commit();
        } else {
            // The question as shown goes, only while it is still stored so.
            db::Question asRead = db::questionAt(rows, questionPage(page).typeId);
            const auto store = db::Store::of(*rows.connection());
            store->fillInNumbers(asRead);
            rows.fetchAll();
            db::SaveTransaction saving(*rows.connection());
            store->deleteQuestion(asRead);
            saving.commit();
            rows.dropCurrentRow();
        }
    } catch (const db::DbError& e) {
        if (!isStale(e))
            throw;
        return showStoredRow(rows, page, StaleWrite::Delete);
    }
    return std::nullopt;
}

QString showStoredRow(db::Query& rows, int page, StaleWrite write) {
    const std::optional<qint64> shown =
        rows.eof() ? std::nullopt : std::optional<qint64>(rows.rowidAt(rows.currentRow()));
    // The same statement and parameters again: the page or its search, as
    // the stored rows stand now.
    rows.open();
    int found = -1;
    for (int row = 0; found < 0 && shown; ++row) {
        if (row >= rows.recordCount() && !rows.fetchMore())
            break;
        if (rows.rowidAt(row) == *shown)
            found = row;
    }
    const QString what =
        page == kChapterPage ? QStringLiteral("chapter") : QStringLiteral("question");
    if (found >= 0) {
        rows.setCurrentRow(found);
        return write == StaleWrite::Update
                   ? QStringLiteral("Another user has changed this %1 since it was shown, so your "
                                    "change was not saved. The %1 is now shown as it is stored: "
                                    "make your change again on it.")
                         .arg(what)
                   : QStringLiteral("Another user has changed this %1 since it was shown, so it "
                                    "was not deleted. The %1 is now shown as it is stored.")
                         .arg(what);
    }
    return write == StaleWrite::Update
               ? QStringLiteral("Another user has deleted this %1 since it was shown, so your "
                                "change was not saved. The list now shows the %1s as they are "
                                "stored.")
                     .arg(what)
               : QStringLiteral("Another user has deleted this %1 already. The list now shows "
                                "the %1s as they are stored.")
                     .arg(what);
}

void searchChapters(db::Query& rows, const QString& code) {
    rows.close();
    rows.clearParams();
    rows.setSql(db::Sql::storedOrder(QString::fromLatin1(kChapterSearch)));
    rows.setUpdatable(QStringLiteral("ZhangJie"));
    rows.bindText(QStringLiteral("temp"), code);
    rows.open();
}

std::optional<QString> openQuotedDocument(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("Sorry, File not exist!");
    // Only a file that lies in the document folder itself is handed to the
    // desktop: a name with a folder part could reach any file, and a missing
    // one would fail without a word.
    db::Documents& documents = db::documents();
    const QString folder = documents.exists(name) ? documents.folder() : documents.location();
    const QString found = findInFolder(folder, name);
    if (found.isEmpty())
        return QStringLiteral("The file \"%1\" is not in the document folder Doc.").arg(name);
    // A link in Doc may lead anywhere: the desktop is handed the file it
    // leads to, and only when that lies in Doc.
    const QString docDir = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(found).canonicalFilePath();
    if (docDir.isEmpty() || !target.startsWith(docDir + QLatin1Char('/')))
        return QStringLiteral("The file \"%1\" leads outside the document folder Doc, so it is "
                              "not opened.")
            .arg(name);
    if (!shellOpen(target))
        return QStringLiteral("The desktop has no program that opens the file \"%1\".").arg(name);
    return std::nullopt;
}

} // namespace tolvane::bank
