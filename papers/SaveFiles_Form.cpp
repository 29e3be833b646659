/*
 * Asks where and in which formats to save papers, either through a dialog or through a function
 * set for tests. askSaveFiles checks the shared asker first. Only when the asker is empty does it
 * build TSaveFiles_F from the defaults, run it modally and read choice() after OK. The dialog's
 * fields start from the defaults, and Browse only replaces the folder text.
 */
#include "papers/SaveFiles_Form.h"

#include "core/Handler.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tolvane::papers {

namespace {

// The asker is a function-local static, so askSaveFiles and setSaveFilesAsker share one instance,
// created on first use.
SaveFilesAsker& asker() {
    static SaveFilesAsker a;
    return a;
}

// Each box gets the same name as its member, like the other controls the constructor makes.
QCheckBox* box(const char* name, const char* caption, bool on, QWidget* parent) {
    auto* b = new QCheckBox(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setChecked(on);
    return b;
}

} // namespace

TSaveFiles_F::TSaveFiles_F(const SaveFilesChoice& defaults, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSaveFiles_F"));
    setWindowTitle(QStringLiteral("Save Files"));
    Folder_Edit = new QLineEdit(defaults.folder, this);
    Folder_Edit->setObjectName(QStringLiteral("Folder_Edit"));
    Folder_Edit->setMinimumWidth(360);
    Browse_Btn = new QPushButton(QStringLiteral("Browse..."), this);
    Browse_Btn->setObjectName(QStringLiteral("Browse_Btn"));
    PDF_CB = box("PDF_CB", "PDF", defaults.pdf, this);
    ODT_CB = box("ODT_CB", "ODT", defaults.odt, this);
    DOCX_CB = box("DOCX_CB", "DOCX", defaults.docx, this);
    Answers_CB = box("Answers_CB", "Answers of every version", defaults.answers, this);
    Key_CB = box("Key_CB", "Key of all versions", defaults.key, this);
    Replace_CB = box("Replace_CB", "Replace files that exist", defaults.replace, this);

    auto* folder = new QHBoxLayout;
    folder->addWidget(Folder_Edit, 1);
    folder->addWidget(Browse_Btn);
    auto* formats = new QHBoxLayout;
    // Only the three format boxes share a row; the stretch keeps them at its left.
    for (QCheckBox* b : {PDF_CB, ODT_CB, DOCX_CB})
        formats->addWidget(b);
    formats->addStretch();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Folder:"), folder);
    form->addRow(QStringLiteral("Formats:"), formats);
    form->addRow(QString(), Answers_CB);
    form->addRow(QString(), Key_CB);
    form->addRow(QString(), Replace_CB);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connectHandler(Browse_Btn, &QPushButton::clicked, this, [this] { Browse_BtnClick(); });
}

SaveFilesChoice TSaveFiles_F::choice() const {
    SaveFilesChoice c;
    // The folder is trimmed, so blanks typed around a path are dropped; the boxes are read as they
    // stand.
    c.folder = Folder_Edit->text().trimmed();
    c.pdf = PDF_CB->isChecked();
    c.odt = ODT_CB->isChecked();
    c.docx = DOCX_CB->isChecked();
    c.answers = Answers_CB->isChecked();
    c.key = Key_CB->isChecked();
    c.replace = Replace_CB->isChecked();
    return c;
}

void TSaveFiles_F::Browse_BtnClick() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Save Files"), Folder_Edit->text());
    // An empty result means the chooser was cancelled, and the typed folder is kept.
    if (!folder.isEmpty())
        Folder_Edit->setText(folder);
}

std::optional<SaveFilesChoice> askSaveFiles(QWidget* parent, const SaveFilesChoice& defaults) {
    // A non-empty asker answers instead of the window, and its result, a cancel included, is
    // returned as it is.
    if (asker())
        return asker()(defaults);
    TSaveFiles_F window(defaults, parent);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.choice();
}

void setSaveFilesAsker(SaveFilesAsker a) {
    asker() = std::move(a);
}

} // namespace tolvane::papers
