/*
 * Shows the state of product entry in three widgets: a status line that shrinks its text to fit, a
 * strip of suggested products, and a product tile that answers taps and keys. The strip takes one
 * of two forms, fixed in its constructor: on desktop a list fed by a model and painted by a
 * delegate, otherwise a row of chips built anew for each set of suggestions. Either form hands the
 * chosen product to the same callback. The delegate, the box height and the scrolling to the
 * selected row share the measures of EntryStatusModel, so a change of row size belongs there.
 */
#include "billing/views/entry_status_views.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "billing/core/billing_colors.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/smooth_wheel_scroller.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// The muted tone leaves the switch and takes the theme's own muted colour; the other tones are
// fixed billing colours.
QColor toneColor(EntryStatusTone tone) {
    switch (tone) {
        case EntryStatusTone::green:
            return billingColor(billing_colors::okGreen);
        case EntryStatusTone::red:
            return billingColor(billing_colors::refusalRed);
        case EntryStatusTone::amber:
            return billingColor(billing_colors::manualAmber);
        case EntryStatusTone::muted:
            break;
    }
    return billingDeskColors().muted;
}

// A value outside the enum gives an empty string, so the icon label would show nothing.
QString iconGlyph(EntryStatusIcon icon) {
    switch (icon) {
        case EntryStatusIcon::checkCircle:
            return billingGlyph("check");
        case EntryStatusIcon::returnKey:
            return billingGlyph("returnKey");
        case EntryStatusIcon::search:
            return billingGlyph("search");
        case EntryStatusIcon::errorOutline:
            return billingGlyph("error");
        case EntryStatusIcon::note:
            return billingGlyph("note");
    }
    return {};
}

}  // namespace

// Starts hidden and stays so until setStatus gets a line to show.
ProductEntryStatus::ProductEntryStatus(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productEntryStatus"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(5);
    _icon = billingLabel(QStringLiteral("statusIcon"), QString(), 13, true);
    // 11.5 points, heavy.
    _text = billingLabel(QStringLiteral("statusText"), QString(), 12, true);
    QFont font = _text->font();
    font.setPointSizeF(11.5);
    _text->setFont(font);
    // A small fixed minimum lets the layout make the label narrower than its text; without it a
    // long status would push the row wider instead of being fitted by _fitText.
    _text->setMinimumWidth(20);
    row->addWidget(_icon);
    row->addWidget(_text, 1);
    hide();
}

// Without a status the widget hides and drops its text, while the icon and the colours keep their
// last values until the next status sets them again.
void ProductEntryStatus::setStatus(const std::optional<EntryStatusLine>& status) {
    setVisible(status.has_value());
    if (!status) {
        _text->clear();
        return;
    }
    const QColor color = toneColor(status->tone);
    _icon->setText(iconGlyph(status->icon));
    _text->setText(qtext(status->text));
    setLabelColor(_icon, color);
    setLabelColor(_text, color);
    // A new text need not change the widget's size, so no resize event can be counted on to fit
    // it.
    _fitText();
}

void ProductEntryStatus::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fitText();
}

// Finds the largest font size from 11.5 down to 9.0 points, in half steps, at which the text fits
// on one line. If it is still too wide at 9.0 it wraps instead.
void ProductEntryStatus::_fitText() {
    constexpr double kFullSize = 11.5;
    constexpr double kSmallestSize = 9.0;
    const QMargins margins = layout()->contentsMargins();
    // The room is worked out from the widget's own width and not the label's, which the layout may
    // not have set yet. At a width of 200 with margins of 2 and 2, an icon 14 wide and a spacing
    // of 5, the text has 177.
    const int room = width() - margins.left() - margins.right() - _icon->sizeHint().width() -
                     layout()->spacing();
    // Before the first layout there may be no room to measure; font and wrapping then stay as they
    // are until a resize.
    if (room <= 0) {
        return;
    }
    QFont font = _text->font();
    double size = kFullSize;
    font.setPointSizeF(size);
    // Each fit starts again from the full size, so the text grows back when the widget gets wider.
    // Half points are exact in a double, so the loop stops at 9.0 exactly.
    while (size > kSmallestSize && QFontMetrics(font).horizontalAdvance(_text->text()) > room) {
        size -= 0.5;
        font.setPointSizeF(size);
    }
    // Setting a font asks the layout for a new pass, so it is left out when the size has not
    // changed.
    if (_text->font() != font) {
        _text->setFont(font);
    }
    _text->setWordWrap(QFontMetrics(font).horizontalAdvance(_text->text()) > room);
}

