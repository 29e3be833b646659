/*
 * Shows one paper's item analysis in a dialog and can export it as a PDF. The constructor builds a
 * summary label from PaperStatistics, a read-only table with a row per question and three chart
 * tabs. fillTable and makeCharts run before the layout and before showChoices, which swaps the
 * chart inside Choices_CV. Moving to another table row redraws the choices chart for that
 * question, and hovering over a scatter point maps it back to its question through
 * m_pointQuestions. saveReport paints the summary, the table and the three charts onto A4 pages,
 * giving each chart a fixed size while it is drawn.
 */
#include "results/Stats_Form.h"

#include "core/FileChooser.h"
#include "core/Handler.h"
#include "core/MessageText.h"
#include "core/Messages.h"
#include "db/QuestionTypes.h"
#include "widgets/FlatButton.h"
#include "widgets/PageParts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScatterSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace tolvane::results {

using widgets::TFlatButton;

namespace {

// Number of bars in the totals histogram.
constexpr int kHistogramBins = 10;

// Looks up the type's label in db::kQuestionTypes and falls back to the bare number when the type
// has no entry.
QString typeLabel(int typeId) {
    const int row = db::questionTypePosition(typeId);
    return row >= 0 ? QString::fromLatin1(db::kQuestionTypes[size_t(row)].label)
                    : QString::number(typeId);
}

// kr20 only picks the label, KR-20 or alpha; the value shown is s.alpha in both cases. Versions
// are lettered from 0, so version 2 shows as C.
QString summaryText(const QString& paper, const PaperStatistics& s) {
    QStringList lines;
    lines << QStringLiteral("Paper %1: %2, mean %3 of %4, median %5, sd %6, %7 %8, SEM %9")
                 .arg(paper)
                 .arg(counted(s.copies, "copy", "copies"))
                 .arg(ratioText(s.mean))
                 .arg(s.fullMark)
                 .arg(ratioText(s.median), ratioText(s.sd),
                      s.kr20 ? QStringLiteral("KR-20") : QStringLiteral("alpha"),
                      ratioText(s.alpha), ratioText(s.sem));
    QStringList versions;
    for (const VersionMean& v : s.versions)
        versions << QStringLiteral("%1: %2 (%3)")
                        .arg(QChar('A' + v.version))
                        .arg(ratioText(v.mean))
                        .arg(counted(v.copies, "copy", "copies"));
    if (!versions.isEmpty())
        lines << QStringLiteral("Mean per version: ") + versions.join(QStringLiteral(", "));
    // Each note is added as a line of its own.
    lines << s.notes;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Each total goes to bin floor(t / fullMark * bins), clamped into range. With fullMark 40 and 10
// bins, 17 gives floor(4.25) = 4, a full 40 gives 10 and is clamped to 9, and a negative total
// lands in bin 0.
QList<int> totalsHistogram(const QList<double>& totals, double fullMark, int bins) {
    QList<int> counts(bins, 0);
    if (bins <= 0)
        return counts;
    // A fullMark of zero or less divides by 1 instead, so no division by zero occurs.
    const double top = fullMark > 0 ? fullMark : 1;
    for (double t : totals) {
        int bin = int(std::floor(t / top * bins));
        counts[std::clamp(bin, 0, bins - 1)]++;
    }
    return counts;
}

TStatsForm::TStatsForm(const QString& paper, const PaperStatistics& statistics, QWidget* parent)
    : QDialog(parent), m_paper(paper), m_statistics(statistics) {
    setObjectName(QStringLiteral("Stats_Form"));
    setWindowTitle(QStringLiteral("Statistics of %1").arg(paper));
    resize(1000, 720);
    Summary_L = new QLabel(summaryText(paper, statistics), this);
    Summary_L->setObjectName(QStringLiteral("Summary_L"));
    Summary_L->setWordWrap(true);
    Stats_TW = new QTableWidget(this);
    Stats_TW->setObjectName(QStringLiteral("Stats_TW"));
    Charts_TW = new QTabWidget(this);
    Charts_TW->setObjectName(QStringLiteral("Charts_TW"));
    SaveReport_FBtn = widgets::pageButton("SaveReport_FBtn", "Save Report...", this);
    Close_FBtn = widgets::pageButton("Close_FBtn", "Close", this);
    // Both run before the layout is built. makeCharts adds its tabs to the Charts_TW created just
    // above.
    fillTable();
    makeCharts();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveReport_FBtn);
    buttons->addWidget(Close_FBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Summary_L);
    layout->addWidget(Stats_TW, 3);
    layout->addWidget(Charts_TW, 4);
    layout->addLayout(buttons);

    connectHandler(SaveReport_FBtn, &TFlatButton::clicked, this,
                   [this] { SaveReport_FBtnClick(); });
    connect(Close_FBtn, &TFlatButton::clicked, this, &QDialog::accept);
    // The choices chart follows the current row. A row of -1 gives showChoices an index out of
    // range and so an empty chart.
    connect(Stats_TW, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { showChoices(row); });
    // The first question's choices are shown at the start. With no questions, the placeholder
    // chart stays.
    if (!m_statistics.questions.isEmpty())
        showChoices(0);
}

void TStatsForm::fillTable() {
    const QStringList headers = {QStringLiteral("Question"),    QStringLiteral("Type"),
                                 QStringLiteral("Number"),      QStringLiteral("n"),
                                 QStringLiteral("Facility"),    QStringLiteral("Discrimination"),
                                 QStringLiteral("Upper-lower"), QStringLiteral("Efficiency"),
                                 QStringLiteral("Flags"),       QStringLiteral("Note")};
    Stats_TW->setColumnCount(int(headers.size()));
    Stats_TW->setHorizontalHeaderLabels(headers);
    Stats_TW->setRowCount(int(m_statistics.questions.size()));
    // The table is read-only and selects one whole row at a time.
    Stats_TW->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Stats_TW->setSelectionBehavior(QAbstractItemView::SelectRows);
    Stats_TW->setSelectionMode(QAbstractItemView::SingleSelection);
    Stats_TW->verticalHeader()->hide();
    for (int r = 0; r < m_statistics.questions.size(); ++r) {
        const QuestionStatistics& q = m_statistics.questions[r];
        // The cells are in the same order as headers. Note is last, and saveReport leaves that
        // column out.
        const QStringList cells = {QString::number(q.question),    typeLabel(q.item.typeId),
                                   QString::number(q.item.number), QString::number(q.n),
                                   ratioText(q.facility),          percentText(q.discrimination),
                                   ratioText(q.upperLower),        percentText(q.efficiency),
                                   q.flags.join(QLatin1Char(' ')), q.note};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The question column's tooltip holds the question's text.
            if (c == 0)
                item->setToolTip(q.item.text);
            // A question to look at stands out.
            if (!q.flags.isEmpty())
                item->setBackground(QColor(255, 235, 200));
            Stats_TW->setItem(r, c, item);
        }
    }
    Stats_TW->resizeColumnsToContents();
}

