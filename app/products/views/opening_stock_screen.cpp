/*
 * Lays out the opening stock page and binds it to an OpeningStockController, which holds the draft
 * and does the asynchronous work. What is typed goes to the controller at once, the quantities and
 * costs by row index. The controller's changed signal leads back to _refresh, which derives what
 * is enabled, visible and focused from its state. The page has two phases: the request button
 * shows until a code is issued, then the code block takes its place.
 */
#include "products/views/opening_stock_screen.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "async/detach.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/error_line.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/navigator.h"

namespace lumbrisk {
namespace {

constexpr int kMaxWidth = 1280;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A quantity or cost field: decimal digits and a point, no sign.
QLineEdit* decimalField(const QString& objectName, const QString& placeholder) {
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    // The whole text has to fit the pattern: "12", "12.", ".5", a lone "." and an empty field
    // pass, while "-5" and "1.2.3" do not. Turning such text into a number, or refusing it, is
    // left to the controller. The field is the validator's parent and deletes it.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

// The box becomes the field's parent through the layout, so the caller needs to keep only what it
// wants to reach later.
QWidget* labelled(const QString& label, QWidget* field) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label));
    layout->addWidget(field);
    return box;
}

}  // namespace

// Both answers come back inside the optional: Back is a held false, not an empty value.
QCoro::Task<std::optional<bool>> reviewOpeningStock(QWidget* parent, std::string text) {
    auto asking = showConfirmDialog(parent, QStringLiteral("Review opening stock"), qt(text),
                                    QStringLiteral("Back"), QStringLiteral("Send owner OTP"));
    const bool send = co_await asking;
    co_return std::optional<bool>(send);
}

