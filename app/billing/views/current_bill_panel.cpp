#include "billing/views/current_bill_panel.h"

#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "billing/core/billing_colors.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/smooth_wheel_scroller.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// "Last added: ..." on one line, cut with an ellipsis to the room it has;
// the whole text is its accessible name.
class ElidingBannerLabel : public QLabel {
public:
    void setWholeText(const QString& text) {
        _whole = text;
        setAccessibleName(text);
        _elide();
    }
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
    void _elide() {
        const int room = contentsRect().width();
        const QString shown =
            room > 0 ? fontMetrics().elidedText(_whole, Qt::ElideRight, room) : _whole;
        if (text() != shown) {
            setText(shown);
        }
    }
    QString _whole;
};

}  // namespace

EmptyBillState::EmptyBillState(const std::string& slotTerm, QWidget* parent)
    : QWidget(parent), _slotTerm(slotTerm) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    setObjectName(QStringLiteral("emptyBillState"));
    auto* layout = new QVBoxLayout(this);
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
    _banner->hide();
    header->addWidget(_banner, 1);
    // The banner comes and goes with each add: its row keeps its place, so
    // the lines under it stay where they are (and are not drawn again).
    QSizePolicy bannerPolicy = _banner->sizePolicy();
    bannerPolicy.setRetainSizeWhenHidden(true);
    _banner->setSizePolicy(bannerPolicy);
    _headerRow->setSizePolicy(bannerPolicy);
    _headerRow->hide();
    layout->addWidget(_headerRow);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("currentBillScroll"));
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
    _recentTile = new BillItemTile(_actions, desktop);
    _recentTile->hide();
    column->addWidget(_recentTile);
    _tiles = new BillTileColumn(spacing);
    _tiles->hide();
    column->addWidget(_tiles);
    column->addStretch();
    _scroll->setWidget(content);
}

BillLineTileText CurrentBillList::_textOf(const BillItem& line) const {
    return BillLineTiles::tileText(line, _transfer, _discount);
}

void CurrentBillList::setLines(const std::vector<BillItemRef>& lines,
                               const CurrentBillListView& view) {
    const bool bannerShown = view.banner.has_value();
    const QString bannerText = bannerShown ? qtext(*view.banner) : QString();
    if (_bannerText != bannerText) {
        _bannerText = bannerText;
        static_cast<ElidingBannerLabel*>(_banner)->setWholeText(bannerText);
    }
    if (_banner->isHidden() == bannerShown) {
        _banner->setVisible(bannerShown);
        _fitHeaderRow();
    }
    _empty->setSlotTerm(view.slotTerm);
    const bool retext = view.transfer != _transfer || view.discount != _discount;
    _transfer = view.transfer;
    _discount = view.discount;

    // Lines are rebuilt from their stored form by every write, so a line
    // is matched by its values, not its address. The lines a change left
    // alike at both ends keep their tiles; the ones between are paired in
    // order (changed in place), and what is left over is added or removed.
    const auto alike = [](const BillItemRef& a, const BillItemRef& b) {
        return a == b || a->fields() == b->fields();
    };
    const std::size_t before = _rows.size();
    const std::size_t after = lines.size();
    std::size_t head = 0;
    while (head < before && head < after && alike(_rows[head].line, lines[head])) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < before - head && tail < after - head &&
           alike(_rows[before - 1 - tail].line, lines[after - 1 - tail])) {
        ++tail;
    }
    const std::size_t oldMiddle = before - head - tail;
    const std::size_t newMiddle = after - head - tail;
    for (std::size_t k = newMiddle; k < oldMiddle; ++k) {
        _retire(_rows[head + k].tile);
    }
    std::vector<Row> rows;
    rows.reserve(after);
    for (std::size_t i = 0; i < head; ++i) {
        rows.push_back({lines[i], _rows[i].tile});
    }
    for (std::size_t k = 0; k < newMiddle; ++k) {
        const BillItemRef& line = lines[head + k];
        BillItemTile* tile = k < oldMiddle ? _rows[head + k].tile : nullptr;
        if (!tile) {
            // Made in the column it shows in: moving a widget to another
            // parent styles it all again.
            tile = new BillItemTile(_actions, _desktop, _tiles);
            tile->setText(_textOf(*line));
            _tiles->insert(head + k, tile);
            // Tab reaches its buttons after those of the line above.
            const auto& below = _tiles->tiles();
            QWidget* previous =
                (head + k == 0 ? _recentTile : below[head + k - 1])->focusables().back();
            for (QWidget* next : tile->focusables()) {
                QWidget::setTabOrder(previous, next);
                previous = next;
            }
        } else {
            tile->setText(_textOf(*line));
        }
        rows.push_back({line, tile});
    }
    for (std::size_t t = 0; t < tail; ++t) {
        rows.push_back({lines[after - tail + t], _rows[before - tail + t].tile});
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool kept = i < head || i >= head + newMiddle;
        if (retext && kept) {
            rows[i].tile->setText(_textOf(*rows[i].line));
        }
        rows[i].tile->setIndex(i);
    }
    _rows = std::move(rows);
    _showRecent(view);
    if (_tiles->isHidden() != _rows.empty()) {
        _tiles->setVisible(!_rows.empty());
    }
    if (_empty->isHidden() == _rows.empty()) {
        _empty->setVisible(_rows.empty());
    }
}

