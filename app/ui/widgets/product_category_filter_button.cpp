/*
 * Keeps a button's text, enabled state and popup menu in step with one option list and one
 * selected value. Both setOptions overloads end in the QStringList one, which stores the two
 * values, falls back to "All" where needed and rebuilds the menu from what it stored. A click in
 * the menu only emits categoryChosen; the selection shown changes when setOptions is called again.
 */
#include "ui/widgets/product_category_filter_button.h"

#include <QMenu>

#include "ui/base/qt_text.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

ProductCategoryFilterButton::ProductCategoryFilterButton(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("productCategoryFilter"));
    setToolTip(QStringLiteral("Select category"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The menu has to exist before setOptions runs, since _rebuildMenu clears and fills menu().
    setMenu(new QMenu(this));
    setOptions(_options, _selected);
}

QString ProductCategoryFilterButton::label(const QString& option) {
    return option == QStringLiteral("All") ? QStringLiteral("All Categories") : option;
}

void ProductCategoryFilterButton::setOptions(const QStringList& options, const QString& selected) {
    _options = options.isEmpty() ? QStringList{QStringLiteral("All")} : options;
    _selected = _options.contains(selected) ? selected : QStringLiteral("All");
    // Only the count decides: {"All"} disables the button, {"All", "Tea"} enables it.
    setEnabled(_options.size() > 1);
    setRole(this, isEnabled() ? "primary" : "muted");
    setIcon(glyphIcon(QStringLiteral("▦")));
    setText(controlText(label(_selected)) + QStringLiteral("  ▾"));
    _rebuildMenu();
}

void ProductCategoryFilterButton::setOptions(const std::vector<std::string>& options,
                                             const std::string& selected) {
    QStringList list;
    for (const std::string& option : options) {
        list << qtext(option);
    }
    setOptions(list, qtext(selected));
}

void ProductCategoryFilterButton::_rebuildMenu() {
    QMenu* popup = menu();
    popup->clear();
    const ThemeColors& colors = currentTheme();
    for (const QString& option : _options) {
        const bool chosen = option == _selected;
        QAction* action =
            popup->addAction(chosen ? glyphIcon(QStringLiteral("●"), colors.billingAccent)
                                    : glyphIcon(QStringLiteral("○")),
                             controlText(label(option)));
        action->setCheckable(false);
        // The option is captured by value, because _options may be replaced while the action still
        // exists.
        connect(action, &QAction::triggered, this, [this, option] { emit categoryChosen(option); });
    }
}

}  // namespace lumbrisk
