/*
 * Draws the checkout bar in one of four arrangements and turns its clicks into calls on the
 * callbacks it was given. setValues is the way in: it stores the values, works out which variant
 * they need, and either builds a new set of widgets or rewrites the texts of the present ones. The
 * builders leave pointers to the labels and the discount field they make, and _updateTexts later
 * fills whichever of these exist. Button clicks pass through _run, where guide mode may show an
 * explanation in place of the action. The KOT button takes a longer path: it opens a sheet, waits
 * for the choice in a coroutine, and calls back only if the bar is still there.
 */
#include "billing/views/checkout_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "async/detach.h"
#include "billing/core/billing_colors.h"
#include "dashboard/core/business_presets.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// Calling an empty std::function throws, so this test is what lets a callback stay unset.
void call(const std::function<void()>& f) {
    if (f) {
        f();
    }
}

// The selector carries the object name because QLabel is itself a QFrame: a plain "QFrame" rule
// would draw the border around each label in the box too. The name given must therefore be the one
// set on the frame. HexArgb keeps the alpha of both colours. The first arg call fills %1 to %3
// together, so the radius lands in %4.
QString boxStyle(const QString& name, const QColor& fill, const QColor& border, int radius) {
    return QStringLiteral(
               "QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(name, fill.name(QColor::HexArgb), border.name(QColor::HexArgb))
        .arg(radius);
}

// `text` on one line in the pill's 50 pixels of room: from 11 pixels down
// to 9 while it is too wide, then cut with an ellipsis.
void fitPillLabel(QLabel* label, const QString& text) {
    constexpr int kRoom = 50;
    QFont font = label->font();
    // Each call starts again from 11, whatever the label's font was left at, so a short text after
    // a long one gets its full size back.
    int size = 11;
    font.setPixelSize(size);
    // Eliding returns the text unchanged when it fits, so a difference means it is too wide. A
    // text that first fits at 10 pixels fails once, steps down and stops there; one too wide even
    // at 9 leaves the loop through the size test and is cut below.
    while (size > 9 && QFontMetrics(font).elidedText(text, Qt::ElideRight, kRoom) != text) {
        font.setPixelSize(--size);
    }
    label->setFont(font);
    label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, kRoom));
}

}  // namespace

// Builds the sheet, shows it and suspends until it has finished. The choice travels in a shared
// string and the dialog result only tells whether one was made, so both are checked at the end.
QCoro::Task<std::optional<std::string>> askKotTokenAction(QWidget* parent) {
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(QStringLiteral("kotTokenSheet"));
    // The sheet deletes itself once closed, so nothing after the wait may touch it or its list.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("Print Action"));
    auto* layout = new QVBoxLayout(sheet);
    auto* handle = new QFrame;
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(currentTheme().border.name()));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Print Action"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("printActionList"));
    const std::pair<const char*, const char*> entries[] = {
        {"Token", "Print old token for token-enabled items"},
        {"KOT", "Print KOT for KOT-enabled items"},
    };
    const char* icons[] = {"ticket", "menu"};
    // The two arrays run in parallel: index i takes its glyph from one and its texts from the
    // other, so a new entry needs both, a higher loop bound and its own key.
    for (int i = 0; i < 2; ++i) {
        auto* item = new QListWidgetItem(
            billingGlyph(icons[i]) + QStringLiteral("  ") + QString::fromUtf8(entries[i].first) +
            QStringLiteral("\n") + QString::fromUtf8(entries[i].second));
        // The key is kept apart from the displayed text, so the wording can change freely.
        // _showKotTokenMenu compares against exactly these two strings and does nothing for
        // another.
        item->setData(Qt::UserRole, i == 0 ? QStringLiteral("token") : QStringLiteral("kot"));
        list->addItem(item);
    }
    list->setFixedHeight(110);
    layout->addWidget(list);
    // Shared with the connection, which may outlive this frame's wait.
    auto answer = std::make_shared<QString>();
    // With the sheet as context object, the connection ends when the sheet is destroyed.
    QObject::connect(list, &QListWidget::itemClicked, sheet,
                     [sheet, answer](QListWidgetItem* item) {
                         *answer = item->data(Qt::UserRole).toString();
                         // The answer is written first because accepting ends the wait, and the
                         // code after it reads the string.
                         sheet->accept();
                     });
    if (parent) {
        // A sheet at the foot of the window.
        QWidget* window = parent->window();
        // A window 400 pixels wide gets a sheet of 400, one of 1200 a sheet of 520. The width is
        // fixed before adjustSize so that the height is worked out for the final width.
        sheet->setFixedWidth(qMin(window->width(), 520));
        sheet->adjustSize();
        setDialogPlacement(sheet, DialogPlacement::bottom);
    }
    showInWindow(sheet);
    auto finished = dialogFinished(sheet);
    const std::optional<int> result = co_await finished;
    // An empty result also differs from Accepted, so a wait that ended without one gives no
    // answer, just like a dismissed sheet.
    if (result != QDialog::Accepted || answer->isEmpty()) {
        co_return std::nullopt;
    }
    co_return utf8(*answer);
}

