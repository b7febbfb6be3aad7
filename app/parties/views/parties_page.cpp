/*
 * Draws the Parties page with its borrower and supplier cards, and the searchable list screen for
 * one party type. On the list screen the controller owns the rows and the search text; the model
 * reads them live, the delegate paints them, and clicks or keys pass through activateRow back to
 * the controller as detached coroutines. The controller's changed signal then runs _refresh, which
 * updates the model first and the labels after it. WidgetPartyListDialogs turns dialogs into
 * awaitable answers that are empty when the parent is gone. The page shows figures handed to it
 * and guards its coroutines with a QPointer, since they can outlive it.
 */
#include "parties/views/parties_page.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "async/detach.h"
#include "core/number_text.h"
#include "core/text.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// Marks a balance of zero or below, both in the row pills and in the summary; a balance above zero
// takes the party type's accent instead.
const QColor kClearedGreen(15, 123, 95);
const QColor kPendingBrown(0x80, 0x50, 0x00);
// Has to hold the whole text stack of a tile: the name, two subtitle lines and the pending line.
// tileRect takes 4 px off the top and bottom, which leaves 68.
constexpr int kRowHeight = 76;
// Painting, the tooltip and the click test share this width through actionRect, so the strip that
// answers is the strip that is drawn.
constexpr int kActionWidth = 44;
// The narrowest pill: short amounts line up under each other.
constexpr int kPillMinWidth = 86;
// The total for both sides: paint insets the amount by half of it, 6 px, at each end.
constexpr int kPillPadding = 12;
constexpr const char* kPendingText = "Deletion requested \u2014 awaiting owner approval";

// The label comes back without a parent; the caller must add it to a layout, which gives it an
// owner. The object name is what style sheets and lookups find it by.
QLabel* pageLabel(const QString& text, const char* objectName, bool bold = false) {
    auto* result = new QLabel(text);
    result->setObjectName(QString::fromLatin1(objectName));
    result->setWordWrap(true);
    if (bold) {
        QFont font = result->font();
        font.setBold(true);
        result->setFont(font);
    }
    return result;
}

// The screens' style sheet sets label colours, so a kit colour is set the
// same way.
void paintWith(QWidget* widget, const QColor& text) {
    // Replaces the widget's whole style sheet, so a later call swaps the colour instead of piling
    // up rules. QColor::name() writes #rrggbb, so an alpha value would be dropped.
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(text.name()));
}

// The tinted panel of a party type: its fill and a border in its accent
// (the dashboard kit's colours, handed in).
void tint(QWidget* panel, const PartyColours& colours, const char* objectName) {
    // The name must match the #%1 selector below. The selector keeps the border and fill on the
    // panel itself; a bare rule would cascade to the labels inside it.
    panel->setObjectName(QString::fromLatin1(objectName));
    panel->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; "
                       "border-radius: 12px; text-align: left; }")
            .arg(QString::fromLatin1(objectName), colours.panel.name(), colours.accent.name()));
}

// Expects the tile from tileRect, not the raw row. For a row 400 px wide at x 0, the tile spans 8
// to 391 and the strip starts at 391 - 44 = 347.
QRect actionRect(const QRect& row) {
    return QRect(row.right() - kActionWidth, row.top(), kActionWidth, row.height());
}

// The tile inside a row's rectangle.
QRect tileRect(const QRect& row) {
    // The click handler in PartyListScreen repeats these four insets, so a change here must be
    // made there too, or clicks and drawing drift apart.
    return row.adjusted(8, 4, -8, -4);
}

// One party's tile: name, second line, pending label, amount pill and the
// deletion request action at the right end.
class PartyTileDelegate final : public QStyledItemDelegate {
public:
    // The type only picks the glyph in paint: "supplier" gets the square, any other value the
    // rupee sign.
    PartyTileDelegate(PartyColours colours, std::string type, QObject* parent)
        : QStyledItemDelegate(parent), _colours(std::move(colours)), _type(std::move(type)) {}

