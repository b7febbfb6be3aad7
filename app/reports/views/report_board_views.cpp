/*
 * Builds the report boards as Qt widget trees from data that is already worked out and formatted,
 * so figures pass through here as ready text. Each constructor names and styles its own frame,
 * lays out rows with the small helpers at the top, and hands metric tiles to boardTileGrid. Looks
 * come from the "role" and "accent" properties; object names identify the single parts. New
 * widgets and layouts start without a parent and are owned once they are added to a layout that is
 * installed on a widget. Only the focus tabs change after construction: a click reports a focus,
 * and setCurrent then moves the selection, which each button fades in or out.
 */
#include "reports/views/report_board_views.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "reports/views/report_board_widgets.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// The role picks the styling and the name is the Qt object name; both are read as Latin-1, so they
// must stay plain ASCII literals. The label has no parent yet, so the caller has to add it to a
// layout. By default a text that is too long ends in an ellipsis.
BoardText* text(const std::string& value, const char* role, const char* name,
                BoardText::Fit fit = BoardText::Fit::elide) {
    auto* label = new BoardText(value, role, fit);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

BoardText* accentText(const std::string& value, const char* role, BoardAccent accent,
                      const char* name, BoardText::Fit fit = BoardText::Fit::elide) {
    BoardText* label = text(value, role, name, fit);
    // Only the property is set here, with no re-polish as in ReportFocusButton::setSelected,
    // because the label is still being built and has not been shown.
    label->setProperty("accent", boardAccentProperty(accent));
    return label;
}

// Installs the layout on the host. A widget holds one layout at a time, so this may be called once
// per host, and never on a frame that already has a row of its own.
QVBoxLayout* column(QWidget* host, int margin, int spacing) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// A title over a subtitle, both on one line.
QVBoxLayout* titleBlock(const std::string& title, const char* titleRole,
                        const std::string& subtitle, const char* titleName,
                        const char* subtitleName) {
    // The block has no parent; the caller must pass it to addLayout, which takes it over together
    // with its two labels.
    auto* block = new QVBoxLayout;
    block->setSpacing(2);
    block->addWidget(text(title, titleRole, titleName));
    block->addWidget(text(subtitle, "boardMuted", subtitleName));
    return block;
}

// A right-aligned text of a tile's right-hand column: as wide as its text
// while there is room, shrunk or cut only when there is not.
BoardText* rightAligned(BoardText* label) {
    // BoardText::paintEvent adds vertical centring itself, so naming only the horizontal side is
    // enough here.
    label->setAlignment(Qt::AlignRight);
    // Replaces the Ignored width policy from the BoardText constructor, so that the layout now
    // respects the width of the text from sizeHint. BoardText::setMaxLines sets the policy anew,
    // so calling it after this would undo the change.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

// A badge, a title over a subtitle and the right-hand column.
QFrame* rowTile(QLabel* badge, const std::string& title, const std::string& subtitle,
                QLayout* right, BoardAccent accent, const char* name) {
    // Takes over both the badge and the right-hand layout; a caller builds them for one tile and
    // must not use them in another.
    auto* tile = new QFrame;
    tile->setObjectName(QString::fromLatin1(name));
    setBoardStyle(tile, "boardRowTile", accent);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(badge);
    // The stretch of 1 gives the titles all the width left over by the badge and the right-hand
    // column. A long title is therefore cut before the amount beside it loses room.
    row->addLayout(titleBlock(title, "boardStrong", subtitle, "tileTitle", "tileSubtitle"), 1);
    row->addLayout(right);
    return tile;
}

QLabel* rankBadge(const SoldItemTileData& tile) {
    auto* badge = new QLabel(qtext(tile.rank));
    badge->setObjectName(QStringLiteral("rankBadge"));
    setBoardStyle(badge, "boardRankBadge", tile.rankAccent);
    badge->setAlignment(Qt::AlignCenter);
    // The same 36 pixels as the icon badges of the profit and tax tiles, so that titles start at
    // the same distance from the edge in all row tiles.
    badge->setFixedSize(36, 36);
    return badge;
}

// Takes over the parts and gives each the same stretch, so they share the width equally as far as
// their minimum widths allow. Three parts with a spacing of 8 in 316 pixels get (316 - 16) / 3 =
// 100 each. An empty list gives an empty host.
QWidget* sideBySide(const std::vector<QWidget*>& parts, int spacing) {
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* part : parts) {
        row->addWidget(part, 1);
    }
    return host;
}

// Sets no accent. A frame that needs one calls setBoardStyle with the accent itself, as the
// accounting board and the mix card do.
void setCard(QFrame* frame, const char* name, const char* role = "boardCard") {
    frame->setObjectName(QString::fromLatin1(name));
    setBoardStyle(frame, role);
}

}  // namespace

