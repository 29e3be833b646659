/*
 * Shows what importing a Moodle XML or GIFT file would do, then imports it. Choosing a file runs
 * loadFile, which reads it once into m_questions, sets m_format and takes one snapshot of the bank
 * into m_bank. Each later option change re-runs a dry-run preview from that held state without
 * reading the file or bank again. Import runs the real import with the same options and closes the
 * dialog only on success. m_loaded gates both the preview and the import, so nothing is written
 * before a file has been read without error.
 */
#include "bank/Import_Form.h"

#include "bank/FormParts.h"
#include "core/BoundedFile.h"
#include "core/FileChooser.h"
#include "core/Handler.h"
#include "core/MessageText.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "db/DataModule.h"
#include "db/Query.h"
#include "widgets/ChapterTree.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tolvane::bank {

namespace {

// An import this large shows the progress window while it writes.
constexpr int kProgressFrom = 500;

// A flat list without selection whose last column takes the spare width; the preview tree
// overrides that stretch after creation.
QTreeWidget* makeTree(QWidget* parent, const char* name, const QStringList& headers) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderLabels(headers);
    tree->setRootIsDecorated(false);
    tree->setAlternatingRowColors(true);
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    tree->header()->setStretchLastSection(true);
    return tree;
}

} // namespace

TImport_Form::TImport_Form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Import_Form"));
    setWindowTitle(QStringLiteral("Import Questions"));

    File_Edit = makeEdit(this, "File_Edit");
    File_Edit->setReadOnly(true);
    Browse_Btn = makeButton(this, "Browse_Btn", QStringLiteral("Browse..."));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(File_Edit, 1);
    fileRow->addWidget(Browse_Btn);

    // Each item carries a code as its data, and options() reads that data, not the caption; index
    // 1 makes "Medium" the starting choice.
    NY_ComboBox = new QComboBox(this);
    NY_ComboBox->setObjectName(QStringLiteral("NY_ComboBox"));
    NY_ComboBox->addItem(QStringLiteral("Easy"), 12);
    NY_ComboBox->addItem(QStringLiteral("Medium"), 13);
    NY_ComboBox->addItem(QStringLiteral("Hard"), 14);
    NY_ComboBox->setCurrentIndex(1);

    ZJ_ComboBox = new QComboBox(this);
    ZJ_ComboBox->setObjectName(QStringLiteral("ZJ_ComboBox"));
    // The "(none)" entry carries an empty string, so by default questions without a chapter keep
    // an empty chapter.
    ZJ_ComboBox->addItem(QStringLiteral("(none)"), QString());
    // Without a bank connection only "(none)" is offered; a failed chapter read keeps whatever
    // items were already added.
    if (db::Connection* c = bankConnection()) {
        db::Query table(c);
        try {
            for (const db::ChapterNode& n : db::chapterNodes(db::readChapterRows(table)))
                ZJ_ComboBox->addItem(n.section ? QStringLiteral("    ") + n.text : n.text, n.text);
        } catch (const std::exception&) {
            // A malformed chapter code: the chapters can still come from the file.
        }
    }

    Essay_ComboBox = new QComboBox(this);
    Essay_ComboBox->setObjectName(QStringLiteral("Essay_ComboBox"));
    // The caption and the data differ here: "Type 4" passes 5 as essayTypeId, so only the data
    // decides the type written.
    Essay_ComboBox->addItem(QStringLiteral("Type 3"), 3);
    Essay_ComboBox->addItem(QStringLiteral("Type 4"), 5);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("File:"), fileRow);
    form->addRow(QStringLiteral("Difficulty of questions without one:"), NY_ComboBox);
    form->addRow(QStringLiteral("Chapter of questions without one:"), ZJ_ComboBox);
    form->addRow(QStringLiteral("Essays without documents become:"), Essay_ComboBox);

    // Columns run Chapter, one per type in typeOrder(), then Total; addRow in showPreview fills
    // cells in this same order, so the two must stay aligned.
    QStringList headers{QStringLiteral("Chapter")};
    for (int t : exchange::typeOrder())
        headers << exchange::typeLabel(t);
    headers << QStringLiteral("Total");
    Preview_Tree = makeTree(this, "Preview_Tree", headers);
    // The chapter column takes the spare width and the count columns shrink to their contents.
    Preview_Tree->header()->setStretchLastSection(false);
    Preview_Tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Preview_Tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    LeftOut_Tree = makeTree(this, "LeftOut_Tree",
                            {QStringLiteral("Line"), QStringLiteral("Type"),
                             QStringLiteral("Question"), QStringLiteral("Left out because")});
    LeftOut_Tree->setColumnWidth(0, 50);
    LeftOut_Tree->setColumnWidth(1, 90);
    LeftOut_Tree->setColumnWidth(2, 260);

    Summary_Label = new QLabel(QStringLiteral("Choose a Moodle XML or GIFT file."), this);
    Summary_Label->setObjectName(QStringLiteral("Summary_Label"));
    Summary_Label->setWordWrap(true);

    Import_Btn = makeButton(this, "Import_Btn", QStringLiteral("Import"));
    Import_Btn->setEnabled(false);
    Close_Btn = makeButton(this, "Close_Btn", QStringLiteral("Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Import_Btn);
    buttons->addWidget(Close_Btn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("To be imported, by chapter and type:"), this));
    layout->addWidget(Preview_Tree, 2);
    layout->addWidget(new QLabel(QStringLiteral("Left out:"), this));
    layout->addWidget(LeftOut_Tree, 2);
    layout->addWidget(Summary_Label);
    layout->addLayout(buttons);

    connectHandler(Browse_Btn, &QPushButton::clicked, this, [this] { Browse_BtnClick(); });
    connectHandler(Import_Btn, &QPushButton::clicked, this, [this] { Import_BtnClick(); });
    connectHandler(Close_Btn, &QPushButton::clicked, this, [this] { close(); });
    // Any of the three choices re-runs the preview; before a file is loaded OptionsChange returns
    // at once.
    for (QComboBox* box : {NY_ComboBox, ZJ_ComboBox, Essay_ComboBox})
        connectHandler(box, &QComboBox::currentIndexChanged, this, [this] { OptionsChange(); });
    resize(860, 640);
}

