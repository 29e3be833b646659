/*
 * Shows a paper's marked copies in a grid and walks the boxes the reader left undecided, one at a
 * time, with their picture. Every decision or typed ID goes through the ResultsReview, which
 * stores it and marks the copy again. Afterwards `refresh` reloads the copies and the pending
 * boxes from the store, so the grid and the box shown always match what is stored. `m_copies` is
 * the snapshot the grid rows index into, and the first entry of `m_pending` is the box on screen.
 * The other buttons open statistics, written marks, annotated copies and the CSV export for the
 * same paper.
 */
#include "sheets/Results_Form.h"

#include "core/Handler.h"
#include "core/Messages.h"
#include "results/Marks_Form.h"
#include "results/Stats_Form.h"
#include "sheets/AnnotatedCopy.h"
#include "widgets/FlatButton.h"
#include "widgets/PageParts.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tolvane::sheets {

using widgets::TFlatButton;

namespace {

// The word shown in the grid's State column; a state not listed here gives an empty cell.
QString stateText(db::ResultState state) {
    switch (state) {
    case db::ResultState::Read:
        return QStringLiteral("read");
    case db::ResultState::Uncertain:
        return QStringLiteral("uncertain");
    case db::ResultState::Reviewed:
        return QStringLiteral("reviewed");
    }
    return {};
}

// The message title shared by deciding, setting IDs and exporting; the annotate, statistics and
// written-marks handlers use titles of their own.
const QString kCaption = QStringLiteral("Results");

} // namespace

// Builds and lays out every widget and connects the buttons before calling `refresh`, which needs
// all of them to exist, so the dialog opens already showing what is stored.
TResults_F::TResults_F(ResultsReview review, const QStringList& report, QWidget* parent)
    : QDialog(parent), m_review(std::move(review)) {
    setObjectName(QStringLiteral("Results_Form"));
    setWindowTitle(QStringLiteral("Results of %1").arg(m_review.paper()));
    Report_M = new QPlainTextEdit(this);
    Report_M->setObjectName(QStringLiteral("Report_M"));
    Report_M->setReadOnly(true);
    Report_M->setPlainText(report.join(QLatin1Char('\n')));
    // An empty report is hidden so the grid takes its room.
    Report_M->setVisible(!report.isEmpty());
    Report_M->setMaximumHeight(90);
    // Five columns, in the same order as the cells `refresh` writes for each copy.
    Results_DBG = new QTableWidget(0, 5, this);
    Results_DBG->setObjectName(QStringLiteral("Results_DBG"));
    Results_DBG->setHorizontalHeaderLabels({QStringLiteral("Student"), QStringLiteral("Name"),
                                            QStringLiteral("Version"), QStringLiteral("Total"),
                                            QStringLiteral("State")});
    // The grid only displays results; an ID is changed through the field and "Set ID" so that it
    // is stored and the copy is marked again.
    Results_DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Results_DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several copies may be chosen for annotated copies.
    Results_DBG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Results_DBG->horizontalHeader()->setStretchLastSection(true);

    Box_L = new QLabel(this);
    Box_L->setObjectName(QStringLiteral("Box_L"));
    BoxPicture_IMG = new QLabel(this);
    BoxPicture_IMG->setObjectName(QStringLiteral("BoxPicture_IMG"));
    BoxPicture_IMG->setMinimumSize(160, 80);
    BoxPicture_IMG->setAlignment(Qt::AlignCenter);
    Marked_FBtn = widgets::pageButton("Marked_FBtn", "Marked", this);
    Empty_FBtn = widgets::pageButton("Empty_FBtn", "Empty", this);
    StudentId_E = new QLineEdit(this);
    StudentId_E->setObjectName(QStringLiteral("StudentId_E"));
    StudentId_E->setPlaceholderText(QStringLiteral("Student ID of the copy chosen"));
    SetId_FBtn = widgets::pageButton("SetId_FBtn", "Set ID", this);
    ExportMarks_FBtn = widgets::pageButton("ExportMarks_FBtn", "Export Marks...", this);
    Annotate_FBtn = widgets::pageButton("Annotate_FBtn", "Annotated Copies...", this);
    Annotate_FBtn->setToolTip(QStringLiteral(
        "The copies chosen (all when none is) drawn onto their scans with each box's verdict "
        "and the marks, a PDF a copy."));
    ResultsStats_FBtn = widgets::pageButton("ResultsStats_FBtn", "Statistics...", this);
    ResultsMarks_FBtn = widgets::pageButton("ResultsMarks_FBtn", "Written Marks...", this);
    // The default asks with a folder dialog starting in the home folder; because it is a public
    // member it can be replaced, and an empty answer makes `Annotate_FBtnClick` stop.
    askFolder = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Annotated Copies"),
                                                 QDir::homePath());
    };

    auto* boxRow = new QHBoxLayout;
    boxRow->addWidget(BoxPicture_IMG);
    auto* decide = new QVBoxLayout;
    decide->addWidget(Box_L);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Marked_FBtn);
    buttons->addWidget(Empty_FBtn);
    buttons->addStretch();
    decide->addLayout(buttons);
    boxRow->addLayout(decide, 1);
    auto* id = new QHBoxLayout;
    id->addWidget(StudentId_E, 1);
    id->addWidget(SetId_FBtn);
    id->addStretch();
    auto* more = new QHBoxLayout;
    more->addWidget(ResultsStats_FBtn);
    more->addWidget(ResultsMarks_FBtn);
    more->addStretch();
    more->addWidget(Annotate_FBtn);
    more->addWidget(ExportMarks_FBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Report_M);
    layout->addWidget(Results_DBG, 1);
    layout->addLayout(boxRow);
    layout->addLayout(id);
    layout->addLayout(more);
    resize(640, 560);

    connectHandler(Marked_FBtn, &TFlatButton::clicked, this, [this] { Marked_FBtnClick(); });
    connectHandler(Empty_FBtn, &TFlatButton::clicked, this, [this] { Empty_FBtnClick(); });
    connectHandler(SetId_FBtn, &TFlatButton::clicked, this, [this] { SetId_FBtnClick(); });
    connectHandler(ExportMarks_FBtn, &TFlatButton::clicked, this,
                   [this] { ExportMarks_FBtnClick(); });
    connectHandler(Annotate_FBtn, &TFlatButton::clicked, this, [this] { Annotate_FBtnClick(); });
    connectHandler(ResultsStats_FBtn, &TFlatButton::clicked, this,
                   [this] { ResultsStats_FBtnClick(); });
    connectHandler(ResultsMarks_FBtn, &TFlatButton::clicked, this,
                   [this] { ResultsMarks_FBtnClick(); });
    // Runs last, once every widget it writes to exists.
    refresh();
}

