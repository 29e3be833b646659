/*
 * Builds the dialog that gathers a SheetsChoice for answer sheets, turns a choice into a
 * SheetsRequest, and words the result once the sheets are written. The dialog is filled from the
 * defaults and keeps each widget's enabled state in step with the radio buttons and the score-box
 * check through showChoice. On accept, choice() reads the widgets back. askAnswerSheets answers
 * through a stored function instead of the window when one is set, so callers can get a choice
 * with no window shown. sheetsRequestOf keeps either the copies or the class list, never both, and
 * sheetsWrittenText counts distinct copies among the stored pages.
 */
#include "sheets/AnswerSheets_Form.h"

#include "core/Handler.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

namespace tolvane::sheets {

namespace {

// A function-local static, built on first use and shared by every call. An empty std::function
// tests false, which is how askAnswerSheets knows to fall back to the window.
SheetsAsker& asker() {
    static SheetsAsker a;
    return a;
}

} // namespace

TAnswerSheets_F::TAnswerSheets_F(const SheetsChoice& defaults, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAnswerSheets_F"));
    setWindowTitle(QStringLiteral("Answer Sheets"));
    Folder_Edit = new QLineEdit(defaults.folder, this);
    Folder_Edit->setObjectName(QStringLiteral("Folder_Edit"));
    Folder_Edit->setMinimumWidth(360);
    Browse_Btn = new QPushButton(QStringLiteral("Browse..."), this);
    Browse_Btn->setObjectName(QStringLiteral("Browse_Btn"));

    Copies_RB = new QRadioButton(QStringLiteral("Copies, taking the versions in turn:"), this);
    Copies_RB->setObjectName(QStringLiteral("Copies_RB"));
    Copies_SE = new QSpinBox(this);
    Copies_SE->setObjectName(QStringLiteral("Copies_SE"));
    // The lowest value is 1, not 0, so the window always names a number of copies. The request's 0
    // ("one of each version") cannot come from here. QSpinBox clamps a default outside the range
    // into it.
    Copies_SE->setRange(1, kMaxCopies);
    Copies_SE->setValue(defaults.copies);
    ClassList_RB = new QRadioButton(QStringLiteral("A sheet per student of a class list:"), this);
    ClassList_RB->setObjectName(QStringLiteral("ClassList_RB"));
    ClassList_RB->setToolTip(QStringLiteral(
        "A CSV file of lines id,name or id,name,version: each sheet has the student's name "
        "printed and ID marked."));
    ClassList_Edit = new QLineEdit(defaults.classList, this);
    ClassList_Edit->setObjectName(QStringLiteral("ClassList_Edit"));
    ClassListBrowse_Btn = new QPushButton(QStringLiteral("Browse..."), this);
    ClassListBrowse_Btn->setObjectName(QStringLiteral("ClassListBrowse_Btn"));
    (defaults.byClassList ? ClassList_RB : Copies_RB)->setChecked(true);

    Size_CBB = new QComboBox(this);
    Size_CBB->setObjectName(QStringLiteral("Size_CBB"));
    Size_CBB->addItem(QStringLiteral("A4"), QStringLiteral("a4"));
    Size_CBB->addItem(QStringLiteral("Letter"), QStringLiteral("letter"));
    // findData gives -1 when the default size is neither "a4" nor "letter". std::max turns that
    // into index 0, so an unknown size falls back to A4.
    Size_CBB->setCurrentIndex(std::max(0, Size_CBB->findData(defaults.size)));
    IdDigits_SE = new QSpinBox(this);
    IdDigits_SE->setObjectName(QStringLiteral("IdDigits_SE"));
    // As with copies, a default digit count outside the range is clamped by the spin box.
    IdDigits_SE->setRange(kMinIdDigits, kMaxIdDigits);
    IdDigits_SE->setValue(defaults.idDigits);
    Replace_CB = new QCheckBox(QStringLiteral("Replace files that exist"), this);
    Replace_CB->setObjectName(QStringLiteral("Replace_CB"));
    Replace_CB->setChecked(defaults.replace);
    ScoreBoxes_CB = new QCheckBox(QStringLiteral("Score boxes for written questions"), this);
    ScoreBoxes_CB->setObjectName(QStringLiteral("ScoreBoxes_CB"));
    ScoreBoxes_CB->setToolTip(
        QStringLiteral("A row of boxes from 0 to its mark per written question: the marker "
                       "ticks the mark earned, and reading the scans stores it."));
    ScoreBoxes_CB->setChecked(defaults.scoreBoxes);
    HalfMarks_CB = new QCheckBox(QStringLiteral("In half marks"), this);
    HalfMarks_CB->setObjectName(QStringLiteral("HalfMarks_CB"));
    HalfMarks_CB->setChecked(defaults.halfMarks);

    auto* folder = new QHBoxLayout;
    folder->addWidget(Folder_Edit, 1);
    folder->addWidget(Browse_Btn);
    auto* copies = new QHBoxLayout;
    copies->addWidget(Copies_RB);
    copies->addWidget(Copies_SE);
    copies->addStretch();
    auto* classList = new QHBoxLayout;
    classList->addWidget(ClassList_Edit, 1);
    classList->addWidget(ClassListBrowse_Btn);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Folder:"), folder);
    form->addRow(copies);
    form->addRow(ClassList_RB);
    form->addRow(QString(), classList);
    form->addRow(QStringLiteral("Paper size:"), Size_CBB);
    form->addRow(QStringLiteral("Student ID digits:"), IdDigits_SE);
    auto* score = new QHBoxLayout;
    score->addWidget(ScoreBoxes_CB);
    score->addWidget(HalfMarks_CB);
    score->addStretch();
    form->addRow(QString(), score);
    form->addRow(QString(), Replace_CB);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connectHandler(Browse_Btn, &QPushButton::clicked, this, [this] { Browse_BtnClick(); });
    connectHandler(ClassListBrowse_Btn, &QPushButton::clicked, this,
                   [this] { ClassListBrowse_BtnClick(); });
    // Only Copies_RB is connected because both radio buttons share this parent and are
    // auto-exclusive. Checking either one toggles Copies_RB, so showChoice runs in both cases.
    connect(Copies_RB, &QRadioButton::toggled, this, [this] { showChoice(); });
    connect(ScoreBoxes_CB, &QCheckBox::toggled, this, [this] { showChoice(); });
    // setChecked on the defaults ran before these connections existed. This first call makes the
    // enabled state match the defaults.
    showChoice();
}

// Widgets are disabled, not hidden, and choice() still reads all of them. Which of copies or class
// list counts is decided by byClassList in sheetsRequestOf.
void TAnswerSheets_F::showChoice() {
    const bool byList = ClassList_RB->isChecked();
    Copies_SE->setEnabled(!byList);
    ClassList_Edit->setEnabled(byList);
    ClassListBrowse_Btn->setEnabled(byList);
    HalfMarks_CB->setEnabled(ScoreBoxes_CB->isChecked());
}

SheetsChoice TAnswerSheets_F::choice() const {
    SheetsChoice c;
    c.folder = Folder_Edit->text().trimmed();
    c.byClassList = ClassList_RB->isChecked();
    c.copies = Copies_SE->value();
    c.classList = ClassList_Edit->text().trimmed();
    c.size = Size_CBB->currentData().toString();
    c.idDigits = IdDigits_SE->value();
    c.replace = Replace_CB->isChecked();
    c.scoreBoxes = ScoreBoxes_CB->isChecked();
    // A disabled HalfMarks_CB can still be checked, because showChoice only disables it. So half
    // marks count only together with score boxes.
    c.halfMarks = c.scoreBoxes && HalfMarks_CB->isChecked();
    return c;
}

void TAnswerSheets_F::Browse_BtnClick() {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Answer Sheets"),
                                                             Folder_Edit->text());
    // getExistingDirectory returns an empty string when the dialog is cancelled; the old folder
    // then stays.
    if (!folder.isEmpty())
        Folder_Edit->setText(folder);
}

