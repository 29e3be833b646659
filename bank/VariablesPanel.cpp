/*
 * Turns the rows of the Variables table into question variables and back, and draws one trial of a
 * question's printed texts. setVariables() fills the table and records each variable with its
 * row's cells in m_shown. variables() returns those recorded variables for rows left as shown,
 * parses every other row through variablesOfCells(), and stops at the first row it refuses.
 * tryClick() puts the parsed variables into the page's question, which comes from the
 * constructor's callback, and shows tryDraw()'s texts or its reason in the label. A row's spread
 * has no column: it is kept in the name item's user data.
 */
#include "bank/VariablesPanel.h"

#include "core/MessageText.h"
#include "db/Calculation.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolvane::bank {

namespace {

constexpr int kRows = 6;
constexpr int kColumns = 5;
// Kept in the name item's Qt::UserRole data and read back as a row's sixth cell; only this exact
// text selects the log-uniform spread.
const QString kLogUniform = QStringLiteral("log-uniform");

} // namespace

Outcome<QList<db::Variable>> variablesOfCells(const QList<QStringList>& rows) {
    QList<db::Variable> variables;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& cells = rows[r];
        const QString name = cells.value(0).trimmed();
        // Rows without a name are skipped, so the blank rows the table always has add no variable.
        if (name.isEmpty())
            continue;
        const auto number = [&](int column, double* value) {
            bool ok = false;
            *value = cells.value(column).trimmed().toDouble(&ok);
            return ok;
        };
        db::Variable v;
        v.name = name;
        const QString valuesCell = cells.value(4).trimmed();
        if (!valuesCell.isEmpty()) {
            static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
            // Spaces, commas and semicolons all separate values, so "1.5; 2 4" gives 1.5, 2 and 4.
            for (const QString& text : valuesCell.split(separators, Qt::SkipEmptyParts)) {
                bool ok = false;
                const double value = text.toDouble(&ok);
                if (!ok)
                    return Problem(QStringLiteral("The value \"%1\" of variable %2 is no number")
                                       .arg(text.left(40), name));
                v.values << value;
            }
        }
        double decimals = 0;
        const bool listed = !v.values.isEmpty();
        // Only a variable with values may leave its bounds empty. With values 4, 1 and 7 and both
        // bounds empty, the minimum becomes 1 and the maximum 7. A typed bound is used even when
        // values exist.
        if (listed && cells.value(1).trimmed().isEmpty())
            v.minimum = *std::min_element(v.values.begin(), v.values.end());
        else if (!number(1, &v.minimum))
            return Problem(QStringLiteral("The minimum of variable %1 is no number").arg(name));
        if (listed && cells.value(2).trimmed().isEmpty())
            v.maximum = *std::max_element(v.values.begin(), v.values.end());
        else if (!number(2, &v.maximum))
            return Problem(QStringLiteral("The maximum of variable %1 is no number").arg(name));
        // Any other text in this cell leaves v.spread at the default of db::Variable.
        if (cells.value(5).trimmed() == kLogUniform)
            v.spread = db::Variable::Spread::LogUniform;
        // An empty cell means 0 decimals. "2.5" is refused because it is not whole, and the ±1e6
        // bound keeps the int conversion below in range; "-3" passes.
        if (cells.value(3).trimmed().isEmpty())
            decimals = 0;
        else if (!number(3, &decimals) || decimals != std::floor(decimals) ||
                 std::fabs(decimals) > 1e6)
            return Problem(
                QStringLiteral("The decimals of variable %1 are no whole number").arg(name));
        v.decimals = int(decimals);
        variables << v;
    }
    return variables;
}

// Building the calculation, drawing values and printing run in that order; the first step that
// fails supplies the returned reason.
QString tryDraw(const db::Question& question, QRandomGenerator& random) {
    const auto calculation = db::Calculation::of(question);
    if (!calculation)
        return sentence(calculation.message());
    const auto values = (*calculation)->draw(random);
    if (!values)
        return sentence(values.message());
    const auto printed = (*calculation)->printed(*values);
    if (!printed)
        return sentence(printed.message());
    return printed->printedTexts().join(QLatin1Char('\n'));
}

