/*
 * Turns a draft's lines into a scrolling column of tiles, and builds the desktop frame and
 * quantity entry that go with it. The owner passes all lines with their view settings to
 * `setLines`, which compares them with those shown last, writes out only the stretch that differs
 * and hands the result to the keyed column, which makes or updates the tiles. User actions travel
 * back through callbacks given at construction; the lines are only read here. What one call leaves
 * stored is what the next is compared with, so it is replaced only after its comparison. The
 * height wish comes last, as it is measured on the updated column.
 */
#include "billing/views/current_bill_panel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "billing/core/billing_colors.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/smooth_wheel_scroller.h"
#include "core/number_text.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/key_hold.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// "Last added: ..." on one line, cut with an ellipsis to the room it has;
// the whole text is its accessible name.
class ElidingBannerLabel : public QLabel {
public:
    // The uncut text is kept apart from the label's own text, so a later, wider layout can bring
    // back what an earlier one cut off.
    void setWholeText(const QString& text) {
        _whole = text;
        setAccessibleName(text);
        _elide();
    }
    // Zero width lets the layout squeeze the label below the width of its text, which is then cut
    // to fit; otherwise a long product name would set a minimum width for the whole list.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override {
        return {QLabel::minimumSizeHint().width(), QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        _elide();
    }

private:
    // Runs on a new text and on each resize. Before the label has any width the whole text is set,
    // and the first resize that gives it room cuts it.
    void _elide() {
        const int room = contentsRect().width();
        const QString shown =
            room > 0 ? fontMetrics().elidedText(_whole, Qt::ElideRight, room) : _whole;
        // `setText` asks for a new layout, which may resize the label and lead back here; skipping
        // an equal text ends that circle.
        if (text() != shown) {
            setText(shown);
        }
    }
    QString _whole;
};

// What finds a line's tile again from one change to the next. Lines are
// rebuilt from their stored form by every write, so it is made of what
// names the line, not its address; a step or a discount keeps it.
std::string lineKey(const BillItem& line) {
    // The quantity is left out, so a step keeps the key, while a new rate makes another one. The
    // line breaks keep the parts apart: without them id "1" with name "2A" and id "12" with name
    // "A" would both begin "12A".
    return line.productId() + '\n' + line.productName() + '\n' + fixed(line.rate(), 4);
}

}  // namespace

EmptyBillState::EmptyBillState(const std::string& slotTerm, QWidget* parent)
    : QWidget(parent), _slotTerm(slotTerm) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    setObjectName(QStringLiteral("emptyBillState"));
    auto* layout = new QVBoxLayout(this);
    // This stretch and its twin at the end share the spare height, which centres the icon and
    // text.
    layout->addStretch();
    auto* icon = billingLabel(QStringLiteral("emptyBillIcon"), billingGlyph("receipt"), 30);
    icon->setAlignment(Qt::AlignCenter);
    setLabelColor(icon, c.muted);
    _text = billingLabel(QStringLiteral("emptyBillText"),
                         qtext(BillLineTiles::emptyBillText(slotTerm)), 13);
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignCenter);
    setLabelColor(_text, c.muted);
    layout->addWidget(icon);
    layout->addWidget(_text);
    layout->addStretch();
}

// Called on each `setLines`, so an unchanged term returns without touching the label or its
// layout.
void EmptyBillState::setSlotTerm(const std::string& slotTerm) {
    if (slotTerm != _slotTerm) {
        _slotTerm = slotTerm;
        _text->setText(qtext(BillLineTiles::emptyBillText(slotTerm)));
    }
}

