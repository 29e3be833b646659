#pragma once

// The "Variables" panel of a question page: a table of the question's
// variables (name, minimum, maximum, decimals, and the list of values a
// variable is drawn from instead of its range, when it has one) and "Try",
// which shows one draw of the page's texts as they would print.

#include "core/Outcome.h"
#include "db/Question.h"

#include <QPair>
#include <QRandomGenerator>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tolvane::bank {

// The variables of the table's rows (cells as typed: name, minimum, maximum,
// decimals, values, and "log-uniform" for a range drawn so); a row without
// a name is no variable. A cell that is no number is refused naming its
// row. Values are numbers separated by ";", "," or spaces; a variable with
// values may leave its minimum and maximum empty, which then are the
// smallest and largest of them.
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
    // A row's cells as variablesOfCells() reads them.
    QStringList rowCells(int row) const;
    std::function<db::Question()> m_question;
    // The variables setVariables() showed, each with its row's cells then.
    QList<QPair<db::Variable, QStringList>> m_shown;
};

} // namespace tolvane::bank