// The controller is a child of the screen and goes with it. One row of fields is built for each of
// its products, and a row's index is the product's index in the controller, so the two lists must
// keep the same order for as long as the screen lives.
OpeningStockScreen::OpeningStockScreen(BillingStoreSnapshot snapshot, OpeningStockScreenPorts ports,
                                       std::function<void()> onApproved, QWidget* parent)
    : QWidget(parent),
      _controller(new OpeningStockController(std::move(snapshot), std::move(ports), this)),
      _onApproved(std::move(onApproved)) {
    setObjectName(QStringLiteral("openingStockScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("appBar"));
    auto* barLayout = new QHBoxLayout(bar);
    _back = new QToolButton;
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setText(QStringLiteral("\u2190"));
    _back->setToolTip(QStringLiteral("Back"));
    auto* title = new QLabel(QStringLiteral("Opening Stock \u2014 Owner Approval"));
    title->setObjectName(QStringLiteral("appBarTitle"));
    barLayout->addWidget(_back);
    barLayout->addWidget(title, 1);
    layout->addWidget(bar);

    auto* body = new QWidget;
    auto* list = new QVBoxLayout(body);
    auto* intro = new QLabel(QStringLiteral(
        "Opening stock for unused products, even in an active store. Products with stock, "
        "previous activity or opening stock are excluded. Enter physical stock directly in each "
        "location. No purchase or transfer is needed. Leave unused products blank. Unit cost is "
        "per product stock unit. Only the registered owner can finalize this using email OTP."));
    intro->setObjectName(QStringLiteral("openingStockIntro"));
    intro->setWordWrap(true);
    list->addWidget(intro);
    const auto& products = _controller->products();
    if (products.empty()) {
        auto* none = new QLabel(qt(OpeningStockScreenRules::kNoEligible));
        none->setObjectName(QStringLiteral("openingStockNoEligible"));
        none->setWordWrap(true);
        list->addWidget(none);
    }
    _error = new ErrorLine(QStringLiteral("openingStockError"));
    list->addWidget(_error);

    for (std::size_t i = 0; i < products.size(); ++i) {
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("openingStockProduct"));
        auto* grid = new QGridLayout(block);
        grid->setContentsMargins(0, 8, 0, 8);
        auto* name = new QLabel(qt(products[i].title()));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        grid->addWidget(name, 0, 0, 1, 3);
        ProductRow row{decimalField(QStringLiteral("openingStockGodown"), {}),
                       decimalField(QStringLiteral("openingStockCounter"), {}),
                       decimalField(QStringLiteral("openingStockUnitCost"), {})};
        // The cost starts from the product's own, while the two quantities start blank. It is set
        // before the signals are bound, and the controller has the value already.
        row.unitCost->setText(qt(products[i].unitCost));
        grid->addWidget(labelled(QStringLiteral("Godown quantity"), row.godown), 1, 0);
        grid->addWidget(labelled(QStringLiteral("Counter quantity"), row.counter), 1, 1);
        grid->addWidget(labelled(QStringLiteral("Unit cost"), row.unitCost), 1, 2);
        const auto bind = [this, i](QLineEdit* edit, OpeningStockController::Field field) {
            // textEdited fires for typing and not for setText, so filling a field from code is not
            // taken for an entry. The index and the field kind are captured by value, because both
            // are gone once the loop moves on.
            connect(edit, &QLineEdit::textEdited, this, [this, i, field](const QString& text) {
                _controller->setField(i, field, text.toStdString());
            });
        };
        bind(row.godown, OpeningStockController::Field::godown);
        bind(row.counter, OpeningStockController::Field::counter);
        bind(row.unitCost, OpeningStockController::Field::unitCost);
        _rows.push_back(row);
        list->addWidget(block);
    }

    _request = new QPushButton(QStringLiteral("Review and request owner OTP"));
    _request->setObjectName(QStringLiteral("openingStockRequest"));
    list->addWidget(_request);

    _codeBlock = new QWidget;
    auto* codeLayout = new QVBoxLayout(_codeBlock);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    _codeSent = new QLabel;
    _codeSent->setObjectName(QStringLiteral("openingStockCodeSent"));
    _codeSent->setWordWrap(true);
    _code = new QLineEdit;
    _code->setObjectName(QStringLiteral("openingStockCode"));
    _code->setMaxLength(6);
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* codeCounter = new QLabel(QStringLiteral("0/6"));
    codeCounter->setObjectName(QStringLiteral("openingStockCodeCounter"));
    _approve = new QPushButton(QStringLiteral("Approve and apply opening stock"));
    _approve->setObjectName(QStringLiteral("openingStockApprove"));
    _changeDraft = new QPushButton(QStringLiteral("Change draft / request new OTP"));
    _changeDraft->setObjectName(QStringLiteral("openingStockChangeDraft"));
    codeLayout->addWidget(_codeSent);
    codeLayout->addWidget(labelled(QStringLiteral("Owner OTP"), _code));
    codeLayout->addWidget(codeCounter, 0, Qt::AlignRight);
    codeLayout->addWidget(_approve);
    codeLayout->addWidget(_changeDraft);
    list->addWidget(_codeBlock);

    _progress = new QProgressBar;
    _progress->setObjectName(QStringLiteral("openingStockProgress"));
    // An empty range turns the bar into a busy indicator with no percentage; _refresh shows it
    // while the controller is busy.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    list->addWidget(_progress);
    list->addStretch(1);
    // The column keeps every row at its full height for its width (wrapped
    // texts, fields) and scrolls when taller than the window.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(16, 16, 16, 16);
    body->setMaximumWidth(kMaxWidth);
    row->addStretch(1);
    // The form takes 100 of 102 stretch parts, so in a narrow window it fills nearly the full
    // width. Past kMaxWidth the two side stretches share the rest: with 1968 pixels between the
    // margins, the form has 1280 and each side about 344.
    row->addWidget(body, 100);
    row->addStretch(1);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    connect(_back, &QToolButton::clicked, this, [this] { _leave(); });
    // Tells the back key whether leaving would drop entries. The lambda holds the controller
    // alone, which lives as long as the screen.
    bindBackKey(this, _back, [controller = _controller] { return controller->hasEntries(); });
    // textChanged rather than textEdited, so that clearing the field from code also resets the
    // counter and the controller's copy of the code.
    connect(_code, &QLineEdit::textChanged, this, [this, codeCounter](const QString& text) {
        codeCounter->setText(QStringLiteral("%1/6").arg(text.size()));
        _controller->setCode(text.toStdString());
    });
    connect(_request, &QPushButton::clicked, this, [this] { detach(_controller->_request()); });
    connect(_approve, &QPushButton::clicked, this, [this] {
        QPointer<OpeningStockScreen> self(this);
        // The coroutine lambda captures nothing and gets the pointer as a parameter. Parameters
        // are kept in the coroutine's frame, while captures would be lost with the lambda object
        // when this slot returns, before the approval is answered.
        auto approving = [](QPointer<OpeningStockScreen> self) -> QCoro::Task<void> {
            auto running = self->_controller->_approve();
            const bool approved = co_await running;
            // The screen may have been destroyed during the wait. On success the callback runs
            // first, while the page is still in place, and then the page is left. _leave does
            // nothing while the controller is busy, so busy must have ended by the time the
            // approval resolves.
            if (approved && self) {
                if (self->_onApproved) {
                    self->_onApproved();
                }
                self->_leave();
            }
        };
        detach(approving(self));
    });
    connect(_changeDraft, &QPushButton::clicked, this, [this] {
        // The draft is reopened first; clearing the field then passes the empty code on through
        // textChanged.
        _controller->changeDraft();
        _code->clear();
    });
    connect(_controller, &OpeningStockController::changed, this, [this] { _refresh(); });
    // The controller has not signalled yet, so the first state is drawn by hand.
    _refresh();
}

// A page with a request or an approval under way cannot be left, whichever way the call came.
// Outside a navigator the call has no effect.
void OpeningStockScreen::_leave() {
    if (_controller->busy()) {
        return;
    }
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->pop();
    }
}

// Redraws from the controller's state alone, apart from _codeFocused, so it can run any number of
// times. The rows stay in place in both phases and are only locked when the draft may not be
// edited.
void OpeningStockScreen::_refresh() {
    const OpeningStockController& state = *_controller;
    _back->setEnabled(!state.busy());
    _error->showError(qt(state.errorText().value_or(std::string())));
    for (auto& row : _rows) {
        for (QLineEdit* edit : {row.godown, row.counter, row.unitCost}) {
            edit->setEnabled(state.fieldsEditable());
        }
    }
    const bool issued = state.codeIssued();
    _request->setVisible(!issued);
    _request->setEnabled(state.canRequest());
    _codeBlock->setVisible(issued);
    _codeSent->setText(qt(OpeningStockScreenRules::codeSentText(state.maskedEmail())));
    _code->setEnabled(!state.busy());
    _approve->setEnabled(!state.busy());
    _changeDraft->setEnabled(!state.busy());
    _progress->setVisible(state.busy());
    // Once the owner's code is on its way, the keys go to its field.
    if (!issued) {
        _codeFocused = false;
    } else if (!_codeFocused && !state.busy()) {
        _codeFocused = true;
        focusSoon(_code);
    }
}

}  // namespace lumbrisk