DesktopBillTableHeader::DesktopBillTableHeader(QWidget* parent) : QWidget(parent) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    setObjectName(QStringLiteral("desktopBillTableHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 8, 4);
    row->setSpacing(6);
    // A width of 0 marks the one column that takes the room left over; the others are fixed. In a
    // header 400 wide, margins take 20, the two gaps 12 and the fixed columns 192, which leaves
    // 176 for PRODUCT.
    auto make = [&](const char* text, int width, Qt::Alignment align) {
        auto* label =
            billingLabel(QStringLiteral("columnHeader"), QString::fromLatin1(text), 10, true);
        setLabelColor(label, c.muted);
        label->setAlignment(align | Qt::AlignVCenter);
        if (width > 0)
            label->setFixedWidth(width);
        row->addWidget(label, width > 0 ? 0 : 1);
    };
    make("PRODUCT", 0, Qt::AlignLeft);
    make("AMOUNT", 126, Qt::AlignRight);
    make("QTY", 66, Qt::AlignHCenter);
    setStyleSheet(QStringLiteral("QWidget#desktopBillTableHeader { border-bottom: 1px solid %1; }")
                      .arg(c.slotBorder.name()));
    // A plain QWidget subclass does not paint its style sheet's box by itself; without this
    // attribute the bottom border would not appear.
    setAttribute(Qt::WA_StyledBackground);
}

CurrentBillList::CurrentBillList(bool desktop, CurrentBillListActions actions, QWidget* parent)
    : QWidget(parent),
      _desktop(desktop),
      _actions(std::make_shared<const CurrentBillListActions>(std::move(actions))) {
    setObjectName(QStringLiteral("currentBillList"));
    const BillingDeskColorsStandIn c = billingDeskColors();
    // One sheet for every tile of the list: a sheet per label would be
    // parsed once for each line of a long bill.
    setStyleSheet(
        QStringLiteral("QLabel[tone=\"text\"] { color: %1; } QLabel[tone=\"muted\"] { color: %2; } "
                       "QLabel[tone=\"accent\"] { color: %3; } QLabel[tone=\"pending\"] { color: "
                       "%4; } QLabel[tone=\"ok\"] { color: %5; } QToolButton#lineDiscountButton { "
                       "border: none; color: %3; font-weight: 700; padding: 0; background: "
                       "transparent; } QToolButton#lineDiscountButton:focus { text-decoration: "
                       "underline; }")
            .arg(c.text.name(), c.muted.name(), c.accentStrong.name(),
                 billingColor(billing_colors::pendingOrange).name(),
                 billingColor(billing_colors::okGreen).name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _headerRow = new QWidget;
    auto* header = new QHBoxLayout(_headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    _banner = new ElidingBannerLabel;
    _banner->setObjectName(QStringLiteral("lastAddedBanner"));
    QFont font = _banner->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Black);
    _banner->setFont(font);
    _banner->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; "
                                          "padding: 4px 8px;")
                               .arg(billingColor(c.light ? billing_colors::highlightTealLight
                                                         : billing_colors::highlightTealDark)
                                        .name(),
                                    c.text.name()));
    // Hidden explicitly, since the later tests use `isHidden()`. That reads the widget's own flag
    // and, unlike `isVisible()`, is right even before the window is shown.
    _banner->hide();
    header->addWidget(_banner, 1);
    // Beside a heading the banner keeps its place in the row; alone, the
    // row shows only while the banner does, so no empty band stands over
    // the lines.
    QSizePolicy bannerPolicy = _banner->sizePolicy();
    bannerPolicy.setRetainSizeWhenHidden(true);
    _banner->setSizePolicy(bannerPolicy);
    _headerRow->hide();
    layout->addWidget(_headerRow);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("currentBillScroll"));
    // The content follows the viewport's width, so tiles fit across it and only the vertical bar
    // is needed.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(_scroll, 1);
    _scroller = new SmoothWheelScroller(_scroll, Qt::Vertical, QStringLiteral("current bill"));

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("currentBillContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // Compact tiles sit closer: a short window shows more lines.
    const int spacing = desktop ? 6 : 4;
    column->setSpacing(spacing);
    _empty = new EmptyBillState(std::string());
    column->addWidget(_empty);
    // The update function may cast because the make function below yields nothing but
    // BillItemTile. Making is set separately, after construction, because each new tile needs
    // `locate`, and that holds this very pointer.
    _tiles = new Tiles(nullptr, [](QWidget* tile, const ShownLine& shown) {
        static_cast<BillItemTile*>(tile)->setText(shown.text);
        tile->setProperty(KeyHold::kTapMeans, shown.means);
        return true;
    });
    // A tile's line is where the tile stands in the column, or the line
    // shown first for the copy.
    const BillItemTile::Locate locate = [tiles = _tiles](const BillItemTile* tile) {
        // The copy is asked about first and answers with the index of the line it repeats, so an
        // action on it reaches the same draft line as the line's own tile. A tile the column does
        // not know gives no index rather than a wrong one.
        if (tile == tiles->pinnedCopy()) {
            return tiles->pinnedIndex().has_value()
                       ? std::optional<std::size_t>(static_cast<std::size_t>(*tiles->pinnedIndex()))
                       : std::nullopt;
        }
        const int index = tiles->indexOf(tile);
        return index >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(index))
                          : std::nullopt;
    };
    // Made in the column it shows in: moving a widget to another parent
    // styles it all again.
    _tiles->setMake([this, locate](const ShownLine& shown) {
        auto* tile = new BillItemTile(_actions, _desktop, locate, _tiles);
        tile->setText(shown.text);
        tile->setProperty(KeyHold::kTapMeans, shown.means);
        return tile;
    });
    _tiles->setSpacing(spacing);
    // Tiles hidden and notice shown is the state of an empty bill, which holds until the first
    // `setLines`.
    _tiles->hide();
    column->addWidget(_tiles);
    // Takes up the spare height, so the tiles of a short bill stay at the top instead of spreading
    // out.
    column->addStretch();
    _scroll->setWidget(content);
    // Changes in the tiles' sizes reach the content widget as layout requests; `eventFilter` uses
    // them to measure the wanted height again.
    content->installEventFilter(this);
}

