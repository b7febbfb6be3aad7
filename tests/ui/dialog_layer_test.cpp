// A dialog is drawn inside the window it is over: never a window of the
// window system, with the keys, the focus, the taps and Tab kept to it while
// it shows, and everything put back as it was once it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "support/event_loop.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk {
namespace {

using testing::spinEventLoop;

struct LayerForm {
    QDialog* dialog;
    QLineEdit* field;
    QPushButton* ok;
};

LayerForm makeLayerForm(QWidget* parent, const QString& name) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(name);
    auto* layout = new QVBoxLayout(dialog);
    auto* field = new QLineEdit;
    field->setObjectName(name + QStringLiteral("Field"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(field);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return {dialog, field, ok};
}

class DialogLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        _window.resize(1024, 600);
        auto* layout = new QVBoxLayout(&_window);
        _pageField = new QLineEdit;
        _pageField->setObjectName(QStringLiteral("pageField"));
        _pageButton = new QPushButton(QStringLiteral("Open"));
        layout->addWidget(_pageField);
        layout->addWidget(_pageButton);
        _window.show();
        QApplication::setActiveWindow(&_window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&_window));
        _pageField->setFocus();
        spinEventLoop();
    }

    QWidget _window;
    QLineEdit* _pageField = nullptr;
    QPushButton* _pageButton = nullptr;
};

TEST_F(DialogLayerTest, ADialogIsDrawnInItsWindowAndHasTheKeysAtOnce) {
    LayerForm form = makeLayerForm(_pageField, QStringLiteral("question"));
    showInWindow(form.dialog);
    // In the same turn: no moment in which the keys belong to no dialog.
    EXPECT_FALSE(form.dialog->isWindow());
    EXPECT_EQ(form.dialog->window(), &_window);
    EXPECT_TRUE(isDrawnDialog(form.dialog));
    EXPECT_EQ(layerOf(form.field), form.dialog);
    EXPECT_EQ(layerBelow(form.dialog), &_window);
    EXPECT_EQ(openerOf(form.dialog), _pageField);
    EXPECT_EQ(QApplication::focusWidget(), form.field);
    EXPECT_EQ(dialogAnsweringOver(&_window), form.dialog);
    EXPECT_EQ(activeLayer(), form.dialog);
    // The page under it takes no focus, even when asked.
    EXPECT_FALSE(_pageField->isEnabled());
    _pageField->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), form.field);
    // Inside the window, whole.
    spinEventLoop();
    const QRect shown(form.dialog->mapTo(&_window, QPoint(0, 0)), form.dialog->size());
    EXPECT_TRUE(_window.rect().contains(shown));
    // Typed keys go into it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    EXPECT_EQ(form.field->text(), QStringLiteral("abc"));
    EXPECT_TRUE(_pageField->text().isEmpty());

    // Tab goes round inside it and never reaches the page.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(form.dialog->isAncestorOf(QApplication::focusWidget())) << "Tab " << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(form.dialog->isAncestorOf(QApplication::focusWidget()));

    // Answered: the window is the page's again, the focus back where it was,
    // and the dialog its parent's hidden child as it was made.
    const QPointer<QDialog> kept(form.dialog);
    form.ok->click();
    EXPECT_TRUE(_pageField->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), _pageField);
    EXPECT_EQ(dialogAnsweringOver(&_window), nullptr);
    spinEventLoop();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->parentWidget(), _pageField);
    EXPECT_TRUE(kept->isWindow());
    EXPECT_FALSE(kept->isVisible());
    EXPECT_TRUE(_window.findChildren<QWidget*>(QStringLiteral("dialogScrim")).isEmpty());
}

