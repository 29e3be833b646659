#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

namespace tolvane::papers {

// What "Save Files..." asks of the lecturer.
struct SaveFilesChoice {
    QString folder;
    bool pdf = true;
    bool odt = false;
    bool docx = false;
    bool answers = true;
    bool key = true;
    bool replace = false;
};

// The window that asks it: a folder (typed or chosen), the formats, whether
// the answers and the key go with the papers, and whether files that exist
// may be replaced.
class TSaveFiles_F : public QDialog {
    Q_OBJECT
public:
    explicit TSaveFiles_F(const SaveFilesChoice& defaults, QWidget* parent = nullptr);

    QLineEdit* Folder_Edit;
    QPushButton* Browse_Btn;
    QCheckBox* PDF_CB;
    QCheckBox* ODT_CB;
    QCheckBox* DOCX_CB;
    QCheckBox* Answers_CB;
    QCheckBox* Key_CB;
    QCheckBox* Replace_CB;

    SaveFilesChoice choice() const;
    void Browse_BtnClick();
};

// Asks through the window, or through the function tests set (an empty
// function restores the window). Nothing when the lecturer cancels.
std::optional<SaveFilesChoice> askSaveFiles(QWidget* parent, const SaveFilesChoice& defaults);
using SaveFilesAsker = std::function<std::optional<SaveFilesChoice>(const SaveFilesChoice&)>;
void setSaveFilesAsker(SaveFilesAsker asker);

} // namespace tolvane::papers