void TStatsForm::makeCharts() {
    // Each question a point of facility against discrimination.
    auto* scatter = new QChart;
    scatter->setTitle(QStringLiteral("Facility against discrimination"));
    auto* points = new QScatterSeries;
    points->setName(QStringLiteral("Questions"));
    points->setMarkerSize(9);
    for (int i = 0; i < m_statistics.questions.size(); ++i) {
        const QuestionStatistics& q = m_statistics.questions[i];
        // Questions lacking facility or discrimination get no point, so point indices can differ
        // from question indices. m_pointQuestions maps point i to its question.
        if (!q.facility || !q.discrimination)
            continue;
        points->append(*q.facility, *q.discrimination);
        m_pointQuestions << i;
    }
    scatter->addSeries(points);
    auto* facilityAxis = new QValueAxis;
    // Both axes have fixed ranges, not ones fitted to the data: facility 0 to 1, discrimination
    // -100 to 100.
    facilityAxis->setRange(0, 1);
    facilityAxis->setTitleText(QStringLiteral("Facility"));
    auto* discriminationAxis = new QValueAxis;
    discriminationAxis->setRange(-100, 100);
    discriminationAxis->setTitleText(QStringLiteral("Discrimination"));
    scatter->addAxis(facilityAxis, Qt::AlignBottom);
    scatter->addAxis(discriminationAxis, Qt::AlignLeft);
    points->attachAxis(facilityAxis);
    points->attachAxis(discriminationAxis);
    scatter->legend()->hide();
    // Finds the hovered point by exact equality. If two questions share the same coordinates, the
    // first one's text is shown.
    connect(points, &QScatterSeries::hovered, this, [this, points](const QPointF& at, bool state) {
        if (!state) {
            QToolTip::hideText();
            return;
        }
        const QList<QPointF> all = points->points();
        for (int i = 0; i < all.size(); ++i)
            if (all[i] == at) {
                QToolTip::showText(QCursor::pos(), pointText(m_pointQuestions[i]), Scatter_CV);
                return;
            }
    });
    Scatter_CV = new QChartView(scatter, this);
    Scatter_CV->setObjectName(QStringLiteral("Scatter_CV"));
    Scatter_CV->setRenderHint(QPainter::Antialiasing);

    // The totals.
    auto* histogram = new QChart;
    histogram->setTitle(QStringLiteral("Totals"));
    const QList<int> counts =
        totalsHistogram(m_statistics.totals, m_statistics.fullMark, kHistogramBins);
    auto* copies = new QBarSet(QStringLiteral("Copies"));
    QStringList ranges;
    // Each bar spans fullMark / bins, with fullMark at least 1. For 40 the labels are "0-4" up to
    // "36-40"; for 7 they are "0-0.7", "0.7-1.4" and so on, with 3 significant digits.
    const double width = double(std::max(m_statistics.fullMark, 1)) / kHistogramBins;
    for (int b = 0; b < kHistogramBins; ++b) {
        *copies << counts[b];
        ranges << QStringLiteral("%1-%2").arg(b * width, 0, 'g', 3).arg((b + 1) * width, 0, 'g', 3);
    }
    auto* bars = new QBarSeries;
    bars->append(copies);
    histogram->addSeries(bars);
    auto* rangeAxis = new QBarCategoryAxis;
    rangeAxis->append(ranges);
    histogram->addAxis(rangeAxis, Qt::AlignBottom);
    bars->attachAxis(rangeAxis);
    auto* countAxis = new QValueAxis;
    countAxis->setLabelFormat(QStringLiteral("%d"));
    // The count axis reaches at least 1, so a histogram with no copies still has a range.
    countAxis->setRange(0, std::max(1, *std::max_element(counts.begin(), counts.end())));
    histogram->addAxis(countAxis, Qt::AlignLeft);
    bars->attachAxis(countAxis);
    histogram->legend()->hide();
    Histogram_CV = new QChartView(histogram, this);
    Histogram_CV->setObjectName(QStringLiteral("Histogram_CV"));

    // Starts with an empty chart, so showChoices always has an old chart to replace and delete.
    Choices_CV = new QChartView(new QChart, this);
    Choices_CV->setObjectName(QStringLiteral("Choices_CV"));

    Charts_TW->addTab(Scatter_CV, QStringLiteral("Facility and discrimination"));
    Charts_TW->addTab(Histogram_CV, QStringLiteral("Totals"));
    Charts_TW->addTab(Choices_CV, QStringLiteral("Choices"));
}