ProfitMarginBoardView::ProfitMarginBoardView(const ProfitMarginBoardData& board, QWidget* parent)
    : QFrame(parent) {
    setCard(this, "profitMarginBoard", "boardPlain");
    // No margin, since this board is a plain frame around tiles that bring their own borders and
    // padding; the framed cards below use 14 instead.
    QVBoxLayout* layout = column(this, 0, 10);
    layout->addWidget(boardTileGrid(board.tiles, BoardGrid::metricTiles(), BoardTileKind::profit));
    if (board.purchaseRateNotice) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // Aligned to the top so that the icon stays beside the first line when the notice wraps.
        row->addWidget(boardIcon(BoardIcon::information, BoardAccent::orange), 0, Qt::AlignTop);
        BoardText* notice = text(*board.purchaseRateNotice, "boardMuted", "purchaseRateNotice");
        notice->setMaxLines(3);
        row->addWidget(notice, 1);
        layout->addLayout(row);
    }
    // The heading depends on the items too, so a board without items shows no heading over an
    // empty space.
    if (!board.topItems.empty()) {
        layout->addWidget(text("Top Profit Items", "boardHeading", "topItemsHeading"));
        auto* items = new QVBoxLayout;
        items->setSpacing(8);
        for (const ProfitItemTileData& item : board.topItems) {
            auto* right = new QVBoxLayout;
            right->setSpacing(2);
            // An amount shrinks to fit instead of being elided, because a figure with its last
            // digits cut off would be misread. The margin below may be elided.
            right->addWidget(
                rightAligned(accentText(item.profit, "boardAccentText", item.profitAccent,
                                        "tileValue", BoardText::Fit::shrink)));
            right->addWidget(rightAligned(text(item.margin, "boardMuted", "tileMargin")));
            // The badge accent is used twice, for the icon and for the tile, while the profit text
            // has an accent of its own and can differ from them.
            items->addWidget(rowTile(boardIcon(item.badgeIcon, item.badgeAccent, 36), item.name,
                                     item.detail, right, item.badgeAccent, "profitItemTile"));
        }
        layout->addLayout(items);
    }
}

AccountingSnapshotBoardView::AccountingSnapshotBoardView(const AccountingSnapshotBoardData& board,
                                                         QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("accountingSnapshotBoard"));
    // Styled directly and not through setCard, because the border takes its accent from the board
    // data.
    setBoardStyle(this, "boardCard", board.border);
    QVBoxLayout* layout = column(this, 14, 8);
    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    status->addWidget(boardIcon(board.statusIcon, board.statusAccent));
    // The status takes the spare width, which pushes the line count to the right edge; a long
    // status is elided first.
    status->addWidget(text(board.status, "boardStrong", "balanceStatus"), 1);
    status->addWidget(rightAligned(text(board.lineCount, "boardMuted", "lineCount")));
    layout->addLayout(status);
    layout->addWidget(text(board.totals, "boardMuted", "ledgerTotals"));
    layout->addWidget(
        boardTileGrid(board.tiles, BoardGrid::accountTiles(), BoardTileKind::account));
}