    // The height ignores the index, and the list's uniform item sizes setting relies on that.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), kRowHeight);
    }

    // Space is shared out from the right: the action strip first, then the amount pill, and the
    // name and subtitle get what is left. The pill must therefore be measured before the text
    // rectangle is built.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The view hands the same painter to one row after another, so pens, brushes and fonts set
        // here must be undone by the restore at the end.
        painter->save();
        const QRect r = tileRect(option.rect);
        const QPalette& palette = option.palette;
        if (option.state & QStyle::State_MouseOver) {
            // Fills the full row, not just the tile. The pill's colours are worked out further
            // down against this same background.
            painter->fillRect(option.rect, palette.color(QPalette::AlternateBase));
        }
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        if (option.state & QStyle::State_HasFocus) {
            // The row Enter and Space act on.
            painter->setPen(QPen(currentTheme().focusRing, 2));
            // Without this the ring would be filled with whatever brush the painter held. The 2 px
            // inset keeps the 2 px pen inside the row, so no trace is left on its neighbours.
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(option.rect.adjusted(2, 2, -2, -2), 8, 8);
        }

        const QIcon icon =
            glyphIcon(_type == "supplier" ? QStringLiteral("\u25A3") : QStringLiteral("\u20B9"),
                      _colours.accent, 22);
        icon.paint(painter, QRect(r.left(), r.top() + 6, 24, 24));

        const bool pending = index.data(PartyListModel::pendingRole).toBool();
        const double balance = index.data(PartyListModel::balanceRole).toDouble();
        const QRect action = actionRect(r);
        QFont bold = option.font;
        bold.setBold(true);
        const QString amount = index.data(PartyListModel::amountRole).toString();
        const QRect pill = partyAmountPillRect(option.rect, amount, bold);
        // 34 is the 24 px icon plus a 10 px gap; 42 adds 8 px of air before the pill. In a 400 px
        // row with an 86 px pill, the pill starts at 253 and the text runs from 42 for 203 px,
        // ending 8 px short of it.
        const QRect text(r.left() + 34, r.top(), pill.left() - r.left() - 42, r.height());

        painter->setFont(bold);
        painter->setPen(palette.color(QPalette::Text));
        const QFontMetrics boldMetrics(bold);
        painter->drawText(QRect(text.left(), text.top(), text.width(), boldMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                 Qt::ElideRight, text.width()));
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.9);
        painter->setFont(small);
        painter->setPen(_colours.muted);
        const QFontMetrics smallMetrics(small);
        // Two subtitle lines are reserved whether or not the text wraps, so the pending label sits
        // at the same height in each row.
        const int subtitleTop = text.top() + boldMetrics.height() + 2;
        painter->drawText(QRect(text.left(), subtitleTop, text.width(), smallMetrics.height() * 2),
                          Qt::AlignLeft | Qt::TextWordWrap,
                          index.data(PartyListModel::subtitleRole).toString());
        if (pending) {
            QFont pendingFont = small;
            pendingFont.setBold(true);
            painter->setFont(pendingFont);
            painter->setPen(kPendingBrown);
            painter->drawText(QRect(text.left(), subtitleTop + smallMetrics.height() * 2,
                                    text.width(), smallMetrics.height()),
                              Qt::AlignLeft, QString::fromUtf8(kPendingText));
        }

        const bool hovered = (option.state & QStyle::State_MouseOver) != 0;
        // The hover colour has to be passed on here: a fill mixed for the plain base would not
        // match the highlighted row around it.
        const PartyPillColours pillColours = partyAmountPillColours(
            _colours, balance, palette.color(hovered ? QPalette::AlternateBase : QPalette::Base));
        // The pen is off so the pill has no outline, then set again for the amount.
        painter->setPen(Qt::NoPen);
        painter->setBrush(pillColours.fill);
        painter->drawRoundedRect(pill, 12, 12);
        painter->setPen(pillColours.text);
        painter->setFont(bold);
        // Shortens the amount only when the pill has hit its width cap; at its natural width there
        // are 4 px to spare.
        painter->drawText(
            pill.adjusted(kPillPadding / 2, 0, -kPillPadding / 2, 0), Qt::AlignCenter,
            boldMetrics.elidedText(amount, Qt::ElideRight, pill.width() - kPillPadding));

        // A faded glyph shows that the action is spent: activateRow ignores a delete on a pending
        // party.
        QColor actionColour = _colours.muted;
        if (pending) {
            actionColour.setAlpha(90);
        }
        // Centres a 24 px square in the strip: 44 - 10 - 10 across, and in a 68 px tile (68 - 24)
        // / 2 = 22 off the top and bottom.
        glyphIcon(QStringLiteral("\u21EA"), actionColour, 20)
            .paint(painter, action.adjusted(10, (action.height() - 24) / 2, -10,
                                            -(action.height() - 24) / 2));
        painter->restore();
    }

    // Answers only over the action strip; the rest of the row goes to the base class. Event
    // position and option.rect are both in viewport coordinates, so they compare directly.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip &&
            actionRect(tileRect(option.rect)).contains(event->pos())) {
            QToolTip::showText(event->globalPos(),
                               index.data(PartyListModel::pendingRole).toBool()
                                   ? QStringLiteral("Already awaiting owner approval")
                                   : QStringLiteral("Request deletion through Owner Verification"),
                               view);
            // Tells the view the event is handled, so the default tooltip lookup does not run as
            // well.
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    PartyColours _colours;
    std::string _type;
};

}  // namespace

