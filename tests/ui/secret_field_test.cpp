// A field for a PIN or password leaves nothing of its text behind once
// wiped, and no undo or redo brings an earlier entry back.
#include "ui/widgets/secret_field.h"

#include "ui/base/secret_qt_text.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

namespace lumbrisk {
namespace {

bool overwritten(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() == 0; });
}

TEST(SecretFieldTest, AWipeOverwritesTheTextQuietlyAndKeepsTheFieldsRules) {
    QLineEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    edit.setMaxLength(8);
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &edit);
    edit.setValidator(digits);
    keepSecretField(&edit);
    edit.show();
    QTest::keyClicks(&edit, "80357146");
    const QString typed = edit.text();  // shares the field's storage
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    QSignalSpy edited(&edit, &QLineEdit::textEdited);
    wipeSecretField(&edit);
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(overwritten(typed));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(edit.maxLength(), 8);
    EXPECT_EQ(edit.validator(), digits);
    EXPECT_FALSE(edit.isUndoAvailable());
    QTest::keyClicks(&edit, "1234x56789");
    EXPECT_EQ(edit.text(), "12345678");
}

TEST(SecretFieldTest, NoUndoOrRedoBringsAnEntryBack) {
    QLineEdit edit;  // a password shown by its eye: plain echo
    keepSecretField(&edit);
    edit.show();
    QTest::keyClicks(&edit, "first");
    edit.selectAll();
    QTest::keyClicks(&edit, "second");
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "second");
    QTest::keyClick(&edit, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), "second");
    const std::unique_ptr<QMenu> menu(secretFieldMenu(&edit));
    QStringList names;
    for (const QAction* action : menu->actions()) {
        names << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    EXPECT_TRUE(names.contains(QLineEdit::tr("&Paste"))) << names.join(' ').toStdString();
    EXPECT_FALSE(names.contains(QLineEdit::tr("&Undo")));
    EXPECT_FALSE(names.contains(QLineEdit::tr("&Redo")));
}

// Typed key by key, with a controller's copy kept beside it, the field's
// text stays in one block (no shorter copy is let go on the way); after a
// wipe the next entry does too. The copy keeps storage of its own.
TEST(SecretFieldTest, ATypedSecretGrowsInOneBlock) {
    QLineEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    keepSecretField(&edit);
    QString mirror;
    QObject::connect(&edit, &QLineEdit::textChanged,
                     [&](const QString& text) { mirrorSecret(mirror, text); });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_GE(edit.text().capacity(), 64);
        const QChar* block = nullptr;
        for (const Qt::Key key : {Qt::Key_8, Qt::Key_0, Qt::Key_3, Qt::Key_5, Qt::Key_7}) {
            QTest::keyClick(&edit, key);
            const QString text = edit.text();
            if (!block) {
                block = text.constData();
            }
            EXPECT_EQ(text.constData(), block);
            EXPECT_EQ(mirror, text);
            EXPECT_NE(mirror.constData(), text.constData());
        }
        const QString typed = mirror;
        wipeSecretField(&edit);
        wipeSecret(mirror);
        EXPECT_TRUE(overwritten(typed));
    }
}

TEST(SecretFieldTest, ASyncWipesWhatItReplaces) {
    QLineEdit edit;
    QTest::keyClicks(&edit, "9753");
    const QString typed = edit.text();
    syncSecretField(&edit, QString());
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(overwritten(typed));
    syncSecretField(&edit, QStringLiteral("12"));
    EXPECT_EQ(edit.text(), "12");
}

}  // namespace
}  // namespace lumbrisk