// The text as far as it is on show: empty while the widget itself is hidden. isVisibleTo asks
// about the parent only, so a status counts as shown even when the window around it is not open
// yet.
QString ProductEntryStatus::text() const {
    return isVisibleTo(parentWidget()) || !parentWidget() ? _text->text() : QString();
}

// `ids` and `rows` run in parallel and must have the same length, because data() reads both with
// one row number. The reset brackets all three assignments, so a view never reads new rows with
// old ids.
void SuggestionListModel::setRows(std::vector<std::string> ids, std::vector<SuggestionRowText> rows,
                                  const std::string& selectedId) {
    beginResetModel();
    _ids = std::move(ids);
    _rows = std::move(rows);
    _selectedId = selectedId;
    endResetModel();
}

// A flat list: an item has no children, so a valid parent gives 0.
int SuggestionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

// Gives the first row with this id, or -1 when the id is not in the list.
int SuggestionListModel::indexOfId(const std::string& id) const {
    for (std::size_t i = 0; i < _ids.size(); ++i) {
        if (_ids[i] == id)
            return static_cast<int>(i);
    }
    return -1;
}

QVariant SuggestionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const SuggestionRowText& row = _rows[static_cast<std::size_t>(index.row())];
    const std::string& id = _ids[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return qtext(row.name);
        case metaRole:
            return qtext(row.meta);
        case trailingRole:
            return qtext(row.trailing);
        case idRole:
            return qtext(id);
        case selectedRole:
            // An empty selected id means that no row is selected, even if a row's own id were
            // empty.
            return !_selectedId.empty() && id == _selectedId;
        case Qt::AccessibleTextRole:
            return qtext(row.name);
        // The row's accessibility key.
        case Qt::AccessibleDescriptionRole:
            return QStringLiteral("billing-suggestion-") + qtext(id);
        default:
            return {};
    }
}

// Rows but the last are one pitch high, which is the row and the gap below it; the last has no
// gap. The heights differ, so the list must not treat its items as uniform.
QSize SuggestionRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const bool last = index.row() == index.model()->rowCount() - 1;
    return {100, last ? EntryStatusModel::kRowHeight : EntryStatusModel::kRowPitch};
}

