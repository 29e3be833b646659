/*
 * Offers three ways to get a first question bank: a new, empty bank with an administrator, the
 * demo course, or a department's bank on a server. The radio buttons all go through chooseKind,
 * which enables only the inputs of the checked kind and relabels the button and the place text.
 * Create_BtnClick either hands over to connectServer, which tries the address through
 * keepDepartmentBank and writes it in the settings file, or checks the administrator's fields and
 * builds the bank with bank::makeBank. Both routes disable the window and show a wait cursor while
 * they work. The dialog is accepted only when the bank is in place or its address is kept, so an
 * Accepted result from exec means the login can open it.
 */
#include "app/FirstStart_Form.h"

#include "bank/DemoCourse.h"
#include "bank/MakeBank.h"
#include "core/AppPaths.h"
#include "core/Handler.h"
#include "core/IniFile.h"
#include "core/Messages.h"
#include "db/BankFolder.h"
#include "db/Database.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// Title of the warnings and errors on the new-bank and demo route.
const QString kCaption = QStringLiteral("New question bank");

// Sets the object name and returns the same widget, so a widget can be made, named and stored in
// one assignment.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// The checks run in a fixed order: empty address, address that cannot be used, trial connection,
// folder, settings file. The first problem found is returned as text. The settings file is touched
// only after the trial connected, so a failed trial leaves any existing settings as they were.
QString keepDepartmentBank(const QString& dataDir, const QString& uri, const QString& password) {
    // A blank-only entry counts as empty, and the address is stored without surrounding spaces.
    const QString address = uri.trimmed();
    if (address.isEmpty())
        return QStringLiteral("Please enter the address of the department's bank, e.g. "
                              "postgresql://lecturer@dbserver.example.edu/tolvane?sslmode="
                              "verify-full");
    // serverUriProblem gives an empty text for a usable address; anything else is shown with the
    // address it refers to.
    if (const QString problem = db::serverUriProblem(address); !problem.isEmpty())
        return QStringLiteral("The address \"%1\" cannot be used: %2").arg(address, problem);
    {
        // The trial connection lives only in this block, so its lifetime ends before the folder
        // and the settings file are dealt with.
        db::Connection trial;
        try {
            trial.openServer(address, password);
        } catch (const db::DbError& e) {
            using Reason = db::DbError::Reason;
            // Each known refusal gets its own advice. NoBank and NewerBank append the server's own
            // error text after a blank line, and every other reason falls to the general message.
            switch (e.reason()) {
            case Reason::PasswordNeeded:
                return QStringLiteral("The server asks for a password. Type it into \"Password "
                                      "for the trial\" (it is used to try the connection and is "
                                      "never written), and keep it in ~/.pgpass or type it at "
                                      "the login.");
            case Reason::NoBank:
                return QStringLiteral("The database answers but holds no question bank. Ask "
                                      "the bank's keeper to make one (tolvane-makebank --server "
                                      "%1), or check the database name.\n\n%2")
                    .arg(address, e.text());
            case Reason::NewerBank:
                return QStringLiteral("The department's bank was made by a newer copy of "
                                      "Tolvane; install that version to use it.\n\n%1")
                    .arg(e.text());
            default:
                return QStringLiteral("Could not connect to the department's bank:\n\n%1")
                    .arg(e.text());
            }
        }
    }
    // mkpath also succeeds when the folder already exists, so keeping an address in an existing
    // data folder is not refused.
    if (!QDir().mkpath(dataDir))
        return QStringLiteral("Could not make the folder \"%1\".")
            .arg(QDir::toNativeSeparators(dataDir));
    // Only the address goes into the file; the trial password is never passed to it. A Failure
    // from writing is returned as the problem text.
    try {
        IniFile ini(AppPaths::settingsFileIn(dataDir));
        ini.write(QString::fromLatin1(databaseini::kSection),
                  QString::fromLatin1(databaseini::kServer), address);
    } catch (const Failure& e) {
        return e.text();
    }
    return QString();
}

// For a dataDir of "/home/u/data/" with server false, the text reads "It will be kept in
// /home/u/data", because cleanPath drops the trailing slash. On Windows the separators come out as
// backslashes.
QString firstStartPlaceText(const QString& dataDir, bool server) {
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(dataDir));
    if (!server)
        return QStringLiteral("It will be kept in %1").arg(folder);
    // The bank itself stays on the server; this machine keeps only where it is.
    return QStringLiteral("The bank stays on the server. Its address will be kept in %1, "
                          "without any password.")
        .arg(QDir::toNativeSeparators(AppPaths::settingsFileIn(QDir::cleanPath(dataDir))));
}

