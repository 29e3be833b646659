#pragma once

#include "sheets/AnswerSheetFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>

#include <functional>
#include <optional>

namespace tolvane::sheets {

// What "Answer Sheets..." asks of the lecturer.
struct SheetsChoice {
    QString folder;
    // A number of copies taking the versions in turn, or a class list.
    bool byClassList = false;
    int copies = 30;
    QString classList;
    QString size = QStringLiteral("a4");
    int idDigits = kDefaultIdDigits;
    bool replace = false;
    // A row of score boxes per written question, in halves or not.
    bool scoreBoxes = false;
    bool halfMarks = false;
};

// The window that asks it: the folder, copies or a class list, the paper
// size, the digits of the student ID and score boxes for written questions.
class TAnswerSheets_F : public QDialog {
    Q_OBJECT
public:
    explicit TAnswerSheets_F(const SheetsChoice& defaults, QWidget* parent = nullptr);

    QLineEdit* Folder_Edit;
    QPushButton* Browse_Btn;
    QRadioButton* Copies_RB;
    QSpinBox* Copies_SE;
    QRadioButton* ClassList_RB;
    QLineEdit* ClassList_Edit;
    QPushButton* ClassListBrowse_Btn;
    QComboBox* Size_CBB;
    QSpinBox* IdDigits_SE;
    QCheckBox* Replace_CB;
    QCheckBox* ScoreBoxes_CB;
    QCheckBox* HalfMarks_CB;

    SheetsChoice choice() const;
    void Browse_BtnClick();
    void ClassListBrowse_BtnClick();

private:
    void showChoice();
};

// Asks through the window, or through the function tests set (an empty
// function restores the window). Nothing when the lecturer cancels.
std::optional<SheetsChoice> askAnswerSheets(QWidget* parent, const SheetsChoice& defaults);
using SheetsAsker = std::function<std::optional<SheetsChoice>(const SheetsChoice&)>;
void setAnswerSheetsAsker(SheetsAsker asker);

// The request the choice makes for a paper printed in `versions` versions
// (0: those the paper keeps), choices shuffled or not.
SheetsRequest sheetsRequestOf(const SheetsChoice& choice, const QString& paper, int versions,
                              std::optional<bool> shuffleChoices);

// What the lecturer is told once the sheets are written.
QString sheetsWrittenText(const WrittenSheets& written);

} // namespace tolvane::sheets
