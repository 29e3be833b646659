#pragma once

// The "Variables" panel of a question page: a table of the question's
// variables (name, minimum, maximum, decimals) and "Try", which shows one
// draw of the page's texts as they would print.

#include "core/Outcome.h"
#include "db/Question.h"

#include <QRandomGenerator>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tolvane::bank {

// The variables of the table's rows (cells as typed); a row without a name
// is no variable. A cell that is no number is refused naming its row.
Outcome<QList<db::Variable>> variablesOfCells(const QList<QStringList>& rows);
// One draw of the question's texts as they print, one a line; or, for a
// question that cannot be drawn, why.
QString tryDraw(const db::Question& question, QRandomGenerator& random);

class VariablesPanel : public QWidget {
public:
    // Put at the foot of `page`'s grid. `question` gives the page's
    // question as typed, for "Try".
    VariablesPanel(QWidget* page, std::function<db::Question()> question);

    Outcome<QList<db::Variable>> variables() const;
    void setVariables(const QList<db::Variable>& variables);

    QTableWidget* Variables_Table;
    QPushButton* Try_Button;
    QLabel* Try_Label;

private:
    void tryClick();
    std::function<db::Question()> m_question;
};

} // namespace tolvane::bank
