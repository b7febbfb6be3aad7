/*
 * Supplies and draws the merged billing history as tiles of one height. The model reads entries
 * from a vector it does not own, makes a row's texts when they are first asked for and keeps them
 * until forgetRows drops them. The delegate paints from those texts, and painting, clicks and
 * tooltips all take the button places from actionRect, so a button reacts where it is drawn.
 * Clicks leave the delegate as signals with the row and, for a bill's button, the action. The
 * action chosen by keyboard is only stored and highlighted here.
 */
#include "history/views/history_tile_views.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "ui/base/qt_text.h"
#include "ui/widgets/state_row_colours.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

constexpr int kMargin = 4;
constexpr int kButton = 28;
constexpr int kButtonGap = 4;
// Room for five buttons, the four gaps between them and 12 spare pixels: 140 + 16 + 12 = 168.
constexpr int kRightWidth = 5 * kButton + 4 * kButtonGap + 12;

// The glyphs, the tips and BillTileAction share one index from 0 to 4: paint and actionTip look it
// up here, and editorEvent casts it to the enum. A change of order has to be made in all three.
const char* const kActionGlyphs[] = {"⎙", "⇩", "↩", "⇄", "⇆"};
const char* const kActionTips[] = {BillTileActions::reprint, BillTileActions::exportPdf,
                                   BillTileActions::returnItems, BillTileActions::exchangeItems,
                                   BillTileActions::swapPayment};

// Judges the theme by its surface colour: lightness runs from 0 to 255, and the upper half counts
// as light.
bool _lightTheme() {
    return currentTheme().surface.lightness() > 127;
}

// Credit and gtc tiles choose between a light and a dark shade here, while the exchange and return
// colours come from the current state row colours.
QColor _background(HistoryTileTexts::Background kind) {
    const bool light = _lightTheme();
    switch (kind) {
        case HistoryTileTexts::Background::credit:
            return QColor::fromRgb(light ? HistoryColours::creditLight
                                         : HistoryColours::creditDark);
        case HistoryTileTexts::Background::gtc:
            return QColor::fromRgb(light ? HistoryColours::gtcLight : HistoryColours::gtcDark);
        case HistoryTileTexts::Background::exchange:
            return currentStateRowColours().exchangeRow;
        case HistoryTileTexts::Background::plainReturn:
            return currentStateRowColours().dangerRow;
        case HistoryTileTexts::Background::surface:
            break;
    }
    return currentTheme().surface;
}

}  // namespace

// Keeps only the address of `entries`, so the vector has to outlive the model.
BillsHistoryModel::BillsHistoryModel(const std::vector<BillingHistoryEntry>& entries,
                                     const ListChanges& changes, SlotLabel slotLabel, DueOf dueOf,
                                     QObject* parent)
    : ChangeFollowingListModel(changes, parent),
      _slotLabel(std::move(slotLabel)),
      _dueOf(std::move(dueOf)),
      _entries(&entries) {}

// Texts are cached by row number, not by entry. When entries move to other rows, those rows have
// to be forgotten too, or they would show the texts of the entries that stood there before.
void BillsHistoryModel::forgetRows(const std::vector<std::size_t>& rows, bool all) {
    if (all) {
        _tiles.clear();
    }
    for (const std::size_t row : rows) {
        _tiles.erase(static_cast<int>(row));
    }
}

// The list is flat, so a valid parent has no children.
int BillsHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !_entries ? 0 : static_cast<int>(_entries->size());
}

// Gives null for a row outside the list. The pointer leads into the vector itself, so it must not
// be kept across a change of the entries.
const BillingHistoryEntry* BillsHistoryModel::entryAt(int row) const {
    if (!_entries || row < 0 || row >= static_cast<int>(_entries->size())) {
        return nullptr;
    }
    return &(*_entries)[static_cast<std::size_t>(row)];
}