// Builds the three groups, each indented under its radio button. It then selects "new bank" before
// connecting the handlers.
TFirstStart_F::TFirstStart_F(const QString& dataDir, QWidget* parent)
    : QDialog(parent), m_dataDir(dataDir) {
    setObjectName(QStringLiteral("FirstStart_F"));
    setWindowTitle(QStringLiteral("Welcome to Tolvane"));

    Intro_L = named(new QLabel(QStringLiteral("There is no question bank yet. Make a new one for "
                                              "your course, start with the demo course, or "
                                              "connect to your department's shared bank."),
                               this),
                    "Intro_L");
    Intro_L->setWordWrap(true);
    // Its text says where the chosen bank is kept (chooseKind).
    Folder_L = named(new QLabel(this), "Folder_L");
    Folder_L->setWordWrap(true);
    Folder_L->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The administrator's fields below belong to this choice; chooseKind enables them only while
    // it is checked.
    New_RBtn =
        named(new QRadioButton(QStringLiteral("A new, empty question bank"), this), "New_RBtn");
    Admin_Edit = named(new QLineEdit(this), "Admin_Edit");
    Password_Edit = named(new QLineEdit(this), "Password_Edit");
    Password_Edit->setEchoMode(QLineEdit::Password);
    Confirm_Edit = named(new QLineEdit(this), "Confirm_Edit");
    Confirm_Edit->setEchoMode(QLineEdit::Password);
    Demo_RBtn = named(new QRadioButton(QStringLiteral("The demo course"), this), "Demo_RBtn");
    Demo_L = named(new QLabel(QStringLiteral("Chapters, questions of every type and two saved "
                                             "papers. Log in as \"admin\" (password \"admin\") "
                                             "or \"%1\" (password \"%2\").")
                                  .arg(bank::demoLecturerName(), bank::demoLecturerPassword()),
                              this),
                   "Demo_L");
    Demo_L->setWordWrap(true);
    Server_RBtn = named(new QRadioButton(QStringLiteral("Connect to a department's bank"), this),
                        "Server_RBtn");
    Uri_Edit = named(new QLineEdit(this), "Uri_Edit");
    Uri_Edit->setPlaceholderText(
        QStringLiteral("postgresql://user@host/database?sslmode=verify-full"));
    ServerPassword_Edit = named(new QLineEdit(this), "ServerPassword_Edit");
    ServerPassword_Edit->setEchoMode(QLineEdit::Password);
    ServerPassword_Edit->setPlaceholderText(QStringLiteral("only if the server asks; never kept"));
    Server_L = named(new QLabel(QStringLiteral("A bank on the department's PostgreSQL server, "
                                               "shared by several lecturers. The address is "
                                               "tried before it is kept."),
                                this),
                     "Server_L");
    Server_L->setWordWrap(true);
    Status_L = named(new QLabel(this), "Status_L");
    Create_Btn = named(new QPushButton(QStringLiteral("Create"), this), "Create_Btn");
    // Pressing Enter anywhere in the dialog triggers Create, or Connect on the server route.
    Create_Btn->setDefault(true);
    Exit_Btn = named(new QPushButton(QStringLiteral("Cancel"), this), "Exit_Btn");

    auto* form = new QFormLayout;
    form->setContentsMargins(24, 0, 0, 0);
    form->addRow(QStringLiteral("Administrator's name"), Admin_Edit);
    form->addRow(QStringLiteral("Password"), Password_Edit);
    form->addRow(QStringLiteral("Password again"), Confirm_Edit);
    auto* demo = new QVBoxLayout;
    demo->setContentsMargins(24, 0, 0, 0);
    demo->addWidget(Demo_L);
    auto* server = new QFormLayout;
    server->setContentsMargins(24, 0, 0, 0);
    server->addRow(Server_L);
    server->addRow(QStringLiteral("Address (URI)"), Uri_Edit);
    server->addRow(QStringLiteral("Password for the trial"), ServerPassword_Edit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Status_L, 1);
    buttons->addWidget(Create_Btn);
    buttons->addWidget(Exit_Btn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Intro_L);
    layout->addWidget(Folder_L);
    layout->addSpacing(8);
    layout->addWidget(New_RBtn);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addWidget(Demo_RBtn);
    layout->addLayout(demo);
    layout->addSpacing(8);
    layout->addWidget(Server_RBtn);
    layout->addLayout(server);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // The button is checked before New_RBtnClick runs, so chooseKind sees "new bank" selected.
    // That call fills Folder_L's text and focuses Admin_Edit before the window is first shown.
    New_RBtn->setChecked(true);
    New_RBtnClick();
    // clicked fires only on user action, not when a button is checked in code, and the checked
    // flag it carries is ignored.
    connectHandler(New_RBtn, &QRadioButton::clicked, this, [this](bool) { New_RBtnClick(); });
    connectHandler(Demo_RBtn, &QRadioButton::clicked, this, [this](bool) { Demo_RBtnClick(); });
    connectHandler(Server_RBtn, &QRadioButton::clicked, this, [this](bool) { Server_RBtnClick(); });
    connectHandler(Create_Btn, &QPushButton::clicked, this, [this](bool) { Create_BtnClick(); });
    connectHandler(Exit_Btn, &QPushButton::clicked, this, [this](bool) { Exit_BtnClick(); });
    // A fixed width of 480, with the height the layout asks for.
    resize(480, sizeHint().height());
}

