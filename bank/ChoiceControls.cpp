/*
 * Keeps an editable count box, ten choice rows (each an edit plus a Correct tick) and an editable
 * answer box in step. The count decides which rows show and which letters the answer box lists.
 * Ticking writes the ticked letters into the answer box, and answer text ticks the boxes whose
 * letters it contains. m_syncing marks changes this class makes itself, so the tick and answer
 * handlers don't set each other off. addRows must run after construction for the row labels to
 * hide with their rows.
 */
#include "bank/ChoiceControls.h"

#include "bank/FormParts.h"
#include "db/QuestionRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tolvane::bank {

ChoiceControls::ChoiceControls(QWidget* page, QComboBox* countBox, QComboBox* answerBox,
                               const std::array<QLineEdit*, kChoices>& edits,
                               const QString& tickName)
    : QObject(page), m_count(countBox), m_answer(answerBox), m_edits(edits) {
    QStringList counts;
    for (int n = db::kMinChoices; n <= db::kMaxChoices; ++n)
        counts << QString::number(n);
    m_count->addItems(counts);
    m_count->setCurrentIndex(-1);
    m_count->setEditText(QStringLiteral("4"));
    for (int i = 0; i < kChoices; ++i) {
        auto* row = new QWidget(page);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        m_edits[size_t(i)]->setParent(row);
        auto* tick = new QCheckBox(QStringLiteral("Correct"), row);
        tick->setObjectName(tickName.arg(db::choiceLetter(i)));
        layout->addWidget(m_edits[size_t(i)], 1);
        layout->addWidget(tick);
        m_rows[size_t(i)] = row;
        m_ticks[size_t(i)] = tick;
        connect(tick, &QCheckBox::toggled, this, [this] { tickToggled(); });
    }
    connect(m_count, &QComboBox::currentTextChanged, this, [this] { countChanged(); });
    connect(m_answer, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { answerEdited(text); });
    // The labels don't exist yet, so this first pass hides rows only; addRows repeats it once the
    // grid has made them.
    countChanged();
}

void ChoiceControls::addRows(PageGrid& grid) {
    for (int i = 0; i < kChoices; ++i) {
        grid.wide(QStringLiteral("Choice ") + db::choiceLetter(i), m_rows[size_t(i)]);
        // The grid made the row's label with the row as its buddy.
        for (QLabel* label : m_rows[size_t(i)]->parentWidget()->findChildren<QLabel*>(
                 QString(), Qt::FindDirectChildrenOnly))
            if (label->buddy() == m_rows[size_t(i)])
                m_labels[size_t(i)] = label;
    }
    countChanged();
}

int ChoiceControls::count() const {
    bool ok = false;
    // Only the trimmed text counts: "5 " gives 5 and "five" gives -1.
    const int n = m_count->currentText().trimmed().toInt(&ok);
    return ok ? n : -1;
}

void ChoiceControls::showQuestion(int filledChoices) {
    m_count->setCurrentIndex(-1);
    // Setting the text reaches countChanged through the signal; a question with fewer than
    // kMinChoices filled choices still shows kMinChoices rows.
    m_count->setEditText(QString::number(std::max(filledChoices, db::kMinChoices)));
    // Re-ticks from the answer text now in the box, so the ticks match the loaded answer.
    answerEdited(m_answer->currentText());
}

void ChoiceControls::countChanged() {
    // A count that is no number shows every choice, so nothing typed is
    // hidden; the check then names the count.
    const int n = count();
    // Example: "3" shows rows A to C and lists A, B and C in the answer box; "12" or "x" shows all
    // ten.
    const int shown = n >= db::kMinChoices && n <= kChoices ? n : kChoices;
    for (int i = 0; i < kChoices; ++i) {
        // A filled choice beyond the count stays in view, so that the
        // lecturer sees what the check refuses.
        const bool visible = i < shown || !m_edits[size_t(i)]->text().isEmpty();
        m_rows[size_t(i)]->setVisible(visible);
        if (m_labels[size_t(i)])
            m_labels[size_t(i)]->setVisible(visible);
    }
    // The answer box offers the letters of the counted choices.
    const QString typed = m_answer->currentText();
    // Clearing and refilling fire currentTextChanged; the flag keeps answerEdited from unticking
    // everything while the text is briefly gone, and the typed text is put back afterwards.
    m_syncing = true;
    m_answer->clear();
    for (int i = 0; i < shown; ++i)
        m_answer->addItem(db::choiceLetter(i));
    m_answer->setCurrentIndex(-1);
    m_answer->setEditText(typed);
    m_syncing = false;
}

void ChoiceControls::tickToggled() {
    if (m_syncing)
        return;
    QList<int> ticked;
    for (int i = 0; i < kChoices; ++i)
        if (m_ticks[size_t(i)]->isChecked())
            ticked << i;
    m_syncing = true;
    m_answer->setCurrentIndex(-1);
    // The flag stops answerEdited from re-ticking the boxes from the text just written.
    m_answer->setEditText(db::answerLetters(ticked));
    m_syncing = false;
}

void ChoiceControls::answerEdited(const QString& text) {
    if (m_syncing)
        return;
    m_syncing = true;
    for (int i = 0; i < kChoices; ++i)
        m_ticks[size_t(i)]->setChecked(text.contains(db::choiceLetter(i)));
    m_syncing = false;
}

} // namespace tolvane::bank