void CurrentBillList::setLines(const std::vector<BillItemRef>& lines,
                               const CurrentBillListView& view) {
    const bool bannerShown = view.banner.has_value();
    const QString bannerText = bannerShown ? qtext(*view.banner) : QString();
    // Compared as QString before anything is set, so a repeated call with the same banner neither
    // cuts the text again nor announces a new accessible name.
    if (_bannerText != bannerText) {
        _bannerText = bannerText;
        static_cast<ElidingBannerLabel*>(_banner)->setWholeText(bannerText);
    }
    // Equal values here mean a mismatch: hidden though it should show, or not hidden though it
    // should be. Only then do the banner and its row change.
    if (_banner->isHidden() == bannerShown) {
        _banner->setVisible(bannerShown);
        _fitHeaderRow();
    }
    _empty->setSlotTerm(view.slotTerm);

    // Lines are rebuilt from their stored form by every write: a line alike
    // the one shown in its place (from either end, as a line added, removed
    // or changed leaves them) keeps its key and text, so only what changed
    // is written out again.
    const bool retext =
        view.transfer != _transfer || view.discount != _discount || view.slot != _slot;
    // Stored only after the comparison above. Tile texts depend on the first two settings and the
    // tap meaning on the slot, so a change in any of them makes even equal lines be written out
    // again.
    _transfer = view.transfer;
    _discount = view.discount;
    _slot = view.slot;
    // A reference into the column's own items: the entries to be kept must be copied out of it
    // before `setItems` replaces them.
    const std::vector<Tiles::Item>& shown = _tiles->items();
    // With 0 both runs below stay empty and every line is written anew. The smaller of the two
    // sizes keeps the indexes within both lists.
    const std::size_t before = retext ? 0 : std::min(_lines.size(), shown.size());
    const std::size_t after = lines.size();
    std::size_t head = 0;
    while (head < before && head < after && sameLineValues(_lines[head], lines[head])) {
        ++head;
    }
    std::size_t tail = 0;
    // The limits keep the tail from overlapping the head in either list. Going from A B C D to A B
    // X C D gives a head of 2 and a tail of 2, so only X is written. Going from A A to A A A, the
    // head takes both old lines, the tail stays 0 and the third A is new.
    while (tail < before - head && tail < after - head &&
           sameLineValues(_lines[before - 1 - tail], lines[after - 1 - tail])) {
        ++tail;
    }
    std::vector<Tiles::Item> items;
    items.reserve(after);
    for (std::size_t i = 0; i < after; ++i) {
        if (i < head) {
            items.push_back(shown[i]);
        } else if (i >= after - tail) {
            // Counts from the end, since the indexes have shifted. In the A B X C D case, i = 3
            // gives shown[4 - (5 - 3)] = shown[2], the old C.
            items.push_back(shown[before - (after - i)]);
        } else {
            // The reference is followed without a test, so the caller must pass no null lines.
            const BillItem& line = *lines[i];
            std::string key = lineKey(line);
            // That line of that bill, for a tap held until the page is drawn
            // anew.
            const QString means = QStringLiteral("line:%1:").arg(view.slot) + qtext(key);
            items.push_back({std::move(key),
                             {BillLineTiles::tileText(line, view.transfer, view.discount), means}});
        }
    }
    // Kept for the next call, where `_lines[i]` must stand for the item at i in the column; both
    // are therefore replaced in the same call.
    _lines = lines;
    std::optional<std::size_t> recent;
    // An index past the end, such as 3 in a bill of three lines, counts as no recent line, so
    // nothing is pinned.
    if (view.recent && *view.recent < lines.size()) {
        recent = *view.recent;
    }
    std::optional<std::pair<std::size_t, std::string>> shownFirst;
    // The key is copied here because `items` is moved away just below.
    if (recent) {
        shownFirst.emplace(*recent, items[*recent].key);
    }
    _tiles->setItems(std::move(items), recent);
    // The copy is used only when this call pinned a line, and only after `setItems` has set it up.
    if (recent) {
        // Another line taking the copy fades in anew.
        static_cast<BillItemTile*>(_tiles->pinnedCopy())
            ->setHighlighted(view.highlightRecent, shownFirst != _recent);
    }
    // Index and key together tell one pinned line from another: the same pair again does not
    // restart the fade. With no recent line this becomes empty, so pinning that line again later
    // counts as new.
    _recent = shownFirst;
    // The tiles should be hidden exactly when there are no lines, and the notice below the other
    // way round; each is switched only when its flag disagrees.
    if (_tiles->isHidden() != lines.empty()) {
        _tiles->setVisible(!lines.empty());
    }
    if (_empty->isHidden() == lines.empty()) {
        _empty->setVisible(lines.empty());
    }
    // Must come after the items, the banner row and the visibility are settled, because all three
    // enter the height.
    _fitWholeLines();
}