TEST_F(DialogLayerTest, ATapBesideTheDialogDoesNothingUnderIt) {
    int pressed = 0;
    QObject::connect(_pageButton, &QPushButton::clicked, [&pressed] { ++pressed; });
    LayerForm form = makeLayerForm(_pageButton, QStringLiteral("question"));
    form.dialog->setAttribute(Qt::WA_DeleteOnClose);
    showInWindow(form.dialog);
    spinEventLoop();
    const QPoint onButton = _pageButton->mapTo(&_window, _pageButton->rect().center());
    QWidget* hit = _window.childAt(onButton);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&_window, onButton));
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(form.dialog->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    spinEventLoop();
    QTest::mouseClick(_pageButton, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

TEST_F(DialogLayerTest, AQuestionComingUpOverAnOpenMenuClosesItAndTakesEscape) {
    auto* menu = new QMenu(_pageButton);
    menu->addAction(QStringLiteral("Tools"));
    menu->popup(_pageButton->mapToGlobal(QPoint(0, _pageButton->height())));
    spinEventLoop();
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    // Not opened from the menu: the question comes up on its own.
    LayerForm form = makeLayerForm(_pageField, QStringLiteral("question"));
    showInWindow(form.dialog);
    spinEventLoop();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(menu->isVisible());
    // The cashier's Escape answers the question, not a menu left under it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    spinEventLoop();
    EXPECT_FALSE(form.dialog->isVisible());
    EXPECT_TRUE(_pageField->isEnabled());
}

TEST_F(DialogLayerTest, ADialogOpenedFromADialogIsOverItAndGivesItTheKeysBack) {
    LayerForm first = makeLayerForm(_pageField, QStringLiteral("first"));
    showInWindow(first.dialog);
    LayerForm second = makeLayerForm(first.ok, QStringLiteral("second"));
    showInWindow(second.dialog);
    EXPECT_EQ(layerBelow(second.dialog), first.dialog);
    EXPECT_EQ(dialogAnsweringOver(&_window), second.dialog);
    EXPECT_EQ(dialogAnsweringOver(first.dialog), second.dialog);
    EXPECT_EQ(QApplication::focusWidget(), second.field);
    EXPECT_FALSE(first.field->isEnabled());
    // The road asks a handler of the window for keys of both dialogs only
    // where it reaches above its window.
    int windowOnly = 0;
    int above = 0;
    QObject owner;
    KeyRoad::add(
        KeyStage::sectionKeys, "windowOnly", &_window,
        [&windowOnly](KeyVisit& visit) {
            windowOnly += visit.isPress() && visit.firstStop ? 1 : 0;
            return false;
        },
        KeyReach::window, &owner);
    KeyRoad::add(
        KeyStage::sectionKeys, "above", &_window,
        [&above](KeyVisit& visit) {
            above += visit.isPress() && visit.firstStop ? 1 : 0;
            return false;
        },
        KeyReach::windowAndAbove, &owner);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    EXPECT_EQ(windowOnly, 0);
    EXPECT_EQ(above, 1);

    second.dialog->reject();
    EXPECT_EQ(QApplication::focusWidget(), first.field);
    EXPECT_TRUE(first.field->isEnabled());
    EXPECT_FALSE(_pageField->isEnabled());
    first.dialog->reject();
    EXPECT_TRUE(_pageField->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), _pageField);
    QTest::keyClick(_pageField, Qt::Key_F9);
    EXPECT_EQ(windowOnly, 1);
}

TEST_F(DialogLayerTest, ADialogGoesWithTheWidgetItWasOpenedFrom) {
    auto* opener = new QPushButton(QStringLiteral("Opener"), &_window);
    opener->show();
    LayerForm form = makeLayerForm(opener, QStringLiteral("question"));
    const QPointer<QDialog> dialog(form.dialog);
    showInWindow(form.dialog);
    delete opener;
    EXPECT_FALSE(dialog);
    spinEventLoop();
    EXPECT_TRUE(_pageField->isEnabled());
    EXPECT_EQ(dialogAnsweringOver(&_window), nullptr);
}

TEST_F(DialogLayerTest, ADialogSetAsideLetsTheWindowHaveTheKeysUntilItIsBack) {
    LayerForm form = makeLayerForm(_pageButton, QStringLiteral("sheet"));
    form.dialog->setAttribute(Qt::WA_DeleteOnClose);
    showInWindow(form.dialog);
    setDialogAside(form.dialog, true);
    EXPECT_TRUE(_pageField->isEnabled());
    EXPECT_EQ(dialogAnsweringOver(&_window), nullptr);
    EXPECT_FALSE(form.dialog->isVisible());
    setDialogAside(form.dialog, false);
    EXPECT_FALSE(_pageField->isEnabled());
    EXPECT_TRUE(form.dialog->isVisible());
    EXPECT_EQ(dialogAnsweringOver(&_window), form.dialog);
    form.dialog->reject();
    spinEventLoop();
    EXPECT_TRUE(_pageField->isEnabled());
}

}  // namespace
}  // namespace lumbrisk
