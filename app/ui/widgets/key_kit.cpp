#include "ui/widgets/key_kit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>

#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/secret_field.h"

namespace lumbrisk {

namespace {

constexpr const char* kGuardedProperty = "enterOnlyOnChosenButtons";
constexpr const char* kChosenProperty = "chosenByUser";

// Notes which buttons the user chose (Tab, Shift+Tab or the mouse): a
// dialog that settles money lets only those take Enter. It watches the focus
// only; the Enter itself takes the key road.
class ChosenButtonWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (button && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                           reason == Qt::MouseFocusReason)) {
                button->setProperty(kChosenProperty, true);
            }
        }
        return false;
    }
};

bool clickFocusedButtonOnEnter(KeyVisit& visit) {
    auto* button = qobject_cast<QAbstractButton*>(visit.receiver);
    if (!button || !button->hasFocus() || !isPlainEnter(*visit.event) ||
        visit.type() == QEvent::KeyRelease) {
        return false;
    }
    // A scanner's Enter presses nothing (its code went nowhere): taken here,
    // before the button's own Enter or a dialog's default button.
    if (endsScanOnControl(visit.reading)) {
        if (visit.isPress()) {
            nameScanNotTaken(button);
        }
        return true;
    }
    const QWidget* window = layerOf(button);
    if (window && window->property(kGuardedProperty).toBool() &&
        !button->property(kChosenProperty).toBool()) {
        return false;
    }
    // On the shortcut check the focused button takes the key before any
    // window shortcut. Space clicks on release and never repeats; a held
    // Enter clicks once.
    if (visit.isPress() && !visit.event->isAutoRepeat()) {
        button->click();
    }
    return true;
}

// A run typed into a PIN field (one of digits only) at a scanner's own pace
// is a code, whatever its length: nobody types a PIN every few
// milliseconds, Enter included, and a person's PIN, however long and
// however fast they type, comes slower. Its Enter checks nothing and costs
// no attempt (also one held up behind a run as long as a barcode, which
// the road reads as the run's), and the field is emptied for the PIN. A
// password field refuses only a run of a barcode's length longer than it
// takes, so a password typed by a program (a password manager types as
// fast as a scanner) is still checked.
bool refuseScanInSecretField(KeyVisit& visit) {
    auto* field = qobject_cast<QLineEdit*>(visit.receiver);
    const KeyReading& reading = visit.reading;
    // The keys typed into the field's own run: a field's text is what a check
    // would take.
    const int typed = reading.runSoFar ? reading.runSoFar->length() : 0;
    if (!field || !visit.firstStop || visit.type() == QEvent::KeyRelease ||
        reading.target != KeyTarget::secretField || !isPlainEnter(*visit.event) ||
        !reading.endsScan()) {
        return false;
    }
    const bool pinField = (field->inputMethodHints() & Qt::ImhDigitsOnly) != 0;
    // A run typed into the field itself is judged by its pace; one begun
    // elsewhere and ended here (a scan split as the prompt came up) by its
    // length.
    const KeyRun& run = *reading.runSoFar;
    const bool scannersPace =
        run.secret() ? reading.atScannerOwnPace() ||
                           (run.lengthWithHead() >= kBarcodeMinLength && run.atScannerOwnPace())
                     : typed >= kBarcodeMinLength;
    if (pinField ? !scannersPace : typed < kBarcodeMinLength || typed <= field->maxLength()) {
        return false;
    }
    if (visit.isPress()) {
        // Wiped as a PIN is, and what mirrors the field told it is empty.
        wipeSecretField(field);
        emit field->textChanged(field->text());
        showSnackBar(field, QStringLiteral("Scanned code ignored. Type the PIN."));
        // The code's head, typed where the keys were as the prompt came up
        // (a digit of it in a discount would stay a discount), goes too.
        if (const auto head = run.secret() ? run.headElsewhere() : nullptr) {
            head->putBack();
        }
    }
    return true;
}

