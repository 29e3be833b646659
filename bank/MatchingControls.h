#pragma once

#include <QStringList>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace tolvane::db {
struct Matching;
}

namespace tolvane::bank {

// The items, answers and extra answers of a matching question, alike in
// question entry and maintenance: a table of the items with the answer each
// matches (two to ten rows) and a table of the answers that match no item
// (none to ten), each with buttons that add a row and remove the selected one
// (the last when none is selected).
class MatchingControls : public QWidget {
    Q_OBJECT
public:
    explicit MatchingControls(QWidget* parent);

    // The texts as typed, row by row.
    QStringList items() const;
    QStringList itemAnswers() const;
    QStringList extraAnswers() const;
    // Shows a question's rows: as many as it has, at least two items.
    void showTexts(const QStringList& items, const QStringList& answers,
                   const QStringList& extraAnswers);
    // Empties every cell; the numbers of rows stay for the next question.
    void clearTexts();

    QTableWidget* Items_Table; // "Item", "Answer"
    QTableWidget* Extra_Table; // "Extra answer"
    QPushButton* AddItem_Button;
    QPushButton* RemoveItem_Button;
    QPushButton* AddExtra_Button;
    QPushButton* RemoveExtra_Button;

private:
    void addRow(QTableWidget* table, int most);
    void removeRow(QTableWidget* table, int fewest);
    void updateButtons();
};

} // namespace tolvane::bank
