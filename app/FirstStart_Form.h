#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tolvane {

// Tries the department's bank at a connection URI and, when it answers with a
// bank this program can use, names it in set.ini of `dataDir` ([database]
// Server=), making the folder if need be. `password` is used for the trial
// only and never written. Returns what is wrong (a URI that does not parse,
// a server that does not answer or asks a password, a database without a
// bank or with a newer one, a set.ini that cannot be written), or an empty
// text when the bank is named.
QString keepDepartmentBank(const QString& dataDir, const QString& uri,
                           const QString& password = QString());

// Where the first-start window says the chosen bank is kept: the data
// folder for a bank of its own; for a department's bank, the settings file
// in it that names the server, which holds no password.
QString firstStartPlaceText(const QString& dataDir, bool server);

// The first start of an installed program that finds no question bank in
// the user's data folder: instead of ending with the missing-bank message, it
// offers to make a new, empty bank with an administrator, or the demo course,
// or to connect to a department's bank on a server. Accepted once the bank is
// in place (or named); the login then opens it.
class TFirstStart_F : public QDialog {
    Q_OBJECT
public:
    // `dataDir`: the folder the bank goes into (DB/TiKu.mdb, Doc/).
    explicit TFirstStart_F(const QString& dataDir, QWidget* parent = nullptr);

    QLabel* Intro_L;
    QLabel* Folder_L;
    QRadioButton* New_RBtn;
    QLineEdit* Admin_Edit;
    QLineEdit* Password_Edit;
    QLineEdit* Confirm_Edit;
    QRadioButton* Demo_RBtn;
    QLabel* Demo_L;
    QRadioButton* Server_RBtn;
    QLineEdit* Uri_Edit;
    QLineEdit* ServerPassword_Edit;
    QLabel* Server_L;
    QLabel* Status_L;
    QPushButton* Create_Btn;
    QPushButton* Exit_Btn;

    void New_RBtnClick();
    void Demo_RBtnClick();
    void Server_RBtnClick();
    void Create_BtnClick();
    void Exit_BtnClick();

    // The office program that writes the demo documents (a test seam).
    void setOfficeProgram(const QString& program) { m_officeProgram = program; }

private:
    void chooseKind();
    void connectServer();
    QString m_dataDir;
    QString m_officeProgram = QStringLiteral("soffice");
};

} // namespace tolvane