TaxSummaryBoardView::TaxSummaryBoardView(const TaxSummaryBoardData& board, QWidget* parent)
    : QFrame(parent) {
    setCard(this, "taxSummaryBoard", "boardPlain");
    QVBoxLayout* layout = column(this, 0, 10);
    layout->addWidget(boardTileGrid(board.tiles, BoardGrid::metricTiles(), BoardTileKind::profit));
    // Each list gets its heading even when it holds no tiles, so a list that should not appear has
    // to be left out of the board data.
    for (const TaxTileList& list : board.lists) {
        layout->addWidget(text(list.heading, "boardHeading", "taxListHeading"));
        auto* tiles = new QVBoxLayout;
        tiles->setSpacing(8);
        for (const TaxSummaryTileData& tile : list.tiles) {
            auto* right = new QVBoxLayout;
            right->addWidget(rightAligned(accentText(tile.value, "boardAccentText", tile.accent,
                                                     "tileValue", BoardText::Fit::shrink)));
            // Made without a parent; rowTile puts it into the tile's row, and the tile then owns
            // it.
            QLabel* badge = boardIcon(tile.icon, tile.accent, 36);
            tiles->addWidget(
                rowTile(badge, tile.title, tile.subtitle, right, tile.accent, "taxSummaryTile"));
        }
        layout->addLayout(tiles);
    }
}

ReportMixCardView::ReportMixCardView(const ReportMixCardData& card, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("reportMixCard"));
    setBoardStyle(this, "boardMiniTile", card.accent);
    QVBoxLayout* layout = column(this, 14, 6);
    auto* top = new QHBoxLayout;
    top->addWidget(boardIcon(card.icon, card.accent, 34));
    // The icon has a fixed size and the share keeps its text width, so the stretch between them
    // holds one at each edge.
    top->addStretch(1);
    top->addWidget(
        rightAligned(accentText(card.share, "boardAccentText", card.accent, "mixShare")));
    layout->addLayout(top);
    layout->addWidget(text(card.label, "boardMutedLabel", "mixLabel"));
    // Shrinks where the label above elides, so the amount stays complete in a narrow card.
    layout->addWidget(text(card.amount, "boardValue", "mixAmount", BoardText::Fit::shrink));
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("mixBar"));
    setBoardStyle(bar, "boardShareBar", card.accent);
    // QProgressBar counts in whole numbers, so a range of 1000 lets the bar move in steps of a
    // tenth of a percent.
    bar->setRange(0, 1000);
    // The fill is a fraction from 0 to 1. Adding 0.5 rounds to the nearest step, since the cast
    // alone cuts off: 0.3337 gives 333.7 + 0.5 = 334.2, so 334 and not 333. QProgressBar ignores a
    // value outside its range, so the fraction must stay within those bounds.
    bar->setValue(int(card.fill * 1000 + 0.5));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    layout->addWidget(bar);
}

ReportReceiptBoardView::ReportReceiptBoardView(const ReportReceiptBoardData& board, QWidget* parent)
    : QFrame(parent) {
    setCard(this, "receiptBoard");
    QVBoxLayout* layout = column(this, 14, 10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(boardIcon(BoardIcon::checklist, BoardAccent::accent, 36));
    header->addLayout(
        titleBlock(board.title, "boardStrong", board.subtitle, "boardTitle", "boardSubtitle"), 1);
    layout->addLayout(header);
    // The frames are collected first because sideBySide needs the whole list to build one row of
    // equally wide columns.
    std::vector<QWidget*> columns;
    for (const ReceiptColumnData& data : board.columns) {
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("receiptColumn"));
        setBoardStyle(frame, "boardColumn", data.accent);
        QVBoxLayout* lines = column(frame, 12, 3);
        lines->addWidget(accentText(data.title, "boardAccentText", data.accent, "columnTitle"));
        for (const ReceiptLineData& line : data.lines) {
            auto* row = new QHBoxLayout;
            // The label yields its width to the amount: it takes only what is left and is elided
            // when a long amount needs the room.
            row->addWidget(text(line.label, "boardMuted", "lineLabel"), 1);
            row->addWidget(rightAligned(text(line.amount, "boardStrong", "lineAmount")));
            lines->addLayout(row);
        }
        auto* divider = new QFrame;
        setBoardStyle(divider, "boardDivider");
        // The fixed height of one pixel makes the frame a thin rule between the lines and the
        // total. It is drawn even when the column has no lines.
        divider->setFixedHeight(1);
        lines->addWidget(divider);
        // The total is elided when it is too wide, as accentText gets no fit here and falls back
        // to the default.
        lines->addWidget(accentText(data.total, "boardAccentValue", data.accent, "columnTotal"));
        columns.push_back(frame);
    }
    layout->addWidget(sideBySide(columns, 10));
}

