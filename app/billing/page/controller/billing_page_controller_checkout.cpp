// The Billing page's key map, and BillingPageController's keys and guarded
// checkout actions.
#include "billing/page/controller/billing_page_controller.h"

#include <QPointer>

#include "async/detach.h"
#include "dashboard/core/business_presets.h"

namespace lumbrisk {

// Maps key presses to billing intents and carries out intents and checkout buttons for the
// selected slot, where -1 is the purchase draft, 0 the transfer draft and other slots are bills.
// runIntent either acts directly or sends a checkout action on; runCheckoutButton does the same
// for buttons. Both may stop at a guide entry first, then meet in _guardedBillAction, which waits
// its turn while the add queue is locked. _runBillAction then checks slot and draft and calls the
// port's hook chosen by _actionHook.
std::optional<BillingIntent> billingIntentForKey(int key, Qt::KeyboardModifiers modifiers) {
    // Other modifier bits are dropped because the tests below compare for equality. Qt marks the
    // numeric pad's Enter with KeypadModifier, so without the mask Ctrl with that key would not
    // equal ControlModifier.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Function keys count only when pressed alone: Shift+F9 skips this block and ends as nullopt.
    // Enter alone falls to the default and gives no intent either.
    if (held == Qt::NoModifier) {
        switch (key) {
            case Qt::Key_F2:
                return BillingIntent::focusProduct;
            case Qt::Key_F4:
                return BillingIntent::addItem;
            case Qt::Key_F6:
                return BillingIntent::printToken;
            case Qt::Key_F7:
                return BillingIntent::printKot;
            case Qt::Key_F8:
                return BillingIntent::printEstimate;
            case Qt::Key_F9:
                return BillingIntent::savePaid;
            case Qt::Key_F10:
                return BillingIntent::saveCredit;
            case Qt::Key_F11:
                return BillingIntent::collect;
            default:
                return std::nullopt;
        }
    }
    if (held == Qt::AltModifier) {
        if (enter) {
            return BillingIntent::addItem;
        }
        if (key == Qt::Key_Up) {
            return BillingIntent::increaseQty;
        }
        if (key == Qt::Key_Down) {
            return BillingIntent::decreaseQty;
        }
    }
    if (held == Qt::ControlModifier && enter) {
        return BillingIntent::savePaid;
    }
    // The match is exact, so Ctrl+Shift+Enter was not taken as savePaid by the Ctrl test above,
    // and the order of the two tests does not matter.
    if (held == (Qt::ControlModifier | Qt::ShiftModifier) && enter) {
        return BillingIntent::saveCredit;
    }
    return std::nullopt;
}

// With the queue free, the action has run by the time this returns; with it locked, this returns
// first and the action follows later. Callers therefore cannot take the return as a sign that the
// bill was handled.
void BillingPageController::_guardedBillAction(BillingCheckoutAction action) {
    if (_addQueue->isLocked()) {
        // Scans entered before the key land first: the action works on the
        // bill they make.
        detach(_billActionInTurn(action));
        return;
    }
    _runBillAction(action);
}

QCoro::Task<void> BillingPageController::_billActionInTurn(BillingCheckoutAction action) {
    QPointer<BillingPageController> self(this);
    // Read before the wait, to be compared after it. If F9 is pressed on slot 3 and slot 4 is
    // selected when the turn comes, nothing runs, so slot 4's bill is not saved by mistake.
    const std::int64_t slot = selectedSlot();
    // A reference of its own keeps the lock alive if the controller is destroyed during the wait;
    // self is tested before any member is used again.
    const std::shared_ptr<AsyncLock> queue = _addQueue;
    auto turn = queue->lock();
    const AsyncLock::Guard guard = co_await turn;
    // A key meant for the slot the cashier has left since does nothing.
    if (self && selectedSlot() == slot) {
        // Calls the action itself and not _guardedBillAction, which would find the queue locked by
        // this very turn and queue the action again.
        _runBillAction(action);
    }
}

// The checks are made when the action runs, not when the key was pressed, so a queued action sees
// the draft with the scans that landed before it. Every refusal shows a message and leaves the
// hook uncalled.
void BillingPageController::_runBillAction(BillingCheckoutAction action) {
    const std::int64_t slot = selectedSlot();
    if (slot == -1) {
        _overlay("Use Save Purchase in purchase mode.");
        return;
    }
    // The action's kind must agree with the slot: paid on slot 0 compares true with false and is
    // refused, as is transferSave on slot 5 (false with true). Paid on slot 5 and transferSave on
    // slot 0 pass.
    const bool transferAction = action == BillingCheckoutAction::transferPrintOnly ||
                                action == BillingCheckoutAction::transferSave ||
                                action == BillingCheckoutAction::transferSaveAndPrint;
    // Bill actions never run on the transfer draft, nor transfer actions on a bill.
    if ((slot == 0) != transferAction) {
        _overlay("Select a " + BusinessPresets::_businessPresetSlotTerm(_port.businessPreset()) +
                 " first.");
        return;
    }
    const BillDraft* draft = _port.drafts().find(slot);
    // A slot without a draft is treated like one with an empty draft.
    if (!draft || draft->isEmpty()) {
        _overlay("Add at least one item first.");
        return;
    }
    // A hook the port left unset makes the action end here without a message.
    if (const auto& hook = _actionHook(action)) {
        hook();
    }
}

const std::function<void()>& BillingPageController::_actionHook(
    BillingCheckoutAction action) const {
    switch (action) {
        case BillingCheckoutAction::paid:
            return _port.paid;
        case BillingCheckoutAction::credit:
            return _port.credit;
        case BillingCheckoutAction::estimate:
            return _port.estimate;
        case BillingCheckoutAction::token:
            return _port.token;
        case BillingCheckoutAction::kot:
            return _port.kot;
        case BillingCheckoutAction::shift:
            return _port.shift;
        case BillingCheckoutAction::merge:
            return _port.merge;
        case BillingCheckoutAction::transferPrintOnly:
            return _port.transferPrintOnly;
        case BillingCheckoutAction::transferSave:
            return _port.transferSave;
        case BillingCheckoutAction::transferSaveAndPrint:
            return _port.transferSaveAndPrint;
    }
    // Reached only by a value that has no case above. A new action needs its own case, or it would
    // be given the paid hook.
    return _port.paid;
}

void BillingPageController::runIntent(BillingIntent intent) {
    const bool purchase = selectedSlot() == -1;
    // The guide entry is asked for before the queue, so when it is shown nothing is left waiting
    // to run later.
    const auto checkout = [this](BillingCheckoutAction action) {
        if (!_guide(keyGuide(action))) {
            _guardedBillAction(action);
        }
    };
    // The transfer draft gets the first say. Saving and printing intents are settled there; focus,
    // add, quantity and collect come back as false and share the switch below.
    if (selectedSlot() == 0 && _runTransferIntent(intent)) {
        return;
    }
    switch (intent) {
        case BillingIntent::focusProduct:
            emit focusProductRequested(true);
            return;
        case BillingIntent::addItem:
            addItem();
            return;
        case BillingIntent::increaseQty:
            changeQuantity(1);
            return;
        case BillingIntent::decreaseQty:
            changeQuantity(-1);
            return;
        case BillingIntent::printToken:
            purchase ? _overlay("Token is not used in purchase mode.")
                     : checkout(BillingCheckoutAction::token);
            return;
        case BillingIntent::printKot:
            purchase ? _overlay("KOT is not used in purchase mode.")
                     : checkout(BillingCheckoutAction::kot);
            return;
        case BillingIntent::printEstimate:
            purchase ? _overlay("Use Save Purchase in purchase mode.")
                     : checkout(BillingCheckoutAction::estimate);
            return;
        case BillingIntent::savePaid:
            if (purchase) {
                savePurchaseDraft();
            } else {
                checkout(BillingCheckoutAction::paid);
            }
            return;
        case BillingIntent::saveCredit:
            if (purchase) {
                // The credit keys choose credit first, whatever the save says.
                _purchaseDetails.paymentMode = "credit";
                // The save is passed no payment mode, so the mode is set in _purchaseDetails
                // beforehand, and listeners are told of it before the save starts.
                emit changed();
                savePurchaseDraft();
            } else {
                checkout(BillingCheckoutAction::credit);
            }
            return;
        case BillingIntent::collect:
            // Collect calls the port directly: it has no guide entry here, does not wait for the
            // add queue and does not need items in the draft.
            if (purchase) {
                _overlay("Collections are not used in purchase mode.");
            } else if (_port.collect) {
                _port.collect();
            }
            return;
    }
}

// True means the intent is settled, even if only by a message; false hands it back to runIntent.
// The save keys go through runCheckoutButton because buttonGuide has the transfer entries, while
// keyGuide would answer them with the paid text.
bool BillingPageController::_runTransferIntent(BillingIntent intent) {
    // The transfer draft is saved by the keys that save a bill; the bill's
    // print keys say what the transfer offers instead.
    const std::string label = BusinessPresets::_businessPresetTransferLabel(_port.businessPreset());
    switch (intent) {
        case BillingIntent::savePaid:
            runCheckoutButton(BillingCheckoutAction::transferSave);
            return true;
        case BillingIntent::saveCredit:
            runCheckoutButton(BillingCheckoutAction::transferSaveAndPrint);
            return true;
        case BillingIntent::printToken:
            _overlay("Token is not used in " + label + ".");
            return true;
        case BillingIntent::printKot:
            _overlay("KOT is not used in " + label + ".");
            return true;
        case BillingIntent::printEstimate:
            _overlay("Use Print Only to print the " + label + " draft.");
            return true;
        default:
            return false;
    }
}

// For token and KOT the condition fails before _guide is called, so guide mode does not hold them
// back here.
void BillingPageController::runCheckoutButton(BillingCheckoutAction action) {
    // Token and KOT buttons show their own guide entries in the bar.
    if (action != BillingCheckoutAction::token && action != BillingCheckoutAction::kot &&
        _guide(buttonGuide(action))) {
        return;
    }
    _guardedBillAction(action);
}

void BillingPageController::openCameraScanner() {
    if (_guide({"Camera Scanner",
                "Opens the phone camera for repeat product barcode scans.",
                {"The scanned barcode is matched with saved product barcodes.",
                 "Matching products are added to the bill while the camera stays open.",
                 "Unknown barcodes stay in the field so you can create or correct the "
                 "product."}})) {
        return;
    }
    // No scan is started on this path; the method ends with the message.
    _overlay(
        "Camera barcode scanning is Android-only in this build. On PC, use a USB/Bluetooth HID "
        "barcode scanner or type the barcode.");
}

}  // namespace lumbrisk
