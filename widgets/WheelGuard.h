#pragma once

// A combo box or a spin edit that changes with the wheel while the pointer
// merely passes over it on the way down a page changes a question unseen
// ("Chapter belongs" from one chapter to another, then "Update" stores it).
// The guard makes every one of them take the wheel only when it has the
// focus (clicked or tabbed into); otherwise the wheel scrolls what holds it.
// One filter on the application covers every window, those made later too.

#include <QObject>

class QApplication;
class QWidget;

namespace tolvane::widgets {

class WheelGuard : public QObject {
public:
    explicit WheelGuard(QObject* parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the guard on the application (once; the application owns it).
void guardWheels(QApplication& app);

// Scrolls the nearest scrolling pane that holds `widget` so that the widget
// is in view (its top first when it is taller than the pane), after the
// pane's layout has taken in a widget just shown.
void revealInScrollArea(QWidget* widget);

} // namespace tolvane::widgets
