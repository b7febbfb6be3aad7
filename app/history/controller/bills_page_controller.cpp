/*
 * Keeps what the Bills page shows and runs the actions on a bill. New lists, search text or dates
 * lead to _rebuild, which builds a whole new state, compares it with the old one and signals
 * `changed`; the day summary and the drafts signal without a rebuild. The controller may be
 * destroyed while a bill action waits on a dialog or port, so swap and export hold a QPointer and
 * test it before touching a member again. A swapped bill is not put into the state here: it
 * returns through setLists.
 */
#include "history/controller/bills_page_controller.h"

#include <QPointer>
#include <exception>

#include "dashboard/core/sales_adjustment_rules.h"
#include "dashboard/core/slot_layout.h"
#include "reports/core/billing_report_export_service.h"
#include "rules/dashboard_helpers.h"

namespace lumbrisk {

GuideInfo BillsPageController::pageGuide() {
    return {"Bills Guide",
            "This screen reviews saved bills, collections and GTC transfer records.",
            {"Use date filters to inspect current or older billing days.",
             "Swap is for correcting a wrong saved payment type and creates a log.",
             "Credit bills use orange color so pending money is visible quickly."}};
}

// The filter is built from _ports.dates, not from the moved-from parameter, which works because
// _ports is declared before _dates. The closing rebuild gives the page a valid state before any
// list arrives.
BillsPageController::BillsPageController(BillsPagePorts ports, const Timestamp& activeDate,
                                         QObject* parent)
    : QObject(parent),
      _ports(std::move(ports)),
      _dates(
          new HistoryDateFilter(HistoryDateFilterTexts::bills(), _ports.dates, activeDate, this)) {
    connect(_dates, &HistoryDateFilter::changed, this, &BillsPageController::_rebuild);
    _rebuild();
}

// Lists with the same storage and equal slot names hold nothing new, so the call ends early,
// except while there are no bills: then every call rebuilds. `shown` refers to what _history
// holds, so the comparisons must come before _history.setLists.
void BillsPageController::setLists(BillsHistoryLists lists) {
    const BillsHistoryLists& shown = _history.lists();
    if (lists.bills.sharesStorageWith(shown.bills) &&
        lists.salesReturns.sharesStorageWith(shown.salesReturns) &&
        lists.gtcTransfers.sharesStorageWith(shown.gtcTransfers) &&
        lists.collections.sharesStorageWith(shown.collections) &&
        lists.slotNames == shown.slotNames && !lists.bills.empty()) {
        return;
    }
    // The totals per original bill are recomputed only when the returns changed or none are
    // cached, and before `lists` is moved away.
    if (!lists.salesReturns.sharesStorageWith(shown.salesReturns) || _returnTotals.empty()) {
        _returnTotals = SalesAdjustmentRules::_salesReturnTotalByOriginalBillId(lists.salesReturns);
    }
    _history.setLists(std::move(lists));
    _rebuild();
}

// No signal: only the payment swap reads the parties, at the moment it needs them.
void BillsPageController::setParties(RecordList<BillingParty> parties) {
    _parties = std::move(parties);
}

void BillsPageController::setActiveDate(const Timestamp& activeDate) {
    // The filter says when the date moved.
    _dates->setActiveDate(activeDate);
}

// The summary is not part of the built state, so a signal is enough and the history is not built
// again.
void BillsPageController::setActiveDay(BillingDayCloseSummary summary) {
    if (summary == _activeDay) {
        return;
    }
    _activeDay = std::move(summary);
    emit changed();
}

void BillsPageController::setActiveDrafts(std::vector<BillsActiveDraft> drafts) {
    if (drafts == _drafts) {
        return;
    }
    _drafts = std::move(drafts);
    emit changed();
}

void BillsPageController::setSearchText(std::string text) {
    if (text == _searchText) {
        return;
    }
    _searchText = std::move(text);
    _rebuild();
}

// The comparison needs the old entries, so it runs before _state is replaced. The signal comes
// last so that listeners find the state and entryChanges() in step.
void BillsPageController::_rebuild() {
    BillsPageState next = _history.build(_dates->range(), _searchText);
    _compareEntries(next);
    _state = std::move(next);
    emit changed();
}

void BillsPageController::_compareEntries(const BillsPageState& next) {
    // Both states hold their lists here, so an address met in both is one
    // record. A tile also shows the slot label and what the bill's returns
    // leave due, so new names or returns redraw every tile.
    const std::vector<BillingHistoryEntry>& shown = _state.entries;
    const std::vector<BillingHistoryEntry>& entries = next.entries;
    // Index i can mean the same row in both lists only when the sizes match. The first lambda asks
    // whether the row is still in its place, the second whether it still points to the same
    // records. After a payment swap the row keeps its kind and time but its bill has a new
    // address, so that row counts as replaced.
    _entryChanges.compare(
        shown.size() == entries.size() &&
            next.lists.salesReturns.sharesStorageWith(_state.lists.salesReturns) &&
            next.lists.slotNames == _state.lists.slotNames,
        entries.size(),
        [&](std::size_t i) {
            return shown[i].kind == entries[i].kind && shown[i].time == entries[i].time;
        },
        [&](std::size_t i) {
            const BillingHistoryEntry& a = shown[i];
            const BillingHistoryEntry& b = entries[i];
            return a.bill == b.bill && a.gtc == b.gtc && a.collection == b.collection &&
                   a.salesReturn == b.salesReturn;
        });
}

std::string BillsPageController::slotLabel(std::int64_t slot) const {
    return SlotLayout::_slotLabelFor(slot, _history.lists().slotNames);
}

double BillsPageController::dueAfterReturns(const BillingBill& bill) const {
    return SalesAdjustmentRules::_billOutstandingAfterReturns(bill, _returnTotals);
}

void BillsPageController::_snack(const std::string& text) const {
    if (_ports.showSnackBar) {
        _ports.showSnackBar(text);
    }
}

// Runs the swap as a chain of questions: permission, new payment, split amounts or borrower where
// needed, confirmation. A refusal or dismissal at any of them ends it with nothing stored. The
// bill is taken by value because the caller's object may be gone before the last answer.
QCoro::Task<void> BillsPageController::_openPaymentSwap(BillingBill bill) {
    if (_ports.guide && _ports.guide(BillPaymentSwap::guide())) {
        co_return;
    }
    // Checked before the first question, so that nobody answers dialogs whose result could not be
    // committed.
    if (!_ports.swapUi || !_ports.updateBill) {
        co_return;
    }
    const QPointer<BillsPageController> self(this);
    if (_ports.requireStaffPermission) {
        auto asking = _ports.requireStaffPermission(std::string(BillingStaffPermission::swapBills),
                                                    "swap bill payment");
        const bool allowed = co_await asking;
        if (!self || !allowed) {
            co_return;
        }
    }
    auto choosing = _ports.swapUi->chooseSwapPayment(BillPaymentSwap::choiceTitle(bill),
                                                     BillPaymentSwap::currentLabel(bill));
    const std::optional<std::string> choice = co_await choosing;
    if (!self || !choice) {
        co_return;
    }

    BillPaymentTarget target;
    if (*choice == "cash" || *choice == "upi") {
        target = BillPaymentSwap::paidTarget(bill, *choice);
    } else if (*choice == "split") {
        // The request covers the tip too: a total of 480 with a tip of 20 asks for 500 to be
        // split.
        UpiSplitRequest request =
            UpiSplitRequest::paidBill(BillPaymentSwap::payable(bill), bill.waiterTip);
        auto splitting = _ports.swapUi->splitPayment(std::move(request));
        const std::optional<PaymentSplit> split = co_await splitting;
        if (!self || !split) {
            co_return;
        }
        target = BillPaymentSwap::splitTarget(split->cash, split->upi);
    } else if (*choice == "credit") {
        std::vector<BillingParty> borrowers;
        // Entries can be null. The dialog gets copies, so setParties may replace the list while it
        // is open.
        for (const auto& party : _parties) {
            if (party && party->type == "borrower") {
                borrowers.push_back(*party);
            }
        }
        auto picking = _ports.swapUi->pickBorrower(std::move(borrowers));
        const std::optional<BillingParty> borrower = co_await picking;
        if (!self || !borrower) {
            co_return;
        }
        target = BillPaymentSwap::creditTarget(*borrower);
    } else {
        co_return;
    }

    // Stops before the confirmation, so a swap to the same payment adds no log entry.
    if (BillPaymentSwap::isUnchanged(bill, target)) {
        _snack(BillPaymentSwap::unchangedMessage);
        co_return;
    }
    auto confirming = _ports.swapUi->confirmSwap("Confirm payment swap",
                                                 BillPaymentSwap::confirmationText(bill, target));
    const bool confirmed = co_await confirming;
    if (!self || !confirmed) {
        co_return;
    }
    // Read after the confirmation, so the log carries the time of the swap and not of the first
    // dialog.
    const Timestamp now = _ports.now ? _ports.now() : Timestamp::now();
    BillingBill changed = BillPaymentSwap::swapped(bill, target, now);

    // A borrower made in the picker is sent to be stored before the bill that refers to its id.
    // The list is searched only now because it may have changed during the dialogs.
    if (target.borrower && _ports.upsertParty) {
        const std::string id = target.borrower->id;
        const bool stored = std::any_of(_parties.begin(), _parties.end(), [&id](const auto& party) {
            return party && party->id == id;
        });
        if (!stored) {
            auto adding = _ports.upsertParty(*target.borrower);
            co_await adding;
            if (!self) {
                co_return;
            }
        }
    }
    auto updating = _ports.updateBill(changed);
    const bool updated = co_await updating;
    if (!self || !updated) {
        co_return;
    }
    _snack(BillPaymentSwap::doneMessage(bill));
}

// A cancelled dialog or a declined replacement ends the export silently; an exception from
// building, choosing or writing ends in the failure message.
QCoro::Task<void> BillsPageController::_exportBillPdf(BillingBill bill) {
    if (!_ports.files) {
        co_return;
    }
    const QPointer<BillsPageController> self(this);
    if (_ports.requireStaffPermission) {
        auto asking = _ports.requireStaffPermission(
            std::string(BillingStaffPermission::printReports), "export bill PDF");
        const bool allowed = co_await asking;
        if (!self || !allowed) {
            co_return;
        }
    }
    BillPdfFiles* files = _ports.files;
    // A flag, so that success and failure both pass the page check after the try block: an
    // exception can also arrive when the page has gone.
    bool failed = false;
    std::string savedPath;
    try {
        BillingReportExportFile file =
            BillingReportExportService::buildBillPdf(bill, slotLabel(bill.slotNumber));
        auto choosing =
            files->choosePath("Save Bill #" + std::to_string(bill.billNumber), file.fileName);
        const std::optional<std::string> chosen = co_await choosing;
        if (!self || !chosen || chosen->empty()) {
            co_return;
        }
        // The extension goes on before anything asks about an existing file,
        // so the question is about the file that will really be replaced.
        std::string path = billPdfSavePath(*chosen);
        if (files->exists(path)) {
            auto asking = files->confirmReplace(path);
            const bool replace = co_await asking;
            if (!self || !replace) {
                co_return;
            }
        }
        auto writing = files->write(path, std::move(file.bytes));
        co_await writing;
        // Set only once the write has finished without throwing.
        savedPath = std::move(path);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    _snack(failed ? std::string("Failed to export bill PDF.") : "Bill PDF saved to " + savedPath);
}

// Like the two below, does nothing when its port is not set, and otherwise finishes when the
// port's operation does.
QCoro::Task<void> BillsPageController::reprint(BillingBill bill) {
    if (_ports.reprintBill) {
        auto printing = _ports.reprintBill(std::move(bill));
        co_await printing;
    }
}

QCoro::Task<void> BillsPageController::openSalesReturn(BillingBill bill) {
    if (_ports.openSalesReturn) {
        auto opening = _ports.openSalesReturn(std::move(bill));
        co_await opening;
    }
}

QCoro::Task<void> BillsPageController::openSalesExchange(BillingBill bill) {
    if (_ports.openSalesExchange) {
        auto opening = _ports.openSalesExchange(std::move(bill));
        co_await opening;
    }
}

void BillsPageController::openBilling() {
    if (_ports.openBilling) {
        _ports.openBilling();
    }
}

}  // namespace lumbrisk
