#pragma once

// The results of a paper's marked copies: the copies in a grid, the boxes
// the reader left to a person one after another with their picture and
// "Marked" / "Empty", an ID typed in for a copy whose grid could not be
// read, and the marks exported. Every decision is stored as it is made.

#include "sheets/ResultsReview.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace tolvane::widgets {
class TFlatButton;
}

namespace tolvane::sheets {

class TResults_F : public QDialog {
    Q_OBJECT
public:
    // `report`: lines about the batch just read (pages not read, pages read
    // twice), shown above the copies.
    TResults_F(ResultsReview review, const QStringList& report, QWidget* parent = nullptr);

    QTableWidget* Results_DBG;
    QPlainTextEdit* Report_M;
    QLabel* Box_L;
    QLabel* BoxPicture_IMG;
    widgets::TFlatButton* Marked_FBtn;
    widgets::TFlatButton* Empty_FBtn;
    QLineEdit* StudentId_E;
    widgets::TFlatButton* SetId_FBtn;
    widgets::TFlatButton* ExportMarks_FBtn;
    widgets::TFlatButton* Annotate_FBtn;
    widgets::TFlatButton* ResultsStats_FBtn;
    widgets::TFlatButton* ResultsMarks_FBtn;

    void Marked_FBtnClick() { decide(true); }
    void Empty_FBtnClick() { decide(false); }
    void SetId_FBtnClick();
    void ExportMarks_FBtnClick();
    // Asks for a folder and writes the selected copies (all when none is
    // selected) onto their scans.
    void Annotate_FBtnClick();
    // The statistics and the written marks of the paper shown.
    void ResultsStats_FBtnClick();
    void ResultsMarks_FBtnClick();

    // Where "Annotated Copies..." asks for its folder (tests set another
    // way of asking; an empty text is a cancel).
    std::function<QString()> askFolder;

private:
    void decide(bool marked);
    void refresh();
    ResultsReview m_review;
    QList<PendingBox> m_pending;
    QList<db::CopyResult> m_copies;
};

} // namespace tolvane::sheets