// A negative balance counts as cleared, just like zero. The text ink is derived from the finished
// fill, so the fill has to be computed first.
PartyPillColours partyAmountPillColours(const PartyColours& colours, double balance,
                                        const QColor& beneath) {
    const QColor colour = balance > 0 ? colours.accent : kClearedGreen;
    const QColor fill = over(colour, 36, beneath);
    return {fill, readableInk(colour, fill)};
}

QRect partyAmountPillRect(const QRect& row, const QString& text, const QFont& font) {
    const QRect tile = tileRect(row);
    const QRect action = actionRect(tile);
    // As wide as its text; the name and the figures keep the rest of the
    // row, at least two thirds of it.
    const int widest = std::max(kPillMinWidth, tile.width() / 3);
    // The font must be the one the amount is drawn with, bold in paint, or the measured width is
    // wrong. A 60 px amount wants 76 and is raised to 86; a 150 px amount wants 166 and is cut to
    // 128 in a 384 px tile.
    const int wanted = QFontMetrics(font).horizontalAdvance(text) + kPillPadding + 4;
    const int width = std::clamp(wanted, kPillMinWidth, widest);
    return QRect(action.left() - width - 8, tile.top() + 6, width, 24);
}

// ---- Model

PartyListModel::PartyListModel(PartyListController& controller, QObject* parent)
    : ChangeFollowingListModel(controller.rowChanges(), parent), _controller(controller) {}

// A flat list: a valid parent has no children. The count comes straight from the controller, as
// the model keeps no rows of its own.
int PartyListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_controller.rows().size());
}

QVariant PartyListModel::data(const QModelIndex& index, int role) const {
    // An index can outlive the row it was made for when a search shortens the list, so it is
    // checked against the current count before the lookup.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const PartyListRow& row = _controller.rows()[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return qtext(row.party.name);
        case subtitleRole:
            return qtext(PartyListRules::subtitle(row));
        case amountRole:
            return qtext(row.amountText);
        case balanceRole:
            return row.figures.balance;
        case pendingRole:
            // Asked of the controller by party id rather than read from the row, so each paint
            // sees the present state.
            return _controller.isPending(row.party.id);
        // An empty value lets the view use its defaults for fonts, alignment and other roles not
        // supplied here.
        default:
            return {};
    }
}

// ---- List screen