// A code scanned into an amount field where no counter takes it (a section
// without one, a screen of another mode) is no amount: its Enter answers
// nothing, the field gets back what it held, and the scan is named. Where
// the counter is in sight, its scan guard has made it the next entry
// before.
bool refuseCodeInAmountField(KeyVisit& visit) {
    const KeyReading& reading = visit.reading;
    if (!visit.firstStop || visit.type() == QEvent::KeyRelease || !isPlainEnter(*visit.event) ||
        (reading.target != KeyTarget::amountField && reading.target != KeyTarget::spinBox) ||
        !reading.endsScan() || !reading.runSoFar || reading.runSoFar->secret() ||
        destinationOf(reading, KeyWhere{KeyPlace::overPage}) != KeyDestination::nextEntry) {
        return false;
    }
    if (visit.isPress()) {
        reading.runSoFar->putBack();
        nameScanNotTaken(visit.receiver);
    }
    return true;
}

// The day grid of a calendar (QCalendarWidget's view).
bool isCalendarGrid(const QWidget* widget) {
    return qobject_cast<const QAbstractItemView*>(widget) && widget->parentWidget() &&
           qobject_cast<const QCalendarWidget*>(widget->parentWidget());
}

// No calendar takes a typed date: digits typed there would move the day (or
// open its date editor), and a scan's Enter would pick it. The characters
// go nowhere; a scanner's Enter picks nothing and the scan is named (where
// the counter is under the calendar, its scan guard has made the run the
// next entry before). Arrows, Page keys, Space and a person's Enter still
// pick.
bool keepTypedDatesOffCalendars(KeyVisit& visit) {
    if (!isCalendarGrid(visit.receiver) || visit.type() == QEvent::KeyRelease) {
        return false;
    }
    const QKeyEvent& key = *visit.event;
    if (typesText(key) && key.key() != Qt::Key_Space) {
        return true;
    }
    if (!isPlainEnter(key) || !endsScanOnControl(visit.reading)) {
        return false;
    }
    if (visit.isPress() && visit.firstStop) {
        nameScanNotTaken(visit.receiver);
    }
    return true;
}

QAction* firstActive(const QMenu& menu) {
    const auto actions = menu.actions();
    for (QAction* action : actions) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            return action;
        }
    }
    return nullptr;
}

class MenuFirstItemActive final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* menu = qobject_cast<QMenu*>(watched);
            if (menu && !menu->activeAction()) {
                if (QAction* first = firstActive(*menu)) {
                    menu->setActiveAction(first);
                }
            }
        }
        return false;
    }
};

// What a view's rows do on their keys; found on the view by the road's row
// stage.
class RowKeys final : public QObject {
public:
    RowKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose,
            std::function<void(const QModelIndex&)> remove)
        : QObject(view), _view(view), _choose(std::move(choose)), _remove(std::move(remove)) {
        setObjectName(QStringLiteral("rowKeys"));
    }

    bool handle(KeyVisit& visit) const {
        const QEvent::Type type = visit.type();
        if (visit.receiver != _view || type == QEvent::KeyRelease) {
            return false;
        }
        // A scanner's Enter chooses no row (its code went nowhere).
        if (isPlainEnter(*visit.event) && endsScanOnControl(visit.reading)) {
            if (type == QEvent::KeyPress && visit.firstStop) {
                nameScanNotTaken(_view);
            }
            return true;
        }
        const QModelIndex current = _view->currentIndex();
        const auto* action = _actionFor(*visit.event);
        if (!action || !*action || !current.isValid()) {
            return false;
        }
        // On the shortcut check the row takes its key before any window
        // shortcut.
        if (type == QEvent::KeyPress && !visit.event->isAutoRepeat()) {
            // A copy: the action may close the view's dialog and this with it.
            const std::function<void(const QModelIndex&)> run = *action;
            run(current);
        }
        return true;
    }

