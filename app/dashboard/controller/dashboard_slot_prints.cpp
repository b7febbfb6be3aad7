/*
 * Prints KOTs, billing tokens and estimates from the selected slot's draft, and duplicates of
 * saved bills. A pending print collects its lines, hands a job to _withPrintProgress, and after
 * the printer's answer marks the draft and writes it. Other code runs during each co_await, so
 * drafts are looked up again afterwards and a QPointer tells whether this object still exists.
 * Jobs capture copies instead of reaching into the dashboard later. The public entry points wrap
 * their work in _reportingFailure, which turns exceptions into a log line and an overlay message.
 */
#include "dashboard/controller/dashboard_slot_prints.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <memory>

#include "async/detach.h"
#include "core/log.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_record_commons.h"
#include "dashboard/core/business_presets.h"
#include "dashboard/core/dashboard_slot_print_rules.h"
#include "printing/core/billing_document_lines.h"
#include "tokens/storage/token_store_service.h"

namespace lumbrisk {

using dashboard_records::errorText;
using dashboard_records::logFailure;

namespace {

// A job's answer when it does not reach the printer.
template <typename T>
QCoro::Task<T> answered(T value) {
    // The value is a by-value parameter and so lives in this coroutine's own frame. That lets the
    // jobs stay ordinary lambdas that return a task; a lambda that was itself a coroutine would
    // read its captures through the closure after suspending.
    co_return value;
}

}  // namespace

// ---- The program's services

std::optional<std::string> PrinterSlotPrintServices::selectedPrinterName() const {
    const auto& printer = _printer.selectedPrinter();
    // A selected printer without a name counts as none, so printerLabel falls back to "printer"
    // instead of leaving a gap in the progress message.
    if (!printer || printer->name.empty()) {
        return std::nullopt;
    }
    return printer->name;
}

bool PrinterSlotPrintServices::ensurePrinterAccess(PrintCallerContext& context) {
    return _printer.ensurePrinterAccess(context);
}

QCoro::Task<BillingKotPrintResult> PrinterSlotPrintServices::printBillingKot(
    PrintCallerContext& context, std::vector<BillingBillItem> lines, BillingPrintProfile profile,
    Timestamp time, std::string slotLabel, std::int64_t slotNumber) {
    // This wrapper is not a coroutine: it moves its arguments on and returns the service's task as
    // it is. The context goes along by reference, so the caller keeps it alive for as long as the
    // service uses it.
    return _printer.printBillingKot(context, std::move(lines), std::move(profile), time,
                                    std::move(slotLabel), slotNumber);
}

QCoro::Task<bool> PrinterSlotPrintServices::printToken(PrintCallerContext& context,
                                                       std::string itemName, std::int64_t quantity,
                                                       Timestamp time, std::string tokenId,
                                                       double amount,
                                                       std::optional<std::string> qrData,
                                                       BillingPrintProfile profile) {
    return _printer.printToken(context, std::move(itemName), quantity, time, std::move(tokenId),
                               amount, std::move(qrData), std::move(profile));
}

QCoro::Task<bool> PrinterSlotPrintServices::printMultiItemToken(PrintCallerContext& context,
                                                                std::vector<TokenItem> items,
                                                                Timestamp time, std::string tokenId,
                                                                std::optional<std::string> qrData,
                                                                BillingPrintProfile profile) {
    return _printer.printMultiItemToken(context, std::move(items), time, std::move(tokenId),
                                        std::move(qrData), std::move(profile));
}

QCoro::Task<bool> PrinterSlotPrintServices::printStatusBadge(PrintCallerContext& context,
                                                             std::string word) {
    return _printer.printStatusBadge(context, std::move(word));
}

QCoro::Task<bool> PrinterSlotPrintServices::printBillingReceipt(
    PrintCallerContext& context, BillingBill bill, BillingPrintProfile profile,
    std::string slotLabel, std::string title, std::optional<std::string> qrData) {
    return _printer.printBillingReceipt(context, std::move(bill), std::move(profile),
                                        std::move(slotLabel), std::move(title), std::move(qrData));
}

QCoro::Task<TokenStoreSnapshot> PrinterSlotPrintServices::loadTokenStore() {
    return _tokenStore.load();
}

QCoro::Task<void> PrinterSlotPrintServices::saveTokenStore(TokenStoreSnapshot snapshot) {
    return _tokenStore.save(std::move(snapshot));
}

// ---- Print progress

DashboardSlotPrints::DashboardSlotPrints(BillingDashboardController& dashboard,
                                         SlotPrintServices& services, SlotPrintUiPort& ui)
    : QObject(&dashboard), _dashboard(dashboard), _services(services), _ui(ui) {}

std::string DashboardSlotPrints::printerLabel() const {
    return _services.selectedPrinterName().value_or("printer");
}

void DashboardSlotPrints::showSnackBar(const std::string& text) {
    _dashboard._ports.ui.showSnackBar(text);
}

QCoro::Task<void> DashboardSlotPrints::_showPrintProgress(std::string message) {
    // A QCoro task runs at once up to its first suspension, so the flag is already set when this
    // call returns to its caller. A second press handled during the wait below then finds it true
    // in _pendingPrint.
    _printInProgress = true;
    _printProgressMessage = std::move(message);
    _dashboard._rebuild();
    // No member is touched after this wait, because the object may have been destroyed by the time
    // the coroutine resumes.
    co_await QCoro::sleepFor(kOverlayFrame);
}

void DashboardSlotPrints::_endPrintProgress() {
    // The message stays: the overlay fades out with it.
    _printInProgress = false;
    _dashboard._rebuild();
}

// ---- Shared steps

BillingBillItem DashboardSlotPrints::_kotLineFor(const BillItem& line) {
    // Builds a separate line for the ticket; it is never put back into the draft. The printed
    // counters can therefore start at 0 here, while the draft's own counters are changed by
    // _markSent alone.
    BillingBillItem item;
    item.productId = line.productId();
    item.stockSourceProductId = line.fields().stockSourceProductId;
    item.stockDeductionPerUnit = line.fields().stockDeductionPerUnit;
    item.productName = line.productName();
    item.category = line.category();
    item.unit = line.unit();
    item.rate = line.rate();
    item.kotEnabled = line.kotEnabled();
    item.kotType = line.kotType();
    item.quantity = static_cast<double>(line.kotPendingQuantity());
    item.lineDiscountType = "amount";
    item.lineDiscountValue = 0;
    item.tokenEnabled = false;
    item.kotPrintedQuantity = 0;
    item.tokenPrintedQuantity = 0;
    item.hsnCode.clear();
    item.taxCategory = "none";
    item.taxRate = 0;
    item.cessRate = 0;
    item.taxIncluded = true;
    return item;
}

TokenItem DashboardSlotPrints::_tokenItemFor(const BillItem& line) {
    // The third field is the amount for the whole pending quantity, not the unit rate: 3 pending
    // at a rate of 40 gives 120. _token passes it on as the amount of a single-item token.
    const std::int64_t quantity = line.tokenPendingQuantity();
    return TokenItem{line.productName(), quantity, line.rate() * static_cast<double>(quantity),
                     false};
}

std::optional<std::int64_t> DashboardSlotPrints::_startSlotPrint(const char* emptyText) {
    // The slot number is copied once and returned, so the later steps of a print stay with this
    // slot even if another one is selected meanwhile.
    const std::int64_t slot = _dashboard._selectedSlot;
    // A refused slot ends the print without a message from here; the text is shown just for a
    // missing or empty draft.
    if (!_dashboard._billActionSlotAllowed(slot)) {
        return std::nullopt;
    }
    const BillDraft* draft = _dashboard._drafts.find(slot);
    if (!draft || draft->isEmpty()) {
        _dashboard._ports.ui.showSnackBar(emptyText);
        return std::nullopt;
    }
    return slot;
}

std::optional<DashboardSlotPrints::PendingPrint> DashboardSlotPrints::_pendingPrint(
    Mark mark, const char* emptyText, const char* noneText) {
    // A second press while the printer runs would send the same lines again.
    if (_printInProgress) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> slot = _startSlotPrint(emptyText);
    if (!slot) {
        return std::nullopt;
    }
    // _startSlotPrint has just found this draft and nothing suspends in between, so the lookup is
    // dereferenced without a check.
    const BillDraft& draft = *_dashboard._drafts.find(*slot);
    PendingPrint print{*slot,
                       mark == Mark::kot ? draft.pendingKotItems() : draft.pendingTokenItems(),
                       _dashboard._slotLabel(*slot),
                       {}};
    if (print.pending.empty()) {
        _dashboard._ports.ui.showSnackBar(noneText);
        return std::nullopt;
    }
    // The record keeps the line's full quantity, not the pending part, because _markSent uses it
    // as the new printed total. A line of 5 with 2 already printed is stored as 5, not 3. The
    // index is a second way to find the line if it is replaced while the printer runs.
    const auto& items = draft.items();
    for (const BillItemRef& line : print.pending) {
        const auto at = std::find(items.begin(), items.end(), line);
        print.sent.push_back(
            {line, static_cast<std::size_t>(at - items.begin()), line->quantity()});
    }
    return print;
}

bool DashboardSlotPrints::_markSent(std::int64_t slot, const std::vector<SentLine>& sent,
                                    Mark mark) {
    BillDraft* draft = _dashboard._drafts.find(slot);
    // The draft can be gone by the time the printer answers. There is nothing left to mark then,
    // and false tells the caller that no write is needed.
    if (!draft) {
        return false;
    }
    bool changed = false;
    for (const SentLine& printed : sent) {
        // The very line, else the line now at its place when it is still
        // the same product (its quantity changed while the printer ran).
        const auto& items = draft->items();
        auto at = std::find(items.begin(), items.end(), printed.line);
        if (at == items.end() && printed.index < items.size() &&
            items[printed.index]->productId() == printed.line->productId() &&
            items[printed.index]->productName() == printed.line->productName()) {
            at = items.begin() + static_cast<std::ptrdiff_t>(printed.index);
        }
        if (at == items.end()) {
            continue;
        }
        const BillItem& line = **at;
        const std::int64_t before =
            mark == Mark::kot ? line.kotPrintedQuantity() : line.tokenPrintedQuantity();
        // The new total is capped by the quantity now on the line and never falls below what was
        // already marked. If 5 were sent and the line was cut to 3 meanwhile, 3 is marked; if it
        // was raised to 7, 5 is marked and the other 2 remain unmarked.
        const std::int64_t after = std::max(before, std::min(line.quantity(), printed.quantity));
        if (after == before) {
            continue;
        }
        // Just the counter of this kind of print is set, so marking a KOT leaves the token count
        // out of the change and the other way round.
        BillItemChanges changes;
        if (mark == Mark::kot) {
            changes.kotPrintedQuantity = after;
        } else {
            changes.tokenPrintedQuantity = after;
        }
        // The line is replaced by a changed copy, not edited in place. The loop reads the draft's
        // items anew on each pass, so it does not rely on a reference from before this call.
        draft->setItem(at - items.begin(), line.copyWith(changes));
        changed = true;
    }
    return changed;
}

QCoro::Task<bool> DashboardSlotPrints::_writeDrafts() {
    QPointer<DashboardSlotPrints> self(this);
    // The screen is refreshed before the write, so the changed draft shows at once and does not
    // wait for storage.
    _dashboard._rebuild();
    std::optional<std::string> failure;
    try {
        auto writing = _dashboard._persistDrafts();
        co_await writing;
    } catch (...) {
        // The marks stay in memory; the next drafts write carries them.
        failure = errorText(std::current_exception());
        logFailure("drafts write after a print failed", std::current_exception());
    }
    // The log line above needs no member and is written even when this object is gone. From here
    // on members are used, so the check comes first. After a false result callers stop without
    // touching members, since it can also mean that the object no longer exists.
    if (!self) {
        co_return false;
    }
    if (failure) {
        _dashboard._ports.ui.showOverlayMessage(*failure);
        co_return false;
    }
    co_return true;
}

// The task passed in has already run up to its first suspension. An exception thrown that early is
// kept in the task and rethrown by the co_await, so it is caught here too. The text in what is
// held as a bare pointer across the wait and must stay valid; the callers pass string literals.
QCoro::Task<void> DashboardSlotPrints::_reportingFailure(QCoro::Task<void> task, const char* what) {
    QPointer<DashboardSlotPrints> self(this);
    std::optional<std::string> failure;
    try {
        co_await task;
    } catch (...) {
        failure = errorText(std::current_exception());
        logFailure(what, std::current_exception());
    }
    if (failure && self) {
        _dashboard._ports.ui.showOverlayMessage(*failure);
    }
}

// ---- KOT

QCoro::Task<void> DashboardSlotPrints::_printSelectedKot() {
    // _kot does its checks and builds its job inside this call, before anything is awaited.
    auto printing = _reportingFailure(_kot(), "KOT print failed");
    co_await printing;
}

QCoro::Task<void> DashboardSlotPrints::_kot() {
    std::optional<PendingPrint> started = _pendingPrint(
        Mark::kot, "Add at least one item before KOT.", "No new KOT items for this slot.");
    if (!started) {
        co_return;
    }
    QPointer<DashboardSlotPrints> self(this);
    // These names refer into started, which lives in the coroutine frame and so stays valid across
    // the waits below.
    const auto& [slot, pending, label, sent] = *started;
    std::vector<BillingBillItem> lines;
    lines.reserve(pending.size());
    for (const BillItemRef& line : pending) {
        lines.push_back(_kotLineFor(*line));
    }
    SlotPrintServices* services = &_services;
    // The job starts after the overlay's short wait, so lines, profile, time and label are copied
    // now and the ticket shows the state at the press. The services pointer is used just after
    // self has been tested.
    std::function<QCoro::Task<BillingKotPrintResult>()> job =
        [self, services, lines, profile = _dashboard._printerSettings.printProfile(),
         time = _dashboard._activeDateTimeNow(), label,
         slot]() -> QCoro::Task<BillingKotPrintResult> {
        if (!self || !services->ensurePrinterAccess(*self)) {
            return answered(BillingKotPrintResult{});
        }
        return services->printBillingKot(*self, lines, profile, time, label, slot);
    };
    auto printing = _withPrintProgress("Sending KOT to " + printerLabel() + "...", std::move(job));
    const BillingKotPrintResult result = co_await printing;
    if (!self) {
        co_return;
    }
    // Only the kitchens whose tickets went out count as sent.
    std::vector<SentLine> printed;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // lines, pending and sent run in parallel, so index i means the same item in each.
        // Building a ticket from the one line gives its kitchen name by the same rule that groups
        // tickets. With lines for kitchens A and B and only A in printedKitchens, A's line is
        // marked and B's stays pending for the next KOT.
        const std::string kitchen = BillingDocumentLines::_kotTickets({lines[i]}).front().kitchen;
        if (result.printed ||
            std::find(result.printedKitchens.begin(), result.printedKitchens.end(), kitchen) !=
                result.printedKitchens.end()) {
            printed.push_back(sent[i]);
        }
    }
    // When no mark changed, the write is skipped and the message below still appears. When the
    // write fails, _writeDrafts has already shown the error, so no second message follows.
    if (_markSent(slot, printed, Mark::kot)) {
        auto writing = _writeDrafts();
        if (!co_await writing) {
            co_return;
        }
    }
    // A partly printed KOT is reported as failed, although the kitchens that did print keep their
    // marks; pressing KOT again sends the rest.
    _dashboard._ports.ui.showSnackBar(result.printed ? "KOT printed for " + label + "."
                                                     : "KOT print failed for " + label + ".");
}

