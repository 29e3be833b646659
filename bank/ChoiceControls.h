#pragma once

#include <QObject>
#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tolvane::bank {

class PageGrid;

// The choices of a multiple-choice page, alike in question entry and
// maintenance: the count box ("2" to "10"), the ten choice edits, of which
// only the counted ones show, each with a tick for a correct choice, and the
// answer box. Ticking writes the ticked letters into the answer box ("AC");
// letters typed or picked there tick their choices. The answer box stays the
// one control the answer is read from, so a question of one answer is
// entered exactly as before.
class ChoiceControls : public QObject {
    Q_OBJECT
public:
    static constexpr int kChoices = 10;

    // `ticks` names the tick boxes: "%1" stands for the letter.
    ChoiceControls(QWidget* page, QComboBox* countBox, QComboBox* answerBox,
                   const std::array<QLineEdit*, kChoices>& edits, const QString& tickName);

    // Rows "Choice A" to "Choice J" on the page's grid.
    void addRows(PageGrid& grid);

    QComboBox* countBox() const { return m_count; }
    QCheckBox* tick(int index) const { return m_ticks[size_t(index)]; }
    // The count box as a whole number; -1 when it is none.
    int count() const;
    // The number of choices a loaded question has: as many as are filled
    // from A on, at least two.
    void showQuestion(int filledChoices);

private:
    void countChanged();
    void tickToggled();
    void answerEdited(const QString& text);

    QComboBox* m_count;
    QComboBox* m_answer;
    std::array<QLineEdit*, kChoices> m_edits;
    std::array<QCheckBox*, kChoices> m_ticks{};
    std::array<QWidget*, kChoices> m_rows{};
    std::array<QLabel*, kChoices> m_labels{};
    bool m_syncing = false;
};

} // namespace tolvane::bank