private:
    const std::function<void(const QModelIndex&)>* _actionFor(const QKeyEvent& key) const {
        const Qt::KeyboardModifiers held =
            key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (held != Qt::NoModifier) {
            return nullptr;
        }
        switch (key.key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                return &_choose;
            case Qt::Key_Delete:
                return &_remove;
            default:
                return nullptr;
        }
    }

    QAbstractItemView* _view;
    std::function<void(const QModelIndex&)> _choose;
    std::function<void(const QModelIndex&)> _remove;
};

// The road's row stage, the same in every window, added once.
void addRowStage() {
    static QPointer<QObject> rows;
    if (!rows && qApp) {
        rows = new QObject(qApp);
        KeyRoad::addEverywhere(KeyStage::focusedRow, "rows", rows, [](KeyVisit& visit) {
            const auto* keys = visit.receiver->findChild<RowKeys*>(QStringLiteral("rowKeys"),
                                                                   Qt::FindDirectChildrenOnly);
            return keys && keys->handle(visit);
        });
    }
}

template <typename Filter>
void installOnce(QPointer<Filter>& installed) {
    if (installed || !qApp) {
        return;
    }
    installed = new Filter(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace

bool isPlainEnter(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier)) == Qt::NoModifier;
}

void installEnterClicksFocusedButton() {
    static QPointer<ChosenButtonWatch> installed;
    if (installed || !qApp) {
        return;
    }
    installOnce(installed);
    KeyRoad::addEverywhere(KeyStage::buttonEnter, "buttonEnter", installed,
                           clickFocusedButtonOnEnter);
    KeyRoad::addEverywhere(KeyStage::buttonEnter, "secretFieldScan", installed,
                           refuseScanInSecretField);
    KeyRoad::addEverywhere(KeyStage::buttonEnter, "amountFieldScan", installed,
                           refuseCodeInAmountField);
    KeyRoad::addEverywhere(KeyStage::buttonEnter, "calendarKeys", installed,
                           keepTypedDatesOffCalendars);
}

bool endsScanOnControl(const KeyReading& reading) {
    if (!reading.endsScan() || !reading.runSoFar) {
        return false;
    }
    switch (reading.target) {
        case KeyTarget::button:
        case KeyTarget::checkBox:
        case KeyTarget::list:
        case KeyTarget::menu:
        case KeyTarget::other:
            break;
        default:
            return false;
    }
    // Judged as the counter judges a run on a control over its page: a run
    // as long as a barcode, or one naming a product's code, is a scan.
    KeyWhere where{KeyPlace::overPage};
    where.namesCode = KeyRoad::namesCode(reading.runSoFar->text().trimmed());
    return destinationOf(reading, where) == KeyDestination::nextEntry;
}

void nameScanNotTaken(QWidget* where) {
    if (!where) {
        return;
    }
    // The counter's scan guard is on the road of every window it takes
    // scans from while it lives: then it lies under the screen shown.
    bool counterOpen = false;
    for (const auto& [stage, name] : KeyRoad::roadOf(where->window())) {
        counterOpen = counterOpen || (stage == KeyStage::scanGuard && name == "scanGuard");
    }
    showSnackBar(where, counterOpen
                            ? QStringLiteral("Go back to the Billing page to scan products.")
                            : QStringLiteral("Open Billing Mode to scan products."));
}

void takeEnterOnlyOnChosenButtons(QWidget* dialog) {
    if (dialog) {
        dialog->setProperty(kGuardedProperty, true);
    }
}

void answerRowKeys(QAbstractItemView* view, std::function<void(const QModelIndex&)> choose,
                   std::function<void(const QModelIndex&)> remove) {
    if (view) {
        addRowStage();
        delete view->findChild<RowKeys*>(QStringLiteral("rowKeys"), Qt::FindDirectChildrenOnly);
        new RowKeys(view, std::move(choose), std::move(remove));
    }
}

void highlightKeyedRow(QListWidget* list) {
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    if (item && list->hasFocus() && list->selectedItems().isEmpty()) {
        item->setSelected(true);
    }
}

void installMenuFirstItemActive() {
    static QPointer<MenuFirstItemActive> installed;
    installOnce(installed);
}

}  // namespace lumbrisk
