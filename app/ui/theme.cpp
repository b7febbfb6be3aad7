/*
 * Turns one light-or-dark flag into the look of the whole application. themeColors() is the single
 * source of the colours: themeStyleSheet() writes them into style rules, and applyTheme() puts
 * them into a palette and sets both on the application. No theme is remembered here, so each call
 * works from its flag alone.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QPalette>

namespace lumbrisk {

ThemeColors themeColors(bool light) {
    // The fields start as invalid colours, so a new one must be set in both branches; left out, it
    // would be written into the style sheet as black.
    ThemeColors c;
    // fromRgba() reads alpha, red, green, blue, so the leading FF is full opacity. This colour
    // serves both themes.
    c.error = QColor::fromRgba(0xFFD8452F);
    if (light) {
        c.primary = QColor::fromRgba(0xFF0F766E);
        c.secondary = QColor::fromRgba(0xFFA15C00);
        c.surface = QColor(Qt::white);
        c.onSurface = QColor::fromRgba(0xFF101820);
        c.muted = QColor::fromRgba(0xFF485865);
        c.border = QColor::fromRgba(0xFF425466);
        c.background = QColor::fromRgba(0xFFF4F7F8);
        c.appBar = QColor(Qt::white);
        c.inputFill = QColor::fromRgba(0xFFEFF4F6);
    } else {
        c.primary = QColor::fromRgba(0xFF14B8A6);
        c.secondary = QColor::fromRgba(0xFFE5A443);
        c.surface = QColor::fromRgba(0xFF111820);
        c.onSurface = QColor::fromRgba(0xFFEAF2F0);
        c.muted = QColor::fromRgba(0xFF9AA8A4);
        c.border = QColor::fromRgba(0xFF34414D);
        c.background = QColor::fromRgba(0xFF070B10);
        c.appBar = QColor::fromRgba(0xFF05080D);
        c.inputFill = QColor::fromRgba(0xFF17212B);
    }
    return c;
}

QString themeStyleSheet(bool light) {
    const ThemeColors c = themeColors(light);
    const auto n = [](const QColor& color) { return color.name(QColor::HexArgb); };
    // The markers follow the argument order below, and several repeat: %4 is the border of cards,
    // fields and buttons alike. QDialog matches two background rules of equal weight, and the
    // later one wins, so dialogs get the surface colour (%3), not the window background (%2).
    return QStringLiteral(
               "QWidget { color: %1; }"
               "QMainWindow, QDialog, QWidget#page { background: %2; }"
               "QFrame#card, QDialog { background: %3; border: 1px solid %4; border-radius: 10px; }"
               "QWidget#appBar { background: %5; }"
               "QLineEdit, QPlainTextEdit, QComboBox { background: %6; border: 1px solid %4;"
               " border-radius: 8px; padding: 6px 8px; }"
               "QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 2px solid %7; }"
               "QLineEdit[error=\"true\"] { border: 1px solid %8; }"
               "QLabel#hint, QLabel#muted { color: %9; }"
               "QLabel#dialogTitle { font-size: 20px; font-weight: 800; }"
               "QPushButton { border-radius: 8px; padding: 8px 14px; border: 1px solid %4; }"
               "QPushButton#filled { background: %7; color: white; border: none; }"
               "QPushButton:disabled { color: %9; }")
        .arg(n(c.onSurface), n(c.background), n(c.surface), n(c.border), n(c.appBar),
             n(c.inputFill), n(c.primary), n(c.error), n(c.muted));
}

void applyTheme(QApplication& application, bool light) {
    const ThemeColors c = themeColors(light);
    // Setting a role without a group covers active, inactive and disabled widgets alike; the muted
    // text of disabled push buttons comes from the style sheet instead.
    QPalette palette;
    palette.setColor(QPalette::Window, c.background);
    palette.setColor(QPalette::WindowText, c.onSurface);
    palette.setColor(QPalette::Base, c.inputFill);
    palette.setColor(QPalette::AlternateBase, c.surface);
    palette.setColor(QPalette::Text, c.onSurface);
    palette.setColor(QPalette::Button, c.surface);
    palette.setColor(QPalette::ButtonText, c.onSurface);
    palette.setColor(QPalette::Highlight, c.primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, c.muted);
    palette.setColor(QPalette::ToolTipBase, c.surface);
    palette.setColor(QPalette::ToolTipText, c.onSurface);
    application.setPalette(palette);
    application.setStyleSheet(themeStyleSheet(light));
}

}  // namespace lumbrisk