// Only the outer layout is made here. The bar has no content until the first setValues, since the
// variant depends on the values.
CheckoutBar::CheckoutBar(CheckoutBarCallbacks callbacks, QWidget* parent)
    : QWidget(parent), _callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("checkoutBar"));
    // The bill's actions stay in sight under a message.
    keepClearOfMessages(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CheckoutBar::setValues(const CheckoutBarValues& values, int windowWidth) {
    _values = values;
    _windowWidth = windowWidth;
    _variant = CheckoutBarModel::variant(values, windowWidth);
    // Holds what decides which widgets exist and how they are styled, not the figures themselves.
    // The tip counts only as present or absent: going from 0 to 10 changes the layout and
    // rebuilds, going from 10 to 20 just rewrites the text. Anything new that a builder reads but
    // _updateTexts does not refresh belongs in here.
    const Layout layout{_variant,
                        BusinessPresets::_businessPresetUsesKot(values.preset),
                        values.waiterTip > 0,
                        values.discountType,
                        values.guideMode,
                        CheckoutBarModel::desktopSummaryWidth(windowWidth)};
    // The optional is empty before the first call and then compares unequal to any layout, so the
    // first call builds the bar.
    if (_layout != layout) {
        _layout = layout;
        _rebuild();
    } else {
        _updateTexts();
    }
}

void CheckoutBar::fitWindowWidth(int windowWidth) {
    // Without a layout no values have arrived yet, and there is nothing to fit.
    if (_layout && windowWidth != _windowWidth) {
        setValues(_values, windowWidth);
    }
}

// The text is kept even while the variant has no discount field; the next _discountControls starts
// its field from it.
void CheckoutBar::setDiscountText(const QString& text) {
    _discountText = text;
    // Setting an equal text would still move the cursor to the end, which would disturb typing in
    // the middle of the field when the page hands back what was just typed.
    if (_discountField && _discountField->text() != text) {
        _discountField->setText(text);
        _discountField->setCursorPosition(text.size());
    }
}

// Replaces the whole content with that of _variant. The values, variant and window width must be
// stored before this runs, because the builders read them from the members.
void CheckoutBar::_rebuild() {
    QWidget* old = _content;
    // The pointers are cleared first because each builder sets only those its variant has. One
    // left over would lead _updateTexts into the widgets about to be deleted.
    _discountField = nullptr;
    _pillLabel = _pillCount = _itemsLabel = _slotChip = nullptr;
    _figureValues.clear();
    switch (_variant) {
        case CheckoutBarVariant::transfer:
            _content = _buildTransfer();
            break;
        case CheckoutBarVariant::purchase:
            _content = _buildPurchase();
            break;
        case CheckoutBarVariant::desktop:
            _content = _buildDesktop();
            break;
        case CheckoutBarVariant::compact:
            _content = _buildCompact();
            break;
    }
    layout()->addWidget(_content);
    if (old) {
        // Not deleted at once: a button's own click may have led here.
        old->hide();
        // Losing its parent also takes the old content out of the bar's layout, so it claims no
        // room while it waits to be deleted.
        old->setParent(nullptr);
        old->deleteLater();
    }
    // Needed after building too: the desktop chip and item count are made empty, and the pill
    // label is not yet fitted to its width.
    _updateTexts();
}

void CheckoutBar::_updateTexts() {
    const CheckoutPill pill = CheckoutBarModel::pill(_values, _variant);
    // The pill's label and count are made together in _pill, so one test covers both.
    if (_pillLabel) {
        // One line inside the 58-wide pill: the type steps down a little
        // before the text is cut, so "Purchase" and "Transfer" show whole.
        fitPillLabel(_pillLabel, qtext(pill.label));
        _pillLabel->setToolTip(qtext(pill.label));
        _pillCount->setText(qtext(pill.count));
    }
    if (_itemsLabel) {
        _itemsLabel->setText(qtext(pill.count));
    }
    if (_slotChip) {
        // The chip is fixed at 54 pixels, so cutting at 48 leaves 3 on each side. The tooltip
        // keeps the whole text.
        _slotChip->setText(
            _slotChip->fontMetrics().elidedText(qtext(_values.slotLabel), Qt::ElideRight, 48));
        _slotChip->setToolTip(qtext(_values.slotLabel));
    }
    const std::vector<CheckoutFigure> figures = CheckoutBarModel::figures(_values, _variant);
    // Values are matched to labels by position, in the order the builder added them. The captions
    // and the emphasis are set only in _figure, so a change in which figures appear must come with
    // a layout change; the double bound merely keeps the index within both lists.
    for (std::size_t i = 0; i < figures.size() && i < _figureValues.size(); ++i) {
        _figureValues[i]->setText(qtext(figures[i].text));
    }
}

QWidget* CheckoutBar::_pill(const CheckoutPill& pill) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("slotSummaryPill"));
    // 58 wide, and wider only for a count that needs it ("1250 items"): the
    // label is cut, the count never is.
    box->setMinimumWidth(58);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    box->setStyleSheet(boxStyle(box->objectName(), c.altSurface, c.slotBorder, 8));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(0);
    _pillLabel = billingLabel(QStringLiteral("pillLabel"), qtext(pill.label), 11, true);
    _pillLabel->setAlignment(Qt::AlignCenter);
    _pillCount = billingLabel(QStringLiteral("pillCount"), qtext(pill.count), 10);
    _pillCount->setAlignment(Qt::AlignCenter);
    setLabelColor(_pillCount, c.muted);
    layout->addWidget(_pillLabel);
    layout->addWidget(_pillCount);
    return box;
}

