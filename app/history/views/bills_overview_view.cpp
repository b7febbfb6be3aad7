/*
 * Builds the summary block of the Bills page: a strip with the money collected, a header line and
 * a grid of metric cards, plus two dialogs with the longer figures. The constructor makes the
 * widgets with empty texts; setContent fills them and stores the data the dialogs read later;
 * _layOut arranges the strip and the cards for the current width. _layOut runs after each
 * setContent and each resize, but replaces the card widgets only when the cards or their number
 * per row changed. Both dialogs share one helper, which takes a callback that fills the scrolling
 * body.
 */
#include "history/views/bills_overview_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "core/number_text.h"
#include "history/views/history_view_parts.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {

namespace {

// The card is returned without a parent; adding it to the grid gives it one, and from then on the
// grid's widget owns it. The object name comes from the title, so a title of "Sales" gives
// "metric-Sales", and two cards with the same title would share a name.
QFrame* _metricCard(const BillsOverviewMetric& figure) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("metric-") + qtext(figure.title));
    card->setProperty("role", QStringLiteral("billsMetricCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    auto* head = new QHBoxLayout;
    QLabel* icon = historyLabel(qtext(figure.icon), QStringLiteral("metricIcon"));
    historyTint(icon, figure.colour);
    QLabel* title = historyLabel(qtext(figure.title), QStringLiteral("metricTitle"));
    head->addWidget(icon);
    head->addWidget(title, 1);
    column->addLayout(head);
    QLabel* value = historyLabel(qtext(figure.value), QStringLiteral("metricValue"));
    QFont font = value->font();
    font.setBold(true);
    // Sizes are factors of the label's own font, so they follow the application's font: from 10
    // points the value grows to 13.5 and the subtitle below shrinks to 8.5.
    font.setPointSizeF(font.pointSizeF() * 1.35);
    value->setFont(font);
    historyTint(value, figure.colour);
    column->addWidget(value);
    QLabel* subtitle = historyLabel(qtext(figure.subtitle), QStringLiteral("metricSubtitle"));
    subtitle->setWordWrap(true);
    QFont small = subtitle->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    subtitle->setFont(small);
    column->addWidget(subtitle);
    return card;
}

// A row of the two dialogs: the title at the left, the value in bold at the
// right, the note under them when given.
QWidget* _detailRow(const std::string& title, const std::string& value, const std::string& note) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("overviewDetailRow"));
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->addWidget(historyLabel(qtext(title), QStringLiteral("detailTitle")), 0, 0);
    QLabel* valueLabel = historyLabel(qtext(value), QStringLiteral("detailValue"));
    QFont font = valueLabel->font();
    font.setBold(true);
    valueLabel->setFont(font);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(valueLabel, 0, 1);
    // The title column takes all spare width, which keeps the value against the right edge.
    grid->setColumnStretch(0, 1);
    if (!note.empty()) {
        QLabel* noteLabel = historyLabel(qtext(note), QStringLiteral("detailNote"));
        noteLabel->setWordWrap(true);
        // The note sits in the second grid row and spans both columns, so it can wrap over the
        // full width. An empty note adds no row at all.
        grid->addWidget(noteLabel, 1, 0, 1, 2);
    }
    return row;
}

// Runs fill exactly once, before the dialog is shown and before this function returns, so callers
// may capture their locals by reference. The returned pointer is good only while the dialog is
// open, since closing deletes it.
QDialog* _overviewDialog(QWidget* parent, const QString& name, const QString& title,
                         const std::function<void(QVBoxLayout*)>& fill) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* column = new QVBoxLayout(dialog);
    QLabel* heading = historyLabel(title, QStringLiteral("dialogTitle"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    auto* body = new QWidget;
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(0, 0, 8, 0);
    fill(lines);
    // The stretch after the rows keeps a short list at the top instead of spreading it over the
    // height.
    lines->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body goes into the scroll area only after its layout is in place, as QScrollArea
    // requires; the scroll area then owns it.
    scroll->setWidget(body);
    scroll->setMaximumWidth(520);
    scroll->setMinimumWidth(420);
    column->addWidget(scroll, 1);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    // accept() closes the dialog, and with WA_DeleteOnClose set that also frees it.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    column->addLayout(buttons);
    dialog->resize(480, 560);
    showInWindow(dialog);
    return dialog;
}

}  // namespace

