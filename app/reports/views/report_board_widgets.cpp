/*
 * Provides the building blocks of the report boards: a label that keeps within its width, a grid
 * layout whose height follows its width, and the icons and metric tiles placed in them.
 * boardTileGrid joins them by making one tile per entry and handing it to the grid. When a parent
 * layout asks for a height, the grid computes its rows without moving anything, and setGeometry
 * later runs the same computation to place them. Styling is passed on as "role" and "accent"
 * properties that are set while a widget is being built.
 */
#include "reports/views/report_board_widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/base/qt_text.h"

namespace lumbrisk {

BoardText::BoardText(const std::string& text, const char* role, Fit fit, QWidget* parent)
    : QLabel(qtext(text), parent), _fit(fit) {
    setBoardStyle(this, role);
    // Keeps QLabel from guessing at rich text, so a name that contains something like <b> is shown
    // as written.
    setTextFormat(Qt::PlainText);
    // An ignored width makes the label take what the layout gives it, so a long text cannot widen
    // its tile.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(0);
}

void BoardText::setMaxLines(int lines) {
    // Zero and negative counts become one line. One line means drawing by hand with elide or
    // shrink; more lines mean word wrap by QLabel.
    _maxLines = std::max(1, lines);
    setWordWrap(_maxLines > 1);
    QSizePolicy policy(QSizePolicy::Ignored,
                       _maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // Without this flag a layout would not ask heightForWidth, and a wrapped text would get the
    // height from sizeHint whatever its width. The new policy also resets the width to Ignored.
    policy.setHeightForWidth(_maxLines > 1);
    setSizePolicy(policy);
    updateGeometry();
}

// QLabel would ask for room for its text here. A width of 0 lets a row squeeze the label, and the
// text is then cut or shrunk when painted.
QSize BoardText::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {0, metrics.height() + margins.top() + margins.bottom()};
}

QSize BoardText::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // Several lines reserve the full limit: with a line spacing of 16 and three lines that is 48
    // plus margins. heightForWidth brings it down once the width is known.
    const int height = (_maxLines > 1 ? metrics.lineSpacing() * _maxLines : metrics.height()) +
                       margins.top() + margins.bottom();
    return {metrics.horizontalAdvance(text()) + margins.left() + margins.right(), height};
}

int BoardText::heightForWidth(int width) const {
    if (_maxLines <= 1) {
        // Qt's value for a height that does not depend on the width.
        return -1;
    }
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // Takes the height the wrapped text needs, up to the limit. With a line spacing of 16 and a
    // limit of three, a text of two lines gets 32 and one of five gets 48, each plus margins.
    return std::min(QLabel::heightForWidth(width),
                    metrics.lineSpacing() * _maxLines + margins.top() + margins.bottom());
}