// Returns an empty string for an index out of range. The question text is simplified and cut to
// 200 characters plus "...".
QString TStatsForm::pointText(int index) const {
    if (index < 0 || index >= m_statistics.questions.size())
        return QString();
    const QuestionStatistics& q = m_statistics.questions[index];
    QString text = QStringLiteral("Question %1 (%2 %3): facility %4, discrimination %5")
                       .arg(q.question)
                       .arg(typeLabel(q.item.typeId))
                       .arg(q.item.number)
                       .arg(ratioText(q.facility), percentText(q.discrimination));
    if (!q.flags.isEmpty())
        text += QStringLiteral(" [%1]").arg(q.flags.join(QLatin1Char(' ')));
    QString body = q.item.text.simplified();
    if (body.size() > 200)
        body = body.left(200) + QStringLiteral("...");
    if (!body.isEmpty())
        text += QLatin1Char('\n') + body;
    return text;
}

// Builds a new chart on every call. An index out of range gives an empty chart with no title.
// m_shownChoices records the index so saveReport can rebuild the same chart.
void TStatsForm::showChoices(int index) {
    m_shownChoices = index;
    auto* chart = new QChart;
    if (index >= 0 && index < m_statistics.questions.size()) {
        const QuestionStatistics& q = m_statistics.questions[index];
        chart->setTitle(q.choices.isEmpty()
                            ? QStringLiteral("Question %1 has no choices").arg(q.question)
                            : QStringLiteral("Question %1: choices taken by the top and bottom "
                                             "groups (right: *)")
                                  .arg(q.question));
        if (!q.choices.isEmpty()) {
            auto* upper = new QBarSet(QStringLiteral("Top group"));
            auto* lower = new QBarSet(QStringLiteral("Bottom group"));
            QStringList letters;
            for (const ChoiceShare& c : q.choices) {
                *upper << c.upper.value_or(0);
                *lower << c.lower.value_or(0);
                letters << QString(c.letter) + (c.correct ? QStringLiteral("*") : QString());
            }
            auto* series = new QBarSeries;
            series->append(upper);
            series->append(lower);
            chart->addSeries(series);
            auto* letterAxis = new QBarCategoryAxis;
            letterAxis->append(letters);
            chart->addAxis(letterAxis, Qt::AlignBottom);
            series->attachAxis(letterAxis);
            auto* shareAxis = new QValueAxis;
            // Shares are plotted on a fixed range from 0 to 1.
            shareAxis->setRange(0, 1);
            chart->addAxis(shareAxis, Qt::AlignLeft);
            series->attachAxis(shareAxis);
        }
    }
    // The new chart is set before the old one is deleted, so the view never holds a deleted chart.
    QChart* old = Choices_CV->chart();
    Choices_CV->setChart(chart);
    delete old;
}

