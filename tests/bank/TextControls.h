#pragma once

#include "bank/FormParts.h"
#include "bank/MatchingControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace tolvane::test {

// Types into an edit, a memo or a combo box, as the lecturer does.
inline void setControlText(QObject* control, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->setText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(control))
        m->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(control))
        c->setEditText(text);
    else
        ADD_FAILURE() << "no text control "
                      << (control ? control->objectName().toStdString() : "(none)");
}

// The text an edit, a memo or a combo box holds, as the window reads it.
inline QString controlText(QObject* control) {
    if (auto* e = qobject_cast<QLineEdit*>(control))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(control))
        return bank::memoText(m);
    if (auto* c = qobject_cast<QComboBox*>(control))
        return c->currentText();
    ADD_FAILURE() << "no text control "
                  << (control ? control->objectName().toStdString() : "(none)");
    return {};
}

// Gives a matching page's tables exactly these rows, added and removed with
// the page's buttons, and types into their cells.
inline void fillMatching(bank::MatchingControls* m, const QList<QStringList>& pairs,
                         const QStringList& extras) {
    while (m->Items_Table->rowCount() < pairs.size() && m->AddItem_Button->isEnabled())
        m->AddItem_Button->click();
    while (m->Items_Table->rowCount() > pairs.size() && m->RemoveItem_Button->isEnabled())
        m->RemoveItem_Button->click();
    while (m->Extra_Table->rowCount() < extras.size() && m->AddExtra_Button->isEnabled())
        m->AddExtra_Button->click();
    while (m->Extra_Table->rowCount() > extras.size() && m->RemoveExtra_Button->isEnabled())
        m->RemoveExtra_Button->click();
    for (int r = 0; r < m->Items_Table->rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            m->Items_Table->item(r, c)->setText(pairs.value(r).value(c));
    for (int r = 0; r < m->Extra_Table->rowCount(); ++r)
        m->Extra_Table->item(r, 0)->setText(extras.value(r));
}

} // namespace tolvane::test