// Rebuilds everything from the store rather than patching the lists: after a decision, the decided
// box no longer counts as pending, and the copy's total and state in the grid show the new
// marking.
void TResults_F::refresh() {
    m_copies = m_review.copies();
    m_pending = m_review.pending();
    // Every row is given fresh items, so the rows left over from an earlier refresh are
    // overwritten.
    Results_DBG->setRowCount(int(m_copies.size()));
    for (int row = 0; row < m_copies.size(); ++row) {
        const db::CopyResult& c = m_copies[row];
        // Version 0 shows as "A" and 1 as "B". The total uses up to ten significant digits, so 7.5
        // shows as "7.5" and 12 as "12".
        const QStringList cells{c.student, c.name, QString(QChar(u'A' + c.version)),
                                QString::number(c.total(), 'g', 10), stateText(c.state)};
        for (int column = 0; column < cells.size(); ++column)
            Results_DBG->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // The decision buttons work only while a box is pending; `decide` checks this again.
    const bool any = !m_pending.isEmpty();
    Marked_FBtn->setEnabled(any);
    Empty_FBtn->setEnabled(any);
    if (!any) {
        Box_L->setText(QStringLiteral("No box is left to decide."));
        BoxPicture_IMG->clear();
        return;
    }
    // Always the first pending box: since each decision removes a box from the reloaded list, the
    // next one moves up. For example: "Copy 3: Question 7.2, B (5 left to decide)".
    const PendingBox& box = m_pending.first();
    Box_L->setText(QStringLiteral("Copy %1: %2 (%3 left to decide)")
                       .arg(box.copy)
                       .arg(box.label)
                       .arg(m_pending.size()));
    QPixmap picture;
    // The stored PNG crop is shown at twice its size, keeping its aspect ratio.
    picture.loadFromData(box.picture, "PNG");
    BoxPicture_IMG->setPixmap(picture.scaled(picture.size() * 2, Qt::KeepAspectRatio));
}

// Acts on the box on screen, which is the first pending one. The view is refreshed even after a
// failure, so it shows what was actually stored.
void TResults_F::decide(bool marked) {
    if (m_pending.isEmpty())
        return;
    if (const Done done = m_review.decide(m_pending.first(), marked); !done)
        showMessage(done.message(), kCaption, MsgIcon::Error);
    refresh();
}

// Uses the grid's current row. Rows line up with `m_copies` because `refresh` builds them in that
// order; the text is passed as typed, and ResultsReview trims it.
void TResults_F::SetId_FBtnClick() {
    const int row = Results_DBG->currentRow();
    // No current row gives -1.
    if (row < 0 || row >= m_copies.size()) {
        showMessage(QStringLiteral("Choose the copy whose ID to set."), kCaption,
                    MsgIcon::Information);
        return;
    }
    const db::CopyResult& copy = m_copies[row];
    if (const Done done = m_review.typeId(copy.sheetSet, copy.copy, StudentId_E->text()); !done)
        showMessage(done.message(), kCaption, MsgIcon::Error);
    // The field is cleared whether or not the ID was stored.
    StudentId_E->clear();
    refresh();
}

// An empty path means the dialog was cancelled. The export writes the marks at the path and the
// responses next to it, stopping at the first file that fails.
void TResults_F::ExportMarks_FBtnClick() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Marks"),
                                                      QString(), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (const Done done = m_review.exportMarks(path); !done) {
        showMessage(done.message(), kCaption, MsgIcon::Error);
        return;
    }
    showMessage(QStringLiteral("The marks were written to %1, the answers beside it.").arg(path),
                kCaption, MsgIcon::Information);
}

