#include "ui/widgets/key_kit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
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

// A code scanned into a PIN field (one of digits only) is no PIN: nobody
// types as many digits as a barcode has at a scanner's pace. Its Enter,
// at once or late (the road reads it as the run's), checks nothing and
// costs no attempt, and the field is emptied for the PIN. A password field
// refuses only a run longer than it takes, so a password typed by a program
// (a password manager types as fast as a scanner) is still checked.
bool refuseScanInSecretField(KeyVisit& visit) {
    auto* field = qobject_cast<QLineEdit*>(visit.receiver);
    const KeyReading& reading = visit.reading;
    // The keys typed into the field's own run: a field's text is what a check
    // would take.
    const int typed = reading.runSoFar ? reading.runSoFar->length() : 0;
    if (!field || !visit.firstStop || visit.type() == QEvent::KeyRelease ||
        reading.target != KeyTarget::secretField || !isPlainEnter(*visit.event) ||
        !reading.endsScan() || typed < kBarcodeMinLength) {
        return false;
    }
    const bool pinField = (field->inputMethodHints() & Qt::ImhDigitsOnly) != 0;
    if (!pinField && typed <= field->maxLength()) {
        return false;
    }
    if (visit.isPress()) {
        // Wiped as a PIN is, and what mirrors the field told it is empty.
        wipeSecretField(field);
        emit field->textChanged(field->text());
        showSnackBar(field, QStringLiteral("Scanned code ignored. Type the PIN."));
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
