#pragma once

// Escape in a form dialog, as a keyboard sends it: to the focused field,
// whence the dialog gets it when the field does not use it. An untouched
// form closes at once; a changed one asks "Discard changes?" first and
// closes only on "Discard" ("Keep editing" keeps it and what was typed);
// Cancel closes a changed form without asking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <functional>

#include "support/event_loop.h"
#include "support/shown_layers.h"

namespace lumbrisk::testing {

// The shown "Discard changes?" question over `form`, if any.
inline QDialog* discardQuestionOver(QWidget* form) {
    for (auto* dialog : dialogsFrom(form, QStringLiteral("confirmDialog"))) {
        auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"));
        if (dialog->isVisible() && title && title->text() == QStringLiteral("Discard changes?")) {
            return dialog;
        }
    }
    return nullptr;
}

struct FormUnderTest {
    // A new form, shown; its first field has the keys.
    std::function<QDialog*()> open;
    // Types into one of its fields.
    std::function<void(QDialog*)> change;
    // The object name of its Cancel button.
    QString cancelName;
};

inline void pressEscapeOn(QDialog* form) {
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused && form->isAncestorOf(focused) ? focused : form, Qt::Key_Escape);
}

inline void expectEscapeKeepsTypedWork(const FormUnderTest& form) {
    using namespace std::chrono_literals;
    enum class Way { untouchedEscape, changedEscape, changedCancel };
    for (const Way way : {Way::untouchedEscape, Way::changedEscape, Way::changedCancel}) {
        SCOPED_TRACE(way == Way::untouchedEscape ? "untouched, Escape"
                     : way == Way::changedEscape ? "changed, Escape"
                                                 : "changed, Cancel");
        QPointer<QDialog> dialog = form.open();
        ASSERT_TRUE(dialog && dialog->isVisible());
        if (way != Way::untouchedEscape) {
            form.change(dialog);
        }
        if (way == Way::changedCancel) {
            dialog->findChild<QPushButton*>(form.cancelName)->click();
        } else {
            pressEscapeOn(dialog);
        }
        spinEventLoop();
        if (way == Way::changedEscape) {
            QDialog* question = discardQuestionOver(dialog);
            ASSERT_NE(question, nullptr);
            EXPECT_TRUE(dialog->isVisible());
            // "Keep editing": the form stays as it was.
            question->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
            spinEventLoop();
            ASSERT_TRUE(dialog && dialog->isVisible());
            EXPECT_EQ(discardQuestionOver(dialog), nullptr);
            pressEscapeOn(dialog);
            ASSERT_TRUE(spinUntil([&] { return discardQuestionOver(dialog) != nullptr; }, 5s));
            discardQuestionOver(dialog)
                ->findChild<QPushButton*>(QStringLiteral("confirmButton"))
                ->click();
            spinEventLoop();
        } else if (dialog) {
            EXPECT_EQ(discardQuestionOver(dialog), nullptr);
        }
        EXPECT_TRUE(!dialog || !dialog->isVisible());
        if (dialog) {
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            delete dialog;
        }
    }
}

}  // namespace lumbrisk::testing