// Maps the three boxes to import options through their item data; dryRun, progress and lockWaitMs
// are left for the caller to set.
exchange::ImportOptions TImport_Form::options() const {
    exchange::ImportOptions o;
    o.defaultDifficulty = NY_ComboBox->currentData().toInt();
    o.defaultChapter = ZJ_ComboBox->currentData().toString();
    o.essayTypeId = Essay_ComboBox->currentData().toInt();
    return o;
}

void TImport_Form::Browse_BtnClick() {
    const QString path =
        chooseFile(this, {QStringLiteral("Import Questions"),
                          QStringLiteral("Moodle XML (*.xml);;GIFT (*.gift *.txt);;All files (*)"),
                          QString(), false});
    if (!path.isEmpty())
        loadFile(path);
}

void TImport_Form::loadFile(const QString& path) {
    // Clearing first means a file that fails to read leaves nothing loaded and Import disabled,
    // though its path stays in the edit.
    clearPreview();
    File_Edit->setText(path);
    const Outcome<QByteArray> bytes =
        readBounded(path, filelimit::kImport, QStringLiteral("split it and import the parts"));
    if (!bytes) {
        plainMessage(bytes.message());
        return;
    }
    Outcome<QList<exchange::ExchangedQuestion>> read =
        exchange::readQuestions(bytes.value(), &m_format);
    if (!read) {
        plainMessage(read.message());
        return;
    }
    m_questions = std::move(read).value();
    // The bank is read once for the file: a change of an option shows the
    // preview again from what was read.
    m_bank = exchange::readSnapshot(db::bank());
    // Set only after both the questions and the snapshot were read, so the preview never runs on
    // half-loaded state.
    m_loaded = true;
    OptionsChange();
}

void TImport_Form::OptionsChange() {
    if (!m_loaded)
        return;
    exchange::ImportOptions o = options();
    // A dry run against the held snapshot: changing an option never rereads the bank, but the
    // documents are passed as they stand now.
    o.dryRun = true;
    showPreview(exchange::previewImport(m_bank, db::documents(), m_questions, o, m_format));
}

