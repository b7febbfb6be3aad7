/*
 * Shows a dialog in which the user picks a product from a list and scans a barcode into a field to
 * assign it. The controller holds the products, the highlight and the saving state; the dialog
 * sends it keys, clicks and field texts, and answers its signals by redrawing, scrolling, changing
 * the fields or closing. The keyboard focus is kept in the two text fields, so that a scanner's
 * typing and its Enter land in the barcode field. ask runs the whole exchange as a coroutine and
 * returns how many barcodes were assigned.
 */
#include "products/views/quick_barcode_assign_dialog.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "async/detach.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/product_category_filter_button.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

constexpr int kDialogWidth = 860;
// Serves both as the opening height and as the upper limit.
constexpr int kDialogMaxHeight = 620;
constexpr int kScrollMilliseconds = 120;

// The shared keys of both fields, read off a key event.
QuickBarcodeKeyPress keyPressOf(const QKeyEvent& event) {
    QuickBarcodeKeyPress press;
    press.autoRepeat = event.isAutoRepeat();
    // Alt, Control and Meta are folded into one flag; Shift is not counted, so a shifted arrow key
    // looks the same as a plain one.
    press.commandModifier =
        (event.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0;
    switch (event.key()) {
        case Qt::Key_Up:
            press.key = QuickBarcodeKeyPress::Key::up;
            break;
        case Qt::Key_Down:
            press.key = QuickBarcodeKeyPress::Key::down;
            break;
        case Qt::Key_Escape:
            press.key = QuickBarcodeKeyPress::Key::escape;
            break;
        default:
            break;
    }
    return press;
}

}  // namespace

// Keeps a reference to the controller, which must therefore exist for as long as the list asks for
// rows.
QuickBarcodeListModel::QuickBarcodeListModel(const QuickBarcodeAssignController& controller,
                                             QObject* parent)
    : QAbstractListModel(parent), _controller(controller) {}

int QuickBarcodeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_controller.state()._visibleProducts().size());
}

// The row is checked against the present list, because an index made before a filter change may
// lie past its end.
QVariant QuickBarcodeListModel::data(const QModelIndex& index, int role) const {
    const ProductList& visible = _controller.state()._visibleProducts();
    if (!index.isValid() || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= visible.size()) {
        return {};
    }
    // The visible list holds the products themselves by pointer, so a row leads straight to its
    // product.
    const BillingProduct& product = *visible[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return qtext(product.name);
        case subtitleRole:
            return qtext(QuickBarcodeAssignState::rowSubtitle(product));
        // The highlight index may lie past the end of a shortened list: with index 5 and 3 rows,
        // last is 2 and row 2 is marked. The check above makes sure there is at least one row, so
        // the clamp's limits are in order. _ensureHighlightedVisible clamps in the same way, and
        // the two must agree or the list would scroll to another row than the marked one.
        case highlightedRole: {
            const int last = static_cast<int>(visible.size()) - 1;
            return std::clamp(_controller.state().highlightedIndex(), 0, last) == index.row();
        }
        default:
            return {};
    }
}

// Makes the list read everything anew, the highlight included, since that is just another role of
// a row.
void QuickBarcodeListModel::reload() {
    beginResetModel();
    endResetModel();
}

void QuickBarcodeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const ThemeColors& colors = currentTheme();
    const bool highlighted = index.data(QuickBarcodeListModel::highlightedRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The gap is taken off the bottom inside the row's own height, so the list itself needs no
    // spacing.
    const QRect row = option.rect.adjusted(1, 0, -1, -kRowGap);
    QPen border(highlighted ? colors.primary : colors.border, highlighted ? 2 : 1);
    painter->setPen(border);
    painter->setBrush(highlighted ? over(colors.primary, 0x1e, colors.surface) : colors.surface);
    painter->drawRoundedRect(row, 10, 10);

    QFont bold = option.font;
    bold.setBold(true);
    // The edge at which the text must end. It starts 12 pixels inside the row and moves to 10
    // pixels left of the key cap when there is one: from a right edge of 488, a cap 40 wide starts
    // at 448 and the text ends at 438.
    int right = row.right() - 12;
    if (highlighted) {
        // The compact key cap that says where a scan goes.
        const QString cap = QStringLiteral("Scan");
        QFont small = option.font;
        small.setBold(true);
        // A fixed pixel size, so the cap's text fits its fixed height of 22 whatever font the list
        // uses.
        small.setPixelSize(11);
        const int width = QFontMetrics(small).horizontalAdvance(cap) + 14;
        const QRect capRect(right - width, row.center().y() - 11, width, 22);
        painter->setPen(colors.primary);
        painter->setBrush(colors.surface);
        painter->drawRoundedRect(capRect, 6, 6);
        painter->setFont(small);
        painter->drawText(capRect, Qt::AlignCenter, cap);
        right = capRect.left() - 10;
    }
    // Name and subtitle share this rectangle, one aligned to its top and the other to its bottom,
    // and each is shortened to its width.
    const QRect text(row.left() + 14, row.top() + 7, right - row.left() - 14, row.height() - 14);
    painter->setFont(bold);
    painter->setPen(colors.onSurface);
    painter->drawText(
        text, Qt::AlignLeft | Qt::AlignTop,
        QFontMetrics(bold).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    painter->setFont(option.font);
    painter->setPen(colors.muted);
    painter->drawText(
        text, Qt::AlignLeft | Qt::AlignBottom,
        option.fontMetrics.elidedText(index.data(QuickBarcodeListModel::subtitleRole).toString(),
                                      Qt::ElideRight, text.width()));
    painter->restore();
}

// Every row has this same height, gap included. The uniform item sizes and the scroll arithmetic
// in _ensureHighlightedVisible both depend on it.
QSize QuickBarcodeRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                        const QModelIndex&) const {
    return {option.rect.width(), kRowPitch};
}

