#include "billing/views/current_bill_panel.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

#include "billing/core/billing_colors.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/smooth_wheel_scroller.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

BillIconButton::BillIconButton(const QString& tooltip, const QString& glyph, QSize size,
                               int iconSize, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("billIconButton"));
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setText(glyph);
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(iconSize);
    font.setBold(true);
    setFont(font);
}

void BillIconButton::paintEvent(QPaintEvent*) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_hover || hasFocus() || isDown()) {
        const double r = qMin(width(), height()) / 2.0;
        p.setPen(hasFocus() ? QPen(c.accentStrong, 1.5) : QPen(Qt::NoPen));
        p.setBrush(c.hover);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
    }
    p.setPen(c.accentStrong);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

void BillIconButton::enterEvent(QEnterEvent* event) {
    _hover = true;
    update();
    QToolButton::enterEvent(event);
}

void BillIconButton::leaveEvent(QEvent* event) {
    _hover = false;
    update();
    QToolButton::leaveEvent(event);
}

BillItemTile::BillItemTile(const BillLineTileText& text, bool highlighted, bool desktop,
                           BillItemTileActions actions, QWidget* parent)
    : QFrame(parent), _actions(std::move(actions)), _highlighted(highlighted), _desktop(desktop) {
    setObjectName(QStringLiteral("billItemTile"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(6);
    if (highlighted) {
        auto* mark = billingLabel(QStringLiteral("recentlyAdded"), billingGlyph("check"), 16, true);
        mark->setAccessibleName(QStringLiteral("Recently added"));
        setLabelTone(mark, "accent");
        row->addWidget(mark, 0, Qt::AlignTop);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* name = billingLabel(QStringLiteral("lineName"), qtext(text.name), 13, false);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    column->addWidget(name);
    auto* detail = billingLabel(QStringLiteral("lineDetail"), qtext(text.detail), 11);
    setLabelTone(detail, "text");
    column->addWidget(detail);
    if (!text.quantityExpression.empty()) {
        auto* expression = billingLabel(QStringLiteral("lineQuantityExpression"),
                                        qtext(text.quantityExpression), 10);
        setLabelTone(expression, "muted");
        column->addWidget(expression);
    }
    if (text.discountLabel && _actions.discount) {
        auto* discount = new QToolButton;
        discount->setObjectName(QStringLiteral("lineDiscountButton"));
        discount->setText(qtext(*text.discountLabel));
        discount->setCursor(Qt::PointingHandCursor);
        discount->setAutoRaise(true);
        connect(discount, &QToolButton::clicked, this, [this] {
            if (_actions.discount)
                _actions.discount();
        });
        column->addWidget(discount, 0, Qt::AlignLeft);
    }
    if (!text.printStatus.empty()) {
        auto* status =
            billingLabel(QStringLiteral("linePrintStatus"), qtext(text.printStatus), 11, true);
        status->setMinimumWidth(10);
        setLabelTone(status, text.printPending ? "pending" : "ok");
        column->addWidget(status);
    }
    row->addLayout(column, 1);
    auto* amount = billingLabel(QStringLiteral("lineAmount"), qtext(text.amount), 13, true);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setFixedWidth(desktop ? 108 : 70);
    row->addWidget(amount);
    auto* minus = new BillIconButton(QStringLiteral("Decrease quantity"),
                                     billingGlyph("removeCircle"), {24, 24}, 18);
    auto* plus = new BillIconButton(QStringLiteral("Increase quantity"), billingGlyph("addCircle"),
                                    {24, 24}, 18);
    connect(minus, &QToolButton::clicked, this, [this] {
        if (_actions.decrease)
            _actions.decrease();
    });
    connect(plus, &QToolButton::clicked, this, [this] {
        if (_actions.increase)
            _actions.increase();
    });
    // Two 24-wide buttons inside the 66-wide QTY column.
    auto* buttons = new QWidget;
    buttons->setFixedWidth(66);
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(6, 0, 6, 0);
    bl->setSpacing(6);
    bl->addWidget(minus);
    bl->addWidget(plus);
    row->addWidget(buttons);

    _tint = 0;
    _animation = new QVariantAnimation(this);
    _animation->setDuration(180);
    _animation->setStartValue(0.0);
    _animation->setEndValue(highlighted ? 1.0 : 0.0);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _tint = v.toDouble();
        update();
    });
    if (highlighted) {
        _animation->start();
    }
}

void BillItemTile::paintEvent(QPaintEvent*) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect()).adjusted(1, 1, -1, _desktop ? -3 : -1);
    if (_desktop) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.rowShadow);
        p.drawRoundedRect(box.translated(0, 1.5), 10, 10);
    }
    const QColor teal = billingColor(c.light ? billing_colors::highlightTealLight
                                             : billing_colors::highlightTealDark);
    QColor fill = _hover && _desktop ? c.hover : c.surface;
    fill = over(teal, static_cast<int>(255 * _tint), fill);
    QColor border = c.slotBorder;
    if (_tint > 0) {
        border = over(c.accentStrong, static_cast<int>(255 * _tint), c.slotBorder);
    }
    p.setBrush(fill);
    p.setPen(QPen(border, _tint > 0.5 ? 1.6 : 1));
    p.drawRoundedRect(box, 10, 10);
}

void BillItemTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        _actions.tap) {
        _actions.tap();
    }
    QFrame::mouseReleaseEvent(event);
}

void BillItemTile::enterEvent(QEnterEvent* event) {
    _hover = true;
    update();
    QFrame::enterEvent(event);
}

void BillItemTile::leaveEvent(QEvent* event) {
    _hover = false;
    update();
    QFrame::leaveEvent(event);
}

EmptyBillState::EmptyBillState(const std::string& slotTerm, QWidget* parent) : QWidget(parent) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    setObjectName(QStringLiteral("emptyBillState"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* icon = billingLabel(QStringLiteral("emptyBillIcon"), billingGlyph("receipt"), 30);
    icon->setAlignment(Qt::AlignCenter);
    setLabelColor(icon, c.muted);
    auto* text = billingLabel(QStringLiteral("emptyBillText"),
                              qtext(BillLineTiles::emptyBillText(slotTerm)), 13);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    setLabelColor(text, c.muted);
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch();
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
    : QWidget(parent), _desktop(desktop), _actions(std::move(actions)) {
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
    _banner = billingLabel(QStringLiteral("lastAddedBanner"), QString(), 12, true);
    _banner->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; "
                                          "padding: 4px 8px;")
                               .arg(billingColor(c.light ? billing_colors::highlightTealLight
                                                         : billing_colors::highlightTealDark)
                                        .name(),
                                    c.text.name()));
    _banner->hide();
    layout->addWidget(_banner);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("currentBillScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(_scroll, 1);
    _scroller = new SmoothWheelScroller(_scroll, Qt::Vertical, QStringLiteral("current bill"));
}

void CurrentBillList::setLines(const std::vector<CurrentBillLine>& lines,
                               const std::string& slotTerm,
                               const std::optional<std::string>& banner) {
    _banner->setVisible(banner.has_value());
    _banner->setText(banner ? qtext(*banner) : QString());
    const int offset = _scroll->verticalScrollBar()->value();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("currentBillContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (lines.empty()) {
        column->addWidget(new EmptyBillState(slotTerm));
    } else {
        for (const CurrentBillLine& line : lines) {
            const std::size_t index = line.index;
            BillItemTileActions actions;
            auto bind =
                [index](const std::function<void(std::size_t)>& f) -> std::function<void()> {
                if (!f)
                    return {};
                return [f, index] { f(index); };
            };
            actions.tap = bind(_actions.tap);
            actions.decrease = bind(_actions.decrease);
            actions.increase = bind(_actions.increase);
            if (line.text.discountLabel) {
                actions.discount = bind(_actions.discount);
            }
            column->addWidget(new BillItemTile(line.text, line.highlighted, _desktop, actions));
        }
        column->addStretch();
    }
    QWidget* old = _scroll->takeWidget();
    _scroll->setWidget(content);
    _scroll->verticalScrollBar()->setValue(offset);
    if (old) {
        // A tile's own button may have led here.
        old->hide();
        old->deleteLater();
    }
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