// At 150 dpi on A4, every size below is in device pixels: a 60-pixel margin is 0.4 inch, about 10
// mm.
Done TStatsForm::saveReport(const QString& path) {
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(150);
    pdf.setTitle(QStringLiteral("Statistics of %1").arg(m_paper));
    QPainter painter;
    if (!painter.begin(&pdf))
        return Problem(QStringLiteral("Cannot write \"%1\".").arg(path));
    const QRect page = painter.viewport();
    const int margin = 60;
    const int width = page.width() - 2 * margin;
    int y = margin;
    QFont font = painter.font();
    font.setPointSize(9);
    painter.setFont(font);
    const int line = painter.fontMetrics().lineSpacing();
    // Starts a new page when a block of the given height would cross the bottom margin. A block
    // taller than a page still starts at the top of a new page.
    const auto newPageIfNeeded = [&](int height) {
        if (y + height > page.height() - margin) {
            pdf.newPage();
            y = margin;
        }
    };
    // The figures of the paper.
    const QRect summary = painter.boundingRect(QRect(margin, y, width, page.height()),
                                               Qt::TextWordWrap, Summary_L->text());
    painter.drawText(summary, Qt::TextWordWrap, Summary_L->text());
    y = summary.bottom() + line;
    // The table, a line per question.
    const int columns = Stats_TW->columnCount() - 1; // the note goes on a line of its own
    const int cell = width / columns;
    const auto row = [&](const QStringList& cells, bool bold) {
        newPageIfNeeded(line);
        QFont f = font;
        f.setBold(bold);
        painter.setFont(f);
        for (int c = 0; c < columns && c < cells.size(); ++c)
            painter.drawText(QRect(margin + c * cell, y, cell, line), Qt::AlignLeft, cells[c]);
        y += line;
        painter.setFont(font);
    };
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << Stats_TW->horizontalHeaderItem(c)->text();
    row(headers, true);
    for (int r = 0; r < Stats_TW->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << Stats_TW->item(r, c)->text();
        row(cells, false);
    }
    y += line;
    // The charts, each as drawn, scaled to the page's width.
    const int shown = m_shownChoices;
    for (QChartView* view : {Scatter_CV, Histogram_CV, Choices_CV}) {
        // Each chart takes a 16:9 box across the page's width.
        const int height = width * 9 / 16;
        newPageIfNeeded(height);
        // Drawn at one size whatever the window's, then given back the
        // size it has on screen.
        const QSize size(900, 506);
        QChart* chart = view->chart();
        const QRectF onScreen = chart->geometry();
        QPixmap picture(size * 2);
        picture.setDevicePixelRatio(2);
        picture.fill(Qt::white);
        {
            QPainter onPicture(&picture);
            onPicture.setRenderHint(QPainter::Antialiasing);
            chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
            chart->scene()->render(&onPicture, QRectF(QPointF(0, 0), QSizeF(size)),
                                   QRectF(QPointF(0, 0), QSizeF(size)));
        }
        chart->setGeometry(onScreen);
        // The pixmap is scaled into the box computed above.
        painter.drawPixmap(QRect(margin, y, width, height), picture);
        y += height + line;
    }
    showChoices(shown);
    // A failure while finishing the PDF is reported just like a failure to begin it.
    if (!painter.end())
        return Problem(QStringLiteral("Cannot write \"%1\".").arg(path));
    return Done::done();
}

// An empty path from chooseFile means nothing was chosen, so nothing is written.
void TStatsForm::SaveReport_FBtnClick() {
    FileRequest request;
    request.caption = QStringLiteral("Save Report");
    request.filter = QStringLiteral("PDF (*.pdf)");
    request.suggested = QStringLiteral("statistics.pdf");
    request.save = true;
    const QString path = chooseFile(this, request);
    if (path.isEmpty())
        return;
    if (Done saved = saveReport(path); !saved)
        errorMessage(saved.message());
}

} // namespace tolvane::results
