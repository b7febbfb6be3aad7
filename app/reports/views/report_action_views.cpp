/*
 * Builds the report boards as trees of Qt widgets, filled once in their constructors from plain
 * data structs. A constructor stacks its parts in one column, a header row first and then tiles,
 * chips or rows, using the shared helpers for labels, buttons and empty boxes. The data is read
 * only during construction, so changed data needs a new widget. User actions travel the other way,
 * through callbacks stored in the buttons' click connections. Helpers return parts without a
 * parent, and adding them to a layout that belongs to a widget gives them their owner.
 */
#include "reports/views/report_action_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "reports/views/report_board_widgets.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/flow_layout.h"

namespace lumbrisk {
namespace {

// The role is handed to BoardText, while the name becomes the object name by which the label can
// be found. The caller must put the label into a layout, since it has no parent yet.
BoardText* actionText(const std::string& value, const char* role, const char* name) {
    auto* label = new BoardText(value, role);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* button(const std::string& label, const char* name, std::function<void()> action) {
    auto* b = new QPushButton(controlText(qtext(label)));
    b->setObjectName(QString::fromLatin1(name));
    b->setCursor(Qt::PointingHandCursor);
    // The lambda owns the action, and the button is also the context object, so the connection
    // ends with the button. An empty action is allowed and makes a click do nothing.
    QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    return b;
}

QVBoxLayout* actionColumn(QWidget* host, int margin, int spacing) {
    // Passing the host installs this as the host's own layout, so the host must not have one
    // already. Widgets added to it later become the host's children.
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// An icon, a title over an optional subtitle, and the header's button.
QHBoxLayout* headerRow(BoardIcon icon, BoardAccent accent, const std::string& title,
                       const std::string& subtitle, QPushButton* action) {
    // The row has no parent, so the caller has to add it to a layout, which then takes it over
    // along with its widgets. Both the subtitle and the action are optional: an empty string or a
    // null pointer leaves that part out.
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Aligned to the top, as the button is, so that the icon stays level with the title when the
    // text beside it grows taller.
    row->addWidget(boardIcon(icon, accent, 36), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(actionText(title, "boardHeading", "boardTitle"));
    if (!subtitle.empty()) {
        titles->addWidget(actionText(subtitle, "boardMuted", "boardSubtitle"));
    }
    // The titles have the only stretch in the row, so they take the spare width and push the
    // button to the right edge.
    row->addLayout(titles, 1);
    if (action) {
        row->addWidget(action, 0, Qt::AlignTop);
    }
    return row;
}

QString expenseGlyph(ExpenseCategoryIcon icon) {
    // With no default case, the compiler can warn when an enumerator is added without a glyph. The
    // threeDots case, and a value outside the list, end at the final return.
    switch (icon) {
        case ExpenseCategoryIcon::shopFront:
            return QStringLiteral("⌂");
        case ExpenseCategoryIcon::identityBadge:
            return QStringLiteral("◉");
        case ExpenseCategoryIcon::lightningBolt:
            return QStringLiteral("⚡");
        case ExpenseCategoryIcon::deliveryLorry:
            return QStringLiteral("⛟");
        case ExpenseCategoryIcon::parcelBox:
            return QStringLiteral("▣");
        case ExpenseCategoryIcon::tool:
            return QStringLiteral("⚒");
        case ExpenseCategoryIcon::wirelessSignal:
            return QStringLiteral("≋");
        case ExpenseCategoryIcon::megaphone:
            return QStringLiteral("✆");
        case ExpenseCategoryIcon::threeDots:
            break;
    }
    return QStringLiteral("⋯");
}

// An empty-state box holding one muted line.
QFrame* emptyBox(const std::string& message) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("emptyBox"));
    setBoardStyle(box, "boardSmallMetric");
    auto* layout = actionColumn(box, 14, 0);
    BoardText* label = actionText(message, "boardMuted", "emptyText");
    // A long message is limited to two lines so that the box stays small.
    label->setMaxLines(2);
    layout->addWidget(label);
    return box;
}

}  // namespace

QWidget* chipRow(const std::vector<std::string>& chips) {
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("chipRow"));
    auto* flow = new FlowLayout(host, 6);
    for (const std::string& chip : chips) {
        auto* label = new QLabel(qtext(chip));
        label->setObjectName(QStringLiteral("chip"));
        setBoardStyle(label, "boardPill", BoardAccent::greyBlue);
        flow->addWidget(label);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The row's height depends on its width, because chips that no longer fit side by side move to
    // another line. A narrower board therefore needs a taller row.
    policy.setHeightForWidth(true);
    host->setSizePolicy(policy);
    return host;
}

// ---- Boards -------------------------------------------------------------------------

DayCloseBoardView::DayCloseBoardView(const DayCloseBoardData& board, std::function<void()> onClose,
                                     QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("dayCloseBoard"));
    setBoardStyle(this, "boardCard", board.frame);
    QVBoxLayout* layout = actionColumn(this, 14, 10);
    QPushButton* action = button(board.buttonLabel, "dayCloseButton", std::move(onClose));
    // The property is set before the button is first shown, so a style sheet rule that tests it
    // applies from the start; a later change would need the style to be applied again.
    action->setProperty("role", board.buttonEnabled ? "primary" : "");
    // The closed flag picks the icon and its colour together: verified in green, or pending in
    // orange. The status serves as the title and the empty subtitle adds no second line.
    layout->addLayout(headerRow(board.closed ? BoardIcon::verified : BoardIcon::pendingActions,
                                board.closed ? BoardAccent::green : BoardAccent::orange,
                                board.status, {}, action));
    layout->addWidget(boardTileGrid(board.tiles, BoardGrid::metricTiles(), BoardTileKind::profit));
    layout->addWidget(chipRow(board.chips));
    // The note is optional, and without one the column ends at the chips.
    if (board.note) {
        BoardText* note = actionText(*board.note, "boardMuted", "dayCloseNote");
        note->setMaxLines(3);
        layout->addWidget(note);
    }
}

// onAdd belongs to one button and is moved into it, while onEdit and onDelete are copied into the
// buttons of each row, because the rows share them.
ExpenseBoardView::ExpenseBoardView(const ExpenseBoardData& board, std::function<void()> onAdd,
                                   std::function<void(std::size_t)> onEdit,
                                   std::function<void(std::size_t)> onDelete, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("expenseBoard"));
    setBoardStyle(this, "boardCard");
    QVBoxLayout* layout = actionColumn(this, 14, 10);
    layout->addLayout(headerRow(BoardIcon::receipt, BoardAccent::red, "Operating expenses",
                                board.subtitle, button("Add", "addExpense", std::move(onAdd))));
    layout->addWidget(
        boardTileGrid(board.tiles, BoardGrid::accountTiles(), BoardTileKind::account));
    // An empty chip row would still take up the column's spacing, so none is added.
    if (!board.chips.empty()) {
        layout->addWidget(chipRow(board.chips));
    }
    // With no rows the message box ends the board, and moreLine is not looked at.
    if (board.rows.empty()) {
        layout->addWidget(emptyBox(board.emptyText));
        return;
    }
    for (const ExpenseTileData& row : board.rows) {
        auto* tile = new QFrame;
        tile->setObjectName(QStringLiteral("expenseTile"));
        setBoardStyle(tile, "boardRowTile", BoardAccent::red);
        auto* line = new QHBoxLayout(tile);
        line->setContentsMargins(10, 8, 8, 8);
        line->setSpacing(10);
        auto* icon = new QLabel(expenseGlyph(row.icon));
        icon->setObjectName(QStringLiteral("expenseIcon"));
        setBoardStyle(icon, "boardBadge", BoardAccent::red);
        icon->setAlignment(Qt::AlignCenter);
        // The same 36 points as the header icon, so glyphs of different widths fill equal squares
        // and the titles beside them line up from row to row.
        icon->setFixedSize(36, 36);
        line->addWidget(icon);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(actionText(row.title, "boardStrong", "expenseTitle"));
        titles->addWidget(actionText(row.detail, "boardMuted", "expenseDetail"));
        // The stretch gives spare width to the titles, which keeps the amount and the two buttons
        // at the right edge.
        line->addLayout(titles, 1);
        BoardText* amount = actionText(row.amount, "boardStrong", "expenseAmount");
        amount->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        line->addWidget(amount);
        // The index comes from the row's data, not from a count in this loop, so it still names
        // the right expense if the rows are only some of them. It is copied because the click
        // comes long after the board reference may have gone.
        const std::size_t index = row.index;
        // The check is needed here as well as in button(): the lambda passed on is not empty even
        // when onEdit is, and calling an empty std::function throws.
        QPushButton* edit = button("✎", "editExpense", [onEdit, index] {
            if (onEdit) {
                onEdit(index);
            }
        });
        // The button shows only a symbol, so the tooltip is what puts its action into words.
        edit->setToolTip(QStringLiteral("Edit expense"));
        QPushButton* remove = button("🗑", "deleteExpense", [onDelete, index] {
            if (onDelete) {
                onDelete(index);
            }
        });
        remove->setToolTip(QStringLiteral("Delete expense"));
        line->addWidget(edit);
        line->addWidget(remove);
        layout->addWidget(tile);
    }
    if (board.moreLine) {
        layout->addWidget(actionText(*board.moreLine, "boardMuted", "moreExpenses"));
    }
}

