/*
 * Provides a spreadsheet-like dialog for typing the marks of written questions, together with
 * typedMark, which parses each edited cell. fill loads the paper's items and copy results from the
 * store, makes a column for each item whose type is neither 1 nor 7 and a row for each copy, and
 * clears the pending rows. cellChanged checks each edit and then either updates the copy held in
 * memory or puts the old text back, and it records the row. save writes only the recorded rows to
 * the store. m_filling stops the text changes made by fill and cellChanged from being handled as
 * edits.
 */
#include "results/Marks_Form.h"

#include "core/Handler.h"
#include "core/Messages.h"
#include "db/Store.h"
#include "widgets/FlatButton.h"
#include "widgets/PageParts.h"

#include <QHBoxLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace tolvane::results {

using widgets::TFlatButton;

namespace {

// Six significant digits keep marks short: 2.5 shows as "2.5" and 3.0 as "3".
QString markText(double mark) {
    return QString::number(mark, 'g', 6);
}

} // namespace

// An optional with no value means the cell was cleared. A comma becomes a point first, so "2,5"
// reads as 2.5.
Outcome<std::optional<double>> typedMark(const QString& text, const Item& item) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::optional<double>();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double mark = t.toDouble(&ok);
    // isfinite refuses infinite or NaN values that parse. The message quotes the trimmed text as
    // typed, before the comma was replaced.
    if (!ok || !std::isfinite(mark))
        return Problem(QStringLiteral("\"%1\" is not a number.").arg(text.trimmed()));
    // Both bounds are inclusive: for a question worth 3, the mark 3 passes and 3.5 is refused.
    if (mark < 0 || mark > item.mark)
        return Problem(QStringLiteral("A mark of this question is from 0 to %1.").arg(item.mark));
    return std::optional<double>(mark);
}

TMarksForm::TMarksForm(db::Store& store, const QString& paper, QWidget* parent)
    : QDialog(parent), m_store(store), m_paper(paper) {
    setObjectName(QStringLiteral("Marks_Form"));
    setWindowTitle(QStringLiteral("Written marks of %1").arg(paper));
    resize(800, 560);
    Marks_TW = new QTableWidget(this);
    Marks_TW->setObjectName(QStringLiteral("Marks_TW"));
    Save_FBtn = widgets::pageButton("Save_FBtn", "Save", this);
    Close_FBtn = widgets::pageButton("Close_FBtn", "Close", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Save_FBtn);
    buttons->addWidget(Close_FBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Marks_TW);
    layout->addLayout(buttons);
    // fill runs before cellChanged is connected, so filling the table here raises no edits.
    fill();
    connect(Marks_TW, &QTableWidget::cellChanged, this,
            [this](int row, int column) { cellChanged(row, column); });
    connectHandler(Save_FBtn, &TFlatButton::clicked, this, [this] { Save_FBtnClick(); });
    connect(Close_FBtn, &TFlatButton::clicked, this, &QDialog::accept);
}

void TMarksForm::fill() {
    m_filling = true;
    // A paper that itemsOfPaper cannot find yields no items and so no columns, rather than an
    // error.
    m_items = itemsOfPaper(m_store, m_paper).value_or(QList<Item>());
    m_copies = m_store.copyResults(m_paper);
    m_columns.clear();
    QStringList headers;
    // Skips types 1 and 7, the types that readMarks also refuses. m_columns maps each column to
    // its item index, and a header shows the 1-based place and the full mark, as in "Q3 (4)".
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].typeId != 1 && m_items[i].typeId != 7) {
            m_columns << i;
            headers << QStringLiteral("Q%1 (%2)").arg(i + 1).arg(m_items[i].mark);
        }
    Marks_TW->clear();
    Marks_TW->setColumnCount(int(m_columns.size()));
    Marks_TW->setHorizontalHeaderLabels(headers);
    Marks_TW->setRowCount(int(m_copies.size()));
    QStringList rows;
    for (int r = 0; r < m_copies.size(); ++r) {
        const db::CopyResult& c = m_copies[r];
        // A row is labelled by its student and name, or "Copy N" when it has no student.
        rows << (c.student.isEmpty() ? QStringLiteral("Copy %1").arg(c.copy)
                                     : QStringLiteral("%1 %2").arg(c.student, c.name).trimmed());
        for (int col = 0; col < m_columns.size(); ++col) {
            const Item& item = m_items[m_columns[col]];
            QString text;
            // A cell shows the mark of the last result matching the item's type and number. With
            // no match, the cell stays empty.
            for (const db::QuestionResult& q : c.questions)
                if (q.typeId == item.typeId && q.number == item.number)
                    text = markText(q.mark);
            Marks_TW->setItem(r, col, new QTableWidgetItem(text));
        }
    }
    Marks_TW->setVerticalHeaderLabels(rows);
    m_changed.clear();
    m_filling = false;
}