// Paints the whole row itself, without the style's own item drawing. The fixed parts go first,
// from the right edge inwards (key cap, then trailing text), and the name and meta lines get the
// width left over.
void SuggestionRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const BillingDeskColorsStandIn c = billingDeskColors();
    const bool selected = index.data(SuggestionListModel::selectedRole).toBool();
    const bool hover = option.state & QStyle::State_MouseOver;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The row proper, without the gap that sizeHint adds; the highlight and the texts stay inside
    // it.
    const QRect row(option.rect.left(), option.rect.top(), option.rect.width(),
                    EntryStatusModel::kRowHeight);
    if (selected || hover) {
        p->setPen(Qt::NoPen);
        p->setBrush(selected ? c.accentStrong : c.hover);
        p->drawRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    // Only a row with a gap below it gets a separator, so none is drawn under the last one. As
    // QRect::bottom() is the last pixel inside, +2 puts the line on the second pixel of the gap.
    if (option.rect.height() > EntryStatusModel::kRowHeight) {
        p->setPen(QPen(c.slotBorder, 1));
        const int y = row.bottom() + 2;
        p->drawLine(row.left() + 6, y, row.right() - 6, y);
    }
    const QColor text = selected ? c.onAccentStrong : c.text;
    // The theme's muted colour is meant for the plain surface; on the selected row it is mixed
    // from that row's own text and fill colours.
    const QColor muted = selected ? over(c.onAccentStrong, 200, c.accentStrong) : c.muted;
    QFont font = option.font;
    // Icon square.
    font.setPixelSize(12);
    p->setFont(font);
    p->setPen(selected ? text : muted);
    p->drawText(QRect(row.left() + 4, row.top(), 18, row.height()), Qt::AlignCenter,
                billingGlyph(selected ? "returnKey" : "box"));
    // `right` is the edge still free and moves left with each part drawn. For a row from 0 to 299
    // with a trailing text 50 wide it goes from 293 to 235, leaving 209 for the name; with the key
    // cap it goes 293, 243, 185, leaving 159.
    int right = row.right() - 6;
    if (selected) {
        // The "Enter" key cap.
        QFont cap = option.font;
        cap.setPixelSize(10);
        cap.setWeight(QFont::Black);
        const QRect capBox(right - 44, row.top() + 5, 44, row.height() - 10);
        p->setPen(QPen(QColor(255, 255, 255, 160), 1));
        p->setBrush(QColor(255, 255, 255, 40));
        p->drawRoundedRect(QRectF(capBox), 5, 5);
        p->setFont(cap);
        p->setPen(text);
        p->drawText(capBox, Qt::AlignCenter, QStringLiteral("Enter"));
        right = capBox.left() - 6;
    }
    QFont trailing = option.font;
    trailing.setPixelSize(12);
    trailing.setWeight(QFont::Black);
    const QString trailingText = index.data(SuggestionListModel::trailingRole).toString();
    const int trailingWidth = QFontMetrics(trailing).horizontalAdvance(trailingText);
    p->setFont(trailing);
    p->setPen(text);
    p->drawText(QRect(right - trailingWidth, row.top(), trailingWidth, row.height()),
                Qt::AlignVCenter | Qt::AlignRight, trailingText);
    right -= trailingWidth + 8;
    const int left = row.left() + 26;
    QFont name = option.font;
    name.setPixelSize(12);
    name.setWeight(selected ? QFont::Black : QFont::DemiBold);
    QFont meta = option.font;
    meta.setPixelSize(10);
    // Keeps a positive width for the elided texts when the trailing text takes up the row.
    const int width = qMax(right - left, 10);
    p->setFont(name);
    p->drawText(QRect(left, row.top() + 1, width, 14), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(name).elidedText(index.data().toString(), Qt::ElideRight, width));
    p->setFont(meta);
    p->setPen(muted);
    p->drawText(QRect(left, row.top() + 14, width, 13), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(meta).elidedText(index.data(SuggestionListModel::metaRole).toString(),
                                              Qt::ElideRight, width));
    p->restore();
}

// The touch form stops after its height: it has no model, list or scroller, so code that uses them
// must run for the desktop form only. Its chips come with the first setSuggestions.
ProductSuggestionStrip::ProductSuggestionStrip(bool desktop,
                                               std::function<void(const BillingProduct&)> select,
                                               QWidget* parent)
    : QFrame(parent), _desktop(desktop), _select(std::move(select)) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    setObjectName(QStringLiteral("productSuggestionStrip"));
    auto* layout = new QVBoxLayout(this);
    if (!desktop) {
        layout->setContentsMargins(0, 0, 0, 0);
        setFixedHeight(38);
        return;
    }
    layout->setContentsMargins(5, 5, 5, 5);
    setStyleSheet(QStringLiteral("QFrame#productSuggestionStrip { background: %1; border: 1px "
                                 "solid %2; border-radius: 10px; }")
                      .arg(c.surface.name(), c.slotBorder.name()));
    _model = new SuggestionListModel(this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("productSuggestionList"));
    _list->setModel(_model);
    _list->setItemDelegate(new SuggestionRowDelegate(_list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setUniformItemSizes(false);
    _list->setMouseTracking(true);
    _list->setFocusPolicy(Qt::NoFocus);  // the keys stay with the product field
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    layout->addWidget(_list);
    _scroller = new SmoothWheelScroller(_list, Qt::Vertical, QStringLiteral("product suggestions"));
    // The row number is used as an index into _products, which works because setSuggestions fills
    // the model from that vector in the same order. The product is copied first, since the
    // callback may lead to a new setSuggestions that replaces the vector while the product is
    // still in use.
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const auto row = static_cast<std::size_t>(index.row());
        if (row < _products.size() && _select) {
            const BillingProduct product = _products[row];
            _select(product);
        }
    });
}