QWidget* CheckoutBar::_figure(const CheckoutFigure& figure, bool desktop) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    auto* box = new QWidget;
    box->setObjectName(desktop ? QStringLiteral("desktopCheckoutMetric")
                               : QStringLiteral("checkoutAmount"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
    auto* label = billingLabel(QStringLiteral("figureLabel"), qtext(figure.label), 11);
    setLabelColor(label, c.muted);
    label->setAlignment(Qt::AlignRight);
    auto* value = billingLabel(QStringLiteral("figureValue"), qtext(figure.text),
                               figure.emphasised ? 18 : 14, figure.emphasised);
    if (!figure.emphasised) {
        QFont font = value->font();
        font.setBold(true);
        value->setFont(font);
    }
    setLabelColor(value, figure.emphasised ? c.accentStrong : c.text);
    value->setAlignment(Qt::AlignRight);
    layout->addWidget(label);
    layout->addWidget(value);
    // Registers the label for _updateTexts, so _figure must be called once per figure and in the
    // model's order.
    _figureValues.push_back(value);
    return box;
}

QWidget* CheckoutBar::_buttonRow(const std::vector<CheckoutButtonSpec>& specs,
                                 CheckoutButton::Look look, bool equalWidth) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const CheckoutButtonSpec& spec : specs) {
        auto* button = new CheckoutButton(spec, look);
        // Copied so that the click handler holds its own value: the specs belong to the caller and
        // are gone long before a click.
        const CheckoutAction action = spec.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] { _run(action); });
        layout->addWidget(button, equalWidth ? 1 : 0);
    }
    return row;
}