// Fills the cache although it is const. Use the reference before forgetRows can drop the row.
// paint and data check entryAt first, as a row with no entry would leave an empty tile in the
// cache.
const HistoryTileTexts& BillsHistoryModel::tileAt(int row) const {
    auto found = _tiles.find(row);
    if (found != _tiles.end()) {
        return found->second;
    }
    HistoryTileTexts tile;
    if (const BillingHistoryEntry* entry = entryAt(row)) {
        using Kind = BillingHistoryEntry::Kind;
        // The kind tells which of the entry's records to read. Only a bill also needs the slot
        // label and the due from the two callbacks.
        switch (entry->kind) {
            case Kind::gtc:
                tile = HistoryTiles::gtcTile(*entry->gtc);
                break;
            case Kind::collection:
                tile = HistoryTiles::collectionTile(*entry->collection);
                break;
            case Kind::salesReturn:
                tile = HistoryTiles::salesReturnTile(*entry->salesReturn);
                break;
            case Kind::bill:
                tile = HistoryTiles::billTile(*entry->bill, _slotLabel(entry->bill->slotNumber),
                                              _dueOf(*entry->bill));
                break;
        }
    }
    return _tiles.emplace(row, std::move(tile)).first->second;
}

// Made afresh on each call, unlike the tiles, so the slot label and the due are asked for again
// whenever a bill is opened. A row without an entry gives empty details.
HistoryDetails BillsHistoryModel::detailsAt(int row) const {
    const BillingHistoryEntry* entry = entryAt(row);
    if (!entry) {
        return {};
    }
    using Kind = BillingHistoryEntry::Kind;
    switch (entry->kind) {
        case Kind::gtc:
            return HistoryTiles::gtcDetails(*entry->gtc);
        case Kind::collection:
            return HistoryTiles::collectionDetails(*entry->collection);
        case Kind::salesReturn:
            return HistoryTiles::salesReturnDetails(*entry->salesReturn);
        case Kind::bill:
            break;
    }
    return HistoryTiles::billDetails(*entry->bill, _slotLabel(entry->bill->slotNumber),
                                     _dueOf(*entry->bill));
}

// The delegate paints from tileAt, so this text is there for other readers of the model, such as
// screen readers.
QVariant BillsHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !entryAt(index.row())) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const HistoryTileTexts& tile = tileAt(index.row());
        return qtext(tile.title + " " + tile.amount);
    }
    return {};
}

HistoryTileDelegate::HistoryTileDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize HistoryTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The list gives each tile its full width.
    return QSize(1, kTileHeight);
}

// `rect` is the whole item, since the margin is taken off here. For an item of 400 by 100 at the
// origin the tile ends at x 395 and y 95, so the buttons end at x 385 and start at 230. Action 0
// covers x 230 to 257, action 4 covers 358 to 385, and all have their top at y 59.
QRect HistoryTileDelegate::actionRect(const QRect& rect, int action) {
    const QRect tile = rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int right = tile.right() - 10;
    const int left = right - (5 * kButton + 4 * kButtonGap) + 1;
    return QRect(left + action * (kButton + kButtonGap), tile.bottom() - 8 - kButton, kButton,
                 kButton);
}

QString HistoryTileDelegate::actionTip(int action) {
    return action >= 0 && action < 5 ? QString::fromUtf8(kActionTips[action]) : QString();
}

// A negative action clears the row as well, and -1 matches no row in paint. This only stores the
// choice, so the caller has to have the view repainted.
void HistoryTileDelegate::setKeyAction(int row, int action) {
    _keyRow = action >= 0 ? row : -1;
    _keyAction = action >= 0 ? action : -1;
}

void HistoryTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto* model = qobject_cast<const BillsHistoryModel*>(index.model());
    if (!model || !model->entryAt(index.row())) {
        return;
    }
    const HistoryTileTexts& tile = model->tileAt(index.row());
    const bool isBill = model->entryAt(index.row())->kind == BillingHistoryEntry::Kind::bill;
    const ThemeColors& theme = currentTheme();
    const QColor accent = QColor::fromRgb(tile.pillColour);
    const QColor fill = _background(tile.background);
    // A tile drawn dark in the dark theme takes the light theme's tint there,
    // and dark text with it.
    const bool onDark = tile.onDark && !_lightTheme();
    const QColor text = onDark ? QColor(Qt::white) : theme.onSurface;
    const QColor muted = onDark ? QColor(0xDD, 0xDD, 0xDD) : theme.muted;

    // Paired with the restore at the end, so that the pens, brush and fonts set here do not carry
    // over to the next tile.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QPainterPath box;
    box.addRoundedRect(rect, 10, 10);
    painter->fillPath(box, fill);
    painter->setPen(option.state & QStyle::State_HasFocus ? theme.focusRing : theme.border);
    painter->drawPath(box);

    // Icon in a tinted circle.
    const QRect iconRect(rect.left() + 12, rect.top() + 14, 36, 36);
    painter->setPen(Qt::NoPen);
    // The return arrow has its own red whatever the colour of the pill. Other icons share the
    // pill's accent.
    const QColor iconColour =
        tile.icon == "↩" ? QColor::fromRgb(HistoryColours::returnRed) : accent;
    const QColor iconFill = over(iconColour, 0x33, fill);
    painter->setBrush(iconFill);
    painter->drawEllipse(iconRect);
    QFont font = option.font;
    painter->setFont(font);
    // The ink is picked against the circle's mixed colour, not against the tile's fill.
    painter->setPen(readableInk(iconColour, iconFill));
    painter->drawText(iconRect, Qt::AlignCenter, qtext(tile.icon));

    // A bill keeps the width of its buttons free on the right, other tiles 120. In an item 400
    // wide the texts run from x 63 to 219 on a bill and to 267 on the others.
    const int rightWidth = isBill ? kRightWidth : 120;
    const int textLeft = iconRect.right() + 12;
    const int textRight = rect.right() - rightWidth - 8;
    const QFontMetrics plain(font);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);

    // Title and pill.
    QFont pillFont = font;
    pillFont.setBold(true);
    pillFont.setPointSizeF(font.pointSizeF() * 0.75);
    const QFontMetrics pillMetrics(pillFont);
    const QString pill = qtext(tile.pill);
    const int pillWidth = pillMetrics.horizontalAdvance(pill) + 14;
    // The pill keeps its full width and the title gives way. With 156 pixels between the text
    // edges and a pill of 50, the title gets 98.
    const int titleRoom = std::max(0, textRight - textLeft - pillWidth - 8);
    const QString title = boldMetrics.elidedText(qtext(tile.title), Qt::ElideRight, titleRoom);
    int y = rect.top() + 10;
    painter->setFont(bold);
    painter->setPen(text);
    const QRect titleRect(textLeft, y, boldMetrics.horizontalAdvance(title), boldMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    // Starts 8 pixels after the title as shown, and is centred on its line: with metrics of 20 and
    // 12, the pill is 16 high and sits 2 below the top.
    const QRect pillRect(titleRect.right() + 8,
                         y + (boldMetrics.height() - pillMetrics.height() - 4) / 2, pillWidth,
                         pillMetrics.height() + 4);
    QPainterPath pillPath;
    pillPath.addRoundedRect(pillRect, pillRect.height() / 2.0, pillRect.height() / 2.0);
    // Shaded where white would not read on the accent itself.
    painter->fillPath(pillPath, readableInk(accent, Qt::white));
    painter->setFont(pillFont);
    painter->setPen(Qt::white);
    painter->drawText(pillRect, Qt::AlignCenter, pill);

    // Subtitle (two lines at most) and the further line.
    y += boldMetrics.height() + 4;
    painter->setFont(font);
    painter->setPen(muted);
    const QRect subtitleRect(textLeft, y, textRight - textLeft, 2 * plain.lineSpacing());
    const QString subtitle = qtext(tile.subtitle);
    // A subtitle that fits on one line moves y by one line only, so the further line follows
    // directly. A longer one wraps within the two-line rectangle, which clips whatever goes beyond
    // it.
    if (plain.horizontalAdvance(subtitle) <= subtitleRect.width()) {
        painter->drawText(subtitleRect, Qt::AlignLeft | Qt::AlignTop, subtitle);
        y += plain.lineSpacing();
    } else {
        painter->drawText(subtitleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subtitle);
        y += 2 * plain.lineSpacing();
    }
    if (!tile.extra.empty()) {
        painter->drawText(
            QRect(textLeft, y + 2, textRight - textLeft, plain.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            plain.elidedText(qtext(tile.extra), Qt::ElideRight, textRight - textLeft));
    }

    // Amount and, on a bill, the action buttons.
    if (!tile.amount.empty()) {
        QFont amountFont = bold;
        amountFont.setPointSizeF(bold.pointSizeF() * 1.15);
        painter->setFont(amountFont);
        // The amount's own colour is adapted to the fill of the tile it stands on.
        painter->setPen(readableInk(QColor::fromRgb(tile.amountColour), fill));
        painter->drawText(QRect(rect.right() - rightWidth, rect.top() + 10, rightWidth - 10,
                                QFontMetrics(amountFont).height()),
                          Qt::AlignRight | Qt::AlignVCenter, qtext(tile.amount));
    }
    if (isBill) {
        painter->setFont(font);
        for (int action = 0; action < 5; ++action) {
            // Takes option.rect and not the inset `rect`, because actionRect removes the margin
            // itself.
            const QRect button = actionRect(option.rect, action);
            QPainterPath buttonPath;
            buttonPath.addRoundedRect(button, 6, 6);
            painter->fillPath(buttonPath, theme.background);
            // The list must also have the focus, so the thick ring goes away while the keyboard is
            // elsewhere.
            const bool keyed = index.row() == _keyRow && action == _keyAction &&
                               (option.state & QStyle::State_HasFocus);
            painter->setPen(keyed ? QPen(theme.focusRing, 2) : QPen(theme.border));
            painter->drawPath(buttonPath);
            painter->setPen(text);
            painter->drawText(button, Qt::AlignCenter, QString::fromUtf8(kActionGlyphs[action]));
        }
    }
    painter->restore();
}

bool HistoryTileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    // Acts on release only. Presses, moves and key events take the base class's way.
    if (event->type() != QEvent::MouseButtonRelease) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const auto* history = qobject_cast<const BillsHistoryModel*>(model);
    const BillingHistoryEntry* entry = history ? history->entryAt(index.row()) : nullptr;
    if (!entry) {
        return false;
    }
    if (entry->kind == BillingHistoryEntry::Kind::bill) {
        // The buttons are tried before the tile, so a click on one does not open the details as
        // well. The gaps between them count as the tile.
        for (int action = 0; action < 5; ++action) {
            if (actionRect(option.rect, action).contains(mouse->position().toPoint())) {
                emit actionClicked(index.row(), static_cast<BillTileAction>(action));
                return true;
            }
        }
    }
    emit tileClicked(index.row());
    return true;
}

// Only a bill's buttons have tips. Anywhere else a tip still showing is hidden, so that it does
// not stay behind when the mouse moves off its button.
bool HistoryTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* history = qobject_cast<const BillsHistoryModel*>(index.model());
    const BillingHistoryEntry* entry = history ? history->entryAt(index.row()) : nullptr;
    if (event->type() == QEvent::ToolTip && entry &&
        entry->kind == BillingHistoryEntry::Kind::bill) {
        for (int action = 0; action < 5; ++action) {
            if (actionRect(option.rect, action).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), actionTip(action), view);
                return true;
            }
        }
    }
    QToolTip::hideText();
    return true;
}

}  // namespace lumbrisk