// Replaces the suggestions and the selection together. The list scrolls to the selected row only
// when the selected id or the number of products changed, so a refresh with the same ones leaves
// the user's scroll position alone.
void ProductSuggestionStrip::setSuggestions(std::vector<BillingProduct> products,
                                            const std::string& selectedId, bool transfer) {
    // Must be compared before the members below take the new values.
    const bool moved = selectedId != _selectedId || products.size() != _products.size();
    _products = std::move(products);
    _selectedId = selectedId;
    if (!_desktop) {
        _rebuildChips(transfer);
        return;
    }
    std::vector<std::string> ids;
    std::vector<SuggestionRowText> rows;
    for (const BillingProduct& product : _products) {
        ids.push_back(product.id);
        rows.push_back(EntryStatusModel::suggestionRow(product, transfer));
    }
    // Read before the model's reset and put back after it; the bar limits the value to its range.
    const int offset = _list->verticalScrollBar()->value();
    _model->setRows(std::move(ids), std::move(rows), selectedId);
    _list->verticalScrollBar()->setValue(offset);
    const int count = static_cast<int>(_products.size());
    _list->setVerticalScrollBarPolicy(
        EntryStatusModel::showsScrollThumb(count) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The rows' height where the page has room; on a short page the box
    // gives way down to three rows and scrolls, rather than the layout
    // drawing the quantity row over it.
    _boxHeight = EntryStatusModel::suggestionBoxHeight(count);
    // The min() keeps the minimum from passing the maximum when the box is lower than one for
    // three rows.
    setMinimumHeight(std::min(_boxHeight, EntryStatusModel::suggestionBoxHeight(3)));
    setMaximumHeight(_boxHeight);
    // sizeHint() returns _boxHeight, so the layout around the strip has to ask for it again.
    updateGeometry();
    if (moved) {
        // After the list has laid out its new rows.
        QPointer<ProductSuggestionStrip> self(this);
        // Visibility is tested when the timer fires, as the strip may have been hidden since. The
        // selected id is read then too, so after several calls in a row the latest selection
        // counts.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible())
                self->_ensureSelectedVisible();
        });
    }
}

// On desktop the height is the full box, which the layout may cut down to the minimum set in
// setSuggestions; only the width comes from the frame.
QSize ProductSuggestionStrip::sizeHint() const {
    const QSize hint = QFrame::sizeHint();
    return _desktop ? QSize(hint.width(), _boxHeight) : hint;
}

// Slides the list to the selected row. Nothing happens without a selection, when the id is not
// among the rows, or when the model gives no target.
void ProductSuggestionStrip::_ensureSelectedVisible() {
    if (_selectedId.empty()) {
        return;
    }
    const int index = _model->indexOfId(_selectedId);
    if (index < 0) {
        return;
    }
    // The rows and the box height may not be laid out yet.
    layout()->activate();
    // Without the forced layout, the viewport's height and the bar's maximum read below could
    // still belong to the previous rows.
    _list->doItemsLayout();
    QScrollBar* bar = _list->verticalScrollBar();
    const std::optional<double> target = EntryStatusModel::ensureVisibleTarget(
        index, bar->value(), _list->viewport()->height(), bar->maximum());
    if (!target) {
        return;
    }
    // The wheel scroller and the animation move the same bar, so the wheel's target is dropped
    // before the animation starts.
    _scroller->clearTarget();
    // Made on first use and kept for later moves, so the connection is made only once.
    if (!_animation) {
        _animation = new QVariantAnimation(this);
        _animation->setDuration(150);
        _animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _list->verticalScrollBar()->setValue(qRound(v.toDouble()));
        });
    }
    // A running slide is stopped first, and the new one starts from where the bar stands now, so a
    // quick change of selection does not make the list jump back.
    _animation->stop();
    _animation->setStartValue(static_cast<double>(bar->value()));
    _animation->setEndValue(*target);
    _animation->start();
}

