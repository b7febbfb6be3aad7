/*
 * Draws the preset card and keeps it equal to one stored value, the normalised _preset. The
 * constructor builds one checkable chip per preset id; _refresh then derives the icon, the
 * description and the check marks from _preset. A click travels out through _choose and changes
 * nothing here by itself; the card moves on when setPreset is called.
 */
#include "products/views/business_preset_card.h"

#include <utility>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dashboard/core/business_presets.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

BusinessPresetCard::BusinessPresetCard(std::string preset,
                                       std::function<void(std::string_view preset)> choose,
                                       QWidget* parent)
    : QFrame(parent),
      _preset(BusinessPresets::_normalizeBusinessPreset(preset)),
      _choose(std::move(choose)) {
    // Drawn as the page's other cards.
    setObjectName(QStringLiteral("card"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    _icon = new QLabel;
    _icon->setObjectName(QStringLiteral("businessPresetIcon"));
    setRole(_icon, "iconTile");
    _icon->setFixedSize(40, 40);
    _icon->setAlignment(Qt::AlignCenter);
    header->addWidget(_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(QStringLiteral("Business Profile"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    texts->addWidget(heading);
    _description = new QLabel;
    _description->setObjectName(QStringLiteral("businessPresetDescription"));
    setRole(_description, "muted");
    _description->setWordWrap(true);
    // Room for two wrapped lines and 2 pixels: a line spacing of 16 gives 34. The card keeps its
    // height whichever description is shown.
    _description->setMaximumHeight(_description->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(_description);
    header->addLayout(texts, 1);
    layout->addLayout(header);

    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const std::string_view id : BusinessPresets::_businessPresetIds()) {
        auto* chip =
            new QPushButton(qtext(std::string(BusinessPresets::_businessPresetDetails(id).title)));
        chip->setObjectName(QStringLiteral("businessPresetChip"));
        // _refresh matches chips by this id, as the title is display text.
        chip->setProperty("preset", qtext(std::string(id)));
        chip->setCheckable(true);
        setRole(chip, "tab");
        // The checked look follows the stored preset, not the click: a
        // change shows once the dashboard has saved it.
        connect(chip, &QPushButton::clicked, this, [this, id] {
            // A click has already toggled the checkable chip, so a click on the current one would
            // leave it unchecked. _refresh puts the marks back before the choice is reported. The
            // captured id is a view, so its text must outlive the card.
            _refresh();
            if (_choose) {
                _choose(id);
            }
        });
        chip->installEventFilter(this);
        flow->addWidget(chip);
        _chips.push_back(chip);
    }
    layout->addWidget(chips);
    _refresh();
}

void BusinessPresetCard::setPreset(std::string preset) {
    _preset = BusinessPresets::_normalizeBusinessPreset(preset);
    _refresh();
}

// Plain Enter on a chip becomes a click and goes no further. Ctrl, Alt or Meta with Enter passes
// on, and so do auto-repeats, so holding the key reports one choice. The keypad modifier is not in
// the mask, which lets the keypad's Enter through.
bool BusinessPresetCard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (enter && !held && !key->isAutoRepeat()) {
            if (auto* chip = qobject_cast<QPushButton*>(watched)) {
                chip->click();
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void BusinessPresetCard::_refresh() {
    const BusinessPresetDetails details = BusinessPresets::_businessPresetDetails(_preset);
    _icon->setPixmap(glyphIcon(qtext(_preset), currentTheme().primary, 24).pixmap(24, 24));
    _description->setText(qtext(std::string(details.description)));
    // setChecked does not raise clicked, so marking the chips here reports no choice.
    for (QPushButton* chip : _chips) {
        chip->setChecked(utf8(chip->property("preset").toString()) == _preset);
    }
}

}  // namespace lumbrisk
