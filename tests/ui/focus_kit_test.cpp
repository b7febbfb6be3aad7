#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "ui/widgets/focus_kit.h"

namespace lumbrisk {
namespace {

// A field, a tall scrolling form with a field at its top and one at its
// bottom, a scrolling text with nothing to focus, and a button, in that tab
// order.
struct TabbedWindow {
    QWidget window;
    QLineEdit* before = new QLineEdit;
    QScrollArea* form = new QScrollArea;
    QLineEdit* firstInForm = new QLineEdit;
    QLineEdit* lastInForm = new QLineEdit;
    QScrollArea* text = new QScrollArea;
    QPushButton* after = new QPushButton(QStringLiteral("After"));

    TabbedWindow() {
        auto* formContent = new QWidget;
        auto* formColumn = new QVBoxLayout(formContent);
        formColumn->addWidget(firstInForm);
        formColumn->addSpacing(1200);
        formColumn->addWidget(lastInForm);
        form->setWidget(formContent);
        form->setWidgetResizable(true);
        text->setWidget(new QLabel(QStringLiteral("Only words here")));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(form);
        layout->addWidget(text);
        layout->addWidget(after);
        window.resize(300, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST(ScrollAreaTabPassThrough, TabNeverStopsOnAScrollAreaThatHoldsFields) {
    installScrollAreaTabPassThrough();
    using Pick = QWidget* (*)(TabbedWindow&);
    struct Case {
        const char* what;
        Pick from;
        Qt::KeyboardModifiers modifiers;
        Pick expected;
        bool formScrolledToItsEnd = false;
    };
    const Pick before = [](TabbedWindow& w) -> QWidget* { return w.before; };
    const Pick firstInForm = [](TabbedWindow& w) -> QWidget* { return w.firstInForm; };
    const Pick lastInForm = [](TabbedWindow& w) -> QWidget* { return w.lastInForm; };
    const Pick text = [](TabbedWindow& w) -> QWidget* { return w.text; };
    const Pick after = [](TabbedWindow& w) -> QWidget* { return w.after; };
    const std::vector<Case> cases = {
        {"Tab into the form", before, Qt::NoModifier, firstInForm},
        {"Tab into a form scrolled to its end", before, Qt::NoModifier, firstInForm, true},
        {"Shift+Tab out of the form", firstInForm, Qt::ShiftModifier, before},
        {"Tab onto a text with nothing to focus", lastInForm, Qt::NoModifier, text},
        {"Tab past that text", text, Qt::NoModifier, after},
        {"Shift+Tab back into the bottom of the form", text, Qt::ShiftModifier, lastInForm},
        {"Tab round from the last widget to the first", after, Qt::NoModifier, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TabbedWindow w;
        QWidget* from = c.from(w);
        from->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(from->hasFocus());
        if (c.formScrolledToItsEnd) {
            w.form->verticalScrollBar()->setValue(w.form->verticalScrollBar()->maximum());
        }
        QTest::keyClick(from, Qt::Key_Tab, c.modifiers);
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, c.expected(w));
        // A field reached inside the form is in sight, wherever the Tab came from.
        if (focused && w.form->widget()->isAncestorOf(focused)) {
            const QRect inViewport(focused->mapTo(w.form->viewport(), QPoint(0, 0)),
                                   focused->size());
            EXPECT_TRUE(w.form->viewport()->rect().contains(inViewport));
        }
    }
}

// After a dialog the page's first control takes the focus from the program:
// on a page scrolled down to the dialog's button it comes back into sight.
// A click focuses what is in sight already and never scrolls the page.
TEST(ScrollAreaTabPassThrough, AFieldTheProgramFocusesComesIntoViewAClickedOneStays) {
    installScrollAreaTabPassThrough();
    TabbedWindow w;
    QScrollBar* bar = w.form->verticalScrollBar();
    w.lastInForm->setFocus(Qt::TabFocusReason);
    const int scrolledDown = bar->value();
    ASSERT_GT(scrolledDown, 0);
    w.firstInForm->setFocus(Qt::OtherFocusReason);
    const QRect inViewport(w.firstInForm->mapTo(w.form->viewport(), QPoint(0, 0)),
                           w.firstInForm->size());
    EXPECT_TRUE(w.form->viewport()->rect().contains(inViewport));
    bar->setValue(scrolledDown);
    w.firstInForm->clearFocus();
    w.firstInForm->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(bar->value(), scrolledDown);
}

}  // namespace
}  // namespace lumbrisk
