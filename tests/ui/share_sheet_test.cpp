#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "ui/widgets/key_questions.h"
#include "ui/widgets/share_sheet.h"

namespace lumbrisk {
namespace {

TEST(ShareSheet, ShowsTheTextCopiesItAndCloses) {
    auto parent = std::make_unique<QWidget>();
    shareText(parent.get(), QStringLiteral("LUMBRISK Bill #4\nTotal: Rs 10"),
              QStringLiteral("Bill #4"));
    auto* dialog = parent->findChild<QDialog*>(QStringLiteral("shareTextDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogAnsweringOver(parent.get()), dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Bill #4");
    auto* body = dialog->findChild<QPlainTextEdit*>(QStringLiteral("shareTextBody"));
    EXPECT_EQ(body->toPlainText(), "LUMBRISK Bill #4\nTotal: Rs 10");
    EXPECT_TRUE(body->isReadOnly());

    dialog->findChild<QPushButton*>(QStringLiteral("shareTextCopy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "LUMBRISK Bill #4\nTotal: Rs 10");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("shareTextCopied"))->text(), "Copied");

    QPointer<QDialog> guard(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("shareTextClose"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

}  // namespace
}  // namespace lumbrisk
