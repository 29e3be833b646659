#pragma once

#include "core/Outcome.h"
#include "db/AnswerSheets.h"
#include "results/ItemAnalysis.h"

#include <QDialog>
#include <QSet>
#include <QTableWidget>

namespace tolvane::db {
class Store;
}
namespace tolvane::widgets {
class TFlatButton;
}

namespace tolvane::results {

// The mark typed for a written question: a number from 0 to the question's
// mark (a comma taken as a decimal point); a text that is none is refused
// with the reason. An empty text is no mark.
Outcome<std::optional<double>> typedMark(const QString& text, const Item& item);

// The marks of written answers typed in as in a spreadsheet: a row per
// marked copy, a column per written question of the paper. A value above
// the question's mark, below 0 or not a number is refused in place (the cell
// keeps what it had). "Save" stores the changed copies in one transaction.
class TMarksForm : public QDialog {
    Q_OBJECT
public:
    TMarksForm(db::Store& store, const QString& paper, QWidget* parent = nullptr);

    QTableWidget* Marks_TW;
    widgets::TFlatButton* Save_FBtn;
    widgets::TFlatButton* Close_FBtn;

    // The written questions shown, by column.
    const QList<int>& columns() const { return m_columns; }
    // Whether a typed mark is waiting to be saved.
    bool isChanged() const { return !m_changed.isEmpty(); }
    Done save();
    void Save_FBtnClick();

private:
    void fill();
    void cellChanged(int row, int column);

    db::Store& m_store;
    QString m_paper;
    QList<Item> m_items;
    QList<db::CopyResult> m_copies;
    QList<int> m_columns; // the index in m_items of each column
    QSet<int> m_changed;  // rows
    bool m_filling = false;
};

} // namespace tolvane::results