VariablesPanel::VariablesPanel(QWidget* page, std::function<db::Question()> question)
    : QWidget(page), m_question(std::move(question)) {
    setObjectName(QStringLiteral("Variables_Panel"));
    Variables_Table = new QTableWidget(kRows, kColumns, this);
    Variables_Table->setObjectName(QStringLiteral("Variables_Table"));
    Variables_Table->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Minimum"), QStringLiteral("Maximum"),
         QStringLiteral("Decimals"), QStringLiteral("Values")});
    Variables_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Variables_Table->setMaximumHeight(120);
    Try_Button = new QPushButton(QStringLiteral("Try"), this);
    Try_Button->setObjectName(QStringLiteral("Try_Button"));
    Try_Label = new QLabel(this);
    Try_Label->setObjectName(QStringLiteral("Try_Label"));
    Try_Label->setWordWrap(true);
    // Plain text, so a formula or message containing "<" shows as typed.
    Try_Label->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Variables"), this));
    layout->addWidget(Variables_Table);
    layout->addWidget(Try_Button, 0, Qt::AlignLeft);
    layout->addWidget(Try_Label);
    // The panel joins the page only if the page uses a grid. It goes on a new row at column 1 and
    // spans three columns.
    if (auto* grid = qobject_cast<QGridLayout*>(page->layout()))
        grid->addWidget(this, grid->rowCount(), 1, 1, 3);
    connect(Try_Button, &QPushButton::clicked, this, [this] { tryClick(); });
}

// A cell with no item reads as an empty string. The added sixth cell carries the spread, so a
// comparison of cells also compares spreads.
QStringList VariablesPanel::rowCells(int row) const {
    QStringList cells;
    for (int c = 0; c < kColumns; ++c) {
        const QTableWidgetItem* item = Variables_Table->item(row, c);
        cells << (item ? item->text() : QString());
    }
    // How a shown range is drawn has no column: the row keeps the spread it
    // was shown with.
    const QTableWidgetItem* name = Variables_Table->item(row, 0);
    cells << (name ? name->data(Qt::UserRole).toString() : QString());
    return cells;
}

Outcome<QList<db::Variable>> VariablesPanel::variables() const {
    QList<db::Variable> variables;
    for (int r = 0; r < Variables_Table->rowCount(); ++r) {
        const QStringList cells = rowCells(r);
        // A row shown and not changed is the variable as it was read: its
        // numbers are not taken back through their text, which could round
        // a value of many digits.
        if (r < m_shown.size() && cells == m_shown[r].second) {
            variables << m_shown[r].first;
            continue;
        }
        // Each row is parsed alone. A row without a name yields an empty list, and appending that
        // list adds nothing.
        const auto read = variablesOfCells({cells});
        if (!read)
            return read.problem();
        variables << *read;
    }
    return variables;
}

void VariablesPanel::setVariables(const QList<db::Variable>& variables) {
    // Removes every item, including the spread data, but keeps the row count, which the next line
    // sets.
    Variables_Table->clearContents();
    // The table has at least six rows and always one blank row after the variables: eight
    // variables give nine rows.
    Variables_Table->setRowCount(std::max<int>(kRows, int(variables.size()) + 1));
    for (int r = 0; r < variables.size(); ++r) {
        const db::Variable& v = variables[r];
        QStringList values;
        for (double value : v.values)
            values << db::plainNumberText(value);
        const QStringList cells{v.name, db::plainNumberText(v.minimum),
                                db::plainNumberText(v.maximum), QString::number(v.decimals),
                                values.join(QStringLiteral("; "))};
        for (int c = 0; c < kColumns; ++c)
            Variables_Table->setItem(r, c, new QTableWidgetItem(cells[c]));
        if (v.spread == db::Variable::Spread::LogUniform)
            Variables_Table->item(r, 0)->setData(Qt::UserRole, kLogUniform);
    }
    // Recorded after the items are set, so each record holds the cell texts exactly as shown, such
    // as plainNumberText() output, and an untouched row compares equal.
    m_shown.clear();
    for (int r = 0; r < variables.size(); ++r)
        m_shown.append({variables[r], rowCells(r)});
}

void VariablesPanel::tryClick() {
    const auto variables = this->variables();
    if (!variables) {
        Try_Label->setText(sentence(variables.message()));
        return;
    }
    // The callback's question keeps its texts; its variables are replaced by the table's.
    db::Question question = m_question();
    question.variables = *variables;
    // Seeded anew on each click, so pressing Try again shows a different draw.
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    Try_Label->setText(tryDraw(question, random));
}

} // namespace tolvane::bank