// Builds a whole new scroll area and swaps it for the old one, so the chips start from the left
// again after each call.
void ProductSuggestionStrip::_rebuildChips(bool transfer) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("suggestionChips"));
    // Like its chips, the strip takes no focus: the keys stay with the
    // product field, and a Tab never stops on it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 2, 0, 2);
    rl->setSpacing(7);
    for (const BillingProduct& product : _products) {
        const bool selected = !_selectedId.empty() && product.id == _selectedId;
        QString text = qtext(EntryStatusModel::compactChip(product, transfer));
        if (selected)
            text = billingGlyph("returnKey") + QLatin1Char(' ') + text;
        auto* chip = new QPushButton(controlText(text));
        chip->setObjectName(QStringLiteral("suggestionChip"));
        chip->setAccessibleDescription(QStringLiteral("billing-suggestion-") + qtext(product.id));
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px "
                                           "solid %3; border-radius: 16px; padding: 4px 12px; }")
                                .arg(selected ? c.accentStrong.name() : c.altSurface.name(),
                                     selected ? c.onAccentStrong.name() : c.text.name(),
                                     selected ? c.accentStrong.name() : c.slotBorder.name()));
        // Each chip keeps its own copy, so a click does not depend on what _products holds by
        // then.
        const BillingProduct copy = product;
        connect(chip, &QPushButton::clicked, this, [this, copy] {
            if (_select)
                _select(copy);
        });
        rl->addWidget(chip);
    }
    // Takes up the spare width, so a few chips stay at the left in their natural size.
    rl->addStretch();
    scroll->setWidget(row);
    new SmoothWheelScroller(scroll, Qt::Horizontal, QString());
    QWidget* old = _chips;
    _chips = scroll;
    layout()->addWidget(scroll);
    // The rebuild can run inside the click of an old chip, when the callback sets new suggestions.
    // Deleting that chip at once would destroy the sender in the middle of its signal, so the old
    // area leaves the layout now and is deleted later, from the event loop.
    if (old) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
}

// `transfer` is fixed for the life of the tile: it picks the tint here and the subtitle's wording
// in showProduct.
PosProductGridTile::PosProductGridTile(const BillingProduct& product, bool transfer,
                                       std::function<void()> tap, QWidget* parent)
    : QFrame(parent), _tap(std::move(tap)), _transfer(transfer) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    setObjectName(QStringLiteral("posProductGridTile"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QFrame#posProductGridTile { background: %1; border: 1px solid "
                                 "%2; border-radius: 12px; } QFrame#posProductGridTile:focus { "
                                 "border: 2px solid %3; }")
                      .arg(c.surface.name(), c.slotBorder.name(), c.accentStrong.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    const QColor tint =
        billingColor(transfer ? billing_colors::transferViolet : billing_colors::okGreen);
    auto* plus = billingLabel(QStringLiteral("gridTilePlus"), billingGlyph("plus"), 20, true);
    plus->setFixedSize(34, 34);
    plus->setAlignment(Qt::AlignCenter);
    QColor fill = tint;
    fill.setAlphaF(0.14);
    // The fill is written with its alpha (HexArgb); the plain name() would drop it and paint the
    // square in the full tint.
    plus->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px;")
                            .arg(fill.name(QColor::HexArgb), tint.name()));
    row->addWidget(plus);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* name = billingLabel(QStringLiteral("gridTileName"), QString(), 14, true);
    QFont font = name->font();
    font.setPointSizeF(13.5);
    name->setFont(font);
    // As with the status text, a small minimum keeps a long name from widening the tile.
    name->setMinimumWidth(10);
    auto* subtitle = billingLabel(QStringLiteral("gridTileSubtitle"), QString(), 11);
    subtitle->setMinimumWidth(10);
    setLabelColor(subtitle, c.muted);
    column->addWidget(name);
    column->addWidget(subtitle);
    row->addLayout(column, 1);
    _name = name;
    _subtitle = subtitle;
    // Comes last because it writes to both labels through the members set just above.
    showProduct(product);
}

// Lets a tile be reused for another product. The tap callback stays the one given to the
// constructor, so it must not be tied to the first product if the tile is to change.
void PosProductGridTile::showProduct(const BillingProduct& product) {
    setAccessibleName(qtext(product.name));
    _name->setText(qtext(product.name));
    _subtitle->setText(qtext(EntryStatusModel::gridTileSubtitle(product, _transfer)));
}

// The tap counts on release and only inside the tile, so sliding off before letting go cancels it.
void PosProductGridTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _tap) {
        _tap();
    }
}

// Return, Enter and Space act as a tap, but not together with Ctrl, Shift or Alt. The keypad
// modifier is masked out because the keypad's Enter carries it. Other keys go on to the base
// class.
void PosProductGridTile::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && _tap) {
        _tap();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace lumbrisk