ReportCreditBoardView::ReportCreditBoardView(const ReportCreditBoardData& board, QWidget* parent)
    : QFrame(parent) {
    setCard(this, "creditBoard");
    QVBoxLayout* layout = column(this, 14, 10);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(boardIcon(BoardIcon::wallet, BoardAccent::amber));
    title->addWidget(text(board.title, "boardStrong", "boardTitle"), 1);
    // A plain QLabel, not a BoardText, so it asks for its full text width and is not elided; the
    // title beside it gives way.
    auto* badge = new QLabel(qtext(board.badge));
    badge->setObjectName(QStringLiteral("creditBills"));
    setBoardStyle(badge, "boardPill", BoardAccent::amber);
    title->addWidget(badge);
    layout->addLayout(title);
    // Reads the first two metrics by index without looking at the count, so the board data must
    // supply both.
    layout->addWidget(sideBySide(
        {new BoardSmallMetricView(board.metrics[0]), new BoardSmallMetricView(board.metrics[1])},
        10));
    BoardText* note = text(board.note, "boardMuted", "collectionNote");
    // Lets the note wrap onto a second line; the height stays at one line when the text fits.
    note->setMaxLines(2);
    layout->addWidget(note);
}

ReportDiscountBoardView::ReportDiscountBoardView(const ReportDiscountBoardData& board,
                                                 QWidget* parent)
    : QFrame(parent) {
    setCard(this, "discountBoard");
    QVBoxLayout* layout = column(this, 14, 10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(boardIcon(BoardIcon::priceTag, BoardAccent::orange, 36));
    header->addLayout(
        titleBlock(board.title, "boardStrong", board.subtitle, "boardTitle", "boardSubtitle"), 1);
    layout->addLayout(header);
    std::vector<QWidget*> metrics;
    // Takes as many metrics as the data holds, unlike the credit board with its fixed pair, and
    // the row divides its width among them.
    for (const BoardSmallMetric& metric : board.metrics) {
        metrics.push_back(new BoardSmallMetricView(metric));
    }
    layout->addWidget(sideBySide(metrics, 8));
    layout->addWidget(text(board.summary, "boardMuted", "discountSummary"));
}

ReportLifetimeBoardView::ReportLifetimeBoardView(const std::vector<BoardMetricTile>& tiles,
                                                 QWidget* parent)
    : QFrame(parent) {
    setCard(this, "pulseBoard", "boardPlain");
    // The column has neither margin nor spacing because the grid is its one child, and the grid
    // does the spacing between tiles.
    column(this, 0, 0)
        ->addWidget(boardTileGrid(tiles, BoardGrid::pulseTiles(), BoardTileKind::pulse));
}

ReportKpiPanelView::ReportKpiPanelView(const ReportKpiPanelData& panel, QWidget* parent)
    : QFrame(parent) {
    setCard(this, "kpiPanel");
    QVBoxLayout* layout = column(this, 14, 10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(boardIcon(BoardIcon::insights, BoardAccent::accent));
    heading->addWidget(text(panel.rangeLabel, "boardStrong", "rangeLabel"), 1);
    layout->addLayout(heading);
    layout->addWidget(
        boardTileGrid(panel.tiles, BoardGrid::keyFigures(), BoardTileKind::keyFigure));
}

// The glyph and the label form one button text with two spaces between them, so both take the same
// colour and move together.
ReportFocusButton::ReportFocusButton(const ReportFocusButtonData& button, QWidget* parent)
    : QPushButton(boardGlyph(button.icon) + QStringLiteral("  ") + qtext(button.label), parent),
      _focus(button.focus),
      _fade(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("reportFocusButton"));
    setBoardStyle(this, "boardFocusTab");
    setProperty("selected", button.selected);
    _selected = button.selected;
    // Starts at the end state, so a tab that is selected from the beginning shows its full fill at
    // once without a fade.
    _fill = _selected ? 1.0 : 0.0;
    // With its width ignored, the button gets its width from the selector's row alone, so the tabs
    // are equally wide however long their labels are.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _fade->setDuration(200);
    // Each step of the fade stores the new strength and asks for a repaint; paintEvent does the
    // drawing. The animation is a child of the button, so it cannot outlive the members this
    // writes to.
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _fill = value.toDouble();
        update();
    });
}

