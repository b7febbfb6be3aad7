/*
 * Builds a clickable card from an icon tile, a title, a description and an optional badge, and
 * runs one stored action for it. Mouse and keyboard both end in _trigger, while the arrow keys
 * look up a sibling card through the shared parent and move the focus there.
 */
#include "startup/views/module_card.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// The accent is stored as a property before the role is set, so it is already in place when
// setRole runs.
QLabel* accentLabel(const QString& text, const char* role, const QString& accent) {
    auto* label = new QLabel(text);
    label->setProperty("accent", accent);
    setRole(label, role);
    return label;
}

}  // namespace

ModuleCard::ModuleCard(const QString& icon, const QString& title, const QString& description,
                       const std::optional<QString>& badge, const QString& accent,
                       std::function<void()> action, QWidget* parent)
    : QFrame(parent), _action(std::move(action)) {
    setObjectName(QStringLiteral("moduleCard"));
    setProperty("accent", accent);
    setRole(this, "modeCard");
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setColor(currentTheme().shadow);
    setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(this);
    auto* tile = accentLabel(icon, "modeTile", accent);
    tile->setFixedSize(56, 56);
    tile->setAlignment(Qt::AlignCenter);
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    auto* heading = new QHBoxLayout;
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("moduleTitle"));
    setRole(titleLabel, "modeTitle");
    heading->addWidget(titleLabel);
    heading->addStretch();
    heading->addWidget(accentLabel(QStringLiteral("\u2192"), "modeArrow", accent));
    texts->addLayout(heading);
    auto* descriptionLabel = new QLabel(description);
    descriptionLabel->setObjectName(QStringLiteral("moduleDescription"));
    descriptionLabel->setWordWrap(true);
    setRole(descriptionLabel, "modeDescription");
    texts->addWidget(descriptionLabel);
    if (badge) {
        auto* badgeLabel = accentLabel(*badge, "modeBadge", accent);
        badgeLabel->setObjectName(QStringLiteral("moduleBadge"));
        texts->addWidget(badgeLabel, 0, Qt::AlignLeft);
    }
    row->addLayout(texts, 1);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setAccessibleDescription(description);
    // A disabled widget gets no mouse or key input from Qt, so a card without an action cannot be
    // focused or opened.
    setEnabled(static_cast<bool>(_action));
}

void ModuleCard::_trigger() {
    if (isEnabled() && _action) {
        _action();
    }
}

void ModuleCard::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing the button outside the card cancels the click, as with an ordinary button.
    if (rect().contains(event->position().toPoint())) {
        _trigger();
    }
    QFrame::mouseReleaseEvent(event);
}

void ModuleCard::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out because the keypad's Enter carries it and would otherwise not
    // count as plain. Auto-repeat is excluded below so that holding Enter runs the action once.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && !event->isAutoRepeat() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        _trigger();
        return;
    }
    // The arrows move between the cards as Tab and Shift+Tab do.
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    if (plain && (forward || key == Qt::Key_Up || key == Qt::Key_Left)) {
        // Accepted even when there is no neighbour, so an arrow at the end of the column does not
        // travel on to the parent.
        event->accept();
        if (ModuleCard* next = _neighbour(forward)) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        return;
    }
    QFrame::keyPressEvent(event);
}

ModuleCard* ModuleCard::_neighbour(bool forward) const {
    // The cards stand in one column in the order they were made: the one
    // after or before this, if any (the arrows do not wrap round).
    if (!parentWidget()) {
        return nullptr;
    }
    // Direct children come in the order of the parent's child list, which raise() on a card would
    // change.
    const auto cards =
        parentWidget()->findChildren<ModuleCard*>(QString(), Qt::FindDirectChildrenOnly);
    const qsizetype at = cards.indexOf(const_cast<ModuleCard*>(this));
    // Steps past hidden and disabled cards: with three cards and the middle one disabled, Down on
    // the first reaches the third, and Down on the third finds nothing. If this card is not in the
    // list, at is -1 and the loop does not start.
    for (qsizetype i = at + (forward ? 1 : -1); at >= 0 && i >= 0 && i < cards.size();
         i += forward ? 1 : -1) {
        if (cards[i]->isVisible() && cards[i]->isEnabled()) {
            return cards[i];
        }
    }
    return nullptr;
}

}  // namespace lumbrisk