// The radio buttons share a parent and are exclusive, so one group is enabled at a time. It also
// updates the button caption and the place text to match.
void TFirstStart_F::chooseKind() {
    for (QLineEdit* edit : {Admin_Edit, Password_Edit, Confirm_Edit})
        edit->setEnabled(New_RBtn->isChecked());
    Demo_L->setEnabled(Demo_RBtn->isChecked());
    // An explicit initializer_list is needed because the members have different types (line edits
    // and a label), which a plain braced list cannot deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{Uri_Edit, ServerPassword_Edit, Server_L})
        w->setEnabled(Server_RBtn->isChecked());
    Create_Btn->setText(Server_RBtn->isChecked() ? QStringLiteral("Connect")
                                                 : QStringLiteral("Create"));
    // The place text is rebuilt on every switch, because the server route names the settings file
    // rather than the folder.
    Folder_L->setText(firstStartPlaceText(m_dataDir, Server_RBtn->isChecked()));
}

void TFirstStart_F::New_RBtnClick() {
    chooseKind();
    Admin_Edit->setFocus();
}

void TFirstStart_F::Demo_RBtnClick() {
    chooseKind();
}

void TFirstStart_F::Server_RBtnClick() {
    chooseKind();
    Uri_Edit->setFocus();
}

// The label and the wait cursor are painted through processEvents before the blocking trial
// starts. A std::exception is turned into problem text, so the cursor is restored and the window
// re-enabled on every path.
void TFirstStart_F::connectServer() {
    setEnabled(false);
    Status_L->setText(QStringLiteral("Trying the department's bank..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    QString problem;
    try {
        // The URI and the trial password are taken as typed; keepDepartmentBank trims the address
        // itself.
        problem = keepDepartmentBank(m_dataDir, Uri_Edit->text(), ServerPassword_Edit->text());
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    Status_L->clear();
    if (!problem.isEmpty()) {
        showMessage(problem, QStringLiteral("Department's bank"), MsgIcon::Error);
        // On failure the dialog stays open with the address ready to be corrected.
        Uri_Edit->setFocus();
        return;
    }
    // The password was for the trial: the login asks again if it must.
    ServerPassword_Edit->clear();
    // Accepted only when the address was kept in the settings file.
    accept();
}

// The server route leaves at once. Otherwise the options are filled for either the demo or a new
// bank, the folder is made, and then the bank is built.
void TFirstStart_F::Create_BtnClick() {
    if (Server_RBtn->isChecked()) {
        connectServer();
        return;
    }
    bank::MakeBankOptions options;
    options.dir = m_dataDir;
    options.officeProgram = m_officeProgram;
    // The demo needs no administrator, so the administrator's fields are not read at all.
    if (Demo_RBtn->isChecked()) {
        options.demo = true;
    } else {
        // Kept as typed, as the login compares it.
        const QString name = Admin_Edit->text();
        // The name is trimmed only to test for emptiness; the stored name keeps its spaces.
        if (name.trimmed().isEmpty()) {
            showMessage(QStringLiteral("Please enter the administrator's name."), kCaption,
                        MsgIcon::Warning);
            Admin_Edit->setFocus();
            return;
        }
        // An empty password is refused, so the administrator always has one.
        if (Password_Edit->text().isEmpty()) {
            showMessage(QStringLiteral("Please enter a password for the administrator."), kCaption,
                        MsgIcon::Warning);
            Password_Edit->setFocus();
            return;
        }
        // On a mismatch both fields are cleared and must be typed again from the start.
        if (Password_Edit->text() != Confirm_Edit->text()) {
            showMessage(QStringLiteral("The two passwords differ. Please type them again."),
                        kCaption, MsgIcon::Warning);
            Password_Edit->clear();
            Confirm_Edit->clear();
            Password_Edit->setFocus();
            return;
        }
        options.adminName = name;
        options.adminPassword = Password_Edit->text();
    }
    // The folder is made before the slow step, so a folder that cannot be made is reported at
    // once.
    if (!QDir().mkpath(m_dataDir)) {
        showMessage(QStringLiteral("Could not make the folder \"%1\".")
                        .arg(QDir::toNativeSeparators(m_dataDir)),
                    kCaption, MsgIcon::Error);
        return;
    }

    // The demo's documents are written by the office, which takes a while;
    // the window stays as it is until the bank is in place.
    setEnabled(false);
    Status_L->setText(options.demo ? QStringLiteral("Writing the demo course...")
                                   : QStringLiteral("Writing the question bank..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    // The Outcome is false on failure and carries the message to show. The window is re-enabled
    // before the check, so the user can retry after an error.
    const Outcome<bank::MakeBankResult> made = bank::makeBank(options);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    Status_L->clear();
    if (!made) {
        showMessage(made.message(), kCaption, MsgIcon::Error);
        return;
    }
    accept();
}

// Rejected: the caller sees that no bank was made.
void TFirstStart_F::Exit_BtnClick() {
    reject();
}

} // namespace tolvane
