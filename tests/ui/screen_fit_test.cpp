/*
 * Checks that forms and dialogs stay usable on a small screen: the wheel scrolls a form without
 * changing the fields it passes, dialogs are cut and moved into the available area, and a short
 * question is not wrapped. The guards are installed on the application object, so they act on
 * widgets made afterwards without any call on those widgets. Real windows are shown, and events
 * are processed before sizes are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <string>
#include <vector>

#include "support/small_screen.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/screen_fit.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// Sends one notch of the wheel (120 units, negative for down) to the middle of the widget. The
// event is delivered before the call returns, so its effect can be checked at once.
void wheelDown(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// A tall scrolling form with a drop-down and a spin box near its top.
struct ScrollingForm {
    // Declared first because the scroll area takes it as parent while the members are initialised.
    // The other widgets get their parents through the layouts and are deleted with the window.
    QWidget window;
    QScrollArea* scroll = new QScrollArea(&window);
    QComboBox* combo = new QComboBox;
    QSpinBox* spin = new QSpinBox;
    QPushButton* other = new QPushButton(QStringLiteral("Other"));

    ScrollingForm() {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        combo->addItems({QStringLiteral("No Tax"), QStringLiteral("GST"), QStringLiteral("VAT")});
        spin->setRange(0, 100);
        // Away from both ends of the range, so a step down has room to change the value.
        spin->setValue(5);
        column->addWidget(other);
        column->addWidget(combo);
        column->addWidget(spin);
        // Makes the content far taller than the 300 pixel window, so the scroll bar has somewhere
        // to go.
        column->addSpacing(2000);
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(scroll);
        window.resize(400, 300);
        window.show();
        // A widget has keyboard focus only in the active window, so the focus checks depend on
        // this wait.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST(FormWheelGuard, TheWheelScrollsPastAnUnfocusedFieldAndStepsAFocusedOne) {
    installFormWheelGuard(*qApp);
    struct Case {
        const char* what;
        std::function<QWidget*(ScrollingForm&)> field;
        std::function<int(ScrollingForm&)> value;
    };
    const std::vector<Case> cases = {
        {"combo box", [](ScrollingForm& f) -> QWidget* { return f.combo; },
         [](ScrollingForm& f) { return f.combo->currentIndex(); }},
        {"spin box", [](ScrollingForm& f) -> QWidget* { return f.spin; },
         [](ScrollingForm& f) { return f.spin->value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrollingForm form;
        QWidget* field = c.field(form);
        // Qt gives these fields a policy that also takes focus from the wheel; StrongFocus leaves
        // just click and Tab.
        EXPECT_EQ(field->focusPolicy(), Qt::StrongFocus);
        // Focus is put elsewhere, so the field under the wheel starts without it.
        form.other->setFocus();
        const int before = c.value(form);
        wheelDown(field);
        EXPECT_EQ(c.value(form), before);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_GT(form.scroll->verticalScrollBar()->value(), 0);

        const int scrolled = form.scroll->verticalScrollBar()->value();
        field->setFocus(Qt::MouseFocusReason);  // the owner clicks it
        ASSERT_TRUE(field->hasFocus());
        // With focus the field uses the wheel itself: the combo box goes from index 0 to 1, the
        // spin box from 5 to 4, and the form keeps its scroll position.
        wheelDown(field);
        EXPECT_NE(c.value(form), before);
        EXPECT_EQ(form.scroll->verticalScrollBar()->value(), scrolled);
    }
}

TEST(DialogScreenFit, FramesAreMovedInAndCutToTheArea) {
    const QRect area(0, 0, 1024, 600);
    struct Case {
        QRect frame;
        QRect fitted;
    };
    // Size is cut first, then the position moved. In the third case the right edge would be 900 +
    // 400 = 1300, so x becomes 1024 - 400 = 624, and y likewise 600 - 400 = 200.
    const std::vector<Case> cases = {
        {{100, 50, 560, 400}, {100, 50, 560, 400}},    // fits: left alone
        {{232, -80, 560, 760}, {232, 0, 560, 600}},    // too tall: cut, top in view
        {{900, 300, 400, 400}, {624, 200, 400, 400}},  // hangs out: moved in
        {{-20, 10, 1200, 700}, {0, 0, 1024, 600}},     // larger both ways
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitFrameInto(c.frame, area), c.fitted);
    }
    // A null area gives nothing to fit into, so the frame comes back unchanged.
    EXPECT_EQ(fitFrameInto(QRect(5, 5, 50, 50), QRect()), QRect(5, 5, 50, 50));
}

// A dialog taller than the screen, its form in a scroll area and its
// buttons under it, as the program's dialogs are built.
struct TallDialog {
    QDialog dialog;
    // Must stay declared before save, whose initialiser adds the button to this box.
    QDialogButtonBox* buttons = new QDialogButtonBox;
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);

    TallDialog() {
        auto* form = new QWidget;
        auto* fields = new QVBoxLayout(form);
        // The height sits inside the scroll area, so the dialog can be made shorter than its form
        // while the buttons below keep their place.
        fields->addSpacing(900);
        auto* scroll = new QScrollArea;
        scroll->setWidget(form);
        scroll->setWidgetResizable(true);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(scroll);
        layout->addWidget(buttons);
        dialog.resize(560, 760);
    }
};

// True only for a visible child whose whole rectangle, in the window's coordinates, lies within
// the window; a partly cut button fails.
bool inside(QWidget* child, QWidget* window) {
    const QRect shown(child->mapTo(window, QPoint(0, 0)), child->size());
    return child->isVisible() && window->rect().contains(shown);
}

TEST(DialogScreenFit, ATallDialogFitsTheAvailableAreaWithItsButtonsInView) {
    TallDialog tall;
    EXPECT_TRUE(testing::fitsSmallScreen(&tall.dialog, {tall.save}));

    // Shown on the screen, every dialog is fitted into its available area.
    installDialogScreenFit(*qApp);
    TallDialog shown;
    // Asks for far more height than the form needs, so the fit on showing has something to cut.
    shown.dialog.resize(560, 2000);
    shown.dialog.show();
    QApplication::processEvents();
    const QRect available = shown.dialog.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(shown.dialog.frameGeometry()))
        << shown.dialog.frameGeometry().height() << " in " << available.height();
    EXPECT_TRUE(inside(shown.save, &shown.dialog));
}

// A short question with its amount ("Delete expense?") reads on one line
// under a whole title, in both themes: the dialog is as wide as they need,
// not as narrow as a wrapped label would make it.
TEST(DialogScreenFit, AQuestionIsWideEnoughForItsTitleAndItsAmount) {
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        applyTheme(*qApp, light);
        QWidget window;
        window.resize(1000, 700);
        window.show();
        // Held until the end of the pass without waiting for an answer, as the dialog is inspected
        // while still open.
        auto asking =
            showConfirmDialog(&window, QStringLiteral("Delete expense?"),
                              QStringLiteral("Delete Electricity bill worth Rs 12500.00?"),
                              QStringLiteral("Cancel"), QStringLiteral("Delete"));
        QDialog* dialog = window.findChild<QDialog*>(QStringLiteral("confirmDialog"));
        ASSERT_NE(dialog, nullptr);
        QApplication::processEvents();
        for (const char* name : {"dialogTitle", "dialogText"}) {
            auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr);
            const QFontMetrics metrics(label->font());
            // The text's width on a single line must fit the label's inner width, otherwise it
            // would wrap or be cut; the height check below asks for at least one full line.
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
                << name << " does not fit one line";
            EXPECT_GE(label->height(), metrics.height()) << name;
        }
        // Closes the question and lets its events run while the window is still there.
        dialog->reject();
        QApplication::processEvents();
    }
    // The theme was set on the whole application, so it is taken off again to keep it from later
    // tests.
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

}  // namespace
}  // namespace lumbrisk