QuickBarcodeAssignDialog::QuickBarcodeAssignDialog(QuickBarcodeAssignRequest request,
                                                   QuickBarcodeAssignPorts ports, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("quickBarcodeAssignDialog"));
    setWindowTitle(QStringLiteral("Quick Barcode Assign"));
    resize(kDialogWidth, kDialogMaxHeight);
    setMaximumHeight(kDialogMaxHeight);
    // Takes the products and ports over by move, so request and ports must not be read after this.
    // The dialog is its parent and deletes it.
    _controller = new QuickBarcodeAssignController(
        std::move(request.missing), std::move(request.known), std::move(ports), this);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto* header = new QFrame;
    setRole(header, "card");
    auto* headerLayout = new QHBoxLayout(header);
    auto* headerText = new QVBoxLayout;
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("quickBarcodeTitle"));
    setRole(_title, "title");
    _subtitle = new QLabel;
    _subtitle->setObjectName(QStringLiteral("quickBarcodeSubtitle"));
    setRole(_subtitle, "muted");
    headerText->addWidget(_title);
    headerText->addWidget(_subtitle);
    headerLayout->addLayout(headerText, 1);
    _badge = new QLabel;
    _badge->setObjectName(QStringLiteral("quickBarcodeAssigned"));
    _badge->setTextFormat(Qt::RichText);
    _badge->setMargin(6);
    _badge->setAutoFillBackground(true);
    {
        const ThemeColors& colors = currentTheme();
        QPalette palette = _badge->palette();
        palette.setColor(QPalette::Window, over(colors.billingAccent, 0x22, colors.surface));
        palette.setColor(QPalette::WindowText, colors.billingAccent);
        _badge->setPalette(palette);
        QFont font = _badge->font();
        font.setBold(true);
        _badge->setFont(font);
    }
    headerLayout->addWidget(_badge, 0, Qt::AlignTop);
    layout->addWidget(header);

    _category = new ProductCategoryFilterButton;
    _category->setObjectName(QStringLiteral("quickBarcodeCategory"));
    // A click on the category button must not take the focus, or the next scan would miss the
    // barcode field.
    _category->setFocusPolicy(Qt::NoFocus);
    connect(_category, &ProductCategoryFilterButton::categoryChosen, this,
            [this](const QString& category) { _controller->chooseCategory(utf8(category)); });
    layout->addWidget(_category, 0, Qt::AlignLeft);

    auto* fields = new QHBoxLayout;
    _search = new FormField(QStringLiteral("quickBarcodeSearch"),
                            QStringLiteral("Search missing product"), QStringLiteral("search"));
    _barcode = new FormField(QStringLiteral("quickBarcodeField"),
                             QStringLiteral("Scan barcode here"), QStringLiteral("#"));
    _barcode->edit()->setPlaceholderText(QStringLiteral("Scanner should type and press Enter"));
    fields->addWidget(_search, 1);
    fields->addWidget(_barcode, 1);
    layout->addLayout(fields);
    // Installed on the line edits inside the form fields, as those receive the keys, and after
    // both fields exist, because eventFilter compares against both.
    _search->edit()->installEventFilter(this);
    _barcode->edit()->installEventFilter(this);
    connect(_search->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->searchChanged(utf8(text)); });
    // Enter in the search assigns nothing; it hands over to the barcode field for the scan.
    connect(_search->edit(), &QLineEdit::returnPressed, this,
            [this] { _barcode->edit()->setFocus(Qt::OtherFocusReason); });
    connect(_barcode->edit(), &QLineEdit::returnPressed, this, &QuickBarcodeAssignDialog::_assign);

    _listStack = new QStackedWidget;
    _model = new QuickBarcodeListModel(*_controller, this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("quickBarcodeList"));
    _list->setModel(_model);
    // The list does not own its delegate, so it is passed as the parent to have it deleted along
    // with it.
    _list->setItemDelegate(new QuickBarcodeRowDelegate(_list));
    _list->setUniformItemSizes(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    // The barcode field keeps the focus; a tapped row only moves the highlight.
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setFrameShape(QFrame::NoFrame);
    connect(_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { _controller->highlight(index.row()); });
    _empty = new QLabel;
    _empty->setObjectName(QStringLiteral("quickBarcodeEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    setRole(_empty, "muted");
    _listStack->addWidget(_list);
    _listStack->addWidget(_empty);
    layout->addWidget(_listStack, 1);

    auto* flow = new QLabel(QStringLiteral(
        "Flow: choose product with Up/Down if needed, scan barcode into the focused field, "
        "scanner Enter saves immediately."));
    flow->setObjectName(QStringLiteral("quickBarcodeFlow"));
    flow->setWordWrap(true);
    setRole(flow, "helper");
    layout->addWidget(flow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("quickBarcodeClose"));
    _assignButton = new QPushButton(QStringLiteral("Assign Barcode"));
    _assignButton->setObjectName(QStringLiteral("quickBarcodeAssign"));
    setRole(_assignButton, "primary");
    // Enter belongs to the fields: no button may take it as the default.
    for (QPushButton* button : {close, _assignButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        // A click on a button leaves the focus in the field, ready for the next scan.
        button->setFocusPolicy(Qt::NoFocus);
    }
    // Closing does not undo assignments already made; ask returns their count whichever way the
    // dialog ends.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(_assignButton, &QPushButton::clicked, this, &QuickBarcodeAssignDialog::_assign);
    buttons->addWidget(close);
    buttons->addWidget(_assignButton);
    layout->addLayout(buttons);

    connect(_controller, &QuickBarcodeAssignController::changed, this,
            &QuickBarcodeAssignDialog::_redraw);
    connect(_controller, &QuickBarcodeAssignController::highlightMoved, this, [this] {
        QPointer<QuickBarcodeAssignDialog> self(this);
        // Waits for the event loop to come round, so that a reload made in the same step can reach
        // the list before its scroll bar is read. A hidden dialog is skipped, as its viewport may
        // not have its real height yet.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible()) {
                self->_ensureHighlightedVisible();
            }
        });
    });
    // The barcode text is kept in the widget alone and passed along with each call, so the
    // controller asks by signal when it wants the field cleared, selected or focused.
    connect(_controller, &QuickBarcodeAssignController::clearBarcodeText, this,
            [this] { _barcode->edit()->clear(); });
    // If this changes the field, textChanged sends the text back through searchChanged; it is the
    // text the state already holds.
    connect(_controller, &QuickBarcodeAssignController::searchTextReset, this,
            [this] { _search->edit()->setText(qtext(_controller->state().searchText())); });
    connect(_controller, &QuickBarcodeAssignController::selectBarcodeText, this,
            [this] { _barcode->edit()->selectAll(); });
    connect(_controller, &QuickBarcodeAssignController::focusBarcode, this,
            [this] { _barcode->focusSoon(); });
    connect(_controller, &QuickBarcodeAssignController::closeRequested, this, &QDialog::accept);

    // Fills the texts and the list for the first time, since no changed signal has reached the
    // dialog yet.
    _redraw();
    // The dialog is not shown yet, so this just marks the field that gets the focus once its
    // window is active.
    _barcode->edit()->setFocus(Qt::OtherFocusReason);
    _barcode->focusSoon();
}

