/*
 * A modal options window with two pages, chosen by toolbar buttons because the tab bar is hidden.
 * The users page shows the users in a grid beside fields for changing the chosen user or adding
 * one. Each submit or delete reads the users again and checks and writes them inside one
 * transaction that holds the YH table; its messages are shown only after that transaction's block
 * ends. The database page writes a backup or restore request into set.ini, starts the backup
 * program and ends this one. The queries are opened only by FormShow, which runs on the first
 * showing.
 */
#include "options/Set_Form.h"

#include "core/About_Form.h"
#include "core/AppPaths.h"
#include "core/Handler.h"
#include "core/Messages.h"
#include "core/Session.h"
#include "core/Shell.h"
#include "db/DataModule.h"
#include "db/Passwords.h"
#include "db/Query.h"
#include "db/Saving.h"
#include "options/BFML_Form.h"
#include "options/BackupSettings.h"
#include "widgets/DataGrid.h"
#include "widgets/FlatButton.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace tolvane::options {

using widgets::TFlatButton;

namespace {

// This is the bank-file form of the grid query; FormShow joins it to the second part with a
// newline. Unlike the server form, it asks for no order.
const char kGridSql1[] = "SELECT A.UserName as UserName,B.QXM as Permission FROM YH AS A ";
const char kGridSql2[] = "INNER JOIN QX AS B ON A.QXID=B.QXID";
// The list keeps each permission's code with its name, so a user is stored
// with the code of the name chosen, whatever order the rows come in.
const char kPermissionSql[] = "SELECT QXID,QXM FROM QX";
// This gives one row per user with QXID 1, so administratorCount counts rows here. The server form
// returns the count itself in N.
const char kAdministratorsSql[] = "SELECT 1 FROM YH WHERE QXID=1";
// The same on a server: the users in the order they were stored, the
// permissions in the order of their codes, the grid's headers as spelled.
const char kServerGridSql[] = "SELECT A.UserName AS \"UserName\",B.QXM AS \"Permission\" FROM YH "
                              "AS A INNER JOIN QX AS B ON A.QXID=B.QXID ORDER BY A.rowid";
const char kServerPermissionSql[] = "SELECT QXID,QXM FROM QX ORDER BY rowid";
const char kServerAdministratorsSql[] = "SELECT COUNT(*) AS N FROM YH WHERE QXID=1";

// The minimum width is the caption's width plus 40 and the height is the font height plus 14. A
// caption 60 pixels wide gives a button at least 100 wide.
TFlatButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new TFlatButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter in a field must not press a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(caption) + 40);
    b->setMinimumHeight(b->fontMetrics().height() + 14);
    return b;
}

// The button is added to the bar here. The constructor puts the checkable ones into an exclusive
// group, so only one page button stays down.
QToolButton* makeToolButton(QToolBar* bar, const char* name, const QString& caption,
                            QStyle::StandardPixmap icon, bool checkable) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(bar->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCheckable(checkable);
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(caption) + 24);
    bar->addWidget(b);
    return b;
}

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLineEdit* makePasswordEdit(QWidget* parent, const char* name) {
    QLineEdit* e = makeEdit(parent, name);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    return e;
}

} // namespace

