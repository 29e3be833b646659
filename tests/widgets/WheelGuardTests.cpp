// The wheel over a combo box or a spin edit that has no focus scrolls the
// pane that holds it and changes nothing.
#include "widgets/FlatSpinEdit.h"
#include "widgets/WheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// One notch of the wheel turned towards the lecturer (down the page) over
// the middle of `w`, as the window system delivers it.
void turnWheelOver(QWidget* w) {
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent wheel(local, w->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
}

} // namespace

TEST(WheelGuard, AnUnfocusedComboOrSpinEditScrollsItsPaneAndAFocusedOneChanges) {
    widgets::guardWheels(*qApp);
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* edit = new QLineEdit(page);
    auto* chapter = new QComboBox(page);
    chapter->addItems({"1.1  Nouns and Pronouns", "1.2  Verbs", "5.2  Prose Fiction"});
    auto* count = new QSpinBox(page);
    count->setValue(5);
    auto* flat = new widgets::TFlatSpinEditInteger(page);
    flat->setValue(4);
    layout->addWidget(edit);
    layout->addWidget(chapter);
    layout->addWidget(count);
    layout->addWidget(flat);
    layout->addSpacing(3000); // a page taller than the pane
    area.setWidget(page);
    area.resize(400, 300);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    edit->setFocus();
    QApplication::processEvents();

    const struct {
        QWidget* control;
        std::function<int()> value;
    } controls[] = {
        {chapter, [&] { return chapter->currentIndex(); }},
        {count, [&] { return count->value(); }},
        {flat, [&] { return flat->value(); }},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.control->metaObject()->className());
        EXPECT_EQ(c.control->focusPolicy(), Qt::StrongFocus);
        area.verticalScrollBar()->setValue(0);
        const int before = c.value();
        turnWheelOver(c.control);
        EXPECT_EQ(c.value(), before) << "changed by a wheel passing over it";
        EXPECT_GT(area.verticalScrollBar()->value(), 0) << "the pane did not scroll";
        EXPECT_FALSE(c.control->hasFocus()) << "the wheel gave it the focus";

        // Clicked or tabbed into, it takes the wheel as before.
        c.control->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(c.control->hasFocus());
        const int scrolled = area.verticalScrollBar()->value();
        turnWheelOver(c.control);
        EXPECT_NE(c.value(), before) << "a focused control did not take the wheel";
        EXPECT_EQ(area.verticalScrollBar()->value(), scrolled);
        edit->setFocus();
        QApplication::processEvents();
    }
}

TEST(WheelGuard, AWidgetShownBelowTheFoldIsScrolledIntoView) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addSpacing(2000);
    auto* preview = new QLabel(QStringLiteral("preview"), page);
    preview->setMinimumHeight(120);
    preview->hide();
    layout->addWidget(preview);
    area.setWidget(page);
    area.resize(400, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    preview->show();
    widgets::revealInScrollArea(preview);
    const QRect seen(QPoint(0, area.verticalScrollBar()->value()), area.viewport()->size());
    EXPECT_TRUE(seen.contains(preview->geometry())) << preview->geometry().y();
}