void CurrentBillList::_showRecent(const CurrentBillListView& view) {
    // The recently added line shows in the tile kept above the others, and
    // its own tile below stands aside: a new line listed first moves no
    // other tile.
    BillItemTile* recent =
        view.recent && *view.recent < _rows.size() ? _rows[*view.recent].tile : nullptr;
    if (recent != _recentRow) {
        if (_recentRow) {
            _tiles->setShown(_recentRow, true);
        }
        if (recent) {
            _tiles->setShown(recent, false);
        }
    }
    if (recent) {
        _recentTile->setText(recent->text());
        _recentTile->setIndex(*view.recent);
        _recentTile->setHighlighted(view.highlightRecent, recent != _recentRow);
    }
    _recentRow = recent;
    if (_recentTile->isHidden() == (recent != nullptr)) {
        _recentTile->setVisible(recent != nullptr);
    }
}

void CurrentBillList::setHeading(QWidget* heading) {
    _heading = heading;
    static_cast<QHBoxLayout*>(_headerRow->layout())->insertWidget(0, heading);
    _fitHeaderRow();
}

void CurrentBillList::_fitHeaderRow() {
    const bool shown = _heading || !_banner->isHidden();
    if (_headerRow->isHidden() == shown) {
        _headerRow->setVisible(shown);
    }
}

void CurrentBillList::_retire(BillItemTile* tile) {
    if (tile == _recentRow) {
        _recentRow = nullptr;
    }
    _tiles->remove(tile);
    // A tile's own button may have led here.
    tile->hide();
    tile->deleteLater();
}

std::vector<BillItemTile*> CurrentBillList::tiles() const {
    std::vector<BillItemTile*> shown;
    shown.reserve(_rows.size());
    if (_recentRow) {
        shown.push_back(_recentTile);
    }
    for (BillItemTile* tile : _tiles->tiles()) {
        if (tile != _recentRow) {
            shown.push_back(tile);
        }
    }
    return shown;
}

void CurrentBillList::scrollToTop(bool reducedMotion) {
    _scroller->clearTarget();
    QScrollBar* bar = _scroll->verticalScrollBar();
    if (reducedMotion) {
        bar->setValue(0);
        return;
    }
    if (bar->value() == 0) {
        return;
    }
    if (!_toTop) {
        _toTop = new QVariantAnimation(this);
        _toTop->setDuration(180);
        _toTop->setEasingCurve(QEasingCurve::OutCubic);
        connect(_toTop, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { _scroll->verticalScrollBar()->setValue(v.toInt()); });
    }
    _toTop->stop();
    _toTop->setStartValue(bar->value());
    _toTop->setEndValue(0);
    _toTop->start();
}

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
    _field->setAccessibleName(QStringLiteral("QTY"));
    _field->setAlignment(Qt::AlignCenter);
    // A signed whole number: letters never reach it. The entry card checks
    // the number when it is used (its range, a scanned barcode) and says
    // why it refuses it.
    _field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), _field));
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
    connect(minus, &QToolButton::clicked, this, [f = actions.decrease] {
        if (f)
            f();
    });
    connect(plus, &QToolButton::clicked, this, [f = actions.increase] {
        if (f)
            f();
    });
    connect(_field, &QLineEdit::textEdited, this, [f = actions.changed](const QString& text) {
        if (f)
            f(text);
    });
    connect(_field, &QLineEdit::returnPressed, this, [f = actions.submit] {
        if (f)
            f();
    });
}

}  // namespace lumbrisk
