/*
 * Holds the parts the token screens share: the bridge from the token controllers to widgets, the
 * printer and file pickers, the page frame, and the scope card and line rows placed in it.
 * Questions to the user are coroutines that suspend until a dialog or pushed screen ends and turn
 * a refusal into false, an empty optional or no change. Since widgets can vanish during such a
 * wait, they are held through QPointer and tested before use. The builders return widgets without
 * a parent, which the caller must put into a layout or window.
 */
#include "tokens/views/token_view_kit.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "async/detach.h"
#include "printing/service/windows_print_service.h"
#include "tokens/core/token_figures.h"
#include "tokens/views/modify_token_screen.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

// The free function needs its namespace here: inside the class the plain name finds only the
// member overloads.
void WidgetTokenUi::showSnackBar(const QString& text) {
    if (_screen) {
        lumbrisk::showSnackBar(_screen, text, 4000);
    }
}

// Converts and passes on, so the test for a vanished screen stays in the QString overload alone.
void WidgetTokenUi::showSnackBar(const std::string& text) {
    showSnackBar(qtext(text));
}

QCoro::Task<bool> WidgetTokenUi::ask(QString title, QString text, QString noLabel,
                                     QString yesLabel) {
    // With the screen gone there is nobody to ask, and the answer is the same as a "no".
    if (!_screen) {
        co_return false;
    }
    co_return co_await showConfirmDialog(_screen, title, text, noLabel, yesLabel);
}

QCoro::Task<std::optional<std::vector<TokenItem>>> WidgetTokenUi::modifyToken(
    std::shared_ptr<TokenEntry> entry, TokenPriceList prices) {
    Navigator* navigator = _screen ? Navigator::of(_screen) : nullptr;
    if (!navigator) {
        co_return std::nullopt;
    }
    // Shared with the modify screen, so the answer can still be read here after that screen was
    // closed and deleted. It starts empty, and stays so unless the screen fills it, which the
    // caller receives as std::nullopt.
    auto result = std::make_shared<std::optional<std::vector<TokenItem>>>();
    auto* screen = new ModifyTokenScreen(std::move(entry), std::move(prices), result);
    co_await navigator->pushAndWait(screen);
    auto copy = *result;
    co_return copy;
}

namespace {

// Lists the installed printers into the picker, unless it closed meanwhile.
QCoro::Task<void> fillPrinterList(QPointer<QListWidget> list, QPointer<QLabel> empty,
                                  WindowsPrintService* transport) {
    const std::vector<std::string> names = co_await transport->listPrinters();
    if (!list || !empty) {
        co_return;
    }
    // Cleared after the await, with no suspension before the refill: the old names stay visible
    // while the query runs, and two overlapping refreshes cannot list a printer twice.
    list->clear();
    for (const auto& name : names) {
        list->addItem(qtext(name));
    }
    // Preselects the first name, so "Use Printer" works at once; a refresh also moves an earlier
    // selection back to the first row.
    if (!names.empty()) {
        list->setCurrentRow(0);
    }
    empty->setVisible(names.empty());
}

}  // namespace

