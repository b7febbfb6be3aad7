// A message shown over a dialog stands in the room the dialog makes for it
// below its buttons, and keeps to that room as the dialog grows or shrinks:
// it never covers the buttons or the dialog's text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "support/event_loop.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"

namespace lumbrisk {
namespace {

using testing::spinEventLoop;

TEST(MessageOverDialog, KeepsToItsRoomBelowTheButtonsAsTheDialogGrows) {
    QWidget window;
    window.resize(1024, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* dialog = new QDialog(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QLabel(QStringLiteral("Any active bills will stay saved. Close now?"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(cancel);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    showInWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    spinEventLoop();

    showSnackBar(cancel, QStringLiteral("An item is still being added."));
    spinEventLoop();
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("snackBar"));
    ASSERT_NE(message, nullptr);
    const auto inItsRoom = [&](const char* when) {
        SCOPED_TRACE(when);
        spinEventLoop();
        const QRect shown = message->geometry();
        const QRect under(close->mapTo(dialog, QPoint(0, 0)), close->size());
        EXPECT_TRUE(dialog->rect().contains(shown)) << "cut off";
        EXPECT_GT(shown.top(), under.bottom()) << "over the buttons";
        EXPECT_EQ(dialog->height() - 1 - shown.bottom(), 16) << "not at the bottom";
        EXPECT_FALSE(shown.intersects(QRect(text->mapTo(dialog, QPoint(0, 0)), text->size())));
    };
    inItsRoom("as it shows");
    // The dialog grows with its content (a longer text, a row shown), then
    // is made taller, then shrinks back.
    text->setText(text->text() + QStringLiteral("\nA second line.\nA third line."));
    dialog->adjustSize();
    inItsRoom("grown with its text");
    dialog->resize(dialog->width() + 80, dialog->height() + 120);
    inItsRoom("made taller");
    dialog->resize(dialog->width(), dialog->height() - 120);
    inItsRoom("shrunk back");
    dialog->close();
}

}  // namespace
}  // namespace lumbrisk
