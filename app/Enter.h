#pragma once

#include "db/Query.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace tolvane {

// The login window: the first window the user sees and the application's
// main window, so closing it ends the program.
class TEnter_Form : public QDialog {
    Q_OBJECT
public:
    explicit TEnter_Form(QWidget* parent = nullptr);
    ~TEnter_Form() override;

    QComboBox* XM_CB;
    QLineEdit* MM_E;
    // The server's password, shown only when the department's bank asked
    // for one that neither ~/.pgpass nor PGPASSWORD gave; never written.
    QLabel* ServerMM_L;
    QLineEdit* ServerMM_E;
    QPushButton* Enter_Btn;
    QPushButton* Exit_Btn;

    void FormShow();
    void Enter_BtnClick();
    void MM_EKeyUp(int key);
    void Exit_BtnClick();

    db::Query* loginQuery() const { return LoginQuery.get(); }

    // Whether the bank waits for the server's password.
    bool needsServerPassword() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the bank again with the server's password; fills the user list
    // when it opened, says why not when it did not.
    bool openWithServerPassword();
    void showServerPassword(bool shown);
    std::unique_ptr<db::Query> LoginQuery;
    bool m_shown = false;
    bool m_askServerPassword = false;
};

extern TEnter_Form* Enter_Form;

} // namespace tolvane
