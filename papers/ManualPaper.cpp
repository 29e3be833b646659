/*
 * Builds the manual page's grid statements, the filter texts taken from a tree node, and the
 * checks and weight of the paper being assembled. Each statement is a pair of texts, one for a
 * bank file and one for a server. Both texts share one column list and a join with NYD, so the
 * grid gets the same titles from either bank.
 */
#include "papers/ManualPaper.h"

#include "db/QuestionTypes.h"
#include "papers/PaperSave.h"

namespace tolvane::papers {

const std::array<const char*, db::kQuestionTypeCount> kManualNameParts{
    "XZT", "TKT", "JDT", "YLLST", "XTSJT", "XTCZT", "PDT"};

namespace {
const char kSelectColumns[] = "SELECT A.BH AS ID,TypeID as Type,TM as Question,CZ AS From_Chapter,";
const char kServerSelectColumns[] = "SELECT A.BH AS \"ID\",TypeID AS \"Type\",TM AS \"Question\","
                                    "CZ AS \"From_Chapter\",";

// The difficulty alias is a parameter so that the server text can pass it quoted. Row B of NYD
// supplies the difficulty column through the A.NY=B.BH match in each caller's WHERE.
QString fromTable(const QString& table, const char* difficulty = "Difficulty") {
    return QStringLiteral("B.NYD AS %1 FROM ").arg(QLatin1String(difficulty)) + table +
           QStringLiteral(" AS A,NYD AS B");
}

// The lines are joined with newlines, and only the server text adds ORDER BY A.BH.
db::Sql browse(const QString& table, const QString& fileWhere, const QString& serverWhere) {
    return {
        QStringList{QString::fromLatin1(kSelectColumns), fromTable(table), fileWhere}.join('\n'),
        QStringList{QString::fromLatin1(kServerSelectColumns), fromTable(table, "\"Difficulty\""),
                    serverWhere, QStringLiteral("ORDER BY A.BH")}
            .join('\n')};
}
} // namespace

db::Sql emptyBrowseStatement() {
    return {QStringLiteral("SELECT BH AS ID,TypeID as Type,TM as Question,CZ AS From_Chapter,\n"
                           "NY AS Difficulty FROM XuanZeTi WHERE CZ='1'"),
            QStringLiteral("SELECT BH AS \"ID\",TypeID AS \"Type\",TM AS \"Question\",CZ AS "
                           "\"From_Chapter\",\nNY AS \"Difficulty\" FROM XuanZeTi WHERE CZ='1' "
                           "ORDER BY BH")};
}

db::Sql browseSectionStatement(const QString& table) {
    // TRIM gives the server's plain text, so the comparison names its
    // case-blind collation.
    return browse(table, QStringLiteral("WHERE TRIM(CZ)=:char COLLATE NOCASE AND A.NY=B.BH"),
                  QStringLiteral("WHERE TRIM(CZ)=:char COLLATE nocase AND A.NY=B.BH"));
}

// Example: code "1" with num 2 matches CZ "1", "1.4" or "1,2", because LEFT gives "1." or "1,". It
// does not match "10", whose first two characters are "10". Both banks get this same text.
db::Sql browseChapterStatement(const QString& table) {
    const QString where =
        QStringLiteral("WHERE (TRIM(CZ)=:char OR LEFT(TRIM(CZ),:num) IN (:char || ' ', "
                       ":char || '.', :char || ',')) AND A.NY=B.BH");
    return browse(table, where, where);
}

QString sectionFilter(const QString& nodeText) {
    return nodeText.trimmed();
}

// Example: "3  Loops" gives "3".
QString chapterFilter(const QString& nodeText) {
    // A chapter's text is its code, two blanks and its name; a code has no
    // blank in it.
    return nodeText.trimmed().section(QLatin1Char(' '), 0, 0);
}

// The checks run in three passes and return the first problem found. Example: counts {4, 2} with
// marks {5, 0} stop at the second row; marks {5, 10} with total 100 fail the sum, since 4*5+2*10 =
// 40.
MarkProblem checkManualMarks(const ManualMarks& m) {
    for (int r = 0; r < int(db::kQuestionTypeCount); ++r)
        if (m.counts[r] != 0 && m.marks[r] == 0) {
            // Row 0 gets its own caption; the other rows use the type table's manual row label.
            const QString type =
                r == 0 ? QStringLiteral("Multiple choice")
                       : QString::fromLatin1(db::kQuestionTypes[size_t(r)].manualRowLabel);
            return {QStringLiteral("Please set mark for %1 question!").arg(type),
                    QStringLiteral("Mark not entered")};
        }
    // The sum is taken in 128 bits, so no sum of int products can wrap before it is compared with
    // the total.
    __int128 sum = 0;
    for (int r = 0; r < int(db::kQuestionTypeCount); ++r)
        sum += __int128(m.counts[r]) * m.marks[r];
    if (sum != m.total)
        return {QStringLiteral("Total Mark incorrect, please re-enter!"),
                QStringLiteral("Total mark error")};
    for (int r = 0; r < int(db::kQuestionTypeCount); ++r)
        if (m.counts[r] != 0 && m.marks[r] < 0)
            return {QStringLiteral("The mark of a %1 question cannot be negative.")
                        .arg(QLatin1String(db::kQuestionTypes[size_t(r)].manualRowLabel)),
                    QStringLiteral("Total mark error")};
    return {};
}

// The two lists are paired by index and the loop stops at the shorter one. Example: {"Easy",
// "Hard", "Other"} with marks {5, 10, 4} gives 5*1 + 10*3 + 4*0 = 35, which paperDifficultyText
// reads as Easy.
qint64 manualWeight(const QStringList& difficulties, const QList<int>& marks) {
    __int128 weight = 0;
    for (int i = 0; i < difficulties.size() && i < marks.size(); ++i) {
        const QString& d = difficulties[i];
        const int factor = d == QLatin1String("Easy")     ? 1
                           : d == QLatin1String("Medium") ? 2
                           : d == QLatin1String("Hard")   ? 3
                                                          : 0;
        weight += __int128(factor) * marks[i];
    }
    return clampTo64(weight);
}

} // namespace tolvane::papers