void TAnswerSheets_F::ClassListBrowse_BtnClick() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Class List"), ClassList_Edit->text(),
                                     QStringLiteral("Class lists (*.csv *.txt);;All files (*)"));
    // As above: a cancelled file dialog leaves the previous class list in place.
    if (!file.isEmpty())
        ClassList_Edit->setText(file);
}

std::optional<SheetsChoice> askAnswerSheets(QWidget* parent, const SheetsChoice& defaults) {
    // With an asker set, its answer is returned as it is: no window is built and `parent` goes
    // unused.
    if (asker())
        return asker()(defaults);
    // The window lives on the stack. choice() copies its values out before it is destroyed on
    // return.
    TAnswerSheets_F window(defaults, parent);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.choice();
}

void setAnswerSheetsAsker(SheetsAsker a) {
    asker() = std::move(a);
}

SheetsRequest sheetsRequestOf(const SheetsChoice& choice, const QString& paper, int versions,
                              std::optional<bool> shuffleChoices) {
    SheetsRequest r;
    r.paper = paper;
    r.versions = versions;
    r.shuffleChoices = shuffleChoices;
    // Only one side is filled; the other keeps the request's default. For example, byClassList
    // with copies 30 gives students set to the path and copies 0.
    if (choice.byClassList)
        r.students = choice.classList;
    else
        r.copies = choice.copies;
    r.size = choice.size;
    r.idDigits = choice.idDigits;
    r.folder = choice.folder;
    r.overwrite = choice.replace;
    r.scoreBoxes = choice.scoreBoxes;
    // The same guard as in choice(), because a choice from the asker function never passes through
    // the window.
    r.halfMarks = choice.scoreBoxes && choice.halfMarks;
    return r;
}

QString sheetsWrittenText(const WrittenSheets& written) {
    // A copy can span several pages, so copies are counted as distinct copy numbers. Three copies
    // of two pages each give 6 pages but a set of 3: "3 copies (6 pages)".
    QSet<int> copies;
    for (const db::SheetPage& p : written.set.pages)
        copies.insert(p.copy);
    return QStringLiteral("Answer sheets for %1 copies (%2 pages) written:\n%3")
        .arg(copies.size())
        .arg(written.set.pages.size())
        .arg(written.pdf);
}

} // namespace tolvane::sheets
