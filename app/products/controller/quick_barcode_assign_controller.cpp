/*
 * Turns what the user does in the quick barcode dialog into calls on the state object, and the
 * outcome into signals for the view. The state decides; nothing here judges a barcode itself. One
 * action waits: _assignBarcode has the state check the text, awaits the upsertProduct port and
 * only then applies the product to the state. The saving flag covers that wait, and a QPointer
 * tells afterwards whether the controller's members may still be touched.
 */
#include "products/controller/quick_barcode_assign_controller.h"

#include <QPointer>

namespace lumbrisk {

namespace {

// Clears the saving flag on every way out of a save, unless the controller
// has gone.
class SavingGuard {
public:
    SavingGuard(QuickBarcodeAssignController* owner, bool& flag) : _owner(owner), _flag(flag) {
        _flag = true;
    }
    ~SavingGuard() {
        if (_owner) {
            _flag = false;
        }
    }
    SavingGuard(const SavingGuard&) = delete;
    SavingGuard& operator=(const SavingGuard&) = delete;

private:
    QPointer<QuickBarcodeAssignController> _owner;
    // Refers to a member of the owner, so it dangles once the owner is destroyed; the destructor
    // tests _owner before writing to it.
    bool& _flag;
};

}  // namespace

QuickBarcodeAssignController::QuickBarcodeAssignController(ProductList missing, ProductList known,
                                                           QuickBarcodeAssignPorts ports,
                                                           QObject* parent)
    : QObject(parent), _state(std::move(missing), std::move(known)), _ports(std::move(ports)) {}

void QuickBarcodeAssignController::chooseCategory(std::string category) {
    _state.chooseCategory(std::move(category));
    emit changed();
    emit focusBarcode();
}

void QuickBarcodeAssignController::searchChanged(std::string text) {
    // A field that takes over searchText() after searchTextReset() can report that same text back;
    // it stops here without another changed().
    if (text == _state.searchText()) {
        return;
    }
    _state._handleSearchChanged(text);
    emit changed();
}

void QuickBarcodeAssignController::highlight(int index) {
    _state.highlight(index);
    emit changed();
    emit focusBarcode();
}

bool QuickBarcodeAssignController::handleKey(const QuickBarcodeKeyPress& press,
                                             const std::string& barcodeText) {
    switch (_state._handleSharedKey(press, barcodeText)) {
        case QuickBarcodeKeyAction::passOn:
            return false;
        case QuickBarcodeKeyAction::consumed:
            emit changed();
            emit highlightMoved();
            return true;
        case QuickBarcodeKeyAction::clearBarcode:
            emit clearBarcodeText();
            return true;
        case QuickBarcodeKeyAction::clearSearch:
            emit searchTextReset();
            emit changed();
            return true;
        case QuickBarcodeKeyAction::close:
            emit closeRequested();
            return true;
    }
    return false;
}

QCoro::Task<void> QuickBarcodeAssignController::_assignBarcode(std::string barcodeText) {
    // A scan that arrives during a save is dropped, not queued.
    if (_saving) {
        co_return;
    }
    QuickBarcodeAssignState::AssignStep step = _state.prepareAssign(barcodeText);
    if (!step.save) {
        if (_ports.showOverlayMessage) {
            _ports.showOverlayMessage(step.message);
        }
        if (step.selectBarcodeText) {
            emit selectBarcodeText();
        }
        co_return;
    }
    if (!_ports.upsertProduct) {
        co_return;
    }
    QPointer<QuickBarcodeAssignController> self(this);
    // Kept to compare after applySaved, so the field is reset only when the search text differs.
    const std::string searchBefore = _state.searchText();
    DashboardCommitResult result;
    {
        // The flag is set before changed(), so a view that refreshes on it sees canAssign() false.
        // The scope ends before the result is handled, so later signals find saving() false again.
        SavingGuard guard(this, _saving);
        emit changed();
        auto saving = _ports.upsertProduct(*step.save);
        result = co_await saving;
    }
    // The step and the result live in the coroutine, but _state, _ports and the signals belong to
    // the controller, so this test comes before their use.
    if (!self) {
        co_return;
    }
    if (!result.ok()) {
        // The scanned text stays for another try; the reason is shown here
        // too, so that it is seen over the dialog.
        if (!result.message.empty() && _ports.showOverlayMessage) {
            _ports.showOverlayMessage(result.message);
        }
        emit changed();
        co_return;
    }
    const QuickBarcodeAssignState::AfterSave after = _state.applySaved(*step.save);
    emit clearBarcodeText();
    if (_state.searchText() != searchBefore) {
        emit searchTextReset();
    }
    emit changed();
    // A closing dialog gets neither the message nor the focus request.
    if (after.closes) {
        emit closeRequested();
        co_return;
    }
    if (_ports.showOverlayMessage) {
        _ports.showOverlayMessage(after.message);
    }
    emit focusBarcode();
}

}  // namespace lumbrisk
