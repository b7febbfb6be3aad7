/*
 * Builds the plain widgets that the printer settings cards are assembled from, and lists the chips
 * that stand for single yes/no settings. Widgets come back without a parent unless a layout passed
 * in takes them, so the caller has to place or parent what it gets. A card is filled through the
 * column that card() hands back, to which switch rows and labelled controls can be added. comboOf
 * stores a value beside each label, and showValue later finds the entry by that stored value, not
 * by its text.
 */
#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <array>
#include <string>

#include "printing/core/billing_printer_settings.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/theme.h"

// Small parts the printer settings sheet's files share: the building blocks
// of its cards, and the chips, which the layout card builds and the sheet
// redraws.
namespace lumbrisk::printer_sheet_parts {

// A choice in one of the sheet's combo boxes: the text shown, the value kept.
struct Entry {
    const char* label;
    const char* value;
};

using Flag = bool BillingPrinterSettings::*;
// Ties a chip to one bool of the settings through a pointer to member, so a chip is read or set as
// settings.*chip.flag without a branch per setting. In the tables below each key is spelled like
// the member its flag points to.
struct Chip {
    const char* label;
    const char* key;
    Flag flag;
};
// The size is fixed at 5: one chip too many fails to compile, but one too few would leave a last
// entry with null label, key and flag.
inline constexpr std::array<Chip, 5> kBillFieldChips = {{
    {"Bill no.", "showBillNumber", &BillingPrinterSettings::showBillNumber},
    {"Slot/table", "showSlotLabel", &BillingPrinterSettings::showSlotLabel},
    {"Date time", "showBillDateTime", &BillingPrinterSettings::showBillDateTime},
    {"Party name", "showPartyName", &BillingPrinterSettings::showPartyName},
    {"Payment status", "showPaymentStatus", &BillingPrinterSettings::showPaymentStatus},
}};
inline constexpr std::array<Chip, 5> kItemColumnChips = {{
    {"Serial no.", "showItemSerial", &BillingPrinterSettings::showItemSerial},
    {"Rate", "showItemRate", &BillingPrinterSettings::showItemRate},
    {"Line total", "showItemTotal", &BillingPrinterSettings::showItemTotal},
    {"Uppercase item names", "uppercaseItemNames", &BillingPrinterSettings::uppercaseItemNames},
    {"Large KOT items", "kotLargeItems", &BillingPrinterSettings::kotLargeItems},
}};

inline QLabel* textLabel(const QString& text, const char* role = nullptr) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (role) {
        setRole(label, role);
    }
    return label;
}

inline QLabel* boldLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A field label above its control.
inline QWidget* labelled(const QString& label, QWidget* control) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label);
    setRole(caption, "fieldLabel");
    // The buddy link makes an "&" in the label a shortcut that focuses the control, so a literal
    // ampersand has to be written "&&".
    caption->setBuddy(control);
    column->addWidget(caption);
    // Adding the control makes it a child of the box, which deletes it along with itself.
    column->addWidget(control);
    return box;
}

template <std::size_t N>
QComboBox* comboOf(const char* objectName, const std::array<Entry, N>& entries) {
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(objectName));
    for (const auto& entry : entries) {
        // The value goes in as item data, where showValue's findData looks. Adding the first entry
        // also selects it, so a new combo shows entry 0 until showValue is called.
        combo->addItem(QString::fromUtf8(entry.label), QString::fromUtf8(entry.value));
    }
    return combo;
}

// Selects the entry holding `value`; no selection when none does.
inline void showValue(QComboBox* combo, const std::string& value) {
    // Keeps currentIndexChanged quiet during a redraw, so that a value put in by code is not taken
    // for a choice by the user. The former signal state returns when the function ends.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->findData(qtext(value)));
}

inline QLineEdit* lineField(const char* objectName, const QString& hint) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setPlaceholderText(hint);
    return edit;
}

inline QFont monospacedBold() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
    return font;
}

// A switch: the title beside a toggle, the subtitle below.
inline QCheckBox* switchRow(QVBoxLayout* into, const char* objectName, const QString& title,
                            QLabel** subtitle = nullptr, const QString& subtitleText = QString()) {
    auto* toggle = new QCheckBox(title);
    toggle->setObjectName(QString::fromLatin1(objectName));
    into->addWidget(toggle);
    // Without a place to return the label no subtitle is made, and subtitleText is ignored.
    if (subtitle) {
        *subtitle = textLabel(subtitleText, "helper");
        (*subtitle)->setContentsMargins(24, 0, 0, 0);
        into->addWidget(*subtitle);
    }
    return toggle;
}

inline QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    setRole(line, "muted");
    return line;
}

// A titled card: the icon in a small tinted square, the title beside it and
// the card's controls in one column below.
inline QFrame* card(const char* objectName, const QString& glyph, const QString& title,
                    QVBoxLayout** body) {
    auto* frame = new QFrame;
    frame->setObjectName(QString::fromLatin1(objectName));
    setRole(frame, "card");
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel(glyph);
    setRole(icon, "iconTile");
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    auto* caption = new QLabel(title);
    // The title's object name derives from the card's: "paperCard" gives "paperCardTitle".
    caption->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Title"));
    setRole(caption, "title");
    heading->addWidget(icon);
    // Stretch 1 gives the caption all the spare width, which keeps the icon tile at the left edge.
    heading->addWidget(caption, 1);
    column->addLayout(heading);
    *body = column;
    return frame;
}

}  // namespace lumbrisk::printer_sheet_parts