// Makes the two type toggles and the amount field. The field is stored in _discountField, which
// eventFilter and setDiscountText use, so a variant may call this only once.
QWidget* CheckoutBar::_discountControls(bool desktop) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const std::pair<const char*, const char*> toggles[] = {{"Rs", "amount"}, {"%", "percent"}};
    for (const auto& [text, type] : toggles) {
        auto* toggle = new QPushButton(QString::fromUtf8(text));
        toggle->setObjectName(QStringLiteral("discountTypeToggle"));
        toggle->setFixedSize(26, 30);
        // The look is fixed at build time. A click changes nothing here by itself; the toggle
        // turns over when the page hands in values with the other type, which alters the layout
        // and rebuilds the bar.
        const bool selected = _values.discountType == type;
        toggle->setProperty("selected", selected);
        toggle->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                           "border-radius: 7px; font-weight: 800; padding: 0; }")
                .arg(selected ? c.accentStrong.name() : c.surface.name(),
                     selected ? c.onAccentStrong.name() : c.accentStrong.name(),
                     c.accentStrong.name()));
        // A std::string copy, since the callback takes one and the handler outlives the loop.
        const std::string chosen = type;
        connect(toggle, &QPushButton::clicked, this, [this, chosen] {
            _runOrGuide(CheckoutBarModel::discountGuide(), [this, chosen] {
                if (_callbacks.changeDiscountType)
                    _callbacks.changeDiscountType(chosen);
            });
        });
        layout->addWidget(toggle);
    }
    // Starting from the kept text carries the entry over when a rebuild replaces the field.
    _discountField = new QLineEdit(_discountText);
    _discountField->setObjectName(QStringLiteral("discountField"));
    markAmountField(_discountField);
    const QString hint = qtext(CheckoutBarModel::discountHint(_values.discountType));
    _discountField->setPlaceholderText(hint);
    _discountField->setAccessibleName(hint);
    // Guide mode is part of the layout, so switching it makes a new field and this need not be
    // updated elsewhere.
    _discountField->setReadOnly(_values.guideMode);
    _discountField->setFixedHeight(desktop ? 34 : 32);
    if (!desktop) {
        _discountField->setFixedWidth(70);
    }
    _discountField->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px; "
                       "padding: 0 6px; } QLineEdit:focus { border: 2px solid %3; }")
            .arg(c.surface.name(), c.slotBorder.name(), c.accent.name()));
    _discountField->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so filling the field from the
    // page does not report back to the page. The text is stored before the callback runs, so a
    // rebuild set off by the callback already starts from it.
    connect(_discountField, &QLineEdit::textEdited, this, [this](const QString& text) {
        _discountText = text;
        if (_callbacks.discountEdited)
            _callbacks.discountEdited(text);
    });
    layout->addWidget(_discountField, desktop ? 1 : 0);
    return box;
}

// In guide mode a press on the field shows the entry and is swallowed, so the field never sees it.
// Comparing with the current pointer leaves out a replaced field that still waits for deletion.
bool CheckoutBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _discountField && event->type() == QEvent::MouseButtonPress &&
        _values.guideMode) {
        _showGuide(CheckoutBarModel::discountGuide());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The returned layout has no parent. The caller must add it to a layout of its own, which also
// gives the pill and figures their parent widget.
QHBoxLayout* CheckoutBar::_figureRow() {
    auto* figures = new QHBoxLayout;
    figures->addWidget(_pill(CheckoutBarModel::pill(_values, _variant)));
    figures->addStretch();
    for (const CheckoutFigure& f : CheckoutBarModel::figures(_values, _variant)) {
        figures->addWidget(_figure(f, false));
    }
    return figures;
}

QWidget* CheckoutBar::_buildTransfer() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addLayout(_figureRow());
    // The model must supply at least one row for this variant and for purchase, and two for
    // desktop and compact, as the builders index them directly.
    layout->addWidget(
        _buttonRow(CheckoutBarModel::buttonRows(_values, _variant)[0], {38, 13, 16, 8}, true));
    return box;
}

