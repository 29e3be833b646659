/*
 * A dialog for exporting the bank's questions: the user ticks chapters in a check tree, picks
 * Moodle XML or GIFT, and names a target file. The constructor fills the tree from the bank
 * connection and ticks every node. Changing the format swaps the file suffix and allows embedding
 * only for Moodle XML. On Export, chosenChapters() turns the tick states into a chapter filter,
 * exchange::exportBank() builds the data from the bank and its documents, and the result is
 * written through WholeFile and committed before a shortened report is shown and the dialog is
 * accepted.
 */
#include "bank/Export_Form.h"

#include "bank/FormParts.h"
#include "core/FileChooser.h"
#include "core/Handler.h"
#include "core/MessageText.h"
#include "core/Messages.h"
#include "core/WholeFile.h"
#include "db/DataModule.h"
#include "db/Query.h"
#include "exchange/BankExchange.h"
#include "widgets/ChapterTree.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace tolvane::bank {

TExport_Form::TExport_Form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Export_Form"));
    setWindowTitle(QStringLiteral("Export Questions"));

    ZJ_CT = new widgets::TCheckTree(this);
    ZJ_CT->setObjectName(QStringLiteral("ZJ_CT"));
    ZJ_CT->setHeaderHidden(true);
    // With no data module the tree stays empty; chosenChapters() then reports neither a selection
    // nor "none", so Export is not blocked by the chapter check.
    if (db::Connection* c = bankConnection()) {
        db::Query table(c);
        widgets::buildChapterTrees(table, {ZJ_CT});
    }
    // Starting fully ticked means an untouched dialog exports everything, which chosenChapters()
    // passes on as an empty filter.
    ZJ_CT->SetAllStates(widgets::csChecked);
    ZJ_CT->expandAll();

    Moodle_RadioButton = new QRadioButton(QStringLiteral("Moodle XML"), this);
    Moodle_RadioButton->setObjectName(QStringLiteral("Moodle_RadioButton"));
    Gift_RadioButton = new QRadioButton(QStringLiteral("GIFT"), this);
    Gift_RadioButton->setObjectName(QStringLiteral("Gift_RadioButton"));
    auto* group = new QButtonGroup(this);
    group->addButton(Moodle_RadioButton);
    group->addButton(Gift_RadioButton);
    Moodle_RadioButton->setChecked(true);
    Embed_CheckBox = new QCheckBox(QStringLiteral("Embed the quoted documents"), this);
    Embed_CheckBox->setObjectName(QStringLiteral("Embed_CheckBox"));
    Embed_CheckBox->setChecked(true);

    File_Edit = makeEdit(this, "File_Edit");
    Browse_Btn = makeButton(this, "Browse_Btn", QStringLiteral("Browse..."));
    Export_Btn = makeButton(this, "Export_Btn", QStringLiteral("Export"));
    Close_Btn = makeButton(this, "Close_Btn", QStringLiteral("Close"));

    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(QStringLiteral("Format:"), this));
    formatRow->addWidget(Moodle_RadioButton);
    formatRow->addWidget(Gift_RadioButton);
    formatRow->addStretch(1);
    formatRow->addWidget(Embed_CheckBox);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File:"), this));
    fileRow->addWidget(File_Edit, 1);
    fileRow->addWidget(Browse_Btn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Export_Btn);
    buttons->addWidget(Close_Btn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Chapters to export:"), this));
    layout->addWidget(ZJ_CT, 1);
    layout->addLayout(formatRow);
    layout->addLayout(fileRow);
    layout->addLayout(buttons);

    connectHandler(Browse_Btn, &QPushButton::clicked, this, [this] { Browse_BtnClick(); });
    connectHandler(Export_Btn, &QPushButton::clicked, this, [this] { Export_BtnClick(); });
    connectHandler(Close_Btn, &QPushButton::clicked, this, [this] { close(); });
    // Only the GIFT button's toggled signal is connected: the two buttons share an exclusive
    // group, so it fires on every switch in either direction.
    connectHandler(Gift_RadioButton, &QRadioButton::toggled, this, [this] { FormatChange(); });
    resize(560, 600);
}

// The new suffix follows the checked button, and any path already typed keeps its folder and base
// name. For example, "out/bank.v2.xml" becomes "out/bank.v2.gift", and a bare "bank.xml" becomes
// "./bank.gift", because QFileInfo::path() gives ".".
void TExport_Form::FormatChange() {
    // GIFT carries no documents.
    Embed_CheckBox->setEnabled(Moodle_RadioButton->isChecked());
    const QString file = File_Edit->text();
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    const QString suffix =
        Gift_RadioButton->isChecked() ? QStringLiteral(".gift") : QStringLiteral(".xml");
    File_Edit->setText(info.path() + '/' + info.completeBaseName() + suffix);
}

void TExport_Form::Browse_BtnClick() {
    const bool gift = Gift_RadioButton->isChecked();
    // The suggested name is the current text, or questions.gift / questions.xml when the field is
    // empty. A cancelled dialog returns an empty path and leaves the field unchanged.
    const QString path = chooseFile(
        this, {QStringLiteral("Export Questions"),
               gift ? QStringLiteral("GIFT (*.gift *.txt)") : QStringLiteral("Moodle XML (*.xml)"),
               File_Edit->text().isEmpty()
                   ? (gift ? QStringLiteral("questions.gift") : QStringLiteral("questions.xml"))
                   : File_Edit->text(),
               true});
    if (!path.isEmpty())
        File_Edit->setText(path);
}

// Walks every item at every depth and collects the column-0 text of the fully checked ones; any
// other state, partial included, clears "all". An empty list means no filter. Example: with three
// items and two ticked, it returns those two texts and *none is false; with none ticked in a
// non-empty tree, *none is true.
QStringList TExport_Form::chosenChapters(bool* none) const {
    QStringList texts;
    bool all = true;
    for (QTreeWidgetItemIterator it(ZJ_CT); *it; ++it) {
        if (ZJ_CT->GetNodeState(*it) == widgets::csChecked)
            texts << (*it)->text(0);
        else
            all = false;
    }
    *none = texts.isEmpty() && ZJ_CT->topLevelItemCount() > 0;
    return all ? QStringList() : texts;
}

void TExport_Form::Export_BtnClick() {
    bool none = false;
    const QStringList chapters = chosenChapters(&none);
    if (none) {
        plainMessage(QStringLiteral("Tick the chapters to export."));
        return;
    }
    const QString path = File_Edit->text().trimmed();
    if (path.isEmpty()) {
        plainMessage(QStringLiteral("Choose the file to export to."));
        return;
    }
    exchange::ExportOptions options;
    options.format =
        Gift_RadioButton->isChecked() ? exchange::Format::Gift : exchange::Format::MoodleXml;
    options.chapters = chapters;
    options.embedDocuments = Embed_CheckBox->isChecked();
    const exchange::ExportReport report =
        exchange::exportBank(db::bank(), db::documents(), options);
    // The write counts as done only if open, a full-length write and commit() all succeed; a short
    // write is treated as failure, and errorString() is reported.
    WholeFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(report.data) != report.data.size() ||
        !file.commit()) {
        plainMessage(
            QStringLiteral("Cannot write \"%1\": %2").arg(path, sentence(file.errorString())));
        return;
    }
    QStringList lines = report.lines();
    if (lines.size() > 21) // the summary, with the first twenty reasons
        lines = lines.mid(0, 20) + QStringList{QStringLiteral("..."), lines.constLast()};
    plainMessage(lines.join('\n'));
    accept();
}

} // namespace tolvane::bank