// `printer` is held by reference across the waits, so it must outlive the whole coroutine, not
// just the call.
QCoro::Task<void> selectWindowsPrinter(QWidget* context, PrinterService& printer) {
    QPointer<QWidget> guard(context);
    auto* dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("selectPrinterDialog"));
    // The dialog deletes itself on closing, so after the final await the code uses only `chosen`
    // and the guard, not the dialog or its list.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Select Windows Printer"));
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("Select Windows Printer"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("printerList"));
    auto* empty = new QLabel(QStringLiteral(
        "No Windows printers found. Install or pair the printer in Windows first, then refresh."));
    empty->setWordWrap(true);
    empty->hide();
    auto* buttons = new QHBoxLayout;
    auto* refresh = new QPushButton(QStringLiteral("Refresh"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* use = new QPushButton(QStringLiteral("Use Printer"));
    use->setObjectName(QStringLiteral("filled"));
    buttons->addWidget(refresh);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(use);
    layout->addWidget(title);
    layout->addWidget(list);
    layout->addWidget(empty);
    layout->addLayout(buttons);
    WindowsPrintService& transport = printer.transport();
    QPointer<QListWidget> listGuard(list);
    QPointer<QLabel> emptyGuard(empty);
    // Captures the guards rather than plain pointers, because a listing may still be running when
    // the dialog closes.
    auto fill = [listGuard, emptyGuard, &transport] {
        detach(fillPrinterList(listGuard, emptyGuard, &transport));
    };
    QObject::connect(refresh, &QPushButton::clicked, dialog, [fill] { fill(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // With no row selected the press is ignored and the dialog stays open.
    QObject::connect(use, &QPushButton::clicked, dialog, [dialog, list] {
        if (list->currentItem()) {
            dialog->accept();
        }
    });
    showInWindow(dialog);
    fill();
    std::string chosen;
    auto finished = dialogFinished(dialog);
    // The list lives as long as the dialog: read the choice when accepted.
    QObject::connect(dialog, &QDialog::accepted, dialog, [&chosen, list] {
        if (list->currentItem()) {
            chosen = trimmedUtf8(list->currentItem()->text());
        }
    });
    const std::optional<int> result = co_await finished;
    // A name that is blank after trimming counts as no choice, just like closing the dialog
    // without accepting.
    if (result != QDialog::Accepted || chosen.empty()) {
        co_return;
    }
    // Saving comes first: if it fails, the connection is not verified and only the message is
    // shown.
    if (!transport.saveSelectedPrinterName(chosen)) {
        if (guard) {
            showSnackBar(guard, QStringLiteral("Printer choice could not be saved."), 4000);
        }
        co_return;
    }
    // Runs even if the calling screen has gone by now; only the message needs that screen.
    printer.verifyPrinterConnection();
    if (guard) {
        showSnackBar(guard, QStringLiteral("Windows printer selected: ") + qtext(chosen), 4000);
    }
}

std::function<QCoro::Task<void>(QWidget*)> printerPickerOr(
    std::function<QCoro::Task<void>(QWidget*)> given, PrinterService& printer) {
    if (given) {
        return given;
    }
    // The returned function keeps this pointer, so `printer` must live as long as the function may
    // be called.
    PrinterService* service = &printer;
    // A plain lambda that returns the picker's task, not a coroutine itself: its capture is read
    // before the first suspension, so the std::function may be destroyed while the dialog is open.
    return [service](QWidget* context) { return selectWindowsPrinter(context, *service); };
}

QCoro::Task<std::optional<std::filesystem::path>> pickJsonFile(QWidget* context) {
    auto asking = askOpenFileName(context, QStringLiteral("Import Products"),
                                  QStringLiteral("JSON (*.json)"));
    const QString path = co_await asking;
    // An empty path means that no file was chosen.
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    co_return std::filesystem::path(path.toStdString());
}

TokenPage::TokenPage(const QString& objectName, const QString& title, const QString& backTooltip,
                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    auto* back = new CompactAppBarIcon(backTooltip, glyphIcon(QStringLiteral("\u2190")));
    back->setObjectName(QStringLiteral("backButton"));
    _back = back;
    _title = new QLabel(title);
    _title->setObjectName(QStringLiteral("pageTitle"));
    setRole(_title, "title");
    _actions = new QHBoxLayout;
    _actions->setSpacing(0);
    barLayout->addWidget(back);
    // The title takes the spare width, which keeps the actions at the far end of the bar.
    barLayout->addWidget(_title, 1);
    barLayout->addLayout(_actions);
    layout->addWidget(bar);
    auto* bodyHost = new QWidget;
    _body = new QVBoxLayout(bodyHost);
    _body->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bodyHost, 1);
    connect(back, &QToolButton::clicked, this, &TokenPage::leave);
    bindBackKey(this, back);
}

// Binds the back key again, now with the question; the arrow's click connection from the
// constructor is not changed here.
void TokenPage::setUnsavedWork(std::function<bool()> unsavedWork) {
    bindBackKey(this, _back, std::move(unsavedWork));
}

// Buttons line up in the order of the calls. The new button is returned unconnected, so the caller
// must attach its action.
QToolButton* TokenPage::addAction(const QString& objectName, const QString& tooltip,
                                  const QString& glyph) {
    auto* button = new CompactAppBarIcon(tooltip, glyphIcon(glyph));
    button->setObjectName(objectName);
    _actions->addWidget(button);
    return button;
}

void TokenPage::leave() {
    // A page shown outside a navigator has nowhere to go back to, and the call does nothing.
    if (auto* navigator = Navigator::of(this)) {
        navigator->back();
    }
}

QScrollArea* makeTokenScroll(QWidget* column, int maxWidth, QMargins padding,
                             bool centerVertically) {
    auto* scroll = new QScrollArea;
    // Makes the inner widget follow the viewport's size; without it the stretches below would have
    // no spare room to share out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(padding);
    auto* row = new QHBoxLayout;
    column->setMaximumWidth(maxWidth);
    // The spacers take only what the capped column leaves.
    row->addStretch(0);
    // With a viewport 800 wide and side padding of 24, the row has 752: a column capped at 520
    // gets its full 520 and the spacers share the other 232, about 116 on each side.
    row->addWidget(column, 1);
    row->addStretch(0);
    // Equal stretches above and below centre the content; with only the lower one it stays at the
    // top.
    if (centerVertically) {
        rows->addStretch(1);
    }
    rows->addLayout(row);
    rows->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

TokenScopeCard::TokenScopeCard(const QString& objectName, const QString& heading, QWidget* parent)
    : QFrame(parent) {
    setObjectName(objectName);
    setRole(this, "card");
    _layout = new QVBoxLayout(this);
    auto* title = new QLabel(heading);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    _scopeBox = new QComboBox;
    _scopeBox->setObjectName(QStringLiteral("scopeBox"));
    auto* labelRow = new QHBoxLayout;
    _scopeLabel = new QLabel;
    _scopeLabel->setObjectName(QStringLiteral("scopeLabel"));
    _scopeLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    _pillHost = new QHBoxLayout;
    labelRow->addWidget(_scopeLabel, 1);
    labelRow->addLayout(_pillHost);
    _layout->addWidget(title);
    _layout->addWidget(_scopeBox);
    _layout->addLayout(labelRow);
    // `activated` reports only the user's own picks, so filling the box in showScope does not come
    // back as a pick. The key travels as item data, apart from the formatted date on display.
    connect(_scopeBox, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { emit scopePicked(utf8(_scopeBox->itemData(index).toString())); });
}

void TokenScopeCard::showScope(const TokenStoreSnapshot& book, const std::string& scope) {
    // Clearing and refilling moves the current index several times; blocking keeps those passing
    // states from being signalled.
    _scopeBox->blockSignals(true);
    _scopeBox->clear();
    _scopeBox->addItem(QStringLiteral("All cycles"), QString::fromUtf8(TokenFigures::kAllCycles));
    for (const auto& key : TokenFigures::availableDateKeys(book.history)) {
        _scopeBox->addItem(qtext(TokenFigures::formatDateKey(key)), qtext(key));
    }
    // findData gives -1 for a scope that is not in the list, and qMax turns that into row 0, "All
    // cycles". With two dates listed, the second one is found at row 2.
    _scopeBox->setCurrentIndex(qMax(0, _scopeBox->findData(qtext(scope))));
    _scopeBox->blockSignals(false);
    _scopeLabel->setText(qtext(TokenFigures::labelForScope(scope)));
    // Removes the pill of the previous scope, which would otherwise stay beside the new one. "All
    // cycles" gets none, since open or closed applies to a single date.
    clearLayout(_pillHost);
    if (scope != TokenFigures::kAllCycles) {
        _pillHost->addWidget(makeCyclePill(book.closedDateKeys.count(scope) != 0));
    }
}

QWidget* makePendingLineRow(const QString& objectName, const QString& removeObjectName,
                            const TokenItem& item, QObject* context,
                            std::function<void(QWidget* row)> onRemove) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->addWidget(
        new QLabel(qtext(item.liquor) + QStringLiteral(" x") + QString::number(item.quantity)));
    auto* price = new QLabel(qtext(TokenFigures::money(item.price)));
    setRole(price, "muted");
    texts->addWidget(price);
    auto* remove = new QToolButton;
    remove->setObjectName(removeObjectName);
    remove->setToolTip(QStringLiteral("Remove item"));
    remove->setIcon(glyphIcon(QStringLiteral("\u2715"), currentTheme().error));
    layout->addLayout(texts, 1);
    layout->addWidget(remove);
    // The connection ends with `context`. The plain `row` pointer holds because the button is a
    // child of the row. The callback runs inside that button's click, so deleting the row on the
    // spot would destroy the sender.
    QObject::connect(remove, &QToolButton::clicked, context,
                     [row, onRemove = std::move(onRemove)] { onRemove(row); });
    return row;
}

PendingLineRows* makePendingLineRows(const QString& objectName, const QString& removeObjectName,
                                     QObject* context, std::function<void(int index)> onRemove) {
    auto* rows = new PendingLineRows(nullptr);
    // The row reads its place when pressed: lines above it may have gone.
    auto remove = [rows, onRemove = std::move(onRemove)](QWidget* row) {
        // With rows A, B and C, once A is removed the button of C reports 1, not the 2 it was
        // built with.
        const int index = rows->indexOf(row);
        if (index >= 0) {
            onRemove(index);
        }
    };
    rows->setMake([objectName, removeObjectName, context, remove](const TokenItem& item) {
        return makePendingLineRow(objectName, removeObjectName, item, context, remove);
    });
    return rows;
}

void showPendingLines(PendingLineRows& rows, const std::vector<TokenItem>& lines) {
    std::vector<PendingLineRows::Item> items;
    items.reserve(lines.size());
    for (const TokenItem& line : lines) {
        // The product name is the key by which rows are matched to lines, so a line keeps its
        // identity when its position changes.
        items.push_back({line.liquor, line});
    }
    rows.setItems(std::move(items));
}

// Takes items from the front until none is left; the layout itself stays and can be filled again.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deleting a layout item does not delete its widget, so that is done here. deleteLater
            // allows a call from the widget's own signal handler, and hiding makes it disappear
            // before the event loop deletes it.
            widget->deleteLater();
            widget->hide();
        } else if (QLayout* inner = item->layout()) {
            // A nested layout is its own item, so it is emptied first and then destroyed by the
            // delete below.
            clearLayout(inner);
        }
        delete item;
    }
}

QLabel* makeCyclePill(bool closed) {
    auto* pill = new QLabel(closed ? QStringLiteral("CLOSED") : QStringLiteral("OPEN"));
    pill->setObjectName(QStringLiteral("cyclePill"));
    setRole(pill, "boardAccentText");
    pill->setProperty("accent", closed ? QStringLiteral("red") : QStringLiteral("darkGreen"));
    return pill;
}

void setStruck(QLabel* label, bool struck) {
    QFont font = label->font();
    font.setStrikeOut(struck);
    label->setFont(font);
    if (struck) {
        setRole(label, "boardAccentText");
        label->setProperty("accent", QStringLiteral("red"));
    }
}

// `layout` must not be null: it receives the card's layout, which the card owns, for the caller to
// fill.
QFrame* makeTokenCard(const QString& objectName, QVBoxLayout** layout) {
    auto* card = new QFrame;
    card->setObjectName(objectName);
    setRole(card, "card");
    *layout = new QVBoxLayout(card);
    return card;
}

}  // namespace lumbrisk
