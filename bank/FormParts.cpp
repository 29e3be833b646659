/*
 * Shared helpers that build the bank forms' widgets with common settings, plus PageGrid, which
 * lays out a form page on a four-column grid. The factories name objects from Latin-1 strings,
 * lift the length cap on line edits, stop buttons from acting as defaults, and start combos with
 * nothing selected. PageGrid keeps a running row counter: each placement method fills the current
 * row and moves on, so a page is built top to bottom in call order.
 */
#include "bank/FormParts.h"

#include "db/DataModule.h"
#include "widgets/TypedComboBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <limits>

namespace tolvane::bank {

namespace {
// Passed to setMaxLength() to lift QLineEdit's default 32767-character limit.
constexpr int kNoLimit = std::numeric_limits<int>::max();
} // namespace

db::Connection* bankConnection() {
    // Returns null while the data module does not exist, so callers must check the result, as the
    // export dialog does.
    return db::Zenlo_DM ? &db::Zenlo_DM->TiKu_ADOC : nullptr;
}

QLineEdit* makeEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(kNoLimit);
    return edit;
}

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    return makeEdit(parent, QString::fromLatin1(name));
}

QPlainTextEdit* makeMemo(QWidget* parent, const char* name) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setTabChangesFocus(true);
    return memo;
}

// toRawText() keeps the document's own separator characters. Each of the four code points tested
// here becomes '\n', so callers get plain newline-separated text.
QString memoText(const QPlainTextEdit* memo) {
    QString text = memo->document()->toRawText();
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xfdd0 ||
            u == 0xfdd1)
            c = QLatin1Char('\n');
    }
    return text;
}

QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // lineEdit() is non-null only for an editable combo, so this call has to come before the next
    // line.
    widgets::makeTypedComboBox(box);
    box->lineEdit()->setMaxLength(kNoLimit);
    box->addItems(items);
    // Clears the selection so the field starts blank instead of showing the first item.
    box->setCurrentIndex(-1);
    return box;
}

// addItems() can change the current item and its text. Saving the typed text and restoring it with
// setEditText() keeps the user's entry while the list grows.
void appendItems(QComboBox* box, const QStringList& items) {
    const QString typed = box->currentText();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(typed);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // With both defaults off, pressing Enter in a field does not click any button on the form.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* makeLabel(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QStringList oneToFive() {
    return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
            QStringLiteral("5")};
}

QStringList oneToTen() {
    QStringList items;
    for (int n = 1; n <= 10; ++n)
        items << QString::number(n);
    return items;
}

// Columns 0 and 2 hold labels, and columns 1 and 3 hold fields and share the extra width.
PageGrid::PageGrid(QWidget* page) : m_page(page), m_grid(new QGridLayout(page)) {
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnStretch(3, 1);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(8);
}

// A memo's label is top-aligned so it lines up with the memo's first line. The field spans columns
// 1–3, and stretch sets how much spare height this row takes.
void PageGrid::wide(const QString& label, QWidget* field, int stretch) {
    m_grid->addWidget(makeLabel(m_page, label, field), m_row, 0,
                      field->inherits("QPlainTextEdit") ? Qt::AlignTop : Qt::Alignment());
    m_grid->addWidget(field, m_row, 1, 1, 3);
    m_grid->setRowStretch(m_row, stretch);
    ++m_row;
}

void PageGrid::pair(const QString& label1, QWidget* field1, const QString& label2,
                    QWidget* field2) {
    m_grid->addWidget(makeLabel(m_page, label1, field1), m_row, 0);
    m_grid->addWidget(field1, m_row, 1);
    m_grid->addWidget(makeLabel(m_page, label2, field2), m_row, 2);
    m_grid->addWidget(field2, m_row, 3);
    ++m_row;
}

// The number is shown but cannot be edited or focused, and the box is capped at 120 pixels on the
// left.
void PageGrid::numberBox(QLineEdit* box) {
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setMaximumWidth(120);
    m_grid->addWidget(makeLabel(m_page, QStringLiteral("Question No."), box), m_row, 0);
    m_grid->addWidget(box, m_row, 1, Qt::AlignLeft);
    ++m_row;
}

// An empty row that absorbs spare height and pushes later rows, such as a button row, to the
// bottom.
void PageGrid::stretch() {
    m_grid->setRowStretch(m_row, 1);
    ++m_row;
}

void PageGrid::addButton(QPushButton* button) {
    button->setMinimumWidth(100);
    m_grid->addWidget(button, m_row, 3, Qt::AlignRight);
    ++m_row;
}

// Every heading gets the object name "Label1". A font set in pixels reports pointSizeF() <= 0, so
// its pixel size is scaled by integer 8/5 instead of 1.6; for example, 10 px becomes 16 px.
QLabel* makeHeading(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Label1"));
    QFont heading = label->font();
    if (heading.pointSizeF() > 0)
        heading.setPointSizeF(heading.pointSizeF() * 1.6);
    else
        heading.setPixelSize(heading.pixelSize() * 8 / 5);
    heading.setBold(true);
    label->setFont(heading);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace tolvane::bank
