#pragma once

#include "db/Query.h"
#include "db/QuestionRecords.h"
#include "db/QuestionTypes.h"
#include "widgets/CheckTreeView.h"
#include "widgets/DataGrid.h"
#include "widgets/FlatButton.h"
#include "widgets/FlatSpinEdit.h"

#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QMouseEvent;
class QPushButton;

namespace tolvane::papers {

// The manual-generation page of the main window: the lecturer browses the
// questions of a ticked chapter or section and of one type, adds them one
// by one to a paper, sets a mark per type and the total, and saves. The
// paper being assembled lives in the main window's three lists, handed in.
class TManualGenPage : public QWidget {
    Q_OBJECT
public:
    TManualGenPage(QStringList& chosenTypes, QStringList& chosenNumbers,
                   QStringList& chosenDifficulties, QWidget* parent = nullptr);
    ~TManualGenPage() override;

    QLabel* JS_L;
    widgets::TCheckTree* SDZJ_CT;
    QGroupBox* QuestionType_GB; // "Question Type:"
    // XZT_FRBtn, TKT_FRBtn, JDT_FRBtn, YLLST_FRBtn, XTSJT_FRBtn, XTCZT_FRBtn,
    // PDT_FRBtn
    std::array<QRadioButton*, db::kQuestionTypeCount> TypeButtons;
    widgets::TDBGrid* ST_DBG;
    // When the selected question was last used, and in how many saved papers.
    QLabel* LastUsed_L;
    // The selected question as it will print, on request.
    QPushButton* Preview_Button;
    QLabel* Preview_Label;
    QGroupBox* TestSetup_GB; // "Test Setup:"
    // Per row, in the order of the type buttons: XZTSL_FSE ... (read-only)
    // and XZTFZ_FSE ...
    std::array<widgets::TFlatSpinEditInteger*, db::kQuestionTypeCount> CountEdits;
    std::array<widgets::TFlatSpinEditInteger*, db::kQuestionTypeCount> MarkEdits;
    widgets::TFlatSpinEditInteger* ZF_FSE;
    widgets::TFlatButton* JRSJ_FBtn;
    QFrame* BCSJ_P;
    widgets::TFlatButton* BCSJ_FBtn;

    // Run after a paper was saved: the main window opens the page anew.
    std::function<void()> onSaved;

    // What opening the page does beyond the navigation.
    void openPage();
    void XZT_FRBtnClick();
    void SDZJ_CTStateChange(QTreeWidgetItem* node, widgets::TCheckCheckState state);
    void SDZJ_CTMouseUp();
    void BrowseSelectedChapter();
    void JRSJ_FBtnClick();
    void BCSJ_FBtnClick();
    void Preview_ButtonClick();
    bool CheckManualMarks();

    // The type code a button carries (0 when the bank names no such type).
    int typeCodeOf(int button) const { return m_typeCodes[button]; }
    // The Test Setup row of a type code, or -1.
    int rowOfType(int typeId) const;

private:
    db::Query& query(std::unique_ptr<db::Query>& slot);
    void resetGrid();
    void sizeColumns();
    // Lists the selected node's questions if the node is ticked.
    void browseIfChecked();
    void BrowseSection(const QString& table, const QString& text);
    void BrowseChapter(const QString& table, const QString& text);
    int selectedButton() const;
    void showLastUse();

    QStringList& m_chosenTypes;
    QStringList& m_chosenNumbers;
    QStringList& m_chosenDifficulties;
    std::array<int, db::kQuestionTypeCount> m_typeCodes{};
    // Each question's results across the papers it was marked in, shown
    // after the grid's own columns; read when the page opens.
    void showQuestionRecords();
    QHash<QPair<int, qint64>, db::QuestionRecord> m_records;
    std::unique_ptr<db::Query> ST_ADOQ;
    std::unique_ptr<db::Query> BCSJ_ADOQ;
};

} // namespace tolvane::papers
