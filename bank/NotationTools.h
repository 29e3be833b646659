#pragma once

// "Insert Picture..." and "Preview" under a page of question texts: a
// picture is added to the bank's documents and its notation typed at the
// cursor of the text last edited; the preview shows the page's texts as
// they will print.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QWidget;

namespace tolvane::db {
class Documents;
}

namespace tolvane::bank {

class NotationTools : public QObject {
    Q_OBJECT
public:
    // Adds the buttons and the preview (hidden until asked for) to the
    // bottom of `page`, whose layout is a grid. `documents`: the bank's
    // documents (none: those of the bank the program has open).
    explicit NotationTools(QWidget* page, db::Documents* documents = nullptr);

    // Handlers.
    void InsertPicture_ButtonClick();
    void Preview_ButtonClick();

    // The page's editable texts in order, for the preview.
    QStringList pageTexts() const;
    // Where "Insert Picture..." types: the text last focused, else the
    // page's first.
    QWidget* target() const;

    QPushButton* InsertPicture_Button;
    QPushButton* Preview_Button;
    QLabel* Preview_Label;

private:
    QList<QWidget*> textFields() const;
    db::Documents& documents() const;
    QWidget* m_page;
    db::Documents* m_documents;
    QPointer<QWidget> m_last;
};

// Types `text` at the cursor of a QLineEdit or QPlainTextEdit.
void typeAtCursor(QWidget* field, const QString& text);

} // namespace tolvane::bank
