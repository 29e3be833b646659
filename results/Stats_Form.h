#pragma once

#include "core/Outcome.h"
#include "results/ItemAnalysis.h"

#include <QDialog>
#include <QLabel>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>

class QChartView;
class QScatterSeries;

namespace tolvane::widgets {
class TFlatButton;
}

namespace tolvane::results {

// The statistics of a marked paper: the table of its questions with their
// flags, and the charts a lecturer would rather look at than read: each
// question a point of facility against discrimination (its text on hover),
// the totals as a histogram, the selected question's choices in the top and
// bottom groups. "Save Report..." writes the table and the charts as a PDF.
class TStatsForm : public QDialog {
    Q_OBJECT
public:
    TStatsForm(const QString& paper, const PaperStatistics& statistics, QWidget* parent = nullptr);

    QLabel* Summary_L;
    QTableWidget* Stats_TW; // a row per question
    QTabWidget* Charts_TW;
    QChartView* Scatter_CV;   // facility against discrimination
    QChartView* Histogram_CV; // the totals
    QChartView* Choices_CV;   // the selected question's choices
    widgets::TFlatButton* SaveReport_FBtn;
    widgets::TFlatButton* Close_FBtn;

    // The text shown on hovering question `index` (0-based) in the scatter.
    QString pointText(int index) const;
    // The question whose choices the third chart shows (0-based).
    void showChoices(int index);
    int shownChoices() const { return m_shownChoices; }
    // Writes the report (the figures, the table, the charts) as a PDF.
    Done saveReport(const QString& path);
    void SaveReport_FBtnClick();

private:
    void fillTable();
    void makeCharts();

    QString m_paper;
    PaperStatistics m_statistics;
    int m_shownChoices = -1;
    // The question of each scatter point.
    QList<int> m_pointQuestions;
};

// The bars of the totals histogram: `bins` equal ranges from 0 to the full
// mark (the last one closed), and the copies in each.
QList<int> totalsHistogram(const QList<double>& totals, double fullMark, int bins);

} // namespace tolvane::results
