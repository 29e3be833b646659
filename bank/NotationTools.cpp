/*
 * Adds "Insert Picture..." and "Preview" buttons and a hidden preview label under a page laid out
 * as a grid. An application-wide focusChanged hook remembers the page's editable text box that
 * last had focus. Inserting checks and reads the chosen picture, stores it through
 * Documents::addPicture, and types the notation of the returned name at that box's cursor. Preview
 * gathers the page's non-blank editable texts and shows them with the documents' folder. Both use
 * the Documents given at construction, or db::documents() when none was given.
 */
#include "bank/NotationTools.h"

#include "bank/FormParts.h"
#include "core/BoundedFile.h"
#include "core/FileChooser.h"
#include "core/Handler.h"
#include "core/MessageText.h"
#include "core/Messages.h"
#include "core/Notation.h"
#include "core/PictureFiles.h"
#include "db/DataModule.h"
#include "docs/QuestionPreview.h"
#include "widgets/WheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tolvane::bank {

namespace {

// The texts that print; the boxes of quoted documents' names (…WJ…, …YY…)
// hold file names, not texts.
bool isTextField(const QWidget* w) {
    // A line edit whose name contains WJ or YY holds a document name. A line edit inside a
    // QComboBox is the combo's own edit line. Read-only boxes are skipped, and any other widget
    // type is never a text field.
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
        const QString name = line->objectName();
        if (name.contains(QLatin1String("WJ")) || name.contains(QLatin1String("YY")))
            return false;
        return !line->isReadOnly() && !qobject_cast<const QComboBox*>(line->parentWidget());
    }
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(w))
        return !memo->isReadOnly();
    return false;
}

} // namespace

// The text replaces any selection in the box. A widget of any other type is left unchanged.
void typeAtCursor(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->insert(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(field))
        memo->insertPlainText(text);
}

NotationTools::NotationTools(QWidget* page, db::Documents* documents)
    : QObject(page), m_page(page), m_documents(documents) {
    setObjectName(QStringLiteral("NotationTools"));
    InsertPicture_Button =
        makeButton(page, "InsertPicture_Button", QStringLiteral("Insert Picture..."));
    Preview_Button = makeButton(page, "Preview_Button", QStringLiteral("Preview"));
    Preview_Label = new QLabel(page);
    Preview_Label->setObjectName(QStringLiteral("Preview_Label"));
    Preview_Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Preview_Label->setFrameShape(QFrame::StyledPanel);
    Preview_Label->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(InsertPicture_Button);
    row->addWidget(Preview_Button);
    row->addStretch(1);
    // The row of buttons and the label are placed only when the page's layout is a QGridLayout.
    // They go below its last row, spanning columns 1 to 3.
    if (auto* grid = qobject_cast<QGridLayout*>(page->layout())) {
        const int at = grid->rowCount();
        grid->addLayout(row, at, 1, 1, 3);
        grid->addWidget(Preview_Label, at + 1, 1, 1, 3);
    }

    // The text the lecturer was in when they reached for the button.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus moving to the buttons or outside the page leaves m_last as it was. m_last is a
        // QPointer, so it turns null if that box is destroyed, and target() then falls back to the
        // page's first text box.
        if (now && isTextField(now) && m_page->isAncestorOf(now))
            m_last = now;
    });
    connectHandler(InsertPicture_Button, &QPushButton::clicked, this,
                   [this] { InsertPicture_ButtonClick(); });
    connectHandler(Preview_Button, &QPushButton::clicked, this, [this] { Preview_ButtonClick(); });
}

QList<QWidget*> NotationTools::textFields() const {
    QList<QWidget*> fields;
    // The fields come in the order findChildren returns them, and target() takes the first of
    // these.
    for (QWidget* w : m_page->findChildren<QWidget*>())
        if (isTextField(w))
            fields << w;
    return fields;
}

QWidget* NotationTools::target() const {
    if (m_last)
        return m_last;
    const QList<QWidget*> fields = textFields();
    return fields.isEmpty() ? nullptr : fields.first();
}

QStringList NotationTools::pageTexts() const {
    QStringList texts;
    for (QWidget* w : textFields()) {
        QString text;
        if (const auto* line = qobject_cast<const QLineEdit*>(w))
            text = line->text();
        else
            text = memoText(qobject_cast<const QPlainTextEdit*>(w));
        // A text of only whitespace is skipped. Kept texts are passed on untrimmed.
        if (!text.trimmed().isEmpty())
            texts << text;
    }
    return texts;
}

db::Documents& NotationTools::documents() const {
    // When m_documents is null, the open bank's documents are used at each call.
    return m_documents ? *m_documents : db::documents();
}

void NotationTools::InsertPicture_ButtonClick() {
    QWidget* field = target();
    // With no text box on the page, the click does nothing and no dialog opens.
    if (!field)
        return;
    FileRequest request;
    request.caption = QStringLiteral("Insert Picture");
    request.filter = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.svg)");
    const QString path = chooseFile(m_page->window(), request);
    if (path.isEmpty())
        return;
    const QString problem = pictureFileProblem(path, QFileInfo(path).fileName());
    if (!problem.isEmpty()) {
        // The first letter of the problem text is raised to a capital to start the sentence.
        showMessage(sentence(problem.left(1).toUpper() + problem.mid(1)),
                    QStringLiteral("Insert Picture"), MsgIcon::Warning);
        return;
    }
    QString name;
    try {
        const Outcome<QByteArray> bytes = readBounded(path, filelimit::kPicture);
        // A failed read is turned into a DbError, so one catch reports read and store failures
        // with the same message.
        if (!bytes)
            throw db::DbError(bytes.message());
        name = documents().addPicture(QFileInfo(path).fileName(), bytes.value());
    } catch (const db::DbError& e) {
        showMessage(QStringLiteral("The picture could not be copied into the bank: %1")
                        .arg(sentence(e.text())),
                    QStringLiteral("Insert Picture"), MsgIcon::Warning);
        return;
    }
    // The notation uses the name addPicture returned, not the chosen file's name.
    typeAtCursor(field, pictureNotation(name));
    // Focus goes back to the box, which also keeps it as m_last for the next insert.
    field->setFocus();
}

void NotationTools::Preview_ButtonClick() {
    const QStringList texts = pageTexts();
    // An informational message, not a warning: nothing has failed.
    if (texts.isEmpty()) {
        showMessage(QStringLiteral("There is nothing to preview yet."), QStringLiteral("Preview"),
                    MsgIcon::Information);
        return;
    }
    QString folder;
    try {
        // folder() may throw a DbError, which is shown and ends the preview.
        folder = documents().folder();
    } catch (const db::DbError& e) {
        showMessage(e.text(), QStringLiteral("Preview"), MsgIcon::Warning);
        return;
    }
    docs::showQuestionPreview(Preview_Label, texts, folder);
    // The preview opens under the page's texts: bring it into view, not
    // below the fold of the pane the lecturer would have to scroll.
    if (Preview_Label->isVisible())
        widgets::revealInScrollArea(Preview_Label);
}

} // namespace tolvane::bank