// ---- Billing token

QCoro::Task<void> DashboardSlotPrints::_printSelectedBillingToken() {
    auto printing = _reportingFailure(_token(), "billing token print failed");
    co_await printing;
}

QCoro::Task<void> DashboardSlotPrints::_token() {
    std::optional<PendingPrint> started = _pendingPrint(
        Mark::token, "Add at least one item before token.", "No new token-enabled items.");
    if (!started) {
        co_return;
    }
    QPointer<DashboardSlotPrints> self(this);
    const auto& [slot, pending, label, sent] = *started;
    // This one time is used for the token id, the printed token and the history entry, so the
    // three agree however long the dialog stays open.
    const Timestamp time = _dashboard._activeDateTimeNow();
    const std::string tokenId = TokenEntry::buildTokenId(time);
    std::vector<SlotPrintRules::TokenQrLine> qrLines;
    std::vector<TokenItem> items;
    for (const BillItemRef& line : pending) {
        qrLines.push_back({line->productId(), line->productName(), line->unit(),
                           line->tokenPendingQuantity(), line->rate()});
        items.push_back(_tokenItemFor(*line));
    }
    const std::optional<std::string> qrData =
        SlotPrintRules::_billingTokenQrData(qrLines, tokenId, _dashboard._storeSnapshot.products);

    SlotPrintServices* services = &_services;
    std::function<QCoro::Task<bool>()> job =
        [self, services, items, time, tokenId, qrData,
         profile = _dashboard._printerSettings.printProfile()]() -> QCoro::Task<bool> {
        if (!self || !services->ensurePrinterAccess(*self)) {
            return answered(false);
        }
        // _pendingPrint never returns an empty list, so there is at least one item here. A single
        // item goes to the call that takes its name, quantity and amount directly.
        if (items.size() == 1) {
            const TokenItem& item = items.front();
            return services->printToken(*self, item.liquor, item.quantity, time, tokenId,
                                        item.price, qrData, profile);
        }
        return services->printMultiItemToken(*self, items, time, tokenId, qrData, profile);
    };
    auto printing =
        _withPrintProgress("Sending token to " + printerLabel() + "...", std::move(job));
    const bool printedToken = co_await printing;
    if (!self) {
        co_return;
    }
    DashboardUiPort& ui = _dashboard._ports.ui;
    if (!printedToken) {
        ui.showSnackBar("Token print failed for " + label + ".");
        co_return;
    }

    // The printer call reporting success does not settle the matter; the user's answer decides
    // whether the entry is voided and whether the lines are marked.
    ConfirmRequest request{"Confirm Token Print", "Did the billing token print successfully?", "No",
                           "Yes"};
    auto asking = ui.confirm(std::move(request));
    const bool confirmed = co_await asking;
    if (!self) {
        co_return;
    }
    // The entry is made for both answers, so a token the user rejected is still recorded, as
    // voided.
    TokenEntry entry(items, TokenEntry::kModeFromBilling, time, tokenId);
    if (!confirmed) {
        entry.markVoided();
    }
    // History is written before the draft is marked. If that save fails, the function stops here,
    // the lines remain pending and no badge is printed.
    auto recording = _recordBillingToken(std::move(entry));
    if (!co_await recording || !self) {
        co_return;
    }
    // After a No the marks are left alone, which is what lets the same items be printed again.
    if (confirmed && _markSent(slot, sent, Mark::token)) {
        auto writing = _writeDrafts();
        if (!co_await writing) {
            co_return;
        }
    }
    _startStatusBadge(confirmed ? "SAVED" : "VOIDED");
    ui.showSnackBar(confirmed ? "Token printed and saved from billing."
                              : "Token saved as VOIDED. Pending items can be printed again.");
}