BillsOverviewView::BillsOverviewView(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("billsOverview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    _strip = new QFrame;
    _strip->setObjectName(QStringLiteral("counter-strip"));
    _strip->setFrameShape(QFrame::StyledPanel);
    // The direction given here is only a start; _layOut turns this same layout between a row and a
    // column as the width changes.
    _stripLayout = new QBoxLayout(QBoxLayout::LeftToRight, _strip);
    _stripLayout->setContentsMargins(14, 10, 14, 10);
    auto* titleBox = new QVBoxLayout;
    QLabel* stripTitle =
        historyLabel(QStringLiteral("Net customer collection"), QStringLiteral("stripTitle"));
    QFont bold = stripTitle->font();
    bold.setBold(true);
    stripTitle->setFont(bold);
    // This label and the amount, cash and UPI labels stay empty until setContent is called.
    _stripSubtitle = historyLabel({}, QStringLiteral("stripSubtitle"));
    _stripSubtitle->setWordWrap(true);
    titleBox->addWidget(stripTitle);
    titleBox->addWidget(_stripSubtitle);
    auto* amounts = new QVBoxLayout;
    _amount = historyLabel({}, QStringLiteral("customer-collection-amount"));
    QFont large = _amount->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.8);
    _amount->setFont(large);
    auto* parts = new QHBoxLayout;
    _cash = historyLabel({}, QStringLiteral("customer-collection-cash"));
    _upi = historyLabel({}, QStringLiteral("customer-collection-upi"));
    parts->addWidget(_cash);
    parts->addSpacing(12);
    parts->addWidget(_upi);
    parts->addStretch();
    amounts->addWidget(_amount);
    amounts->addLayout(parts);
    auto* breakdown = new QPushButton(QStringLiteral("Collection breakdown"));
    breakdown->setObjectName(QStringLiteral("collectionBreakdownButton"));
    connect(breakdown, &QPushButton::clicked, this, &BillsOverviewView::_showCollectionBreakdown);
    _stripLayout->addLayout(titleBox, 1);
    _stripLayout->addLayout(amounts, 1);
    _stripLayout->addWidget(breakdown, 0, Qt::AlignVCenter);
    column->addWidget(_strip);

    auto* head = new QHBoxLayout;
    _header = historyLabel({}, QStringLiteral("billsFiguresHeader"));
    _header->setWordWrap(true);
    // Reuses the bold font taken from the strip title, so both headings match.
    _header->setFont(bold);
    _detailsButton = new QPushButton(QStringLiteral("Payment details"));
    _detailsButton->setObjectName(QStringLiteral("paymentDetailsButton"));
    connect(_detailsButton, &QPushButton::clicked, this, &BillsOverviewView::_showPaymentDetails);
    head->addWidget(_header, 1);
    head->addWidget(_detailsButton);
    column->addLayout(head);

    _cardBox = new QWidget;
    _cardBox->setObjectName(QStringLiteral("billsMetricCards"));
    _cardGrid = new QGridLayout(_cardBox);
    _cardGrid->setContentsMargins(0, 0, 0, 0);
    _cardGrid->setSpacing(8);
    column->addWidget(_cardBox);
}

double BillsOverviewView::_textScale() {
    // The application font against the usual 9-point desktop font.
    const double points = QApplication::font().pointSizeF();
    // pointSizeF() is -1 for a font set in pixels, and the scale then falls back to 1.0. A
    // 12-point font gives about 1.33, which the width rules in _layOut take into account.
    return points > 0 ? points / 9.0 : 1.0;
}