PartyListScreen::PartyListScreen(PartyListInputs inputs, PartyListPorts ports, PartyColours colours,
                                 QWidget* parent)
    : QWidget(parent), _colours(std::move(colours)) {
    setObjectName(QStringLiteral("partyListScreen"));
    // This and the title must be read before the inputs are moved into the controller on the line
    // after them.
    const bool supplier = inputs.data.isSupplier();
    const std::string title = inputs.title;
    _controller = new PartyListController(std::move(inputs), std::move(ports), this);
    // Holds a reference to the controller, so the controller has to be created first.
    _model = new PartyListModel(*_controller, this);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    body->setMaximumWidth(1280);
    outer->addWidget(body);
    auto* layout = new QVBoxLayout(body);

    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("partyListBack"));
    back->setText(QStringLiteral("\u2190"));
    back->setToolTip(QStringLiteral("Back"));
    // Starts empty, as do the summary values and the empty-state texts; the _refresh at the end of
    // the constructor fills them.
    _title = pageLabel({}, "partyListTitle", true);
    auto* print = new QToolButton;
    print->setObjectName(QStringLiteral("partyListPrint"));
    print->setIcon(glyphIcon(QStringLiteral("\u2399")));
    print->setToolTip(QStringLiteral("Print list"));
    bar->addWidget(back);
    bar->addWidget(_title, 1);
    bar->addWidget(print);
    layout->addLayout(bar);

    auto* header = new QFrame;
    tint(header, _colours, "partyListHeader");
    auto* headerRow = new QHBoxLayout(header);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(supplier ? QStringLiteral("\u25A3") : QStringLiteral("\u20B9"),
                              _colours.accent, 26)
                        .pixmap(26, 26));
    QLabel* heading = pageLabel(qtext(title), "partyListHeading", true);
    paintWith(heading, _colours.accent);
    auto* add = new QPushButton(QStringLiteral("Add"));
    add->setObjectName(QStringLiteral("partyListAdd"));
    add->setProperty("role", "primary");
    setTextColourGlyph(add, QStringLiteral("+"));
    headerRow->addWidget(icon);
    headerRow->addWidget(heading, 1);
    headerRow->addWidget(add);
    layout->addWidget(header);

    _summary = new QFrame;
    _summary->setObjectName(QStringLiteral("partyListSummary"));
    auto* summaryRow = new QHBoxLayout(_summary);
    // Builds one summary box and writes its two labels back through the references. The caption's
    // object name is the value's plus "Caption", as in summaryBalanceCaption; pageLabel copies it,
    // so the temporary string may go at once.
    const auto metric = [&](QLabel*& value, QLabel*& caption, const char* name) {
        auto* box = new QFrame;
        tint(box, _colours, "summaryMetric");
        auto* column = new QVBoxLayout(box);
        value = pageLabel({}, name, true);
        caption = pageLabel({}, (std::string(name) + "Caption").c_str());
        column->addWidget(value);
        column->addWidget(caption);
        summaryRow->addWidget(box, 1);
    };
    QLabel* showingCaption = nullptr;
    metric(_showing, showingCaption, "summaryShowing");
    showingCaption->setText(QStringLiteral("Showing"));
    metric(_balance, _balanceCaption, "summaryBalance");
    metric(_activity, _activityCaption, "summaryActivity");
    _balanceCaption->setText(supplier ? QStringLiteral("Payable") : QStringLiteral("Outstanding"));
    _activityCaption->setText(supplier ? QStringLiteral("Purchased")
                                       : QStringLiteral("Credit Bills"));
    layout->addWidget(_summary);

    auto* searchRow = new QHBoxLayout;
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("partyListSearch"));
    _search->setPlaceholderText(supplier ? QStringLiteral("Search suppliers")
                                         : QStringLiteral("Search borrowers"));
    _clear = new QToolButton;
    _clear->setObjectName(QStringLiteral("partyListClearSearch"));
    _clear->setText(QStringLiteral("\u2715"));
    _clear->setToolTip(QStringLiteral("Clear search"));
    searchRow->addWidget(_search, 1);
    searchRow->addWidget(_clear);
    layout->addLayout(searchRow);

    _list = new QListView;
    _list->setObjectName(QStringLiteral("partyList"));
    _list->setModel(_model);
    // A view does not take ownership of its delegate, so the list is passed as parent to have it
    // freed along with the list.
    _list->setItemDelegate(
        new PartyTileDelegate(_colours, supplier ? "supplier" : "borrower", _list));
    // Lets the view measure one row and reuse the result, which holds because sizeHint gives a
    // fixed height.
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    // The delegate paints hover and focus but no selected state; the focused row is the one the
    // keys act on.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(_list, 1);

    _empty = new QWidget;
    _empty->setObjectName(QStringLiteral("partyListEmpty"));
    auto* emptyColumn = new QVBoxLayout(_empty);
    _emptyTitle = pageLabel({}, "partyListEmptyTitle", true);
    _emptyMessage = pageLabel({}, "partyListEmptyMessage");
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyMessage->setAlignment(Qt::AlignCenter);
    emptyColumn->addStretch();
    emptyColumn->addWidget(_emptyTitle);
    emptyColumn->addWidget(_emptyMessage);
    emptyColumn->addStretch();
    // Has the same stretch as the list. _refresh shows exactly one of the two, so whichever is
    // visible fills the space.
    layout->addWidget(_empty, 1);

    PartyListController* controller = _controller;
    // Does nothing when the screen is not inside a navigator.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    bindBackKey(this, back);
    // The slot cannot wait for a coroutine, so the task is detached and the click returns at once.
    // Using the screen as context drops the connection when the screen is destroyed.
    connect(print, &QToolButton::clicked, this,
            [controller] { detach(controller->_printPartyList()); });
    // nullopt stands for no party to edit, so the dialog starts a new one.
    connect(add, &QPushButton::clicked, this,
            [controller] { detach(controller->_openPartyDialog(std::nullopt)); });
    connect(_search, &QLineEdit::textChanged, this,
            [controller](const QString& text) { controller->setSearch(text.toStdString()); });
    // Clearing the field emits textChanged, so the search is reset through the same connection as
    // typing.
    connect(_clear, &QToolButton::clicked, _search, &QLineEdit::clear);
    // The clicked signal carries only the index, so the cursor position decides between opening
    // and deleting. It is mapped to the viewport because visualRect is given in viewport
    // coordinates.
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const QRect row = _list->visualRect(index).adjusted(8, 4, -8, -4);
        const QPoint at = _list->viewport()->mapFromGlobal(QCursor::pos());
        activateRow(index.row(), actionRect(row).contains(at));
    });
    // Enter and Space open the party as a tap does; Delete asks for its
    // deletion as the row's delete action does.
    answerRowKeys(
        _list, [this](const QModelIndex& index) { activateRow(index.row(), false); },
        [this](const QModelIndex& index) { activateRow(index.row(), true); });
    connect(_controller, &PartyListController::changed, this, &PartyListScreen::_refresh);
    // Must come last, since it touches nearly all the widgets built above.
    _refresh();
}