void TMarksForm::cellChanged(int row, int column) {
    // Ignores changes made while filling, and also indices outside the loaded rows and columns.
    if (m_filling || row < 0 || row >= m_copies.size() || column < 0 || column >= m_columns.size())
        return;
    const Item& item = m_items[m_columns[column]];
    QTableWidgetItem* cell = Marks_TW->item(row, column);
    db::CopyResult& copy = m_copies[row];
    const int place = m_columns[column] + 1;
    const Outcome<std::optional<double>> typed = typedMark(cell->text(), item);
    // kept is the copy's current mark, read before the edit is applied, so that a refused edit can
    // put it back.
    QString kept;
    for (const db::QuestionResult& q : copy.questions)
        if (q.typeId == item.typeId && q.number == item.number)
            kept = markText(q.mark);
    // setText raises cellChanged again. The flag makes that nested call return at once, so
    // restoring or reformatting the text does not run this method again.
    m_filling = true;
    if (!typed) {
        // Refused in place: the cell keeps its mark and says why.
        cell->setText(kept);
        cell->setToolTip(typed.message());
        // Shows the reason beside the cell, at its bottom-left corner mapped to global
        // coordinates.
        QToolTip::showText(
            Marks_TW->viewport()->mapToGlobal(Marks_TW->visualItemRect(cell).bottomLeft()),
            typed.message(), Marks_TW);
        m_filling = false;
        return;
    }
    cell->setToolTip(QString());
    if (!typed.value()) {
        // Emptied: the question has no mark on this copy.
        copy.questions.erase(std::remove_if(copy.questions.begin(), copy.questions.end(),
                                            [&](const db::QuestionResult& q) {
                                                return q.typeId == item.typeId &&
                                                       q.number == item.number;
                                            }),
                             copy.questions.end());
    } else {
        bool found = false;
        for (db::QuestionResult& q : copy.questions)
            if (q.typeId == item.typeId && q.number == item.number) {
                q.mark = *typed.value();
                q.state = db::ResultState::Reviewed;
                found = true;
            }
        // place is the item's 1-based position in the paper, the same value readMarks stores.
        if (!found)
            copy.questions << db::QuestionResult{place,
                                                 item.typeId,
                                                 item.number,
                                                 QString(),
                                                 QString(),
                                                 *typed.value(),
                                                 db::ResultState::Reviewed};
        // Rewrites the cell in the form fill would show: "2,50" becomes "2.5".
        cell->setText(markText(*typed.value()));
    }
    m_filling = false;
    // The row is recorded for clearing a mark as well as for setting one.
    m_changed.insert(row);
}

Done TMarksForm::save() {
    // With nothing changed, the store is not touched.
    if (m_changed.isEmpty())
        return Done::done();
    QList<db::CopyResult> changed;
    // m_changed is a QSet, so the rows reach the store in hash order, not row order.
    for (int row : std::as_const(m_changed))
        changed << m_copies[row];
    const Outcome<QList<int>> saved = m_store.saveCopyResults(m_paper, changed, true);
    if (!saved)
        return saved.problem();
    // Cleared only after a successful save, so a failed save keeps the rows pending for another
    // try.
    m_changed.clear();
    return Done::done();
}

void TMarksForm::Save_FBtnClick() {
    if (Done saved = save(); !saved)
        errorMessage(saved.message());
}

} // namespace tolvane::results
