/*
 * Builds the editor for a matching question's rows: one table of items with their answers and one
 * of extra answers, each with an add and a remove button. showTexts loads a question and sizes
 * both tables, and items(), itemAnswers() and extraAnswers() read the columns back. addRow and
 * removeRow keep each table's row count within its limits from QuestionRules, renumber the row
 * headers and call updateButtons. updateButtons enables a button only when its action would change
 * the table. clearTexts blanks the cells but leaves the row counts as they are.
 */
#include "bank/MatchingControls.h"

#include "bank/FormParts.h"
#include "db/QuestionRules.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvane::bank {

namespace {

// A table whose every cell holds an item, so that a cell never typed in
// still reads as empty text.
QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& heads) {
    // The table starts with no rows. showTexts and addRow create every row through fillRow, so
    // every cell has an item.
    auto* table = new QTableWidget(0, int(heads.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(heads);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the next control instead of stepping from cell to cell.
    table->setTabKeyNavigation(false);
    // Room for a few rows at any text size; more scroll.
    table->setMinimumHeight(table->fontMetrics().height() * 7);
    return table;
}

// texts.value(c) is empty past the end of the list, so fillRow(table, row, {}) blanks a whole row.
void fillRow(QTableWidget* table, int row, const QStringList& texts) {
    for (int c = 0; c < table->columnCount(); ++c)
        table->setItem(row, c, new QTableWidgetItem(texts.value(c)));
}

// A cell without an item reads as empty text, so the list always has one entry per row.
QStringList column(const QTableWidget* table, int c) {
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* item = table->item(r, c);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

// The table's rows numbered: the numbers a paper prints the items by.
void numberRows(QTableWidget* table) {
    // This runs after each insert and removal so the labels follow the rows' positions. For
    // example, removing row 2 of 4 relabels the rest 1 to 3.
    QStringList numbers;
    for (int r = 0; r < table->rowCount(); ++r)
        numbers << QString::number(r + 1);
    table->setVerticalHeaderLabels(numbers);
}

} // namespace

MatchingControls::MatchingControls(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Matching_Controls"));
    Items_Table =
        makeTable(this, "Items_Table", {QStringLiteral("Item"), QStringLiteral("Answer")});
    Extra_Table = makeTable(this, "Extra_Table", {QStringLiteral("Extra answer")});
    AddItem_Button = makeButton(this, "AddItem_Button", QStringLiteral("Add Item"));
    RemoveItem_Button = makeButton(this, "RemoveItem_Button", QStringLiteral("Remove Item"));
    AddExtra_Button = makeButton(this, "AddExtra_Button", QStringLiteral("Add Extra Answer"));
    RemoveExtra_Button =
        makeButton(this, "RemoveExtra_Button", QStringLiteral("Remove Extra Answer"));

    // The caption sits above the table, and the table takes the spare height (stretch 1). The
    // trailing stretch keeps both buttons at the left.
    const auto block = [this](const QString& caption, QTableWidget* table, QPushButton* add,
                              QPushButton* remove) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, this));
        box->addWidget(table, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        box->addLayout(buttons);
        return box;
    };
    // The items block gets three parts of the width and the extras block two.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(block(QStringLiteral("Items and their answers"), Items_Table, AddItem_Button,
                            RemoveItem_Button),
                      3);
    layout->addLayout(block(QStringLiteral("Extra answers (match no item)"), Extra_Table,
                            AddExtra_Button, RemoveExtra_Button),
                      2);

    // Item rows stay between kMinMatchItems and kMaxMatchItems, and extra rows between none and
    // kMaxExtraAnswers.
    connect(AddItem_Button, &QPushButton::clicked, this,
            [this] { addRow(Items_Table, db::kMaxMatchItems); });
    connect(RemoveItem_Button, &QPushButton::clicked, this,
            [this] { removeRow(Items_Table, db::kMinMatchItems); });
    connect(AddExtra_Button, &QPushButton::clicked, this,
            [this] { addRow(Extra_Table, db::kMaxExtraAnswers); });
    connect(RemoveExtra_Button, &QPushButton::clicked, this, [this] { removeRow(Extra_Table, 0); });
    // With empty lists this gives kMinMatchItems blank item rows, no extra rows, and matching
    // button states.
    showTexts({}, {}, {});
}

QStringList MatchingControls::items() const {
    return column(Items_Table, 0);
}

QStringList MatchingControls::itemAnswers() const {
    return column(Items_Table, 1);
}

QStringList MatchingControls::extraAnswers() const {
    return column(Extra_Table, 0);
}

void MatchingControls::showTexts(const QStringList& items, const QStringList& answers,
                                 const QStringList& extraAnswers) {
    // A stored question never has more rows than the bank holds; the rows
    // are not cut here all the same, so that nothing shown is lost.
    const int rows = std::max<int>(db::kMinMatchItems, int(std::max(items.size(), answers.size())));
    // For example, three items and one answer give max(3, 1) = 3 rows, or kMinMatchItems if that
    // is larger. The answers of rows 2 and 3 come out empty.
    Items_Table->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        fillRow(Items_Table, r, {items.value(r), answers.value(r)});
    // The extra table gets exactly as many rows as there are extra answers, which may be none.
    Extra_Table->setRowCount(int(extraAnswers.size()));
    for (int r = 0; r < extraAnswers.size(); ++r)
        fillRow(Extra_Table, r, {extraAnswers[r]});
    numberRows(Items_Table);
    numberRows(Extra_Table);
    updateButtons();
}

void MatchingControls::clearTexts() {
    // No updateButtons call is needed here, because the row counts do not change.
    for (QTableWidget* table : {Items_Table, Extra_Table})
        for (int r = 0; r < table->rowCount(); ++r)
            fillRow(table, r, {});
}

void MatchingControls::addRow(QTableWidget* table, int most) {
    // This guard repeats the button's disabled state, so a call on a full table does nothing.
    if (table->rowCount() >= most)
        return;
    const int row = table->rowCount();
    // New rows always go at the end. Making the new row current selects it, so a following Remove
    // click takes it away again.
    table->insertRow(row);
    fillRow(table, row, {});
    numberRows(table);
    table->setCurrentCell(row, 0);
    updateButtons();
}

void MatchingControls::removeRow(QTableWidget* table, int fewest) {
    // The guard keeps the table at its fewest rows even when the button is clicked before it is
    // disabled.
    if (table->rowCount() <= fewest)
        return;
    const QList<QTableWidgetSelectionRange> selected = table->selectedRanges();
    // Single row selection gives at most one range, whose topRow is the selected row. With nothing
    // selected, the last row goes: with 4 rows that is row index 3.
    const int row = selected.isEmpty() ? table->rowCount() - 1 : selected.first().topRow();
    table->removeRow(row);
    numberRows(table);
    updateButtons();
}

void MatchingControls::updateButtons() {
    AddItem_Button->setEnabled(Items_Table->rowCount() < db::kMaxMatchItems);
    RemoveItem_Button->setEnabled(Items_Table->rowCount() > db::kMinMatchItems);
    AddExtra_Button->setEnabled(Extra_Table->rowCount() < db::kMaxExtraAnswers);
    RemoveExtra_Button->setEnabled(Extra_Table->rowCount() > 0);
}

} // namespace tolvane::bank
