#pragma once

#include "results/Difficulty.h"

#include <QDialog>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>

namespace tolvane::db {
class Store;
}
namespace tolvane::widgets {
class TFlatButton;
}

namespace tolvane::results {

// "Update Difficulty": the difficulties the questions' results propose,
// each with its figures, for the lecturer to look over and apply together.
class TDifficultyForm : public QDialog {
    Q_OBJECT
public:
    TDifficultyForm(db::Store& store, const DifficultyRules& rules, QWidget* parent = nullptr);

    QLabel* Rules_L;
    QSpinBox* MinCopies_SE; // the copies a question needs to be judged
    QTableWidget* Changes_TW;
    widgets::TFlatButton* Apply_FBtn;
    widgets::TFlatButton* Close_FBtn;

    // Lists the changes the results propose now.
    void listChanges();
    const QList<DifficultyChange>& changes() const { return m_changes; }
    void Apply_FBtnClick();

private:
    db::Store& m_store;
    DifficultyRules m_rules;
    QList<DifficultyChange> m_changes;
};

} // namespace tolvane::results