QCoro::Task<bool> DashboardSlotPrints::_recordBillingToken(TokenEntry entry) {
    QPointer<DashboardSlotPrints> self(this);
    // The pointer is copied out of the object because the save below still runs if this object
    // goes during the load. The services must therefore outlive the slot prints.
    SlotPrintServices* services = &_services;
    std::optional<std::string> failure;
    try {
        auto loading = services->loadTokenStore();
        TokenStoreSnapshot snapshot = co_await loading;
        // A token printed on a closed day opens that day again.
        snapshot.closedDateKeys.erase(TokenStoreCodec::dateKeyFor(entry.time()));
        // The entry is moved away here, so its time has to be read for the date key before this
        // line.
        snapshot.history.push_back(std::make_shared<TokenEntry>(std::move(entry)));
        auto saving = services->saveTokenStore(std::move(snapshot));
        co_await saving;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // The failure is logged in either case, but the snack bar needs this object to exist. The
    // false result keeps _token from marking the draft.
    if (failure) {
        logLine("Billing token history save failed: " + *failure);
        if (self) {
            _dashboard._ports.ui.showSnackBar("Token printed but history save failed.");
        }
        co_return false;
    }
    co_return true;
}

namespace {

// The badge's caller: nobody waits for the badge, so it may outlive the
// slot prints (Billing Mode closed meanwhile); then nothing is shown.
class BadgeCallerContext final : public PrintCallerContext {
public:
    BadgeCallerContext(QPointer<QObject> prints, std::function<void(const std::string&)> snack)
        : _prints(std::move(prints)), _snack(std::move(snack)) {}
    // Turns false by itself once the slot prints are destroyed, because the QPointer is cleared
    // then.
    bool isShown() const override { return !_prints.isNull(); }
    void showSnackBar(const std::string& text) override {
        if (_prints) {
            _snack(text);
        }
    }

private:
    QPointer<QObject> _prints;
    std::function<void(const std::string&)> _snack;
};

QCoro::Task<void> printBadgeWithin(std::shared_ptr<BadgeCallerContext> caller,
                                   SlotPrintServices& services, std::string word,
                                   std::shared_ptr<bool> settled) {
    // services is used just here, before the first suspension. The caller context is shared and
    // held in this frame, so the reference given to the print stays valid until the print ends.
    auto printing = services.printStatusBadge(*caller, std::move(word));
    std::string failure;
    try {
        if (!co_await printing) {
            failure = "the printer did not take it";
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // The print and the timer share this flag, and whichever comes first settles the badge. An
    // answer after 5 seconds finds it set by the timer at 4 seconds and is dropped without a
    // second log line. The print itself is not cancelled.
    if (!*settled) {
        *settled = true;
        if (!failure.empty()) {
            logLine("Billing token status badge print skipped: " + failure);
        }
    }
}

}  // namespace

void DashboardSlotPrints::_startStatusBadge(std::string word) {
    // Nobody waits for the badge; after its time it no longer counts.
    auto settled = std::make_shared<bool>(false);
    // The timer has no context object and captures only the shared flag, so it also fires after
    // the slot prints are gone.
    QTimer::singleShot(kStatusBadgeLimit, [settled] {
        if (!*settled) {
            *settled = true;
            logLine("Billing token status badge print skipped: no answer within 4 seconds");
        }
    });
    QPointer<DashboardSlotPrints> self(this);
    auto caller = std::make_shared<BadgeCallerContext>(QPointer<QObject>(this),
                                                       [self](const std::string& text) {
                                                           if (self) {
                                                               self->showSnackBar(text);
                                                           }
                                                       });
    detach(printBadgeWithin(std::move(caller), _services, std::move(word), settled));
}

// ---- Estimate

QCoro::Task<void> DashboardSlotPrints::_printSelectedEstimate() {
    auto printing = _reportingFailure(_estimate(), "estimate print failed");
    co_await printing;
}

QCoro::Task<void> DashboardSlotPrints::_estimate() {
    // A missing builder or a running print ends this silently, before a dialog opens or the draft
    // changes.
    if (_printInProgress || !_estimateBuilder) {
        co_return;
    }
    const std::optional<std::int64_t> started =
        _startSlotPrint("Add at least one item before printing.");
    if (!started) {
        co_return;
    }
    const std::int64_t slot = *started;
    QPointer<DashboardSlotPrints> self(this);
    DashboardUiPort& ui = _dashboard._ports.ui;
    // Stays 0 for presets without waiter tips, and storing it below then clears a tip the draft
    // held before.
    double tip = 0;
    if (BusinessPresets::_businessPresetCapabilities(_dashboard._businessPreset).waiterTips) {
        const BillDraft& draft = *_dashboard._drafts.find(slot);
        WaiterTipRequest request{draft.total(), draft.waiterTip(), "Estimate tip",
                                 "Print Estimate"};
        auto asking = _ui.askWaiterTip(std::move(request));
        const std::optional<double> chosen = co_await asking;
        // An empty optional means the dialog was cancelled, while a chosen 0 is a valid answer and
        // goes on to print.
        if (!chosen || !self) {
            co_return;
        }
        tip = *chosen;
    }
    BillDraft* draft = _dashboard._drafts.find(slot);
    if (!draft || draft->isEmpty()) {
        co_return;  // saved or cleared while the tip was asked
    }
    // The tip is stored and the printed flag cleared before anything is sent. A stock issue or a
    // failed print later leaves the draft with the new tip and not marked as printed.
    draft->setWaiterTip(tip);
    draft->setEstimatePrinted(false);
    auto writing = _writeDrafts();
    if (!co_await writing) {
        co_return;
    }

    // The write suspended this coroutine, so the earlier pointer may be stale and the draft is
    // looked up once more.
    draft = _dashboard._drafts.find(slot);
    if (!draft || draft->isEmpty()) {
        co_return;
    }
    // The builder takes the draft by value, so later edits to the open bill do not reach a build
    // that is still running.
    auto building = _estimateBuilder(*draft, slot, draft->waiterTip());
    EstimateBuild build = co_await building;
    if (!self) {
        co_return;
    }
    if (!build.estimate) {
        ui.showOverlayMessage(build.blockingIssue);
        co_return;
    }
    const BillingPrinterSettings& settings = _dashboard._printerSettings;
    // The QR data is read from the estimate before the job below moves the estimate out of build.
    // A missing QR does not stop the print; the user is told and the receipt goes out without it.
    std::optional<std::string> qrData = SlotPrintRules::_estimateQrData(*build.estimate, settings);
    if (settings.qrOnEstimate && !qrData) {
        ui.showSnackBar("Estimate QR skipped. Add a valid UPI ID in Printer.");
    }
    const std::string label = _dashboard._slotLabel(slot);
    SlotPrintServices* services = &_services;
    std::function<QCoro::Task<bool>()> job = [self, services, estimate = std::move(*build.estimate),
                                              profile = settings.printProfile(), label,
                                              qrData]() -> QCoro::Task<bool> {
        if (!self || !services->ensurePrinterAccess(*self)) {
            return answered(false);
        }
        return services->printBillingReceipt(*self, estimate, profile, label, "Estimate", qrData);
    };
    auto printing =
        _withPrintProgress("Sending estimate to " + printerLabel() + "...", std::move(job));
    const bool printed = co_await printing;
    if (!self) {
        co_return;
    }
    if (!printed) {
        ui.showSnackBar("Estimate print failed. " + label + " stays active.");
        co_return;
    }
    // If the draft was saved or cleared during the print, there is nothing to mark, yet the print
    // is still reported as successful.
    if (BillDraft* shown = _dashboard._drafts.find(slot)) {
        shown->setEstimatePrinted(true);
        auto marking = _writeDrafts();
        if (!co_await marking) {
            co_return;
        }
    }
    ui.showSnackBar("Estimate printed. " + label + " stays active.");
}

// ---- Reprint

QCoro::Task<void> DashboardSlotPrints::_reprintSavedBill(BillingBill bill) {
    auto printing = _reportingFailure(_reprint(std::move(bill)), "duplicate bill print failed");
    co_await printing;
}

QCoro::Task<void> DashboardSlotPrints::_reprint(BillingBill bill) {
    QPointer<DashboardSlotPrints> self(this);
    DashboardUiPort& ui = _dashboard._ports.ui;
    // The question comes before the progress overlay, so cancelling leaves no trace. A reprint
    // marks no draft and writes nothing.
    ConfirmRequest request{"Reprint bill?",
                           "Print a duplicate receipt for Bill #" +
                               std::to_string(static_cast<long long>(bill.billNumber)) + ".",
                           "Cancel", "Reprint"};
    auto asking = ui.confirm(std::move(request));
    if (!co_await asking || !self) {
        co_return;
    }
    SlotPrintServices* services = &_services;
    // The bill is copied into the job, and its own slot number gives the label, not the slot
    // selected now. The duplicate is sent without QR data.
    std::function<QCoro::Task<bool>()> job =
        [self, services, profile = _dashboard._printerSettings.printProfile(),
         label = _dashboard._slotLabel(bill.slotNumber), bill]() -> QCoro::Task<bool> {
        if (!self || !services->ensurePrinterAccess(*self)) {
            return answered(false);
        }
        return services->printBillingReceipt(*self, bill, profile, label, "Duplicate Bill",
                                             std::nullopt);
    };
    auto printing =
        _withPrintProgress("Sending duplicate bill to " + printerLabel() + "...", std::move(job));
    const bool printed = co_await printing;
    if (self) {
        ui.showSnackBar(printed ? "Duplicate bill sent to printer." : "Bill was not printed.");
    }
}

}  // namespace lumbrisk