// Every widget is built before the handlers are connected, because the connections name widgets
// made by buildUsersPage and buildDatabasePage. No query is opened here.
TSet_F::TSet_F(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Set_F"));
    setWindowTitle(QStringLiteral("Programme options"));

    // YH_ADOQ feeds the grid. YH_ADOT is read again by openUsers before each lookup, so a change
    // is judged by freshly read rows rather than by what the grid shows.
    YH_ADOQ = new db::Query(&db::bank(), this);
    YH_ADOQ->setObjectName(QStringLiteral("YH_ADOQ"));
    YH_ADOT = new db::Query(&db::bank(), this);
    YH_ADOT->setObjectName(QStringLiteral("YH_ADOT"));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    YHGL_TBtn = makeToolButton(ToolBar1, "YHGL_TBtn", QStringLiteral("Users"),
                               QStyle::SP_DirHomeIcon, true);
    SJKGL_TBtn = makeToolButton(ToolBar1, "SJKGL_TBtn", QStringLiteral("Database"),
                                QStyle::SP_DialogSaveButton, true);
    ToolBar1->addSeparator();
    ToolButton4 = makeToolButton(ToolBar1, "ToolButton4", QStringLiteral("Help"),
                                 QStyle::SP_MessageBoxQuestion, false);
    ToolButton5 = makeToolButton(ToolBar1, "ToolButton5", QStringLiteral("About"),
                                 QStyle::SP_MessageBoxInformation, false);
    // Checking one page button unchecks the other. Help and About stay outside the group as plain
    // buttons.
    m_toolGroup = new QButtonGroup(this);
    m_toolGroup->setExclusive(true);
    m_toolGroup->addButton(YHGL_TBtn);
    m_toolGroup->addButton(SJKGL_TBtn);
    YHGL_TBtn->setChecked(true);

    Set_PC = new QTabWidget(this);
    Set_PC->setObjectName(QStringLiteral("Set_PC"));
    YHGL_TS = new QWidget;
    YHGL_TS->setObjectName(QStringLiteral("YHGL_TS"));
    SJKGL_TS = new QWidget;
    SJKGL_TS->setObjectName(QStringLiteral("SJKGL_TS"));
    Set_PC->addTab(YHGL_TS, QStringLiteral("Users"));
    Set_PC->addTab(SJKGL_TS, QStringLiteral("Database"));
    buildUsersPage();
    buildDatabasePage();

    Exit_FBtn = makeButton(this, "Exit_FBtn", QStringLiteral("Close"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Exit_FBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(ToolBar1);
    layout->addWidget(Set_PC, 1);
    layout->addLayout(bottom);
    resize(640, 520);

    connectHandler(YHGL_TBtn, &QToolButton::clicked, this, [this] { YHGL_TBtnClick(); });
    connectHandler(SJKGL_TBtn, &QToolButton::clicked, this, [this] { SJKGL_TBtnClick(); });
    connectHandler(ToolButton4, &QToolButton::clicked, this, [this] { ToolButton4Click(); });
    connectHandler(ToolButton5, &QToolButton::clicked, this, [this] { ToolButton5Click(); });
    connectHandler(YHXX_DBG, &widgets::TDBGrid::mouseUp, this, [this] { YHXX_DBGMouseUp(); });
    connectHandler(XG_FRBtn, &QRadioButton::clicked, this, [this] { XG_FRBtnClick(); });
    connectHandler(TJ_FRBtn, &QRadioButton::clicked, this, [this] { TJ_FRBtnClick(); });
    connectHandler(Run_FBtn, &TFlatButton::clicked, this, [this] { Run_FBtnClick(); });
    connectHandler(Del_FBtn, &TFlatButton::clicked, this, [this] { Del_FBtnClick(); });
    connectHandler(Exit_FBtn, &TFlatButton::clicked, this, [this] { Exit_FBtnClick(); });
    connectHandler(LJ_FBtn, &TFlatButton::clicked, this, [this] { LJ_FBtnClick(); });
    connectHandler(BF_FRBtn, &QRadioButton::clicked, this, [this] { BF_FRBtnClick(); });
    connectHandler(HY_FRBtn, &QRadioButton::clicked, this, [this] { HY_FRBtnClick(); });
    connectHandler(FlatButton1, &TFlatButton::clicked, this, [this] { FlatButton1Click(); });
}

TSet_F::~TSet_F() {
    FormDestroy();
}

void TSet_F::buildUsersPage() {
    YHXX_DBG = new widgets::TDBGrid(YHGL_TS);
    YHXX_DBG->setObjectName(QStringLiteral("YHXX_DBG"));
    YHXX_DBG->horizontalHeader()->setStretchLastSection(true);
    YHXX_DBG->setQuery(YH_ADOQ);

    XG_FRBtn = new QRadioButton(QStringLiteral("Change User Info"), YHGL_TS);
    XG_FRBtn->setObjectName(QStringLiteral("XG_FRBtn"));
    TJ_FRBtn = new QRadioButton(QStringLiteral("Add New User"), YHGL_TS);
    TJ_FRBtn->setObjectName(QStringLiteral("TJ_FRBtn"));
    // The window starts in change mode, so the fields show the chosen user rather than a blank
    // form.
    XG_FRBtn->setChecked(true);

    YHM_FE = makeEdit(YHGL_TS, "YHM_FE");
    QX_FCB = new QComboBox(YHGL_TS);
    QX_FCB->setObjectName(QStringLiteral("QX_FCB"));
    QX_FCB->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    MM_FE = makePasswordEdit(YHGL_TS, "MM_FE");
    QRMM_FE = makePasswordEdit(YHGL_TS, "QRMM_FE");
    Label6 = new QLabel(QStringLiteral("If no change in PW please keep the above blank."), YHGL_TS);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setStyleSheet(QStringLiteral("color: red;"));
    Label6->setWordWrap(true);

    Run_FBtn = makeButton(YHGL_TS, "Run_FBtn", QStringLiteral("Submit"));
    Del_FBtn = makeButton(YHGL_TS, "Del_FBtn", QStringLiteral("Delete"));

    auto* modes = new QHBoxLayout;
    modes->addWidget(XG_FRBtn);
    modes->addSpacing(16);
    modes->addWidget(TJ_FRBtn);
    modes->addStretch();

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(QStringLiteral("User Name:"), YHM_FE);
    form->addRow(QStringLiteral("Permission:"), QX_FCB);
    form->addRow(QStringLiteral("Password:"), MM_FE);
    form->addRow(QStringLiteral("Confirm PW:"), QRMM_FE);
    form->addRow(QString(), Label6);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Run_FBtn);
    buttons->addWidget(Del_FBtn);

    auto* details = new QVBoxLayout;
    details->addLayout(modes);
    details->addLayout(form);
    details->addStretch();
    details->addLayout(buttons);

    auto* layout = new QHBoxLayout(YHGL_TS);
    layout->addWidget(YHXX_DBG, 1);
    layout->addSpacing(8);
    layout->addLayout(details, 1);
}

// The path field sits inside a disabled frame, so it can change only through the chooser opened by
// LJ_FBtn, which is handed the field.
void TSet_F::buildDatabasePage() {
    auto* pathBox = new QGroupBox(QStringLiteral("Backup Path:"), SJKGL_TS);
    LJ_P = new QFrame(pathBox);
    LJ_P->setObjectName(QStringLiteral("LJ_P"));
    LJ_FE = makeEdit(LJ_P, "LJ_FE");
    // Read-only by its disabled panel, yet as legible as any other field.
    QPalette legible = LJ_FE->palette();
    legible.setColor(QPalette::Disabled, QPalette::Text,
                     legible.color(QPalette::Active, QPalette::Text));
    LJ_FE->setPalette(legible);
    auto* panelLayout = new QHBoxLayout(LJ_P);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(LJ_FE);
    LJ_P->setEnabled(false);
    LJ_FBtn = makeButton(pathBox, "LJ_FBtn", QStringLiteral(">>>"));
    auto* pathLayout = new QHBoxLayout(pathBox);
    pathLayout->addWidget(new QLabel(QStringLiteral("Current Path:"), pathBox));
    pathLayout->addWidget(LJ_P, 1);
    pathLayout->addWidget(LJ_FBtn);

    auto* operationBox = new QGroupBox(QStringLiteral("Operation:"), SJKGL_TS);
    BF_FRBtn = new QRadioButton(QStringLiteral("Backup Database"), operationBox);
    BF_FRBtn->setObjectName(QStringLiteral("BF_FRBtn"));
    HY_FRBtn = new QRadioButton(QStringLiteral("Restore Database"), operationBox);
    HY_FRBtn->setObjectName(QStringLiteral("HY_FRBtn"));
    BF_FRBtn->setChecked(true);
    auto* operationLayout = new QHBoxLayout(operationBox);
    operationLayout->addWidget(BF_FRBtn);
    operationLayout->addSpacing(16);
    operationLayout->addWidget(HY_FRBtn);
    operationLayout->addStretch();

    auto* timeBox = new QGroupBox(QStringLiteral("Time:"), SJKGL_TS);
    SJD_FCB = new QComboBox(timeBox);
    SJD_FCB->setObjectName(QStringLiteral("SJD_FCB"));
    SJD_FCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SJD_FCB->setMinimumContentsLength(24);
    // The list stays disabled while Backup is chosen; HY_FRBtnClick enables it.
    SJD_FCB->setEnabled(false);
    auto* timeLayout = new QHBoxLayout(timeBox);
    timeLayout->addWidget(SJD_FCB, 1);

    FlatButton1 = makeButton(SJKGL_TS, "FlatButton1", QStringLiteral("Execute"));
    auto* run = new QHBoxLayout;
    run->addStretch();
    run->addWidget(FlatButton1);

    auto* layout = new QVBoxLayout(SJKGL_TS);
    layout->addWidget(pathBox);
    layout->addWidget(operationBox);
    layout->addWidget(timeBox);
    layout->addStretch();
    layout->addLayout(run);
}

// FormShow runs only on the first showing. A later showing must not run it again, because each run
// appends every permission to QX_FCB once more.
void TSet_F::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        runHandler([this] { FormShow(); });
    }
}

