// The dashboard controller's open bills by slot: the slot chosen, line
// changes and discounts, clearing, merging and shifting, and the kitchen KOT
// cancel logs.
#include "dashboard/controller/billing_dashboard_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "async/object_awaiters.h"
#include "core/money.h"
#include "core/text.h"
#include "dashboard/controller/billing_dashboard_controller_busy_flag.h"
#include "dashboard/controller/dashboard_record_commons.h"
#include "dashboard/core/business_presets.h"
#include "rules/dashboard_helpers.h"
#include "store/persistence/billing_draft_addition.h"

namespace lumbrisk {

using dashboard_records::logFailure;

namespace {

// Changes the open bills, one draft per slot in _drafts, and has each change stored. Added lines,
// quantity changes and item discounts go through _runLineMutation, which hands the persistence
// queue callbacks to read, build, store and install the draft. Bill discounts, clearing, merging
// and shifting change _drafts directly, redraw and then persist. _isMutatingDraft, _isSavingBill
// and _isSavingGtc keep line changes from overlapping with each other or with a save. Lowering a
// kitchen line also produces a cancel log, committed together with the drafts.
constexpr const char* kBillChangedText = "The bill changed. Please reopen the item discount.";
constexpr const char* kDiscountNotSavedText =
    "Discount not saved. Your bill is unchanged. Please reopen the item and retry.";

// The dashboard went away while a write waited for its turn.
class DashboardClosed : public std::exception {
public:
    const char* what() const noexcept override { return "The dashboard was closed."; }
};

// Empty drafts are left out, so the slot picker gets totals just for slots with an active bill.
std::vector<std::pair<std::int64_t, double>> draftTotals(const BillDrafts& drafts) {
    std::vector<std::pair<std::int64_t, double>> totals;
    for (const auto& [slot, draft] : drafts) {
        if (!draft.isEmpty()) {
            totals.emplace_back(slot, draft.total());
        }
    }
    return totals;
}

}  // namespace

// Adds an empty draft when the slot has none, so even a lookup through here changes the map. Code
// that must only look uses _drafts.find instead.
BillDraft& BillingDashboardController::_draftFor(std::int64_t slot) {
    if (BillDraft* draft = _drafts.find(slot)) {
        return *draft;
    }
    return _drafts.set(slot, BillDraft(slot));
}

std::string BillingDashboardController::_slotLabel(std::int64_t slot) const {
    return SlotLayout::_slotLabelFor(slot, _slotNames, _businessPreset);
}

// The transfer slot alone needs a permission; on refusal the earlier selection stays.
QCoro::Task<void> BillingDashboardController::_selectSlot(std::int64_t slot) {
    QPointer<BillingDashboardController> self(this);
    if (slot == SlotLayout::kTransferSlot) {
        auto asking = _requireStaffPermission(
            std::string(BillingStaffPermission::useGtc),
            "use " + BusinessPresets::_businessPresetTransferLabel(_businessPreset));
        const bool allowed = co_await asking;
        if (!allowed) {
            co_return;
        }
    }
    if (!self) {
        co_return;
    }
    _selectedSlot = slot;
    _rebuild();
}

// The common path for line changes. The build callback receives the slot's current draft, or null
// when there is none, and returns the new one; it may throw to stop the change. The callers must
// test the busy flags before calling, because this method raises _isMutatingDraft itself.
QCoro::Task<void> BillingDashboardController::_runLineMutation(
    std::int64_t slot, std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> build,
    RecordList<BillingKotCancelLog> logs, bool removeWhenEmpty) {
    QPointer<BillingDashboardController> self(this);
    // A shared reference of its own keeps the queue alive if the controller is destroyed while the
    // mutation waits.
    const std::shared_ptr<BillingPersistenceQueue> queue = _persistenceQueue;
    BusyFlag mutating(this, &BillingDashboardController::_isMutatingDraft);

    // Reads the drafts when the callback runs, not when the change is requested, so changes made
    // during a wait are included. It throws when the controller is gone, since an empty list would
    // look like having no open bills.
    std::function<RecordList<BillingDraft>()> readDrafts = [self]() {
        if (!self) {
            throw DashboardClosed();
        }
        RecordList<BillingDraft> current;
        for (const auto& [number, draft] : self->_drafts) {
            current.push_back(std::make_shared<const BillingDraft>(draft.toStoredDraft()));
        }
        return current;
    };
    std::function<QCoro::Task<void>(RecordList<BillingDraft>)> persist =
        [self, logs](RecordList<BillingDraft> drafts) {
            if (!self) {
                throw DashboardClosed();
            }
            // Drafts without lines are dropped here, so a slot that lost its last line is missing
            // from the committed list. The cancel logs go into the same commit as the drafts they
            // explain.
            RecordList<BillingDraft> withLines;
            for (auto& draft : drafts) {
                if (draft && !draft->items.empty()) {
                    withLines.push_back(std::move(draft));
                }
            }
            return self->_commitDrafts(std::move(withLines), logs);
        };
    // Puts the draft into memory and redraws. With removeWhenEmpty an emptied draft takes its slot
    // entry with it; otherwise the empty entry stays. If the controller is gone there is nothing
    // left to update, so this returns instead of throwing.
    std::function<void(std::shared_ptr<const BillingDraft>)> install =
        [self, slot, removeWhenEmpty](std::shared_ptr<const BillingDraft> stored) {
            if (!self) {
                return;
            }
            BillDraft draft = BillDraft::fromStoredDraft(*stored, true);
            if (removeWhenEmpty && draft.isEmpty()) {
                self->_drafts.erase(slot);
            } else {
                self->_drafts.set(slot, std::move(draft));
            }
            self->_rebuild();
        };
    auto mutation =
        commitBillingDraftAddition(*queue, slot, std::move(readDrafts), std::move(build),
                                   std::move(persist), std::move(install));
    // Only the closing of the dashboard ends quietly. Other exceptions, such as a store conflict,
    // reach the caller, which _editSelectedItemDiscount relies on for its message.
    try {
        co_await mutation;
    } catch (const DashboardClosed&) {
        co_return;
    }
}

// The slot is read at the call, so a later change of selection does not send the line elsewhere.
QCoro::Task<void> BillingDashboardController::_addItemToSelectedSlot(BillItemRef line,
                                                                     std::string source) {
    return _addItemToSlot(_selectedSlot, std::move(line), std::move(source));
}

// Refuses with a conflict while another change or a save is running, rather than waiting. The
// exception surfaces when the task is awaited. A caller that wants to wait can await
// _draftChangesEnded first.
QCoro::Task<void> BillingDashboardController::_addItemToSlot(std::int64_t slot, BillItemRef line,
                                                             std::string source) {
    if (_isMutatingDraft || _isSavingBill || _isSavingGtc) {
        throw BillingStoreConflictException();
    }
    std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> build =
        [line, source, slot](std::shared_ptr<const BillingDraft> current) {
            // The first line of a slot starts a new draft; later ones extend the current draft.
            BillDraft draft =
                current ? BillDraft::fromStoredDraft(*current, true) : BillDraft(slot);
            draft.addItem(line, source);
            return draft.toStoredDraft();
        };
    auto mutation = _runLineMutation(slot, std::move(build), {}, false);
    co_await mutation;
}

QCoro::Task<void> BillingDashboardController::_draftChangesEnded() {
    QPointer<BillingDashboardController> self(this);
    // The changed signal also comes from redraws that clear no flag, and another change may begin
    // before this resumes, so the flags are tested again after each signal. Destruction of the
    // controller ends the loop as well.
    while (self && (self->_isSavingBill || self->_isSavingGtc || self->_isMutatingDraft)) {
        // Every flag is cleared with a redraw.
        auto changing = signalOrDestroyed(self.data(), &BillingDashboardController::changed);
        co_await changing;
    }
}

QCoro::Task<void> BillingDashboardController::_changeSelectedSlotItemQuantity(std::int64_t index,
                                                                              std::int64_t delta) {
    return _changeSlotItemQuantity(_selectedSlot, index, delta);
}

// Throws a conflict when busy, but does nothing for a missing draft, an index out of range or a
// delta of 0. The cancel log is built from the line as it is now, and the build callback later
// makes sure that this is still the line being changed.
QCoro::Task<void> BillingDashboardController::_changeSlotItemQuantity(std::int64_t slot,
                                                                      std::int64_t index,
                                                                      std::int64_t delta) {
    if (_isMutatingDraft || _isSavingBill || _isSavingGtc) {
        throw BillingStoreConflictException();
    }
    const BillDraft* draft = _drafts.find(slot);
    if (!draft) {
        co_return;
    }
    BillItemRef line;
    if (index >= 0 && static_cast<std::size_t>(index) < draft->items().size()) {
        line = draft->items()[static_cast<std::size_t>(index)];
    }
    RecordList<BillingKotCancelLog> logs;
    if (line && delta < 0) {
        // Taking more than there is counts as taking all: quantity 3 with delta -5 gives 0, so the
        // log never reports more than the line held.
        const std::int64_t next =
            std::clamp<std::int64_t>(line->quantity() + delta, 0, line->quantity());
        if (auto log = _buildKitchenKotCancelLog(*line, next)) {
            // The log builder fills in the selected slot, which need not be the slot changed here.
            log->slotNumber = slot;
            logs.push_back(std::make_shared<const BillingKotCancelLog>(std::move(*log)));
        }
    }
    if (!line || delta == 0) {
        co_return;
    }
    QPointer<BillingDashboardController> self(this);
    std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> build =
        [self, slot, index, delta, line](std::shared_ptr<const BillingDraft> current) {
            const BillDraft* live = self ? self->_drafts.find(slot) : nullptr;
            // The very line the change started from, or nothing is written.
            if (!current || !live || static_cast<std::size_t>(index) >= live->items().size() ||
                live->items()[static_cast<std::size_t>(index)] != line) {
                throw BillingStoreConflictException();
            }
            BillDraft draft = BillDraft::fromStoredDraft(*current, true);
            draft.changeQuantity(index, delta);
            return draft.toStoredDraft();
        };
    // Passing true removes the slot's entry once its last line is gone.
    auto mutation = _runLineMutation(slot, std::move(build), std::move(logs), true);
    co_await mutation;
}

// Asks for the discount permission, then the closed-day unlock, then the new discount, and only
// then writes. Slot and line are captured before the first prompt, because selection and bill can
// change during any of them. Being busy at the start returns silently; being busy after the dialog
// shows a message, since an answer would otherwise be lost unnoticed.
QCoro::Task<void> BillingDashboardController::_editSelectedItemDiscount(std::int64_t index) {
    if (_isMutatingDraft || _isSavingBill || _isSavingGtc) {
        co_return;
    }
    const std::int64_t slot = _selectedSlot;
    const BillDraft* draft = _drafts.find(slot);
    if (!draft || index < 0 || static_cast<std::size_t>(index) >= draft->items().size()) {
        co_return;
    }
    const BillItemRef line = draft->items()[static_cast<std::size_t>(index)];
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;

    auto permission = _requireStaffPermission(std::string(BillingStaffPermission::applyDiscount),
                                              "change item discount");
    if (!co_await permission || !self) {
        co_return;
    }
    auto closedDay = _requireClosedDayUnlock(_activeBillingDate, "change item discount");
    if (!co_await closedDay || !self) {
        co_return;
    }
    // The dialog gets the line's amount before its discount, so 3 pieces at 40 are sent as 120
    // along with the present discount.
    ItemDiscountRequest request{line->productName(),
                                static_cast<double>(line->quantity()) * line->rate(),
                                line->lineDiscountType(), line->lineDiscountValue()};
    auto asking = ui.editItemDiscount(std::move(request));
    const std::optional<ItemDiscountAnswer> answer = co_await asking;
    if (!answer || !self) {
        co_return;
    }
    if (_selectedSlot != slot || _isMutatingDraft || _isSavingBill || _isSavingGtc) {
        ui.showOverlayMessage(kBillChangedText);
        co_return;
    }
    const ItemDiscountAnswer chosen = *answer;
    std::function<BillingDraft(std::shared_ptr<const BillingDraft>)> build =
        [self, slot, index, line, chosen](std::shared_ptr<const BillingDraft> current) {
            const BillDraft* live = self ? self->_drafts.find(slot) : nullptr;
            if (!current || !live || static_cast<std::size_t>(index) >= live->items().size() ||
                live->items()[static_cast<std::size_t>(index)] != line) {
                throw BillingStoreConflictException();
            }
            BillDraft rebuilt = BillDraft::fromStoredDraft(*current, true);
            const BillItemRef item = rebuilt.items()[static_cast<std::size_t>(index)];
            // A percentage may reach 100 and an amount the full line: for 3 pieces at 40, 120 is
            // accepted and 121 refused. The limit comes from the rebuilt item, not from the value
            // sent to the dialog.
            const double limit = chosen.discountType == "percent"
                                     ? 100.0
                                     : r2(static_cast<double>(item->quantity()) * item->rate());
            const bool knownType =
                chosen.discountType == "percent" || chosen.discountType == "amount";
            // The finite test is needed because NaN would pass both range comparisons. An unknown
            // type is given the amount limit above but is refused here.
            if (!std::isfinite(chosen.discountValue) || chosen.discountValue < 0 ||
                chosen.discountValue > limit || !knownType) {
                throw std::invalid_argument("Invalid item discount");
            }
            BillItemChanges changes;
            changes.lineDiscountType = chosen.discountType;
            changes.lineDiscountValue = chosen.discountValue;
            rebuilt.setItem(index, item->copyWith(changes));
            // An estimate printed earlier shows the old amount, so its mark is cleared along with
            // the change.
            rebuilt.setEstimatePrinted(false);
            return rebuilt.toStoredDraft();
        };
    bool failed = false;
    // A conflict, a refused value and a failed write all end in one log entry and one message;
    // none of them reaches the caller. A closed dashboard does not count as a failure, because
    // _runLineMutation returns normally then.
    try {
        auto mutation = _runLineMutation(slot, std::move(build), {}, false);
        co_await mutation;
    } catch (...) {
        failed = true;
        logFailure("item discount not saved", std::current_exception());
    }
    if (failed && self) {
        ui.showOverlayMessage(kDiscountNotSavedText);
    }
}

QCoro::Task<void> BillingDashboardController::_updateSelectedSlotDiscount(std::string discountType,
                                                                          double discountValue) {
    QPointer<BillingDashboardController> self(this);
    // Each call takes a number. If call 7 waits for the PIN while call 8 sets the discount to 0,
    // call 7 resumes, sees 8 and stops.
    const std::uint64_t edit = ++_discountEdits;
    // A value of 0 or less needs no permission, so a discount can be taken off without a PIN.
    if (discountValue > 0) {
        auto asking = _requireStaffPermission(std::string(BillingStaffPermission::applyDiscount),
                                              "apply discount");
        // The field changed again while the PIN was asked (a scanned code's
        // digit taken back as the code was refused there): the later value
        // is the field's.
        if (!co_await asking || !self || edit != _discountEdits) {
            co_return;
        }
    }
    // Unlike an item discount, this changes memory and redraws before the write is started.
    _draftFor(_selectedSlot).setDiscount(discountType, discountValue);
    _rebuild();
    auto writing = _persistDraftsShowingFailure();
    co_await writing;
}

// A slot without a draft causes neither a redraw nor a write.
QCoro::Task<void> BillingDashboardController::_clearDraftSlot(std::int64_t slot) {
    if (!_drafts.erase(slot)) {
        co_return;
    }
    _rebuild();
    auto writing = _persistDraftsShowingFailure();
    co_await writing;
}

// Returns nullopt when the selected bill is empty, when no target is chosen and when the
// controller is destroyed meanwhile. A value therefore also tells the callers that the controller
// was still there when the dialog ended, so they test just the result before using members.
QCoro::Task<std::optional<std::int64_t>> BillingDashboardController::_pickTargetForSelectedSlot(
    std::string title, bool merging) {
    QPointer<BillingDashboardController> self(this);
    const BillDraft* found = _drafts.find(_selectedSlot);
    if (!found || found->isEmpty()) {
        _ports.ui.showSnackBar("Selected " +
                               BusinessPresets::_businessPresetSlotTerm(_businessPreset) +
                               " has no active bill.");
        co_return std::nullopt;
    }
    SlotTargetRequest request{std::move(title),     _slotCount, _selectedSlot,  _slotNames,
                              draftTotals(_drafts), merging,    _businessPreset};
    auto picking = _ports.ui.pickSlotTarget(std::move(request));
    const std::optional<std::int64_t> chosen = co_await picking;
    if (!self) {
        co_return std::nullopt;
    }
    co_return chosen;
}

// Moves the lines of the selected bill into the chosen one, then empties the source slot and
// selects the target. The source slot is fixed before the dialogs, so a change of selection
// meanwhile does not alter what is merged.
QCoro::Task<void> BillingDashboardController::_mergeSelectedSlot() {
    QPointer<BillingDashboardController> self(this);
    DashboardUiPort& ui = _ports.ui;
    const std::int64_t sourceSlot = _selectedSlot;
    auto picking = _pickTargetForSelectedSlot("Merge " + _slotLabel(sourceSlot) + " into", true);
    const std::optional<std::int64_t> chosen = co_await picking;
    if (!chosen) {
        co_return;
    }
    ConfirmRequest confirm{"Confirm merge",
                           "Merge " + _slotLabel(sourceSlot) + " into " + _slotLabel(*chosen) +
                               "? The selected slot will become empty.",
                           "Cancel", "Merge"};
    auto confirming = ui.confirm(std::move(confirm));
    const bool merge = co_await confirming;
    if (!merge || !self) {
        co_return;
    }
    // The bill may have changed while the dialogs were open.
    const BillDraft* current = _drafts.find(sourceSlot);
    // Merging a slot into itself must stop here, as the erase below would delete the whole bill.
    if (!current || current->isEmpty() || *chosen == sourceSlot) {
        co_return;
    }
    // A copy is needed because _draftFor may add an entry to _drafts, after which the pointer from
    // find can no longer be relied on.
    const BillDraft source = *current;
    BillDraft& target = _draftFor(*chosen);
    for (const BillItemRef& line : source.items()) {
        target.mergeItem(line);
    }
    // The target's own discount wins: 10 on the target and 5 on the source leave 10, while 0 and 5
    // give 5 with the source's type. The tip follows the same rule, and the two are not added up.
    if (!(target.discountValue() > 0) && source.discountValue() > 0) {
        target.setDiscount(source.discountType(), source.discountValue());
    }
    if (!(target.waiterTip() > 0) && source.waiterTip() > 0) {
        target.setWaiterTip(source.waiterTip());
    }
    _drafts.erase(sourceSlot);
    _selectedSlot = *chosen;
    _rebuild();
    auto writing = _persistDraftsShowingFailure();
    co_await writing;
}

QCoro::Task<void> BillingDashboardController::_shiftSelectedSlot() {
    const std::int64_t sourceSlot = _selectedSlot;
    auto picking = _pickTargetForSelectedSlot("Shift " + _slotLabel(sourceSlot), false);
    const std::optional<std::int64_t> chosen = co_await picking;
    if (!chosen) {
        co_return;
    }
    // The set below replaces the target's draft, so a target with an active bill is refused and
    // pointed to merging. An empty draft there may be overwritten.
    if (const BillDraft* target = _drafts.find(*chosen); target && !target->isEmpty()) {
        _ports.ui.showSnackBar("Use Merge for an active target " +
                               BusinessPresets::_businessPresetSlotTerm(_businessPreset) + ".");
        co_return;
    }
    const BillDraft* current = _drafts.find(sourceSlot);
    if (!current || current->isEmpty() || *chosen == sourceSlot) {
        co_return;
    }
    // The moved draft is complete before _drafts changes, so current is not read after the set.
    // The earlier check for equal slots matters too: the erase would otherwise remove what was
    // just set.
    BillDraft moved = current->copyForSlot(*chosen);
    moved.setEstimatePrinted(false);
    _drafts.set(*chosen, std::move(moved));
    _drafts.erase(sourceSlot);
    _selectedSlot = *chosen;
    _rebuild();
    auto writing = _persistDraftsShowingFailure();
    co_await writing;
}

// Splits a reduction into units already printed and units not yet printed, taking the unprinted
// ones away first. With quantity 5, printed 3 and new quantity 1, printedKept is 1 and
// unprintedKept 0, so 2 generated and 2 not generated make 4. With new quantity 4 only one
// unprinted unit goes. The line's quantity must not be negative, since std::clamp needs its low
// bound at or below its high one.
std::optional<BillingKotCancelLog> BillingDashboardController::_buildKitchenKotCancelLog(
    const BillItem& line, std::int64_t newQuantity) {
    if (!_isKitchenKotItem(line)) {
        return std::nullopt;
    }
    const std::int64_t previous = line.quantity();
    const std::int64_t next = std::clamp<std::int64_t>(newQuantity, 0, previous);
    const std::int64_t printedBefore =
        std::clamp<std::int64_t>(line.kotPrintedQuantity(), 0, previous);
    const std::int64_t printedKept = std::clamp<std::int64_t>(printedBefore, 0, next);
    const std::int64_t unprintedBefore =
        std::clamp<std::int64_t>(previous - printedBefore, 0, previous);
    const std::int64_t unprintedKept = std::clamp<std::int64_t>(next - printedKept, 0, next);
    const std::int64_t generated = printedBefore - printedKept;
    const std::int64_t notGenerated = unprintedBefore - unprintedKept;
    const std::int64_t quantity = generated + notGenerated;
    // A new quantity equal to or above the old one is clamped to the old one and gives 0, so
    // increases leave no log.
    if (quantity <= 0) {
        return std::nullopt;
    }
    BillingKotCancelLog log;
    log.id = _ports.store.newId();
    // The log carries the active billing date with the present time of day, so it belongs to the
    // same business day as the bill.
    log.time = _activeDateTimeNow();
    log.slotNumber = _selectedSlot;
    log.productName = line.productName();
    log.unit = line.unit();
    log.kotType = line.kotType();
    log.quantity = quantity;
    log.generatedQuantity = generated;
    log.notGeneratedQuantity = notGenerated;
    log.previousQuantity = previous;
    log.newQuantity = next;
    return log;
}

// Case and surrounding spaces do not matter, so " Kitchen " counts, but only when KOT is enabled
// for the line.
bool BillingDashboardController::_isKitchenKotItem(const BillItem& line) {
    return line.kotEnabled() && toLower(trim(line.kotType())) == "kitchen";
}

}  // namespace lumbrisk
