#pragma once

// The statistics of a marked paper, question by question of the saved paper
// whatever version each copy had: how hard each question was, whether it
// told the strong students from the weak, how its choices were taken, and
// how reliable the paper was as a whole. Plain code: the window, the command
// line and the benchmarks share it.
//
// Spreads are those of the copies themselves (divided by n, not n - 1), so
// that every figure can be checked by hand from the marks.

#include "core/Outcome.h"
#include "db/AnswerSheets.h"

#include <QChar>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvane::db {
class Store;
}

namespace tolvane::results {

// A question of the saved paper as the statistics need it.
struct Item {
    int typeId = 0;
    qint64 number = 0;
    // Its full mark in the paper.
    int mark = 0;
    // Multiple choice: how many choices it has, and the right letters.
    int choiceCount = 0;
    QString correct;
    // Its text, for a reader of the figures.
    QString text;
};

// How a choice of a multiple-choice question was taken: the share of the
// copies marking it, overall and in the top and bottom groups.
struct ChoiceShare {
    QChar letter;
    bool correct = false;
    double overall = 0;
    std::optional<double> upper;
    std::optional<double> lower;
};

// The flags a lecturer looks at first.
inline const char kFlagKey[] = "key?";
inline const char kFlagDead[] = "dead";
inline const char kFlagNegative[] = "negative";
inline const char kFlagEasy[] = "easy";
inline const char kFlagHard[] = "hard";

struct QuestionStatistics {
    // Its place in the saved paper (1 for the first, sections in the
    // paper's order).
    int question = 0;
    Item item;
    // The copies with a result for it.
    int n = 0;
    // Mean mark / full mark.
    std::optional<double> facility;
    // The spread of its marks.
    std::optional<double> sd;
    // 100 x the correlation of its mark with the rest of the copy's total.
    std::optional<double> discrimination;
    // 100 x that covariance / the largest it could be with the same marks.
    std::optional<double> efficiency;
    // Facility in the top group less facility in the bottom group.
    std::optional<double> upperLower;
    QList<ChoiceShare> choices;
    QStringList flags;
    // Why a figure is left out, as a sentence; empty when none is.
    QString note;
};

struct VersionMean {
    int version = 0; // 0 = A
    int copies = 0;
    double mean = 0;
};

struct PaperStatistics {
    int copies = 0;
    // The full mark of the paper.
    int fullMark = 0;
    std::optional<double> mean;
    std::optional<double> median;
    std::optional<double> sd;
    // Cronbach's alpha; the same figure is KR-20 when every mark given is 0
    // or the question's full mark (`kr20`).
    std::optional<double> alpha;
    bool kr20 = false;
    // The standard error of measurement: sd x sqrt(1 - alpha).
    std::optional<double> sem;
    // How many copies each of the top and bottom groups has.
    int groupSize = 0;
    QList<VersionMean> versions;
    QList<QuestionStatistics> questions;
    // Each copy's total, in the order of the copies given.
    QList<double> totals;
    // Why the paper's figures are left out, as sentences.
    QStringList notes;
};

// The statistics of the copies, the questions of the saved paper in its
// order. A copy's result for a question is found by the question's type and
// number; a question a copy has no result for counts 0 in its total and is
// left out of that question's n.
PaperStatistics analyse(const QList<Item>& items, const QList<db::CopyResult>& copies);

// The questions of a saved paper as the statistics need them, in the
// paper's order, read from the bank; nothing when no paper has the
// identifier.
std::optional<QList<Item>> itemsOfPaper(db::Store& store, const QString& paper);

// The statistics of a saved paper's marked copies, read from the bank.
Outcome<PaperStatistics> paperStatistics(db::Store& store, const QString& paper);

// Figures as the table and the CSV write them: facility and upper_lower to
// two places, discrimination and efficiency to a whole number, empty for a
// figure left out.
QString ratioText(const std::optional<double>& value);
QString percentText(const std::optional<double>& value);

// The statistics as CSV: the header
// "question,type,number,n,facility,discrimination,upper_lower,..." and a row
// per question, then rows for the paper.
QString statisticsCsv(const PaperStatistics& statistics);

// The questions, by type and number, that the statistics of their latest
// marked paper flag `negative` or `key?`: a drawing may leave them out until
// they are mended. A question's latest marked paper is the last saved of the
// papers holding it that have marked copies, so a question mended and
// marked again in a newer paper counts as mended.
QSet<QPair<int, qint64>> flaggedQuestions(db::Store& store);

} // namespace tolvane::results