void TSet_F::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    FormClose();
}

// The page is chosen only by the toolbar buttons. Then the grid is opened, the permission list is
// filled, the chosen user is shown and the users are read into YH_ADOT.
void TSet_F::FormShow() {
    Set_PC->tabBar()->hide();
    Set_PC->setCurrentWidget(YHGL_TS);

    YH_ADOQ->close();
    YH_ADOQ->setSql(db::Sql{QString::fromLatin1(kGridSql1) + '\n' + QString::fromLatin1(kGridSql2),
                            QString::fromLatin1(kServerGridSql)});
    YH_ADOQ->open();

    {
        // The query is scoped to this block, so it is gone once the list is filled.
        db::Query permissions(&db::bank());
        permissions.setSql(db::Sql{QString::fromLatin1(kPermissionSql),
                                   QString::fromLatin1(kServerPermissionSql)});
        permissions.open();
        // Each item's text is the name QXM and its data the code QXID. input() reads the code
        // back, so the code stored matches the name chosen.
        for (; !permissions.eof(); permissions.next())
            QX_FCB->addItem(permissions.fieldText(QStringLiteral("QXM")),
                            permissions.fieldInt(QStringLiteral("QXID")));
    }

    // This must come after the list is filled: findText in an empty list gives -1 and would leave
    // no permission chosen.
    showChosenUser();
    openUsers(*YH_ADOT);
}