QWidget* CheckoutBar::_buildPurchase() {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(_pill(CheckoutBarModel::pill(_values, _variant)));
    for (const CheckoutFigure& f : CheckoutBarModel::figures(_values, _variant)) {
        layout->addWidget(_figure(f, false));
    }
    layout->addStretch();
    QWidget* row =
        _buttonRow(CheckoutBarModel::buttonRows(_values, _variant)[0], {42, 14, 18, 10}, false);
    // The width is fixed, so the stretch before it takes up the spare room and the buttons stay at
    // the right edge.
    row->setFixedWidth(260);
    layout->addWidget(row);
    return box;
}

QWidget* CheckoutBar::_buildDesktop() {
    const BillingDeskColorsStandIn c = billingDeskColors();
    auto* band = new QWidget;
    // The 8 is the band's own top and bottom margin of 4 each, leaving 78 for the three boxes.
    band->setFixedHeight(78 + 8);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(10);

    auto* summary = new QFrame;
    summary->setObjectName(QStringLiteral("desktopCheckoutSummary"));
    // The same calculation goes into Layout::summaryWidth, so a window width that changes the
    // result leads to a rebuild and this fixed width follows.
    summary->setFixedWidth(CheckoutBarModel::desktopSummaryWidth(_windowWidth));
    summary->setStyleSheet(boxStyle(summary->objectName(), c.altSurface, c.slotBorder, 12));
    auto* sl = new QHBoxLayout(summary);
    sl->setContentsMargins(8, 6, 8, 6);
    sl->setSpacing(6);
    auto* chip = billingLabel(QStringLiteral("slotChip"), QString(), 12, true);
    chip->setFixedSize(54, 32);
    _slotChip = chip;
    chip->setAlignment(Qt::AlignCenter);
    chip->setStyleSheet(QStringLiteral("background: %1; color: #ffffff; border-radius: 8px;")
                            .arg(billingColor(billing_colors::darkTeal).name()));
    sl->addWidget(chip);
    _itemsLabel = billingLabel(QStringLiteral("itemCount"), QString(), 11, true);
    sl->addWidget(_itemsLabel);
    sl->addStretch();
    for (const CheckoutFigure& f : CheckoutBarModel::figures(_values, _variant)) {
        sl->addWidget(_figure(f, true));
    }
    layout->addWidget(summary);

    const auto rows = CheckoutBarModel::buttonRows(_values, _variant);
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("checkoutActions"));
    auto* al = new QVBoxLayout(actions);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(6);
    al->addWidget(_buttonRow(rows[0], {38, 13, 16, 10}, true));
    al->addWidget(_buttonRow(rows[1], {34, 12, 15, 10}, true));
    // Only the actions stretch; the summary and the discount box on either side have fixed widths.
    layout->addWidget(actions, 1);

    auto* discount = new QFrame;
    discount->setObjectName(QStringLiteral("desktopDiscountBox"));
    discount->setFixedWidth(CheckoutBarModel::desktopDiscountWidth(_windowWidth));
    discount->setStyleSheet(boxStyle(discount->objectName(), c.altSurface, c.slotBorder, 12));
    auto* dl = new QVBoxLayout(discount);
    dl->setContentsMargins(8, 6, 8, 6);
    dl->setSpacing(4);
    dl->addWidget(
        billingLabel(QStringLiteral("discountTitle"), QStringLiteral("Discount"), 12, true));
    dl->addWidget(_discountControls(true));
    layout->addWidget(discount);
    return band;
}

