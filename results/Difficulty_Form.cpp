/*
 * A dialog that lists the difficulty changes the questions' results propose and applies them. The
 * constructor builds the widgets and layout, then wires the copies spin box and the Apply button
 * to `listChanges` and `Apply_FBtnClick`. `listChanges` reads the minimum copies back from the
 * spin box into `m_rules` and keeps the resulting proposals in `m_changes`. It then fills the
 * table and the summary label from that list, so Apply always sends exactly the rows on screen.
 * After a successful apply the list is read again from the store.
 */
#include "results/Difficulty_Form.h"

#include "core/Handler.h"
#include "core/Messages.h"
#include "db/QuestionTypes.h"
#include "db/Store.h"
#include "results/ItemAnalysis.h"
#include "widgets/FlatButton.h"
#include "widgets/PageParts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace tolvane::results {

using widgets::TFlatButton;

TDifficultyForm::TDifficultyForm(db::Store& store, const DifficultyRules& rules, QWidget* parent)
    : QDialog(parent), m_store(store), m_rules(rules) {
    setObjectName(QStringLiteral("Difficulty_Form"));
    setWindowTitle(QStringLiteral("Update Difficulty"));
    resize(820, 560);
    Rules_L = new QLabel(this);
    Rules_L->setObjectName(QStringLiteral("Rules_L"));
    Rules_L->setWordWrap(true);
    MinCopies_SE = new QSpinBox(this);
    MinCopies_SE->setObjectName(QStringLiteral("MinCopies_SE"));
    // QSpinBox clamps to this range, so a `rules.minCopies` of 0 shows as 1, and `listChanges`
    // then judges with 1.
    MinCopies_SE->setRange(1, 1000000);
    // The value is set before the spin box's signal is connected, so this does not call
    // `listChanges` while the table and label are still unset.
    MinCopies_SE->setValue(rules.minCopies);
    Changes_TW = new QTableWidget(this);
    Changes_TW->setObjectName(QStringLiteral("Changes_TW"));
    Changes_TW->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Changes_TW->setSelectionBehavior(QAbstractItemView::SelectRows);
    Changes_TW->verticalHeader()->hide();
    Apply_FBtn = widgets::pageButton("Apply_FBtn", "Apply", this);
    Close_FBtn = widgets::pageButton("Close_FBtn", "Close", this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Judge questions with at least"), this));
    top->addWidget(MinCopies_SE);
    top->addWidget(new QLabel(QStringLiteral("copies"), this));
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Apply_FBtn);
    buttons->addWidget(Close_FBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Rules_L);
    layout->addLayout(top);
    layout->addWidget(Changes_TW);
    layout->addLayout(buttons);

    connectHandler(MinCopies_SE, &QSpinBox::valueChanged, this, [this](int) { listChanges(); });
    connectHandler(Apply_FBtn, &TFlatButton::clicked, this, [this] { Apply_FBtnClick(); });
    connect(Close_FBtn, &TFlatButton::clicked, this, &QDialog::accept);
    // Fills the table once at opening. The handlers connected above only run on later changes.
    listChanges();
}

void TDifficultyForm::listChanges() {
    // The spin box is the one source of the minimum copies from here on; the easy and hard
    // thresholds stay as passed in.
    m_rules.minCopies = MinCopies_SE->value();
    m_changes = proposeDifficulties(m_store, m_rules);
    const QStringList headers = {QStringLiteral("Type"),     QStringLiteral("Number"),
                                 QStringLiteral("Now"),      QStringLiteral("Proposed"),
                                 QStringLiteral("Facility"), QStringLiteral("Discrimination"),
                                 QStringLiteral("Copies"),   QStringLiteral("Papers")};
    // `clear` drops the header labels as well as the items, so the headers are set again below on
    // every refresh.
    Changes_TW->clear();
    Changes_TW->setColumnCount(int(headers.size()));
    Changes_TW->setHorizontalHeaderLabels(headers);
    Changes_TW->setRowCount(int(m_changes.size()));
    for (int r = 0; r < m_changes.size(); ++r) {
        const DifficultyChange& c = m_changes[r];
        // A negative position means the type id is not in the known types; its number is shown in
        // place of a label.
        const int row = db::questionTypePosition(c.record.typeId);
        const QStringList cells = {row >= 0
                                       ? QString::fromLatin1(db::kQuestionTypes[size_t(row)].label)
                                       : QString::number(c.record.typeId),
                                   QString::number(c.record.number),
                                   difficultyName(c.from),
                                   difficultyName(c.to),
                                   ratioText(c.record.facility),
                                   percentText(c.record.discrimination),
                                   QString::number(c.record.copies),
                                   QString::number(c.record.papers)};
        for (int col = 0; col < cells.size(); ++col)
            Changes_TW->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    Changes_TW->resizeColumnsToContents();
    Rules_L->setText(QStringLiteral("Easy for a facility of %1 and above, Hard below %2, Medium "
                                    "between ([difficulty] in set.ini). %3 to change.")
                         .arg(m_rules.easyFrom)
                         .arg(m_rules.hardBelow)
                         .arg(m_changes.isEmpty()
                                  ? QStringLiteral("No difficulty")
                                  : QStringLiteral("%1 difficulties").arg(m_changes.size())));
    // With no proposals Apply is disabled, and `Apply_FBtnClick` also returns early in that case.
    Apply_FBtn->setEnabled(!m_changes.isEmpty());
}

void TDifficultyForm::Apply_FBtnClick() {
    if (m_changes.isEmpty())
        return;
    // The count is read before the call so the message reports the changes sent. `listChanges`
    // below replaces `m_changes`.
    const int count = int(m_changes.size());
    // On failure the error is shown and the table is left as it was, so the same changes can be
    // applied again.
    if (Done applied = applyDifficulties(m_store, m_changes); !applied) {
        errorMessage(applied.message());
        return;
    }
    plainMessage(
        QStringLiteral("Changed %1 %2.")
            .arg(count)
            .arg(count == 1 ? QStringLiteral("difficulty") : QStringLiteral("difficulties")));
    // Proposals are read again from the store, so the table shows what the results propose after
    // the change.
    listChanges();
}

} // namespace tolvane::results