void TImport_Form::clearPreview() {
    m_loaded = false;
    m_questions.clear();
    // Resetting the snapshot with the questions keeps a later preview from mixing an old bank with
    // a new file.
    m_bank = {};
    Preview_Tree->clear();
    LeftOut_Tree->clear();
    Import_Btn->setEnabled(false);
    Summary_Label->setText(QStringLiteral("Choose a Moodle XML or GIFT file."));
}

void TImport_Form::showPreview(const exchange::ImportReport& preview) {
    Preview_Tree->clear();
    LeftOut_Tree->clear();
    // Indexed by type code; e.g. chapters with 3 and 2 questions of type 1 give 5 in that column
    // of the "All chapters" row.
    exchange::TypeCounts total{};
    auto addRow = [this](const QString& chapter, const exchange::TypeCounts& counts) {
        QStringList cells{chapter};
        int sum = 0;
        for (int t : exchange::typeOrder()) {
            cells << QString::number(counts[t]);
            sum += counts[t];
        }
        cells << QString::number(sum);
        auto* item = new QTreeWidgetItem(Preview_Tree, cells);
        for (int c = 1; c < cells.size(); ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        return item;
    };
    for (auto it = preview.perChapter.begin(); it != preview.perChapter.end(); ++it) {
        // Questions with an empty chapter key are grouped under "(no chapter)".
        addRow(it.key().isEmpty() ? QStringLiteral("(no chapter)") : it.key(), it.value());
        for (int t = 1; t <= db::kHighestTypeCode; ++t)
            total[t] += it.value()[t];
    }
    QFont bold = Preview_Tree->font();
    bold.setBold(true);
    // The totals row is added last and set in bold in every column.
    QTreeWidgetItem* all = addRow(QStringLiteral("All chapters"), total);
    for (int c = 0; c < Preview_Tree->columnCount(); ++c)
        all->setFont(c, bold);
    for (const exchange::LeftOut& l : preview.leftOut)
        new QTreeWidgetItem(LeftOut_Tree, {QString::number(l.line), l.type, l.name, l.reason});

    // The counts come from the report: total() questions to import and one left out per entry in
    // leftOut.
    QString summary = QStringLiteral("%1 file: %2 questions to import, %3 left out.")
                          .arg(m_format == exchange::Format::Gift ? QStringLiteral("GIFT")
                                                                  : QStringLiteral("Moodle XML"))
                          .arg(preview.total())
                          .arg(preview.leftOut.size());
    if (!preview.newChapters.isEmpty())
        summary += QStringLiteral(" New chapters: %1.")
                       .arg(preview.newChapters.join(QStringLiteral(", ")));
    if (!preview.documents.isEmpty())
        summary +=
            QStringLiteral(" Documents to write into Doc: %1.").arg(preview.documents.size());
    // Each question the import would alter is named with its file line and the reason, appended to
    // the one summary text.
    for (const exchange::LeftOut& c : preview.changed)
        summary += QStringLiteral(" Changed (line %1): \"%2\": %3")
                       .arg(c.line)
                       .arg(c.name, sentence(c.reason));
    Summary_Label->setText(summary);
    // Import stays disabled when nothing would be imported, even if the file was read.
    Import_Btn->setEnabled(preview.total() > 0);
}

void TImport_Form::Import_BtnClick() {
    if (!m_loaded) {
        plainMessage(QStringLiteral("Choose a file to import first."));
        return;
    }
    exchange::ImportOptions o = options();
    // The progress window is created on every import but handed over only for large files: 499
    // questions write without it, 500 show it.
    WindowProgress window;
    if (m_questions.size() >= kProgressFrom)
        o.progress = &window;
    // Passed as the lock wait for this import, 5000 milliseconds.
    o.lockWaitMs = 5000;
    Outcome<exchange::ImportReport> imported =
        exchange::importQuestions(db::bank(), db::documents(), m_questions, o, m_format);
    if (!imported) {
        // Nothing was imported: the window stays open for another try.
        errorMessage(imported.message());
        return;
    }
    // Kept for report() and importDone(), which callers read after the dialog closes.
    m_report = std::move(imported).value();
    m_done = true;
    QStringList shown = m_report.problems;
    // The message lists the report's problems, then its last summary line.
    shown << m_report.lines().constLast();
    plainMessage(shown.join('\n'));
    accept();
}

} // namespace tolvane::bank