// One flag, canClose, decides the frame colour, the icon colour, the button's name and its
// callback, so the board offers either closing or starting a shift. The callback that is not
// chosen is dropped with the constructor's arguments.
StaffShiftControlBoardView::StaffShiftControlBoardView(const StaffShiftControlBoardData& board,
                                                       std::function<void()> onStart,
                                                       std::function<void()> onClose,
                                                       QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("staffShiftBoard"));
    setBoardStyle(this, "boardCard", board.canClose ? BoardAccent::green : BoardAccent::muted);
    QVBoxLayout* layout = actionColumn(this, 14, 10);
    QPushButton* action = board.canClose
                              ? button(board.buttonLabel, "closeShift", std::move(onClose))
                              : button(board.buttonLabel, "startShift", std::move(onStart));
    action->setProperty("role", "primary");
    layout->addLayout(headerRow(BoardIcon::badge,
                                board.canClose ? BoardAccent::green : BoardAccent::greyBlue,
                                board.title, board.detail, action));
    layout->addWidget(
        boardTileGrid(board.tiles, BoardGrid::accountTiles(), BoardTileKind::account));
}

// A panel for reading only: it takes no callbacks and passes a null action, so its header has no
// button. Without tiles it shows the empty text and stops there.
StaffReportPanelView::StaffReportPanelView(const StaffReportPanelData& panel, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("staffReportPanel"));
    setBoardStyle(this, "boardCard");
    QVBoxLayout* layout = actionColumn(this, 14, 8);
    layout->addLayout(
        headerRow(panel.icon, BoardAccent::blue, panel.title, panel.subtitle, nullptr));
    if (panel.tiles.empty()) {
        layout->addWidget(emptyBox(panel.emptyText));
        return;
    }
    for (const StaffReportTileData& row : panel.tiles) {
        // This colour is used only for rows with chips; the value of a row without chips is dark
        // green whatever good says. A row with good false is red with chips and dark green
        // without.
        const BoardAccent accent = row.good ? BoardAccent::green : BoardAccent::red;
        auto* tile = new QFrame;
        tile->setObjectName(QStringLiteral("staffTile"));
        setBoardStyle(tile, "boardRowTile", BoardAccent::blue);
        QVBoxLayout* body = actionColumn(tile, 10, 4);
        auto* top = new QHBoxLayout;
        top->addWidget(actionText(row.name, "boardStrong", "staffName"), 1);
        auto* value = new BoardText(row.value, "boardAccentText");
        value->setObjectName(QStringLiteral("staffValue"));
        value->setProperty(
            "accent", boardAccentProperty(row.chips.empty() ? BoardAccent::darkGreen : accent));
        value->setAlignment(Qt::AlignRight);
        // The vertical policy is fixed, so the value keeps its own height when the name beside it
        // is taller; the name's stretch holds it at the right.
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        top->addWidget(value);
        body->addLayout(top);
        auto* second = new QHBoxLayout;
        second->addWidget(actionText(row.detail, "boardMuted", "staffDetail"), 1);
        // Without a note the detail has the whole second line to itself.
        if (!row.valueNote.empty()) {
            BoardText* note = actionText(row.valueNote, "boardMuted", "staffValueNote");
            note->setAlignment(Qt::AlignRight);
            note->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            second->addWidget(note);
        }
        body->addLayout(second);
        if (!row.chips.empty()) {
            body->addWidget(chipRow(row.chips));
        }
        layout->addWidget(tile);
    }
}