void BoardText::paintEvent(QPaintEvent* event) {
    // Wrapped text is left to QLabel, so the fit mode has no effect above one line.
    if (_maxLines > 1) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    QFont drawn = font();
    QString shown = text();
    const QFontMetrics metrics(drawn);
    const int advance = metrics.horizontalAdvance(shown);
    // The width check keeps a label without any room from being scaled to nothing or elided
    // against zero.
    if (advance > area.width() && area.width() > 0) {
        if (_fit == Fit::shrink) {
            // Scale the font down to the width, never wrapping.
            const double scale = double(area.width()) / advance;
            // A font set in points reports a pixel size of -1, so each unit is scaled in its own
            // way. A text 200 wide in 150 pixels has a scale of 0.75, and a 20 pixel font becomes
            // 15. Rounding down avoids overshooting the width, and the lower bound of 1 keeps the
            // size valid.
            if (drawn.pixelSize() > 0) {
                drawn.setPixelSize(std::max(1, int(std::floor(drawn.pixelSize() * scale))));
            } else {
                drawn.setPointSizeF(std::max(1.0, drawn.pointSizeF() * scale));
            }
        } else {
            shown = metrics.elidedText(shown, Qt::ElideRight, area.width());
        }
    }
    painter.setFont(drawn);
    // Alignment comes from the label, so rightAligned works here too.
    painter.drawText(area, int(alignment() | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

BoardGridLayout::BoardGridLayout(BoardGrid grid, QWidget* parent) : QLayout(parent), _grid(grid) {
    setContentsMargins(0, 0, 0, 0);
}

BoardGridLayout::~BoardGridLayout() {
    // A layout owns its items but not the widgets in them, which belong to the host widget. takeAt
    // returns null once the list is empty, and that ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void BoardGridLayout::addItem(QLayoutItem* item) {
    // Takes ownership of the item. QLayout::addWidget comes here after it has given the widget its
    // parent.
    _items.append(item);
}

int BoardGridLayout::count() const {
    return int(_items.size());
}

QLayoutItem* BoardGridLayout::itemAt(int index) const {
    // Qt walks a layout by index until it gets null, so an index past the end must return null and
    // not fail.
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem* BoardGridLayout::takeAt(int index) {
    // Removes the item without deleting it; the caller owns it from here on.
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize BoardGridLayout::sizeHint() const {
    // Wide enough for the wide rows; the height follows the width.
    const int width = _grid.breakpoint + 1;
    return {width, heightForWidth(width)};
}

QSize BoardGridLayout::minimumSize() const {
    // Asks for nothing, so the grid never stops its parent from becoming narrower; it changes its
    // rows instead.
    return {0, 0};
}

Qt::Orientations BoardGridLayout::expandingDirections() const {
    return Qt::Horizontal;
}

bool BoardGridLayout::hasHeightForWidth() const {
    return true;
}

int BoardGridLayout::heightForWidth(int width) const {
    // A trial run: the rectangle needs only a width, and false leaves the tiles where they are.
    return _layOut(QRect(0, 0, width, 0), false);
}

void BoardGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    _layOut(rect, true);
}

// Serves both measuring and placing, so the height promised to the parent is the height the tiles
// then use. Returns the total height with margins.
int BoardGridLayout::_layOut(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const double tileWidth = _grid.tileWidth(area.width());
    // Heights are asked for the rounded-down width, so wrapped text is measured no wider than the
    // tile's computed width.
    const int tileHeightWidth = int(std::floor(tileWidth));
    int y = area.top();
    int index = 0;
    // Gives the number of tiles in each row for this width. The counts must add up to no more than
    // the number of items, as index walks through the list with them.
    const std::vector<int> rows = _grid.rowCounts(std::size_t(_items.size()), area.width());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int rowHeight = 0;
        for (int i = index; i < index + rows[r]; ++i) {
            const QLayoutItem* item = _items.at(i);
            const int height = item->hasHeightForWidth() ? item->heightForWidth(tileHeightWidth)
                                                         : std::max(item->sizeHint().height(),
                                                                    item->minimumSize().height());
            // A row is as high as its tallest tile, but a tile counts with no more than its
            // maximum height.
            rowHeight = std::max(rowHeight, std::min(height, item->maximumSize().height()));
        }
        if (apply) {
            for (int column = 0; column < rows[r]; ++column) {
                // Both edges are rounded from the exact position, so rounding errors do not add up
                // along the row. With a tile width of 100.333 and a spacing of 10, the edges are 0
                // to 100, 110 to 211 and 221 to 321: the tiles differ by a pixel while the row
                // ends exactly at 321.
                const int left =
                    area.left() + int(std::lround(column * (tileWidth + _grid.spacing)));
                const int right =
                    area.left() +
                    int(std::lround(column * (tileWidth + _grid.spacing) + tileWidth));
                _items.at(index + column)->setGeometry(QRect(left, y, right - left, rowHeight));
            }
        }
        index += rows[r];
        // Spacing goes between rows only. Two rows of 118 with a spacing of 10 give 118 + 10 + 118
        // = 246.
        y += rowHeight + (r + 1 < rows.size() ? _grid.spacing : 0);
    }
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

QString boardGlyph(BoardIcon icon) {
    // Icons are text characters, so they take font and colour like any label. Some share a
    // character, such as error and highPriority, so the glyph does not identify the icon;
    // boardIcon stores the name as a property for that.
    switch (icon) {
        case BoardIcon::insights:
            return QStringLiteral("◆");
        case BoardIcon::dashboard:
            return QStringLiteral("▦");
        case BoardIcon::bank:
            return QStringLiteral("⌂");
        case BoardIcon::badge:
            return QStringLiteral("◉");
        case BoardIcon::risingTrend:
            return QStringLiteral("↗");
        case BoardIcon::rupee:
            return QStringLiteral("₹");
        case BoardIcon::priceTag:
            return QStringLiteral("◈");
        case BoardIcon::pendingActions:
            return QStringLiteral("◷");
        case BoardIcon::savings:
            return QStringLiteral("◎");
        case BoardIcon::helpingHand:
            return QStringLiteral("♥");
        case BoardIcon::notes:
            return QStringLiteral("▤");
        case BoardIcon::qrCode:
            return QStringLiteral("▣");
        case BoardIcon::checklist:
            return QStringLiteral("☑");
        case BoardIcon::wallet:
            return QStringLiteral("▭");
        case BoardIcon::verified:
            return QStringLiteral("✓");
        case BoardIcon::error:
            return QStringLiteral("!");
        case BoardIcon::information:
            return QStringLiteral("ℹ");
        case BoardIcon::highPriority:
            return QStringLiteral("!");
        case BoardIcon::percent:
            return QStringLiteral("%");
        case BoardIcon::minusCircle:
            return QStringLiteral("⊖");
        case BoardIcon::ticket:
            return QStringLiteral("#");
        case BoardIcon::flame:
            return QStringLiteral("♨");
        case BoardIcon::shoppingBag:
            return QStringLiteral("◫");
        case BoardIcon::moveDown:
            return QStringLiteral("⇩");
        case BoardIcon::receipt:
            return QStringLiteral("≡");
        case BoardIcon::payable:
            return QStringLiteral("⇄");
        case BoardIcon::cart:
            return QStringLiteral("⊡");
        case BoardIcon::print:
            return QStringLiteral("⎙");
        case BoardIcon::download:
            return QStringLiteral("⇩");
        case BoardIcon::inventory:
            return QStringLiteral("▥");
        case BoardIcon::undo:
            return QStringLiteral("↺");
    }
    // Reached only by a value outside the listed cases. The switch has no default, which lets
    // compilers warn when a new icon is not handled.
    return QStringLiteral("•");
}

QString boardAccentProperty(BoardAccent accent) {
    const std::string_view name = boardAccentName(accent);
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

void setBoardStyle(QWidget* widget, const char* role) {
    // Only stores the property. On a widget that is already shown, the style has to be polished
    // again before the change is visible.
    widget->setProperty("role", QString::fromLatin1(role));
}

void setBoardStyle(QWidget* widget, const char* role, BoardAccent accent) {
    setBoardStyle(widget, role);
    widget->setProperty("accent", boardAccentProperty(accent));
}

QLabel* boardIcon(BoardIcon icon, BoardAccent accent, int size) {
    auto* label = new QLabel(boardGlyph(icon));
    label->setObjectName(QStringLiteral("boardIcon"));
    label->setProperty("icon", QString::fromLatin1(boardIconName(icon).data(),
                                                   qsizetype(boardIconName(icon).size())));
    label->setAlignment(Qt::AlignCenter);
    // A positive size makes a square badge with its own role; zero or less gives a bare glyph that
    // is as large as its text.
    if (size > 0) {
        setBoardStyle(label, "boardBadge", accent);
        label->setFixedSize(size, size);
    } else {
        setBoardStyle(label, "boardIcon", accent);
    }
    return label;
}

namespace {

const char* tileRole(BoardTileKind kind) {
    switch (kind) {
        case BoardTileKind::profit:
            return "boardMetricTile";
        case BoardTileKind::account:
        case BoardTileKind::keyFigure:
            return "boardFilledTile";
        case BoardTileKind::pulse:
            return "boardMiniTile";
    }
    return "boardMetricTile";
}

BoardText* named(BoardText* text, const char* name) {
    text->setObjectName(QString::fromLatin1(name));
    return text;
}

}  // namespace

BoardMetricTileView::BoardMetricTileView(const BoardMetricTile& tile, BoardTileKind kind,
                                         QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("boardMetricTile"));
    setBoardStyle(this, tileRole(kind), tile.accent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    // Value and caption are made up front because all kinds share them; they are added after the
    // branches, so they end up at the bottom of the tile.
    auto* value =
        named(new BoardText(tile.value, "boardValue", BoardText::Fit::shrink), "tileValue");
    auto* caption = named(new BoardText(tile.caption, "boardCaption"), "tileCaption");
    if (kind == BoardTileKind::pulse) {
        setFixedHeight(136);
        auto* top = new QHBoxLayout;
        top->addWidget(boardIcon(tile.icon, tile.accent, 32));
        top->addStretch(1);
        auto* dot = new QLabel;
        dot->setObjectName(QStringLiteral("tileDot"));
        setBoardStyle(dot, "boardDot", tile.accent);
        dot->setFixedSize(8, 8);
        top->addWidget(dot, 0, Qt::AlignTop);
        column->addLayout(top);
        // The stretch takes up the spare height, so the dot row stays at the top and the texts at
        // the bottom.
        column->addStretch(1);
        column->addWidget(named(new BoardText(tile.label, "boardMutedLabel"), "tileLabel"));
    } else {
        if (kind == BoardTileKind::keyFigure) {
            // Key figures have only a lower bound and may grow with their content, while the other
            // kinds have a fixed height that keeps their rows even.
            setMinimumHeight(92);
        } else {
            setFixedHeight(118);
        }
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        QLabel* icon = boardIcon(tile.icon, tile.accent);
        // A bare glyph would be as wide as its character; the fixed square makes the labels of all
        // tiles start at the same place.
        icon->setFixedSize(18, 18);
        top->addWidget(icon);
        auto* label = new BoardText(tile.label, "boardAccentLabel");
        label->setProperty("accent", boardAccentProperty(tile.accent));
        top->addWidget(named(label, "tileLabel"), 1);
        column->addLayout(top);
        column->addStretch(1);
    }
    column->addWidget(value);
    column->addWidget(caption);
}

BoardSmallMetricView::BoardSmallMetricView(const BoardSmallMetric& metric, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("boardSmallMetric"));
    setBoardStyle(this, "boardSmallMetric", metric.accent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    column->addWidget(named(new BoardText(metric.label, "boardMutedLabel"), "metricLabel"));
    // The value shrinks to stay complete, while the label above is elided.
    auto* value = new BoardText(metric.value, "boardAccentValue", BoardText::Fit::shrink);
    value->setProperty("accent", boardAccentProperty(metric.accent));
    column->addWidget(named(value, "metricValue"));
}

QWidget* boardTileGrid(const std::vector<BoardMetricTile>& tiles, BoardGrid grid,
                       BoardTileKind kind) {
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("boardTileGrid"));
    auto* layout = new BoardGridLayout(grid, host);
    for (const BoardMetricTile& tile : tiles) {
        // The layout is already installed on the host, so adding a tile also makes the host its
        // parent and owner.
        layout->addWidget(new BoardMetricTileView(tile, kind));
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Declares on the host, too, that its height depends on its width, in line with what the grid
    // layout reports.
    policy.setHeightForWidth(true);
    host->setSizePolicy(policy);
    return host;
}

}  // namespace lumbrisk
