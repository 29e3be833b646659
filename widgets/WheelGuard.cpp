#include "widgets/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace tolvane::widgets {

namespace {

bool editsOnWheel(QObject* o) {
    return qobject_cast<QComboBox*>(o) || qobject_cast<QAbstractSpinBox*>(o);
}

} // namespace

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish && editsOnWheel(watched)) {
        // Qt gives these the focus on the wheel (WheelFocus); they must not
        // take it on their own.
        auto* w = static_cast<QWidget*>(watched);
        if (w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel || !editsOnWheel(watched))
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->hasFocus())
        return false;
    // Not focused: the turn goes to the pane that holds the control, as if
    // the control were not there.
    const auto* wheel = static_cast<QWheelEvent*>(event);
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p);
        if (!area)
            continue;
        QWidget* viewport = area->viewport();
        QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()),
                           wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                           wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                           wheel->source());
        QCoreApplication::sendEvent(viewport, &passed);
        break;
    }
    event->accept();
    return true;
}

void guardWheels(QApplication& app) {
    static const QString name = QStringLiteral("WheelGuard");
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* guard = new WheelGuard(&app);
    guard->setObjectName(name);
    app.installEventFilter(guard);
}

void revealInScrollArea(QWidget* widget) {
    for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            // The pane's content takes the new height only when its layout
            // has run; until then the widget may stand outside it.
            for (QWidget* q = widget; q && q != area; q = q->parentWidget())
                if (q->layout())
                    q->layout()->activate();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            area->ensureWidgetVisible(widget, 0, 0);
            return;
        }
}

} // namespace tolvane::widgets