void TSet_F::FormClose() {
    // The owner destroys the window once its modal showing returns.
}

// This also runs from the destructor, so neither query stays open on the bank after the window is
// gone.
void TSet_F::FormDestroy() {
    YH_ADOQ->close();
    YH_ADOT->close();
}

void TSet_F::YHGL_TBtnClick() {
    YHGL_TBtn->setChecked(true);
    Set_PC->setCurrentWidget(YHGL_TS);
}

void TSet_F::YHXX_DBGMouseUp() {
    showChosenUser();
}

void TSet_F::XG_FRBtnClick() {
    showChosenUser();
}

// Add mode frees the name field, which change mode keeps disabled, and enables the passwords on
// emptied fields.
void TSet_F::TJ_FRBtnClick() {
    clearFields();
    YHM_FE->setEnabled(true);
    setPasswordsEnabled(true);
}

// Column 0 of the grid's chosen row is the user name and column 1 the permission name. The name
// field is disabled because the name is what Run_FBtnClick looks the user up by.
void TSet_F::showChosenUser() {
    const QString name = YHXX_DBG->selectedText(0);
    YHM_FE->setText(name);
    YHM_FE->setEnabled(false);
    QX_FCB->setCurrentIndex(QX_FCB->findText(YHXX_DBG->selectedText(1)));
    // Exact: only the account logged in may have its password changed here.
    setPasswordsEnabled(name == CurrentUserName);
}