QWidget* CheckoutBar::_buildCompact() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);
    layout->addLayout(_figureRow());
    const auto rows = CheckoutBarModel::buttonRows(_values, _variant);
    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    second->addWidget(_discountControls(false));
    // The discount controls take 26 + 4 + 26 + 4 + 70 = 130 pixels, and the stretch gives the
    // buttons the rest of the line.
    second->addWidget(_buttonRow(rows[0], {}, true), 1);
    layout->addLayout(second);
    layout->addWidget(_buttonRow(rows[1], {}, true));
    return box;
}

// The result says whether guide mode took over, not whether an entry was displayed: with no
// showGuide callback set it is still true, and the action stays blocked.
bool CheckoutBar::_showGuide(const BillingGuideEntry& entry) {
    if (!_values.guideMode) {
        return false;
    }
    if (_callbacks.showGuide) {
        _callbacks.showGuide(entry);
    }
    return true;
}

void CheckoutBar::_runOrGuide(const BillingGuideEntry& entry, const std::function<void()>& action) {
    if (!_showGuide(entry)) {
        call(action);
    }
}

void CheckoutBar::_run(CheckoutAction action) {
    using Callback = std::function<void()> CheckoutBarCallbacks::*;
    // What the bar hands on unchanged: the page shows its own guide entry
    // and refuses an empty bill.
    static constexpr std::pair<CheckoutAction, Callback> kPassedOn[] = {
        {CheckoutAction::paid, &CheckoutBarCallbacks::paid},
        {CheckoutAction::credit, &CheckoutBarCallbacks::credit},
        {CheckoutAction::estimate, &CheckoutBarCallbacks::printEstimate},
        {CheckoutAction::shift, &CheckoutBarCallbacks::shift},
        {CheckoutAction::merge, &CheckoutBarCallbacks::merge},
        {CheckoutAction::transferPrintOnly, &CheckoutBarCallbacks::transferPrintOnly},
        {CheckoutAction::transferSave, &CheckoutBarCallbacks::transferSave},
        {CheckoutAction::transferSaveAndPrint, &CheckoutBarCallbacks::transferSaveAndPrint},
        {CheckoutAction::savePurchase, &CheckoutBarCallbacks::savePurchase},
    };
    // An action found in the table ends here. One that is neither in the table nor in the branches
    // below does nothing, so a new action needs an entry in one of them.
    for (const auto& [passed, callback] : kPassedOn) {
        if (passed == action) {
            call(_callbacks.*callback);
            return;
        }
    }
    // The bar's own guide gate comes first for the rest.
    if (action == CheckoutAction::token) {
        _runOrGuide(CheckoutBarModel::tokenGuide(), _callbacks.printToken);
    } else if (action == CheckoutAction::collect) {
        // The desktop and the other variants have separate guide entries for the same button.
        _runOrGuide(CheckoutBarModel::collectGuide(_variant == CheckoutBarVariant::desktop),
                    _callbacks.collect);
    } else if (action == CheckoutAction::kotMenu &&
               !_showGuide(CheckoutBarModel::kotTokenGuide())) {
        // The menu is a coroutine and this is a plain click handler, so the task is detached and
        // runs on after the handler returns.
        detach(_showKotTokenMenu());
    }
}

QCoro::Task<void> CheckoutBar::_showKotTokenMenu() {
    // The bar can be destroyed while the sheet is open. The guarded pointer then turns null, and
    // it must be tested before a member is used after the wait.
    QPointer<CheckoutBar> self(this);
    auto asked = askKotTokenAction(this);
    const std::optional<std::string> answer = co_await asked;
    if (!self || !answer) {
        co_return;
    }
    // The callbacks are called directly because _run has already passed the guide gate before
    // opening the sheet.
    if (*answer == "token") {
        call(self->_callbacks.printToken);
    } else if (*answer == "kot") {
        call(self->_callbacks.printKot);
    }
}

}  // namespace lumbrisk
