#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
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

// A dialog without fields never opens with the focus where it does not
// show (on a scroll area of text, which Qt gives it first): the button
// Enter presses takes it, else the first control. One with a field opens on
// the field, and one whose first control shows its focus keeps it.
TEST(DialogFirstFieldFocus, EveryDialogOpensWithAVisibleFocus) {
    installDialogFirstFieldFocus();
    const struct {
        const char* name;
        bool field;
        bool textFirst;      // a scroll area of text before the buttons
        bool defaultButton;  // "Second" is the one Enter presses
        const char* focused;
    } cases[] = {
        {"text then buttons", false, true, false, "first"},
        {"text then buttons, a default", false, true, true, "second"},
        {"a field", true, true, true, "field"},
        {"buttons only", false, false, false, "first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        if (c.textFirst) {
            auto* text = new QScrollArea;
            text->setWidget(new QLabel(QStringLiteral("Figures and a ledger")));
            layout->addWidget(text);
        }
        if (c.field) {
            auto* field = new QLineEdit;
            field->setObjectName(QStringLiteral("field"));
            layout->addWidget(field);
        }
        auto* first = new QPushButton(QStringLiteral("First"));
        first->setObjectName(QStringLiteral("first"));
        first->setAutoDefault(false);
        auto* second = new QPushButton(QStringLiteral("Second"));
        second->setObjectName(QStringLiteral("second"));
        second->setAutoDefault(false);
        second->setDefault(c.defaultButton);
        layout->addWidget(first);
        layout->addWidget(second);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget* focused = QApplication::focusWidget();
                return focused && focused->objectName() == QLatin1String(c.focused);
            },
            2000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
    }
}

}  // namespace
}  // namespace lumbrisk