void CurrentBillList::setWholeLines(int count) {
    _wholeLines = count;
    _fitWholeLines();
}

// Works out the height that `minimumSizeHint` then reports. It stays 0, asking for nothing, when
// no count is set or the tiles are hidden.
void CurrentBillList::_fitWholeLines() {
    int height = 0;
    if (_wholeLines > 0 && !_tiles->isHidden()) {
        // The first lines as they stand in the column, with the banner's
        // row while it shows.
        height = _tiles->reachOf(_wholeLines) + 2 * _scroll->frameWidth();
        // The row counts with the gap below it: tiles reaching 150 and a row 24 high ask for 150 +
        // 24 + 4 = 178, the frame adding 0 here.
        if (!_headerRow->isHidden()) {
            height += _headerRow->sizeHint().height() + layout()->spacing();
        }
    }
    // This also runs from layout requests, so the parent layout is told only of a new height;
    // telling it each time would cause needless further layout passes.
    if (height != _wholeLinesHeight) {
        _wholeLinesHeight = height;
        updateGeometry();
    }
}

// Only ever raises the height the base class works out, and leaves the width alone.
QSize CurrentBillList::minimumSizeHint() const {
    QSize hint = QWidget::minimumSizeHint();
    hint.setHeight(std::max(hint.height(), _wholeLinesHeight));
    return hint;
}

bool CurrentBillList::eventFilter(QObject* watched, QEvent* event) {
    // A line grew or shrank (its print state came, a discount went).
    if (event->type() == QEvent::LayoutRequest && _wholeLines > 0) {
        _fitWholeLines();
    }
    // The event is only observed, not consumed, so the content's own layout still handles it.
    return QWidget::eventFilter(watched, event);
}