void ReportFocusButton::setSelected(bool selected) {
    // Returning early keeps a repeated call from restarting a fade that is already running towards
    // the same state.
    if (selected == _selected) {
        return;
    }
    _selected = selected;
    setProperty("selected", selected);
    // Qt style sheets do not re-evaluate rules on a dynamic property when it changes. Unpolishing
    // and polishing makes the style look at "selected" again; without it the text would keep its
    // old look.
    style()->unpolish(this);
    style()->polish(this);
    _fade->stop();
    // Starts from the current strength and not from 0 or 1, so reversing halfway does not jump.
    // Deselecting a tab at 0.4 fades it from 0.4 to 0, still over the full duration.
    _fade->setStartValue(_fill);
    _fade->setEndValue(selected ? 1.0 : 0.0);
    _fade->start();
}

void ReportFocusButton::paintEvent(QPaintEvent* event) {
    if (_fill > 0) {
        // The accent at 18 % when fully selected.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read at each paint and not stored, so a changed theme colour shows with the next
        // repaint.
        QColor fill = currentTheme().primary;
        // The strength scales the opacity: halfway through a fade 0.18 * 0.5 gives 9 %.
        fill.setAlphaF(0.18 * _fill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    // Comes last so that the label lies on top of the fill. The painter above is confined to its
    // block and has ended by now, which matters because Qt allows only one active painter on a
    // widget at a time.
    QPushButton::paintEvent(event);
}

ReportFocusSelectorView::ReportFocusSelectorView(ReportFocus current,
                                                 std::function<void(ReportFocus)> onFocus,
                                                 QWidget* parent)
    : QFrame(parent), _current(current), _onFocus(std::move(onFocus)) {
    setCard(this, "reportFocusSelector");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(6);
    const auto buttons = ReportPagePanels::focusButtons(current);
    // Fills _buttons by index, so focusButtons must return four entries: more would run past the
    // array, and fewer would leave null pointers that setCurrent calls through.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new ReportFocusButton(buttons[i]);
        _buttons[i] = button;
        row->addWidget(button, 1);
        // The focus is copied into the handler because the list of button data ends with the
        // constructor. _current is read at the time of the click, so the handler follows later
        // calls of setCurrent.
        connect(button, &QPushButton::clicked, this, [this, focus = buttons[i].focus] {
            if (const auto chosen = ReportPagePanels::focusToApply(_current, focus);
                chosen && _onFocus) {
                // Only reports the choice. _current and the tabs stay as they are until setCurrent
                // is called.
                _onFocus(*chosen);
            }
        });
    }
}

void ReportFocusSelectorView::setCurrent(ReportFocus current) {
    // Stored as well as shown, because the click handlers compare the next click with it.
    _current = current;
    for (ReportFocusButton* button : _buttons) {
        // Called on all tabs, but setSelected ignores those whose state stays the same, so only
        // the old and the new tab fade.
        button->setSelected(button->focusValue() == current);
    }
}

ReportSectionHeaderView::ReportSectionHeaderView(const ReportSectionHeaderData& header,
                                                 std::function<void()> onPrint,
                                                 std::function<void()> onExport, QWidget* parent)
    : QFrame(parent) {
    setCard(this, "reportSectionHeader", "boardPlain");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto* bar = new QFrame;
    setBoardStyle(bar, "boardBar");
    // A fixed size, so the bar keeps its shape while the titles take the spare width of the row.
    bar->setFixedSize(4, 30);
    row->addWidget(bar);
    row->addLayout(
        titleBlock(header.title, "boardTitle", header.subtitle, "headerTitle", "headerSubtitle"),
        1);
    auto* print = new QPushButton(QStringLiteral("Print"));
    print->setObjectName(QStringLiteral("printButton"));
    setTextColourGlyph(print, boardGlyph(BoardIcon::print));
    auto* exportButton = new QPushButton(QStringLiteral("Export"));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setProperty("role", QStringLiteral("primary"));
    setTextColourGlyph(exportButton, QStringLiteral("download"));
    // The action moves into the handler and lives as long as the connection. An empty function is
    // allowed and makes the button do nothing; the same holds for Export below.
    connect(print, &QPushButton::clicked, this, [onPrint = std::move(onPrint)] {
        if (onPrint) {
            onPrint();
        }
    });
    connect(exportButton, &QPushButton::clicked, this, [onExport = std::move(onExport)] {
        if (onExport) {
            onExport();
        }
    });
    row->addWidget(print);
    row->addWidget(exportButton);
}

SoldItemsCardView::SoldItemsCardView(const SoldItemsCardData& card, QWidget* parent)
    : QFrame(parent) {
    // The empty and the filled card differ in object name, role and content, so each branch sets
    // up its own frame and layout. The early return keeps the layout from being installed twice
    // and leaves the headline, metrics and tiles unread for an empty card.
    if (card.empty) {
        setCard(this, "soldItemsEmpty");
        QVBoxLayout* layout = column(this, 18, 6);
        layout->addWidget(boardIcon(BoardIcon::shoppingBag, BoardAccent::muted, 40), 0,
                          Qt::AlignHCenter);
        BoardText* title = text(card.emptyTitle, "boardStrong", "emptyTitle");
        title->setAlignment(Qt::AlignHCenter);
        BoardText* message = text(card.emptyMessage, "boardMuted", "emptyMessage");
        message->setAlignment(Qt::AlignHCenter);
        // Set after the alignment, which it leaves alone: setMaxLines changes only wrapping and
        // the size policy.
        message->setMaxLines(2);
        layout->addWidget(title);
        layout->addWidget(message);
        return;
    }
    setCard(this, "soldItemsCard", "boardDarkCard");
    QVBoxLayout* layout = column(this, 14, 10);
    auto* headline = new QHBoxLayout;
    headline->setSpacing(8);
    headline->addWidget(boardIcon(BoardIcon::flame, BoardAccent::orange));
    headline->addWidget(text(card.headline, "boardStrong", "mostDemanded"), 1);
    layout->addLayout(headline);
    BoardText* detail = text(card.headlineDetail, "boardMuted", "mostDemandedDetail");
    detail->setMaxLines(2);
    layout->addWidget(detail);
    // Both metrics are read by index, so a card that is not empty must supply two.
    layout->addWidget(sideBySide(
        {new BoardSmallMetricView(card.metrics[0]), new BoardSmallMetricView(card.metrics[1])},
        10));
    // Draws all tiles it is given, in their order; any limit on their number has to be applied in
    // the card data, which can report the rest through moreLine.
    for (const SoldItemTileData& tile : card.tiles) {
        auto* right = new QVBoxLayout;
        right->setSpacing(2);
        right->addWidget(
            rightAligned(accentText(tile.amount, "boardAccentText", BoardAccent::accent,
                                    "tileValue", BoardText::Fit::shrink)));
        right->addWidget(rightAligned(text(tile.average, "boardMuted", "tileAverage")));
        // The tile itself stays muted; the item's own accent appears only on its rank badge.
        layout->addWidget(rowTile(rankBadge(tile), tile.name, tile.detail, right,
                                  BoardAccent::muted, "soldItemTile"));
    }
    if (card.moreLine) {
        BoardText* more = text(*card.moreLine, "boardMuted", "moreItems");
        more->setAlignment(Qt::AlignHCenter);
        layout->addWidget(more);
    }
}

ReportGtcBoardView::ReportGtcBoardView(const ReportGtcBoardData& board, QWidget* parent)
    : QFrame(parent) {
    setCard(this, "gtcBoard");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    // Top alignment keeps the badge level with the title when the detail below takes two lines.
    row->addWidget(boardIcon(BoardIcon::moveDown, BoardAccent::accent, 36), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(board.title, "boardStrong", "gtcTitle"));
    BoardText* detail = text(board.detail, "boardMuted", "gtcDetail");
    detail->setMaxLines(2);
    texts->addWidget(detail);
    // The texts take all the width beside the badge, and the detail wraps within it.
    row->addLayout(texts, 1);
}

}  // namespace lumbrisk