void TSet_F::setPasswordsEnabled(bool enabled) {
    // A password typed for one user must never be given to another chosen
    // afterwards: disabled fields hold nothing.
    if (!enabled) {
        MM_FE->clear();
        QRMM_FE->clear();
    }
    MM_FE->setEnabled(enabled);
    QRMM_FE->setEnabled(enabled);
}

// A current index of -1 leaves no permission chosen, so input() then gives a permission of -1.
void TSet_F::clearFields() {
    YHM_FE->clear();
    QX_FCB->setCurrentIndex(-1);
    MM_FE->clear();
    QRMM_FE->clear();
}

// Reopening re-reads the grid's rows. With a null name nothing is selected afterwards. Otherwise
// the first row whose column 0 reads the name is selected; if none does, the selection stays as
// reopening left it.
void TSet_F::reloadGrid(const QString& name) {
    YH_ADOQ->close();
    YH_ADOQ->open();
    if (name.isNull())
        return;
    // The grid stays on the user just worked on, so that "Delete" means the
    // user the fields show.
    for (int row = 0; row < YH_ADOQ->recordCount(); ++row)
        if (db::Query::displayText(YH_ADOQ->value(row, 0)) == name) {
            YHXX_DBG->setSelectedRow(row);
            break;
        }
}

// The permission is -1 when none is chosen; otherwise it is the QXID stored with the chosen item,
// not its position in the list.
UserInput TSet_F::input() const {
    UserInput in;
    in.name = YHM_FE->text();
    in.permission = QX_FCB->currentIndex() < 0 ? -1 : QX_FCB->currentData().toInt();
    in.password = MM_FE->text();
    in.confirmation = QRMM_FE->text();
    return in;
}

int TSet_F::administratorCount() const {
    db::Query administrators(&db::bank());
    // A bank file's rows are counted as read; a server counts them itself.
    administrators.setSql(db::Sql{QString::fromLatin1(kAdministratorsSql),
                                  QString::fromLatin1(kServerAdministratorsSql)});
    administrators.open();
    // On a server the one row's N is the count. In a bank file the query yields one row per
    // administrator, so two administrators give a recordCount of 2.
    return db::bank().isServer() ? int(administrators.fieldInt(QStringLiteral("N")))
                                 : administrators.recordCount();
}

// Returns whether the action must stop. None shows nothing and returns false. Any other refusal
// shows its message, and differing passwords also empty both password fields so they are typed
// again.
bool TSet_F::refuse(UserRefusal refusal) {
    if (refusal == UserRefusal::None)
        return false;
    const UserMessage m = refusalMessage(refusal);
    showMessage(m.text, m.caption, MsgIcon::Error);
    if (refusal == UserRefusal::PasswordsDiffer) {
        MM_FE->clear();
        QRMM_FE->clear();
    }
    return true;
}

// Ends the transaction either way. write returning true commits and gives an empty string. false
// rolls back and gives the row-gone text. A DbError rolls back and gives the bank's text, except a
// lost connection, which is rethrown after the rollback.
QString TSet_F::writeUser(db::SaveTransaction& saving, const std::function<bool()>& write) {
    try {
        if (!write()) {
            saving.rollback();
            return QStringLiteral("The user's row is no longer in the bank.");
        }
        saving.commit();
    } catch (const db::DbError& e) {
        saving.rollback();
        // A lost connection is said as such by the window's error box.
        if (e.reason() == db::DbError::Reason::ConnectionLost)
            throw;
        // An error with no text of its own is still reported, with a general message.
        return e.text().isEmpty() ? QStringLiteral("The bank refused the row.") : e.text();
    }
    return QString();
}