// The layout makes the heading a child of the row, which then owns it. The cast holds because the
// constructor gave the row a QHBoxLayout.
void CurrentBillList::setHeading(QWidget* heading) {
    _heading = heading;
    static_cast<QHBoxLayout*>(_headerRow->layout())->insertWidget(0, heading);
    _fitHeaderRow();
}

// A heading keeps the row shown for good; without one the row follows the banner. Call it after
// either changes.
void CurrentBillList::_fitHeaderRow() {
    const bool shown = _heading || !_banner->isHidden();
    if (_headerRow->isHidden() == shown) {
        _headerRow->setVisible(shown);
    }
}

std::vector<BillItemTile*> CurrentBillList::tiles() const {
    std::vector<BillItemTile*> shown;
    for (QWidget* tile : _tiles->shownRows()) {
        shown.push_back(static_cast<BillItemTile*>(tile));
    }
    return shown;
}

void CurrentBillList::scrollToTop(bool reducedMotion) {
    // Dropped first, as a wheel glide still under way would pull the bar towards its own target
    // against this move.
    _scroller->clearTarget();
    QScrollBar* bar = _scroll->verticalScrollBar();
    if (reducedMotion) {
        bar->setValue(0);
        return;
    }
    if (bar->value() == 0) {
        return;
    }
    // Made at the first animated call and used again afterwards; as a child of the list it is
    // deleted with it.
    if (!_toTop) {
        _toTop = new QVariantAnimation(this);
        _toTop->setDuration(180);
        _toTop->setEasingCurve(QEasingCurve::OutCubic);
        connect(_toTop, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { _scroll->verticalScrollBar()->setValue(v.toInt()); });
    }
    // A call during a running move stops it and starts again from where the bar stands now, with
    // the full 180 ms ahead.
    _toTop->stop();
    _toTop->setStartValue(bar->value());
    _toTop->setEndValue(0);
    _toTop->start();
}

// `list` becomes a child of the panel through the layout and takes all the height that the header,
// divider and column titles leave.
DesktopCurrentBillPanel::DesktopCurrentBillPanel(QWidget* list, QWidget* parent) : QFrame(parent) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    setObjectName(QStringLiteral("desktopCurrentBillPanel"));
    setStyleSheet(QStringLiteral("QFrame#desktopCurrentBillPanel { background: %1; border: 1px "
                                 "solid %2; border-radius: 14px; }")
                      .arg(c.surface.name(), c.slotBorder.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    auto* header = new QHBoxLayout;
    auto* icon = billingLabel(QStringLiteral("panelIcon"), billingGlyph("receipt"), 18, true);
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    // The mixed fill is worked out first because the ink is chosen to read on that colour, not on
    // the bare accent. The pill below does the same.
    const QColor iconFill = over(c.accentStrong, 0x30, c.surface);
    icon->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px;")
                            .arg(iconFill.name(), readableInk(c.accentStrong, iconFill).name()));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    _title = billingLabel(QStringLiteral("panelTitle"), QString(), 15, true);
    _subtitle = billingLabel(QStringLiteral("panelSubtitle"), QString(), 11);
    setLabelColor(_subtitle, c.muted);
    titles->addWidget(_title);
    titles->addWidget(_subtitle);
    header->addLayout(titles, 1);
    _pill = billingLabel(QStringLiteral("panelPill"), QString(), 13, true);
    const QColor pillFill = over(c.accentStrong, 0x26, c.surface);
    _pill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; "
                                        "padding: 4px 10px;")
                             .arg(pillFill.name(), readableInk(c.accentStrong, pillFill).name()));
    header->addWidget(_pill);
    layout->addLayout(header);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(c.slotBorder.name()));
    layout->addWidget(divider);
    _columns = new DesktopBillTableHeader;
    layout->addWidget(_columns);
    layout->addWidget(list, 1);
}

// Title, subtitle and pill are blank until the first call. Hiding the column titles also gives
// their height to the list.
void DesktopCurrentBillPanel::setHeader(const CurrentBillHeader& header) {
    _title->setText(qtext(header.title));
    _subtitle->setText(qtext(header.subtitle));
    _pill->setText(qtext(header.pill));
    _columns->setVisible(header.showColumnHeader);
}