// ---- Date range card and category button ---------------------------------------------

DateRangeCardView::DateRangeCardView(const ReportsDateRangeCardData& card,
                                     std::function<void()> onFrom, std::function<void()> onTo,
                                     std::function<void()> onClear, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("dateRangeCard"));
    setBoardStyle(this, "boardCard");
    QVBoxLayout* layout = actionColumn(this, 14, 10);
    // The pointer stays null when there is nothing to clear, and headerRow then leaves the button
    // out; onClear is not used in that case.
    QPushButton* clear = nullptr;
    if (card.showClear) {
        clear = button("Clear", "clearRange", std::move(onClear));
        clear->setProperty("role", "link");
    }
    layout->addLayout(
        headerRow(BoardIcon::pendingActions, BoardAccent::accent, card.heading, {}, clear));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Equal stretch shares the width evenly between From and To, apart from what their texts need,
    // so the pair fills the card.
    buttons->addWidget(button(card.fromText, "fromDate", std::move(onFrom)), 1);
    buttons->addWidget(button(card.toText, "toDate", std::move(onTo)), 1);
    layout->addLayout(buttons);
    // As on the expense board, no chips means no row, which avoids a blank gap at the foot of the
    // card.
    if (!card.chips.empty()) {
        layout->addWidget(chipRow(card.chips));
    }
}

}  // namespace lumbrisk