// In change mode, differing passwords stop here before the users are read. Otherwise the input
// goes whole to checkNewUser or checkChangedUser inside the transaction.
void TSet_F::Run_FBtnClick() {
    const UserInput in = input();
    if (!TJ_FRBtn->isChecked() && in.password != in.confirmation) {
        refuse(UserRefusal::PasswordsDiffer);
        return;
    }
    // The hash takes a noticeable moment: made before the user table is
    // held, and only for a password that is to be stored. A null one keeps
    // the stored password.
    QString passwordHash;
    // An empty password, or one that differs from its confirmation (possible only when adding),
    // leaves passwordHash null.
    if (!in.password.isEmpty() && in.password == in.confirmation)
        passwordHash = db::passwords::hash(in.password);
    // The users are shared with every other administrator of the bank: they
    // are read again, and checked and written in one transaction that holds
    // the user table, so that what the checks found still holds when the
    // row is written. Nothing is shown while it is held.
    UserRefusal refusal = UserRefusal::None;
    bool written = false;
    QString failure;
    {
        db::Connection& bank = *YH_ADOT->connection();
        db::SaveTransaction saving(bank, {QStringLiteral("YH")});
        // The users are read only after the hold on YH is taken. findUser, the administrator count
        // and the checks then see rows no other administrator can change until the write ends.
        openUsers(*YH_ADOT);
        const int administrators = administratorCount();
        if (TJ_FRBtn->isChecked()) {
            // findUser gives a row of 0 or more when the name is already stored, so checkNewUser
            // is told whether the new name is a duplicate.
            refusal = checkNewUser(in, findUser(*YH_ADOT, in.name) >= 0);
            if (refusal == UserRefusal::None) {
                // insertUser returns nothing, so this write always reports true; only a thrown
                // DbError makes the addition fail.
                failure = writeUser(saving, [&] {
                    insertUser(bank, in.name, passwordHash, in.permission);
                    return true;
                });
                written = failure.isEmpty();
            }
        } else {
            // In change mode the name comes from the disabled field, which is the user chosen in
            // the grid.
            const int row = findUser(*YH_ADOT, in.name);
            if (row < 0) {
                // No user chosen: nothing to change. One chosen that is
                // gone: another administrator removed it meanwhile.
                if (in.name.isEmpty())
                    return;
                failure = gone(in.name);
            } else {
                YH_ADOT->setCurrentRow(row);
                // The check is given the QXID read under the hold, not the grid's permission name,
                // together with the fresh administrator count.
                const int stored = static_cast<int>(YH_ADOT->fieldInt(QStringLiteral("QXID")));
                refusal = checkChangedUser(in, stored, administrators);
                if (refusal == UserRefusal::None) {
                    // The key comes from the row read under the hold. changeUser's result becomes
                    // the write's, so false gives the message that the row is no longer in the
                    // bank.
                    const qint64 key = userKey(*YH_ADOT);
                    failure = writeUser(
                        saving, [&] { return changeUser(bank, key, passwordHash, in.permission); });
                    written = failure.isEmpty();
                }
            }
        }
    }

    // The refusal is shown only now, after the block has ended the transaction.
    if (refuse(refusal))
        return;
    // After an addition the grid reloads with nothing chosen and the fields are emptied. After a
    // change, whether or not it succeeded, the grid stays on the user shown.
    if (TJ_FRBtn->isChecked()) {
        if (!written) {
            showMessage(QStringLiteral("Error: User information could not be added!\n\n") + failure,
                        QStringLiteral("Error"), MsgIcon::Error);
            return;
        }
        showMessage(QStringLiteral("User information added successfully!"),
                    QStringLiteral("Successful"), MsgIcon::Information);
        reloadGrid();
        clearFields();
        return;
    }
    if (!written) {
        showMessage(QStringLiteral("Error: User information could not be modified!\n\n") + failure,
                    QStringLiteral("Error"), MsgIcon::Error);
        reloadGrid(in.name);
        return;
    }
    showMessage(QStringLiteral("User information modified successfully!"),
                QStringLiteral("Successful"), MsgIcon::Information);
    reloadGrid(in.name);
}