DesktopQuantityStepper::DesktopQuantityStepper(QuantityStepperActions actions, QWidget* parent)
    : QFrame(parent) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    setObjectName(QStringLiteral("desktopQuantityStepper"));
    // The two buttons take 30 each, which leaves about 44 across for the number until the field's
    // text asks for more.
    setFixedSize(104, 38);
    setStyleSheet(QStringLiteral("QFrame#desktopQuantityStepper { background: %1; border: 1px "
                                 "solid %2; border-radius: 9px; }")
                      .arg(c.surface.name(), c.slotBorder.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* minus = new BillIconButton(QStringLiteral("Decrease quantity"), billingGlyph("minus"),
                                     {30, 38}, 18);
    auto* plus =
        new BillIconButton(QStringLiteral("Increase quantity"), billingGlyph("plus"), {30, 38}, 18);
    auto* middle = new QWidget;
    auto* ml = new QVBoxLayout(middle);
    ml->setContentsMargins(0, 1, 0, 1);
    ml->setSpacing(0);
    auto* label = billingLabel(QStringLiteral("quantityLabel"), QStringLiteral("QTY"), 8, true);
    label->setAlignment(Qt::AlignCenter);
    setLabelColor(label, c.muted);
    _field = new QLineEdit(QStringLiteral("1"));
    _field->setObjectName(QStringLiteral("entryQuantityField"));
    // "-999999" at the longest.
    markAmountField(_field, 7);
    _field->setAccessibleName(QStringLiteral("QTY"));
    _field->setAlignment(Qt::AlignCenter);
    // A signed whole number: letters never reach it. The entry card checks
    // the number when it is used (its range, a scanned barcode) and says
    // why it refuses it.
    _field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), _field));
    // Set on the font and not in the style sheet, as the width handler at the end measures text
    // with `_field->font()`.
    QFont font = _field->font();
    font.setWeight(QFont::Black);
    _field->setFont(font);
    _field->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; "
                       "padding: 0; }"));
    ml->addWidget(label);
    ml->addWidget(_field);
    row->addWidget(minus);
    row->addWidget(middle, 1);
    row->addWidget(plus);
    // The buttons only report a click and leave the field's text alone; the owner sets the new
    // number through `field()`. Callbacks may be left empty: the test matters because calling an
    // empty std::function throws.
    connect(minus, &QToolButton::clicked, this, [f = actions.decrease] {
        if (f)
            f();
    });
    connect(plus, &QToolButton::clicked, this, [f = actions.increase] {
        if (f)
            f();
    });
    // `textEdited` fires for typing but not for `setText`, so an owner that writes the number from
    // another callback is not called back here.
    connect(_field, &QLineEdit::textEdited, this, [f = actions.changed](const QString& text) {
        if (f)
            f(text);
    });
    // `returnPressed` needs text the validator accepts, and its pattern also accepts an empty
    // field and a lone "-", so the receiver must handle both.
    connect(_field, &QLineEdit::returnPressed, this, [f = actions.submit] {
        if (f)
            f();
    });
    // A long number typed here (a barcode typed into the wrong field) shows
    // whole: the stepper widens for it rather than show its last digits as
    // if they were the quantity. The entry card refuses it when it is used.
    connect(_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The two buttons of 30 each.
        constexpr int kButtons = 60;
        constexpr int kWidest = 20;  // digits shown whole before the text scrolls
        const QFontMetrics metrics(_field->font());
        const int room = std::min(metrics.horizontalAdvance(text),
                                  metrics.horizontalAdvance(QString(kWidest, QLatin1Char('8'))));
        // Text up to 32 wide keeps the usual 104, as 60 + 32 + 12 = 104; text 40 wide gives 112.
        // Deleting digits narrows it again, and as this follows `textChanged`, numbers set by code
        // resize it too. The height stays at 38.
        setFixedWidth(std::max(104, kButtons + room + 12));
    });
}

}  // namespace lumbrisk