// Can be called again at will: texts are overwritten each time, while unchanged cards keep their
// widgets.
void BillsOverviewView::setContent(const BillingDayCloseSummary& activeDay, std::string headerText,
                                   std::vector<BillsOverviewMetric> cards,
                                   std::vector<BillsOverviewMetric> details) {
    // Kept so that the breakdown dialog shows the same day as the strip.
    _activeDay = activeDay;
    const BillsCollectionStrip strip = BillsCollectionStrip::of(activeDay);
    _stripSubtitle->setText(qtext(strip.subtitle()));
    _amount->setText(qtext(historyMoney(strip.netCollection)));
    _cash->setText(qtext("Cash: " + historyMoney(strip.cashCollection)));
    _upi->setText(qtext("UPI: " + historyMoney(strip.upiCollection)));
    _headerText = std::move(headerText);
    _header->setText(qtext(_headerText));
    _details = std::move(details);
    // Without details the dialog would hold only the header text, so its button is hidden.
    _detailsButton->setVisible(!_details.empty());
    // The comparison has to come before the move, which leaves cards unspecified.
    if (cards != _cards || _perRow == 0) {
        _cards = std::move(cards);
        _perRow = 0;  // lay the cards out again
    }
    _layOut();
}

void BillsOverviewView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    _layOut();
}

// Called from both setContent and resizeEvent, so it must be cheap when nothing changed. The
// strip's direction is set on each call; the cards are rebuilt only past the early return.
void BillsOverviewView::_layOut() {
    const int width = contentsRect().width();
    const double scale = _textScale();
    _stripLayout->setDirection(billsStripInOneRow(width, scale) ? QBoxLayout::LeftToRight
                                                                : QBoxLayout::TopToBottom);
    const int perRow = billsOverviewCardsPerRow(width, scale);
    // The count check covers a grid that does not yet hold as many cards as _cards, even if the
    // number per row is the same.
    if (perRow == _perRow && _cardGrid->count() == static_cast<int>(_cards.size())) {
        return;
    }
    _perRow = perRow;
    // takeAt only detaches the layout item, so the card and the item each have to be deleted here.
    while (QLayoutItem* item = _cardGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Columns past perRow are set back to 0 because QGridLayout keeps old stretches: going from
    // four cards a row to two would otherwise leave columns 2 and 3 taking width while empty.
    for (int column = 0; column < 6; ++column) {
        _cardGrid->setColumnStretch(column, column < perRow ? 1 : 0);
    }
    for (std::size_t i = 0; i < _cards.size(); ++i) {
        // Fills row by row: with three per row, card 4 lands in row 1, column 1. perRow is the
        // divisor, so it must be at least 1.
        _cardGrid->addWidget(_metricCard(_cards[i]), static_cast<int>(i) / perRow,
                             static_cast<int>(i) % perRow);
    }
    _cardBox->setVisible(!_cards.empty());
}

void BillsOverviewView::_showPaymentDetails() {
    const std::string header = _headerText;
    const std::vector<BillsOverviewMetric> details = _details;
    _overviewDialog(
        this, QStringLiteral("paymentDetailsDialog"),
        QStringLiteral("Payment & transaction details"), [&](QVBoxLayout* lines) {
            QLabel* text = historyLabel(qtext(header), QStringLiteral("detailHeader"));
            text->setWordWrap(true);
            lines->addWidget(text);
            for (const BillsOverviewMetric& figure : details) {
                lines->addWidget(_detailRow(figure.title, figure.value, figure.subtitle));
            }
        });
}

void BillsOverviewView::_showCollectionBreakdown() {
    // The dialog is built from this copy and is not updated by a later setContent.
    const BillingDayCloseSummary summary = _activeDay;
    _overviewDialog(
        this, QStringLiteral("collectionBreakdownDialog"),
        QStringLiteral("Net customer collection"), [&](QVBoxLayout* lines) {
            const BillsCollectionStrip strip = BillsCollectionStrip::of(summary);
            lines->addWidget(historyLabel(qtext(strip.dateText + " • Full active day"),
                                          QStringLiteral("detailHeader")));
            for (const BillsBreakdownRow& row : BillsCollectionBreakdown::rows(summary)) {
                if (row.divider) {
                    auto* rule = new QFrame;
                    rule->setFrameShape(QFrame::HLine);
                    lines->addWidget(rule);
                } else {
                    lines->addWidget(_detailRow(row.title, row.value, row.note));
                }
            }
            QLabel* note = historyLabel(qtext(BillsCollectionBreakdown::note()),
                                        QStringLiteral("breakdownNote"));
            note->setWordWrap(true);
            lines->addWidget(note);
        });
}

}  // namespace lumbrisk
