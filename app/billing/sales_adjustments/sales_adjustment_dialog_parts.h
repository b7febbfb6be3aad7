/*
 * Builds money text and ready-made widgets without a parent, so the caller has to place them in a
 * layout or otherwise own them.
 */
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QToolButton>

#include "core/number_text.h"
#include "ui/base/qt_text.h"

// The small parts that the return, exchange and settlement mode dialogs
// share.
namespace lumbrisk::sales_adjustment_parts {

// Two decimals in every case: 12.5 becomes "Rs 12.50".
inline QString rupees(double amount) {
    return qtext("Rs " + fixed(amount, 2));
}

inline QToolButton* iconButton(const QString& objectName, const QString& glyph,
                               const QString& tip) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(glyph);
    button->setToolTip(tip);
    // A screen reader needs words, which the glyph alone does not give.
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

inline QPlainTextEdit* noteField(const QString& objectName, const QString& placeholder) {
    auto* note = new QPlainTextEdit;
    note->setObjectName(objectName);
    note->setPlaceholderText(placeholder);
    note->setAccessibleName(placeholder);
    // Tab moves on to the next field instead of typing a tab character.
    note->setTabChangesFocus(true);
    const int line = note->fontMetrics().lineSpacing();
    note->setFixedHeight(line * 2 + 18);
    return note;
}

}  // namespace lumbrisk::sales_adjustment_parts