void TSet_F::Del_FBtnClick() {
    const QString name = YHXX_DBG->selectedText(0);
    // The grid's chosen name is compared here, not the field's. The account logged in is never
    // deleted.
    if (name == CurrentUserName) {
        showMessage(QStringLiteral("Error: Cannot delete current user!"), QStringLiteral("Error"),
                    MsgIcon::Error);
        return;
    }
    // A first check with what is shown, so that the last administrator is
    // refused before the question; the deletion checks again below.
    {
        // This lookup uses YH_ADOT as last read, without the hold. If the name is not found there,
        // the question is still asked and the check under the hold decides.
        const int row = findUser(*YH_ADOT, name);
        if (row >= 0) {
            YH_ADOT->setCurrentRow(row);
            const int stored = static_cast<int>(YH_ADOT->fieldInt(QStringLiteral("QXID")));
            if (refuse(checkDeletion(stored, administratorCount())))
                return;
        }
    }
    if (showMessage(QStringLiteral("Warning: Deletion is non-restorable. Confirm deletion?"),
                    QStringLiteral("Confirm deletion"), MsgIcon::Warning,
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    UserRefusal refusal = UserRefusal::None;
    bool found = false;
    bool deleted = false;
    {
        // The same checks are repeated under the hold, because another administrator may have
        // changed the users while the question was open.
        db::SaveTransaction saving(*YH_ADOT->connection(), {QStringLiteral("YH")});
        openUsers(*YH_ADOT);
        const int row = findUser(*YH_ADOT, name);
        found = row >= 0;
        if (found) {
            YH_ADOT->setCurrentRow(row);
            const int stored = static_cast<int>(YH_ADOT->fieldInt(QStringLiteral("QXID")));
            refusal = checkDeletion(stored, administratorCount());
            if (refusal == UserRefusal::None) {
                const qint64 key = userKey(*YH_ADOT);
                // deleted is true only when writeUser returns an empty string, that is, when
                // deleteUser returned true and the commit was reached.
                deleted = writeUser(saving, [&] {
                              return deleteUser(*YH_ADOT->connection(), key);
                          }).isEmpty();
            }
        }
    }
    if (refuse(refusal))
        return;
    // There are three outcomes. If the user was gone, the grid reloads unselected. If it was
    // deleted, the grid also reloads unselected. If the deletion failed, the grid stays on the
    // name.
    if (!found) {
        showMessage(gone(name), QStringLiteral("Error"), MsgIcon::Error);
        reloadGrid();
    } else if (deleted) {
        showMessage(QStringLiteral("User deletion successful!"), QStringLiteral("Successful"),
                    MsgIcon::Information);
        reloadGrid();
    } else {
        showMessage(QStringLiteral("Unknown Error: User deletion failed!"), QStringLiteral("Error"),
                    MsgIcon::Error);
        reloadGrid(name);
    }
    // This is reached after every confirmed deletion that was not refused, so the fields never
    // keep a user that may no longer be listed.
    clearFields();
}

QString TSet_F::gone(const QString& name) {
    return QStringLiteral("The user \"%1\" no longer exists: another administrator has removed "
                          "it.")
        .arg(name);
}

void TSet_F::ToolButton4Click() {
    openHelpFile();
}

// The About window is shown modally and destroyed when its showing ends.
void TSet_F::ToolButton5Click() {
    auto about = std::make_unique<TAbout_F>(nullptr);
    about->exec();
}

void TSet_F::Exit_FBtnClick() {
    close();
}

// Each visit resets the page: Backup is chosen, the time list is disabled, and the path and labels
// are read again from set.ini.
void TSet_F::SJKGL_TBtnClick() {
    SJKGL_TBtn->setChecked(true);
    Set_PC->setCurrentWidget(SJKGL_TS);
    BF_FRBtn->setChecked(true);
    BF_FRBtnClick();

    const QString dataDir = AppPaths::dataDir();
    IniFile ini(AppPaths::settingsFileIn(dataDir));
    const bool setDefault = ini.value(backupini::kSection, backupini::kBackupPath).isEmpty();
    const QString path = backupini::backupPath(ini, dataDir);
    LJ_FE->setText(path);

    SJD_FCB->clear();
    SJD_FCB->addItems(backupini::labels(ini));
    // The first label is chosen, or none when the list is empty; FlatButton1Click refuses a
    // restore with none chosen.
    SJD_FCB->setCurrentIndex(SJD_FCB->count() > 0 ? 0 : -1);

    // While BakPath is empty, the default path shown is written into set.ini, so from then on
    // set.ini names that folder.
    if (setDefault)
        ini.write(backupini::kSection, backupini::kBackupPath, path);
}

// The chooser is handed the path field and is destroyed when its modal showing ends.
void TSet_F::LJ_FBtnClick() {
    auto chooser = std::make_unique<TBFML_F>(LJ_FE, this);
    chooser->exec();
}

void TSet_F::BF_FRBtnClick() {
    SJD_FCB->setEnabled(false);
}

void TSet_F::HY_FRBtnClick() {
    SJD_FCB->setEnabled(true);
}

// The request goes into set.ini: CZ 0 for a backup, or CZ 1 with RQ set to the chosen label for a
// restore. The backup program is then started and this one ends. Cancelling either question writes
// nothing.
void TSet_F::FlatButton1Click() {
    IniFile ini(AppPaths::settingsFileIn(AppPaths::dataDir()));
    if (BF_FRBtn->isChecked()) {
        if (showMessage(
                QStringLiteral("To ensure correct backup programme must be closed, confirm"),
                QStringLiteral("Confirm backup"), MsgIcon::Information,
                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        ini.write(backupini::kSection, backupini::kOperation, QStringLiteral("0"));
    } else {
        // Ending the programme for a restore of nothing would only lose the
        // lecturer's session.
        if (SJD_FCB->currentIndex() < 0) {
            showMessage(QStringLiteral("Error: Please select the backup to restore!"),
                        QStringLiteral("Information incomplete"), MsgIcon::Error);
            return;
        }
        if (showMessage(
                QStringLiteral("To ensure correct restoration programme must be closed, confirm?"),
                QStringLiteral("Confirm restoration"), MsgIcon::Information,
                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        // RQ receives the label exactly as the list shows it, from the bakupdian entries read when
        // the page was opened.
        ini.write({{backupini::kSection, backupini::kOperation, QStringLiteral("1")},
                   {backupini::kSection, backupini::kRestoreLabel, SJD_FCB->currentText()}});
    }
    launchBackupProgram();
}

// The request is already in set.ini when the start is tried. If starting fails, the request stays
// there and this program keeps running. The program gets han_backup as its only argument.
bool TSet_F::launchBackupProgram() {
    const QString program = AppPaths::exeDir() + QStringLiteral("BackUp.exe");
    if (!startDetached(program, {QStringLiteral("han_backup")})) {
        // Ending now would leave the lecturer with neither the programme nor
        // the backup.
        showMessage(QStringLiteral("Error: The backup programme \"%1\" could not be started!")
                        .arg(QDir::toNativeSeparators(program)),
                    QStringLiteral("Error"), MsgIcon::Error);
        return false;
    }
    terminateApplication();
    return true;
}

} // namespace tolvane::options
