/*
 * Builds the print side of the billing screen: a tip question asked through a supplied dialog, and
 * an overlay that covers the screen while a print runs. The host creates the slot prints over its
 * own services and dialogs, then the overlay over those prints. The overlay holds no print state:
 * on each change signal of the controller it reads the message and the running flag from the
 * prints again, and shows or hides itself.
 */
#include "dashboard/views/dashboard_slot_print_views.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/kit/dashboard_kit.h"
#include "startup/views/appearance_service.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {

namespace {

// Alpha is written on the 0 to 255 scale, as QColor gives it: 107 comes out at about 42 % opacity,
// 56 at about 22 %.
QString rgba(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

}  // namespace

QCoro::Task<std::optional<double>> DashboardSlotPrintWidgetUi::askWaiterTip(
    WaiterTipRequest request) {
    if (!_screen || !_askWaiterTip) {
        co_return std::nullopt;
    }
    auto asking = _askWaiterTip(_screen, std::move(request));
    const std::optional<double> tip = co_await asking;
    co_return tip;
}

PrintProgressOverlay::PrintProgressOverlay(const DashboardSlotPrints& prints,
                                           BillingDashboardController& controller,
                                           AppearanceService& appearance, QWidget* screen)
    : QWidget(screen), _prints(prints), _appearance(appearance) {
    setObjectName(QStringLiteral("printProgressOverlay"));
    // A QWidget subclass does not paint a style sheet background without this attribute, and the
    // dimming would be missing.
    setAttribute(Qt::WA_StyledBackground);
    auto* centre = new QVBoxLayout(this);
    centre->setAlignment(Qt::AlignCenter);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("printProgressCard"));
    card->setFixedWidth(360);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(12);
    auto* spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("printProgressSpinner"));
    // An equal minimum and maximum put the bar in its busy state, as a print reports no percentage
    // here.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedHeight(6);
    auto* title = new QLabel(QStringLiteral("Printing"));
    title->setObjectName(QStringLiteral("printProgressTitle"));
    title->setAlignment(Qt::AlignCenter);
    _message = new QLabel;
    _message->setObjectName(QStringLiteral("printProgressMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    column->addWidget(spinner);
    column->addWidget(title);
    column->addWidget(_message);
    centre->addWidget(card, 0, Qt::AlignCenter);

    // A child is not resized with its parent unless a layout does it, so the overlay watches the
    // screen's resize events.
    screen->installEventFilter(this);
    connect(&controller, &BillingDashboardController::changed, this, [this] { refresh(); });
    connect(&appearance, &AppearanceService::changed, this, [this] { _applyAppearance(); });
    _applyAppearance();
    // Needs the message label from above. It also hides the overlay explicitly when nothing
    // prints; otherwise the overlay would appear together with the screen.
    refresh();
}

void PrintProgressOverlay::refresh() {
    _message->setText(QString::fromStdString(_prints.printProgressMessage()));
    const bool printing = _prints.printInProgress();
    // Size and stacking are set before showing, so the overlay covers the screen at its present
    // size and lies above siblings added since the last print.
    if (printing) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    setVisible(printing);
}

void PrintProgressOverlay::_applyAppearance() {
    const bool light = _appearance.lightMode();
    const DesktopColors c = desktopColors(light);
    // Black over the screen: lighter on the light appearance.
    const QColor scrim(0, 0, 0, light ? 56 : 107);
    // The six colours fill %1 to %6 in order; %3 serves both the card's border and the spinner's
    // track.
    setStyleSheet(QStringLiteral(R"(
QWidget#printProgressOverlay { background: %1; }
QFrame#printProgressCard { background: %2; border: 1px solid %3; border-radius: 16px; }
QLabel#printProgressTitle { color: %4; font-size: 17px; font-weight: 900; }
QLabel#printProgressMessage { color: %5; }
QProgressBar#printProgressSpinner { border: none; border-radius: 3px; background: %3; }
QProgressBar#printProgressSpinner::chunk { background: %6; border-radius: 3px; }
)")
                      .arg(rgba(scrim), rgba(c.surface), rgba(c.softBorder), rgba(c.text),
                           rgba(c.mutedText), rgba(c.accent)));
}

// Presses on the card reach this too, since its plain frame and labels ignore them and Qt passes
// ignored mouse events to the parent. Accepting here ends that chain before the screen.
bool PrintProgressOverlay::event(QEvent* event) {
    if (isPointerInput(event->type())) {
        // Nothing behind the overlay may be pressed while it prints.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool PrintProgressOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Follows the resize even while hidden. The event is not consumed, so the screen still handles
    // it itself.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

DashboardSlotPrintHost::DashboardSlotPrintHost(BillingDashboardController& controller,
                                               PrinterService& printer,
                                               TokenStoreService& tokenStore,
                                               AppearanceService& appearance, QWidget* screen,
                                               WaiterTipDialog askWaiterTip)
    : _services(printer, tokenStore), _ui(screen, std::move(askWaiterTip)) {
    // The dashboard's child: it goes with it.
    _prints = new DashboardSlotPrints(controller, _services, _ui);
    // Comes after the prints because the overlay keeps a reference to them and reads them in its
    // constructor. The screen owns it, so the guarded pointer, and with it overlay(), becomes null
    // once the screen is deleted.
    _overlay = new PrintProgressOverlay(*_prints, controller, appearance, screen);
}

}  // namespace lumbrisk