// The selected rows are gathered into a set and checked against `m_copies`, then turned into
// (sheet set, copy) pairs sorted by set and then by copy.
void TResults_F::Annotate_FBtnClick() {
    const QString caption = QStringLiteral("Annotated Copies");
    AnnotateRequest request;
    request.paper = m_review.paper();
    QSet<int> rows;
    for (const QModelIndex& index : Results_DBG->selectionModel()->selectedRows())
        rows.insert(index.row());
    for (const int row : std::as_const(rows))
        if (row >= 0 && row < m_copies.size())
            request.setCopies.append({m_copies[row].sheetSet, m_copies[row].copy});
    // None chosen: every copy read from scans.
    std::sort(request.setCopies.begin(), request.setCopies.end());
    // The folder is asked for only after the copies are gathered; an empty answer writes nothing.
    request.folder = askFolder ? askFolder() : QString();
    if (request.folder.isEmpty())
        return;
    // The report lists the files written and the problems met, and either list can be non-empty
    // when the other is.
    const Outcome<AnnotateReport> report = annotateCopies(m_review.store(), request);
    if (!report) {
        showMessage(report.message(), caption, MsgIcon::Error);
        return;
    }
    QStringList lines;
    // Singular or plural heading: 1 gives "1 annotated copy written:", 3 gives "3 annotated copies
    // written:".
    lines << QStringLiteral("%1 written:")
                 .arg(report->written.size() == 1
                          ? QStringLiteral("1 annotated copy")
                          : QStringLiteral("%1 annotated copies").arg(report->written.size()));
    lines << report->written;
    lines << report->problems;
    // Any problem turns the message into a warning.
    showMessage(lines.join(QLatin1Char('\n')), caption,
                report->problems.isEmpty() ? MsgIcon::Information : MsgIcon::Warning);
}

// A paper with no marked copy gets a message instead of an empty statistics window.
void TResults_F::ResultsStats_FBtnClick() {
    const QString caption = QStringLiteral("Statistics");
    const Outcome<results::PaperStatistics> read =
        results::paperStatistics(m_review.store(), m_review.paper());
    if (!read) {
        showMessage(read.message(), caption, MsgIcon::Error);
        return;
    }
    if (read->copies == 0) {
        showMessage(QStringLiteral("No copy of this paper is marked yet: there are no "
                                   "statistics."),
                    caption, MsgIcon::Information);
        return;
    }
    // Shown modally over this dialog.
    results::TStatsForm form(m_review.paper(), read.value(), this);
    form.exec();
}

void TResults_F::ResultsMarks_FBtnClick() {
    // Shown modally. Unsaved typed marks are offered for saving once it closes, and the grid is
    // refreshed afterwards either way.
    results::TMarksForm form(m_review.store(), m_review.paper(), this);
    form.exec();
    // Marks typed and not saved are asked about rather than lost.
    if (form.isChanged() &&
        showMessage(QStringLiteral("Save the marks typed?"), QStringLiteral("Written marks"),
                    MsgIcon::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        if (Done saved = form.save(); !saved)
            showMessage(saved.message(), QStringLiteral("Written marks"), MsgIcon::Error);
    // The totals follow the marks typed.
    refresh();
}

} // namespace tolvane::sheets