// The common end of mouse and keyboard. A row outside the current list, including -1 from an
// invalid index, is ignored.
void PartyListScreen::activateRow(int row, bool onDeleteAction) {
    const auto& rows = _controller->rows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) {
        return;
    }
    // A copy rather than a reference, because the controller's rows can change while the detached
    // task is still running.
    const BillingParty party = rows[static_cast<std::size_t>(row)].party;
    if (onDeleteAction) {
        // One request at a time: while a party awaits approval, a further delete does nothing, and
        // it does not fall through to opening the details.
        if (!_controller->isPending(party.id)) {
            detach(_controller->_deleteParty(party));
        }
        return;
    }
    detach(_controller->_openPartyDetails(party));
}

// Runs once from the constructor and then on each change signal. It derives everything from the
// controller's present state, so repeated calls do no harm.
void PartyListScreen::_refresh() {
    _model->follow();
    const PartyListController& c = *_controller;
    _title->setText(qtext(c.appBarTitle()));
    // Tests all parties held, while anyVisible below tests the rows left after the search. A
    // search without matches thus keeps the search field on screen, so it can be altered.
    const bool holdsAny = !c.data().parties.empty();
    const PartyListSummary summary = c.summary();
    _summary->setVisible(holdsAny);
    _search->setVisible(holdsAny);
    // Trimmed, so a search of spaces alone does not bring up the button.
    _clear->setVisible(holdsAny && !QString::fromStdString(c.search()).trimmed().isEmpty());
    // Rows shown against parties held: a search that leaves 3 of 12 reads "3 / 12".
    _showing->setText(QStringLiteral("%1 / %2").arg(summary.shown).arg(summary.held));
    paintWith(_showing, _colours.accent);
    _balance->setText(qtext("Rs " + fixed(summary.balance, 0)));
    // Follows the same rule as the row pills: accent above zero, green at zero or below.
    paintWith(_balance, summary.balance > 0 ? _colours.accent : kClearedGreen);
    _activity->setText(qtext("Rs " + fixed(summary.activity, 0)));
    paintWith(_activity, _colours.accent);
    const bool anyVisible = !c.rows().empty();
    _list->setVisible(anyVisible);
    _empty->setVisible(!anyVisible);
    // Two kinds of empty: with no parties at all the texts come from the inputs; with parties but
    // no match, a title of "Suppliers" gives "No suppliers found".
    if (!holdsAny) {
        _emptyTitle->setText(qtext(c.inputs().emptyTitle));
        _emptyMessage->setText(qtext(c.inputs().emptyMessage));
    } else {
        _emptyTitle->setText(qtext("No " + toLower(c.inputs().title) + " found"));
        _emptyMessage->setText(QStringLiteral("Try another name or mobile number."));
    }
}