// Sees the keys before the line edits do, so Up, Down and Escape work the same in both fields.
// Other keys, Enter among them, go on to the field as usual.
bool QuickBarcodeAssignDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == _search->edit() || watched == _barcode->edit())) {
        const QuickBarcodeKeyPress press = keyPressOf(*static_cast<QKeyEvent*>(event));
        if (press.key != QuickBarcodeKeyPress::Key::other) {
            // The controller's answer decides: true stops the key here, while false lets it reach
            // the field, from where an Escape can go on to the dialog and close it. The barcode
            // text is passed even when the key was pressed in the search field.
            return _controller->handleKey(press, utf8(_barcode->edit()->text()));
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Shared by Enter in the barcode field and the button. The text is read now, so what is typed
// while saving runs does not change the barcode being saved.
void QuickBarcodeAssignDialog::_assign() {
    detach(_controller->_assignBarcode(utf8(_barcode->edit()->text())));
}

// Copies the controller's state into the widgets. The two text fields are left alone, so a redraw
// in the middle of typing or a scan loses no characters.
void QuickBarcodeAssignDialog::_redraw() {
    const QuickBarcodeAssignState& state = _controller->state();
    _title->setText(qtext(state.headerTitle()));
    _subtitle->setText(qtext(state.headerSubtitle()));
    // The badge is a rich text label, so its text is escaped; a character such as < would
    // otherwise be read as markup.
    _badge->setText(QStringLiteral("<b style='color:%1'>%2</b>")
                        .arg(currentTheme().billingAccent.name(),
                             qtext(state.assignedBadge()).toHtmlEscaped()));
    _category->setOptions(state.categoryOptions(), state.category());
    _model->reload();
    const bool any = !state._visibleProducts().empty();
    _empty->setText(qtext(state.emptyListText()));
    _listStack->setCurrentWidget(any ? static_cast<QWidget*>(_list) : _empty);
    _assignButton->setEnabled(_controller->canAssign());
    _assignButton->setText(_controller->saving() ? QStringLiteral("Saving...")
                                                 : QStringLiteral("Assign Barcode"));
}

// Scrolls just far enough to show the highlighted row whole, and not at all if it already is. With
// a pitch of 60, say, a viewport of 300 and the list at the top, row 7 spans 420 to 480, so the
// target is 480 - 300 = 180. Going back from there to row 1, whose top is 60, scrolls to 60.
void QuickBarcodeAssignDialog::_ensureHighlightedVisible() {
    const int count = _model->rowCount();
    if (count <= 0) {
        return;
    }
    QScrollBar* bar = _list->verticalScrollBar();
    const int row = std::clamp(_controller->state().highlightedIndex(), 0, count - 1);
    const int top = row * QuickBarcodeRowDelegate::kRowPitch;
    // The bar counts in pixels because the list scrolls per pixel, so it can be compared with the
    // row positions directly.
    const int offset = bar->value();
    const int viewport = _list->viewport()->height();
    int target = offset;
    if (top < offset) {
        target = top;
    } else if (top + QuickBarcodeRowDelegate::kRowPitch > offset + viewport) {
        target = std::max(0, top + QuickBarcodeRowDelegate::kRowPitch - viewport);
    }
    if (target == offset) {
        return;
    }
    // The bar is the parent, so an animation still running when the dialog is destroyed goes with
    // it; otherwise it deletes itself when it stops.
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(kScrollMilliseconds);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(offset);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<int> QuickBarcodeAssignDialog::ask(QWidget* parent, QuickBarcodeAssignRequest request,
                                               QuickBarcodeAssignPorts ports,
                                               std::function<void(QWidget*)> opened) {
    // A guarded pointer, because the parent may delete the dialog while this coroutine waits for
    // it.
    QPointer<QuickBarcodeAssignDialog> dialog =
        new QuickBarcodeAssignDialog(std::move(request), std::move(ports), parent);
    // Gives the caller the dialog before it is shown.
    if (opened) {
        opened(dialog.data());
    }
    // The dialog has to survive its closing, because the count is read from it afterwards; it is
    // deleted by hand below.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    showInWindow(dialog);
    co_await dialogFinished(dialog.data());
    // Stays 0 if the dialog was destroyed during the wait, since its count is gone with it.
    int assigned = 0;
    if (dialog) {
        assigned = dialog->assignedCount();
        // Not deleted at once, because the coroutine may be resumed from inside one of the
        // dialog's own signals.
        dialog->deleteLater();
    }
    co_return assigned;
}

}  // namespace lumbrisk