// ---- Dialogs

// Each dialog opens only while its parent lives; nothing otherwise.
QCoro::Task<std::optional<BillingParty>> WidgetPartyListDialogs::askParty(
    std::optional<BillingParty> edited, std::string type) {
    if (!_parent) {
        // The caller cannot assume an answer; nullopt also stands for a dialog that could not be
        // opened.
        co_return std::nullopt;
    }
    auto asking = PartyDialog::ask(_parent, std::move(edited), std::move(type), _ports);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<std::string>> WidgetPartyListDialogs::showDetails(PartyRecords records,
                                                                            bool deletionPending) {
    // Checked before the records are moved, so without a parent no dialog is built.
    if (!_parent) {
        co_return std::nullopt;
    }
    auto showing = PartyDetailsDialog::ask(_parent, std::move(records), deletionPending, _details);
    co_return co_await std::move(showing);
}

QCoro::Task<std::optional<BillingCollection>> WidgetPartyListDialogs::askCollection(
    BillingParty borrower, double outstanding, Timestamp date) {
    if (!_parent) {
        co_return std::nullopt;
    }
    // The outstanding amount and the date are the caller's; nothing is looked up or read from a
    // clock here.
    auto asking = CollectionDialog::ask(_parent, std::move(borrower), outstanding, date, _ports);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<BillingSupplierPayment>> WidgetPartyListDialogs::paySupplier(
    SupplierPaymentSaver::Inputs inputs, double payable) {
    if (!_parent) {
        co_return std::nullopt;
    }
    // Besides the ports this dialog takes _commits and the saver's inputs, which the other dialogs
    // here do not.
    auto paying = SupplierPaymentDialog::ask(_parent, std::move(inputs), payable, _commits, _ports);
    co_return co_await std::move(paying);
}

QCoro::Task<std::optional<BillingPurchaseReturn>> WidgetPartyListDialogs::askPurchaseReturn(
    BillingParty supplier, std::vector<BillingPurchase> purchases,
    std::vector<BillingPurchaseReturn> returns, Timestamp date) {
    if (!_parent) {
        co_return std::nullopt;
    }
    // The lists are taken by value, so they live in the coroutine's own frame and can be moved on
    // without touching the caller's data.
    auto asking = PurchaseReturnDialog::ask(_parent, std::move(supplier), std::move(purchases),
                                            std::move(returns), date, _ports);
    co_return co_await std::move(asking);
}

// ---- Parties page

namespace {

// One card: the whole card is one button.
QPushButton* categoryCard(const QString& title, QLabel*& badge, QLabel*& figures,
                          const QString& description, const QString& glyph,
                          const PartyColours& colours, const char* objectName) {
    // badge and figures are outputs: they receive the new labels, which the page keeps and fills
    // in its _refresh. The card has no parent until the caller adds it to a layout.
    auto* card = new QPushButton;
    tint(card, colours, objectName);
    card->setCursor(Qt::PointingHandCursor);
    // A push button takes its size from its own text and icon, not from a layout placed inside it.
    // With neither set, it needs an explicit height to make room for the labels.
    card->setMinimumHeight(108);
    auto* row = new QHBoxLayout(card);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(glyph, colours.accent, 30).pixmap(30, 30));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* column = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    QLabel* heading = pageLabel(title, "cardTitle", true);
    badge = pageLabel({}, "cardBadge");
    titleRow->addWidget(heading);
    titleRow->addWidget(badge);
    titleRow->addStretch();
    column->addLayout(titleRow);
    figures = pageLabel({}, "cardFigures", true);
    paintWith(figures, colours.accent);
    column->addWidget(figures);
    QLabel* text = pageLabel(description, "cardDescription");
    paintWith(text, colours.muted);
    column->addWidget(text);
    row->addLayout(column, 1);
    auto* chevron = new QLabel(QStringLiteral("\u203A"));
    row->addWidget(chevron);
    // Mouse events pass through the labels to the button, so hover, press and click work over the
    // whole card. The icon was given the same attribute above.
    for (QLabel* part : {heading, badge, figures, text, chevron}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return card;
}

}  // namespace

PartiesPage::PartiesPage(PartiesPageInputs inputs, QWidget* parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("partiesPage"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto* addBorrower = new QPushButton(QStringLiteral("Borrower"));
    addBorrower->setObjectName(QStringLiteral("addBorrower"));
    addBorrower->setProperty("role", "primary");
    setTextColourGlyph(addBorrower, QStringLiteral("+"));
    auto* addSupplier = new QPushButton(QStringLiteral("Supplier"));
    addSupplier->setObjectName(QStringLiteral("addSupplier"));
    setTextColourGlyph(addSupplier, QStringLiteral("\u25A3"));
    buttons->addWidget(addBorrower, 1);
    buttons->addWidget(addSupplier, 1);
    layout->addLayout(buttons);
    QPushButton* borrowers =
        categoryCard(QStringLiteral("Borrowers"), _borrowerBadge, _borrowerFigures,
                     QStringLiteral("Credit customers and pending unpaid bills."),
                     QStringLiteral("\u20B9"), _inputs.borrowerColours, "borrowersCard");
    QPushButton* suppliers =
        categoryCard(QStringLiteral("Suppliers"), _supplierBadge, _supplierFigures,
                     QStringLiteral("Supplier names and purchase history from them."),
                     QStringLiteral("\u25A3"), _inputs.supplierColours, "suppliersCard");
    // Kept so that openList can hand the keyboard focus back to the right card.
    _borrowersCard = borrowers;
    _suppliersCard = suppliers;
    layout->addWidget(borrowers);
    layout->addWidget(suppliers);
    layout->addStretch();

    // These type strings choose the path from here on, so they must match the spelling compared in
    // openList and in the delegate.
    connect(addBorrower, &QPushButton::clicked, this, [this] { addParty("borrower"); });
    connect(addSupplier, &QPushButton::clicked, this, [this] { addParty("supplier"); });
    connect(borrowers, &QPushButton::clicked, this, [this] { openList("borrower"); });
    connect(suppliers, &QPushButton::clicked, this, [this] { openList("supplier"); });
    _refresh();
}

// Swaps in the new figures and rewrites only the labels; the cards stay, so focus and connections
// survive.
void PartiesPage::setFigures(PartiesPageFigures figures, bool guideMode) {
    _inputs.figures = std::move(figures);
    _inputs.guideMode = guideMode;
    _refresh();
}

void PartiesPage::_refresh() {
    const PartiesPageFigures& f = _inputs.figures;
    _borrowerBadge->setText(qtext(f.borrowerBadge()));
    _borrowerFigures->setText(qtext(f.borrowerFigures()));
    _supplierBadge->setText(qtext(f.supplierBadge()));
    _supplierFigures->setText(qtext(f.supplierFigures()));
}

void PartiesPage::addParty(const std::string& type) {
    // The detached action may still be running after the page is closed. The callback lets it ask
    // whether the page exists without touching a dead pointer.
    const QPointer<PartiesPage> self(this);
    detach(PartiesPageActions::addParty(_inputs.ports, type, [self] { return !self.isNull(); }));
}

void PartiesPage::openList(const std::string& type) {
    // Any type other than "supplier" is paired with the borrowers card.
    detach(_openListFromCard(type, type == "supplier" ? _suppliersCard : _borrowersCard));
}

// The parameters are by value because the coroutine goes on after openList has returned; a
// reference to its argument could dangle by then. The card is a QPointer, so its deletion in the
// meantime can be seen.
QCoro::Task<void> PartiesPage::_openListFromCard(std::string type, QPointer<QWidget> card) {
    const QPointer<PartiesPage> self(this);
    auto opening =
        PartiesPageActions::openList(_inputs.ports, type, [self] { return !self.isNull(); });
    co_await opening;
    // Either may have been destroyed during the wait, so both are checked before anything is
    // touched.
    if (!self || !card) {
        co_return;
    }
    // Back from the list, the keys return to the card that opened it. After
    // the frame: the screen below hands the keys to its first control as the
    // list goes.
    QTimer::singleShot(0, card, [card] {
        // With the card as context, the timer is dropped if the card is destroyed first. The
        // visibility test keeps focus from going to a card that is hidden by the time this runs.
        if (card && card->isVisible()) {
            card->setFocus(Qt::OtherFocusReason);
        }
    });
}

}  // namespace lumbrisk
