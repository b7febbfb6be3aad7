// The lists that follow the day, offscreen: what one changed row (or one
// keystroke elsewhere) costs with 300 rows against the same with 1 row, each
// beside a baseline measured in the same run.
//  token history   one token changed in place (a cancelled product) and the
//                  screen redrawn; all tokens new (another scope): the cards
//                  that show are made at once, the others after the event;
//                  baseline: every token new and every card made (the whole
//                  work, and what each redraw did before).
//  token lines     the multi-item box redrawn after a keystroke in the
//                  product field, and after one line changed; baseline:
//                  every line new.
//  purchase panels a keystroke in the purchase history's search that keeps
//                  every purchase listed; baseline: every purchase new.
//  stock rows      a bill that sells one product reaches the Stock page;
//                  and a search keystroke, whole and its filter alone;
//                  baseline: the report worked out afresh for the keystroke
//                  (what it was before; stock_bench has it at a year's size).
//  bills tiles     one bill's payment swapped reaches the Bills page;
//                  baseline: every bill new (a reset).
//  party rows      a search keystroke in the party list, whole and its pick
//                  alone; baseline: every row worked out afresh from the
//                  records (what it was before).
//  purchase table  the Billing page's redraw in slot -1 after a keystroke,
//                  and after one line changed; baseline: the suppliers and
//                  the total worked out afresh (the old path).
#include <QApplication>
#include <QListView>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "billing/page/controller/billing_page_controller.h"
#include "billing/page/views/purchase_slot_view.h"
#include "billing/purchase/purchase_details_panel.h"
#include "history/views/bills_page_view.h"
#include "parties/views/parties_page.h"
#include "stock/views/stock_page_view.h"
#include "tokens/views/token_history_screen.h"
#include "tokens/views/token_view_kit.h"

namespace lumbrisk {
namespace {

const Timestamp kDay = Timestamp::local(2026, 3, 5);

// Minutes after 9:00 on kDay: at(0) is 9:00 and at(599) is 18:59. Both products are worked out in
// 64 bits, as microseconds outgrow a 32-bit int: the 9 hours alone are 32400000000.
Timestamp at(int minute) {
    return kDay.addMicros(9LL * 3600 * 1000000 + static_cast<std::int64_t>(minute) * 60000000);
}

// Each item is copied into a record of its own, so two lists made from equal data share no
// pointers.
template <typename T>
RecordList<T> listOf(const std::vector<T>& items) {
    RecordList<T> list;
    for (const T& item : items) {
        list.push_back(std::make_shared<const T>(item));
    }
    return list;
}

void settle() {
    // Deferred deletes are sent by name because processEvents called outside a running event loop
    // leaves them queued. Without this line, widgets dropped with deleteLater would pile up from
    // change to change and their cost would go uncounted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Shows `widget` at `size`, then times `change(flip)` with the events it
// causes, `flip` alternating so that each run changes what the one before
// showed.
template <typename Change>
void timeChanges(benchmark::State& state, QWidget& widget, QSize size, Change&& change) {
    widget.resize(size);
    widget.show();
    // The first showing is settled here, untimed. The first timed change then gets flip as true,
    // so a caller that swaps data must have the flip == false side on show already.
    settle();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        change(flip);
        // Inside the timed part, so the layout, painting and deletion a change causes count
        // towards it.
        settle();
    }
}

// ---- Token history

std::shared_ptr<TokenEntry> token(int i) {
    // The time and the id made from it both follow from i. The minutes repeat only after 600
    // tokens, and the cases here use at most 300, so no two tokens share a time.
    const Timestamp time = at(i % 600);
    return std::make_shared<TokenEntry>(
        std::vector<TokenItem>{{"Beer " + std::to_string(i % 7), 2, 240, false},
                               {"Soda", 1, 30, false}},
        TokenEntry::kModeTokenOn, time, TokenEntry::buildTokenId(time));
}

// Same content in new objects: swapping such a list in replaces every entry without changing what
// the screen has to show.
std::vector<std::shared_ptr<TokenEntry>> copies(
    const std::vector<std::shared_ptr<TokenEntry>>& of) {
    std::vector<std::shared_ptr<TokenEntry>> out;
    for (const auto& entry : of) {
        out.push_back(std::make_shared<TokenEntry>(*entry));
    }
    return out;
}

// 0: one token changed; 1: every token new; 2: the same, every card made.
void BM_TokenHistory(benchmark::State& state, int kind) {
    const bool everyRow = kind > 0;
    const int count = static_cast<int>(state.range(0));
    auto book = std::make_shared<TokenStoreSnapshot>();
    for (int i = 0; i < count; ++i) {
        book->history.push_back(token(i));
    }
    const auto first = book->history;
    const auto second = copies(first);
    TokenHistoryScreen screen(book, TokenHistoryActions{});
    timeChanges(state, screen, {900, 700}, [&](bool flip) {
        if (everyRow) {
            book->history = flip ? second : first;
        } else {
            // Changed in place: the list keeps the same pointer, so only the entry's own content
            // tells the screen that something is new. Item 1 is the Soda, cancelled and restored
            // in turn.
            book->history[static_cast<std::size_t>(count / 2)]->setCanceled(1, flip);
        }
        screen.controller()->refreshScope();
        // Asking for the last card has every card made within the timed change, where kind 1
        // leaves those out of view for later. The index needs at least one token, and the cases
        // use 1 and 300.
        if (kind == 2) {
            benchmark::DoNotOptimize(screen.cards()->rowAt(screen.cards()->count() - 1));
        }
    });
}

// ---- Token lines

void BM_TokenLines(benchmark::State& state, int kind) {
    const int count = static_cast<int>(state.range(0));
    QWidget host;
    // host ends up as the parent of the rows and of the layout and deletes them both, so neither
    // pointer is freed here.
    PendingLineRows* rows = makePendingLineRows(
        QStringLiteral("bufferRow"), QStringLiteral("removeBufferItem"), &host, [](int) {});
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(rows);
    std::vector<TokenItem> first;
    std::vector<TokenItem> second;
    for (int i = 0; i < count; ++i) {
        first.push_back({"Beer " + std::to_string(i), 1, 120, false});
        second.push_back({"Wine " + std::to_string(i), 1, 300, false});
    }
    showPendingLines(*rows, first);
    timeChanges(state, host, {600, 800}, [&](bool flip) {
        // Kind 0 shows the same lines again, kind 1 changes the middle quantity and kind 2 changes
        // every line. All three pay for this copy, so it weighs on the baseline as it does on the
        // rest.
        std::vector<TokenItem> lines = first;
        if (kind == 1) {
            lines[static_cast<std::size_t>(count / 2)].quantity = flip ? 2 : 1;
        } else if (kind == 2 && flip) {
            lines = second;
        }
        showPendingLines(*rows, lines);
    });
}

// ---- Stock page and purchase history

StockPageInputs stockInputs(int products, int bills, int firstPurchaseId = 0) {
    // One purchase is made for each product, and the bills go round the products in turn: 300
    // products with 900 bills are each sold three times. products must be above 0 when there are
    // bills, because it divides i.
    std::vector<BillingProduct> catalogue;
    for (int i = 0; i < products; ++i) {
        BillingProduct p;
        p.id = "p" + std::to_string(i);
        p.name = "Item " + std::to_string(i);
        p.category = "Category " + std::to_string(i % 9);
        p.counterStock = 100;
        p.godownStock = 200;
        catalogue.push_back(std::move(p));
    }
    std::vector<BillingBill> sold;
    for (int i = 0; i < bills; ++i) {
        BillingBill bill;
        bill.id = "b" + std::to_string(i);
        bill.billNumber = i + 1;
        bill.createdAt = at(i % 600);
        BillingBillItem line;
        line.productId = catalogue[static_cast<std::size_t>(i % products)].id;
        line.productName = catalogue[static_cast<std::size_t>(i % products)].name;
        line.quantity = 1;
        line.rate = 10;
        bill.items.push_back(line);
        sold.push_back(std::move(bill));
    }
    std::vector<BillingPurchase> purchases;
    for (int i = 0; i < products; ++i) {
        BillingPurchase purchase;
        purchase.id = "pu" + std::to_string(firstPurchaseId + i);
        purchase.date = at(i % 600);
        purchase.supplierId = "s" + std::to_string(i % 20);
        purchase.supplierName = "Traders " + std::to_string(i % 20);
        purchase.stockLocation = "godown";
        BillingPurchaseItem line;
        line.lineId = purchase.id + "-0";
        line.productId = catalogue[static_cast<std::size_t>(i)].id;
        line.productName = catalogue[static_cast<std::size_t>(i)].name;
        line.quantity = 5;
        line.rate = 40;
        purchase.items.push_back(line);
        purchases.push_back(std::move(purchase));
    }
    StockPageInputs in;
    in.snapshot.products = listOf(catalogue);
    in.snapshot.bills = listOf(sold);
    in.snapshot.purchases = listOf(purchases);
    in.activeDate = kDay;
    return in;
}

// One more bill, selling the middle product once; the products' stock
// follows, as the dashboard's commit leaves it.
StockPageInputs withOneSale(const StockPageInputs& in, int products) {
    // The copy shares its records with in, so only the sold product and the added bill are new
    // objects. The page can be handed either set in turn and meets one sale's difference.
    StockPageInputs next = in;
    std::vector<std::shared_ptr<const BillingProduct>> catalogue(in.snapshot.products.begin(),
                                                                 in.snapshot.products.end());
    const std::size_t middle = static_cast<std::size_t>(products / 2);
    // Records are const and shared with in, so a copy is changed and its pointer replaced: counter
    // stock goes from 100 to 99 in next alone.
    BillingProduct sold = *catalogue[middle];
    sold.counterStock -= 1;
    catalogue[middle] = std::make_shared<const BillingProduct>(std::move(sold));
    next.snapshot.products = RecordList<BillingProduct>(catalogue.begin(), catalogue.end());
    BillingBill bill;
    bill.id = "extra";
    bill.createdAt = at(700);
    BillingBillItem line;
    line.productId = catalogue[middle]->id;
    line.productName = catalogue[middle]->name;
    line.quantity = 1;
    bill.items.push_back(line);
    next.snapshot.bills.insert(next.snapshot.bills.begin(),
                               std::make_shared<const BillingBill>(std::move(bill)));
    return next;
}

void BM_StockRows(benchmark::State& state, int kind) {
    const int count = static_cast<int>(state.range(0));
    const StockPageInputs before = stockInputs(count, count * 3);
    const StockPageInputs after = withOneSale(before, count);
    StockPageView page(before, StockPagePorts{}, false);
    // Matches hideZero in the filter below, so that the page and the bare calls list rows on the
    // same terms.
    page.controller()._setHideZero(false);
    // The keystroke's own work: the kept rows filtered (kind 3).
    const StockReportInputs in = page.controller().reportInputs();
    const PendingDeductionDetails details =
        StockReport::_pendingCounterDeductionDetailsByProduct(in);
    // These rows and the search made from them are worked out once before timing, though only kind
    // 3 reads them. That leaves its figure with the filter alone.
    const std::vector<StockReportRow> all =
        StockReport::_allStockReportRows(in, page.controller().period(), "counter", details,
                                         StockReport::_pendingCounterDeductionsFromDetails(details),
                                         StockReport::_pendingGtcQuantityByProduct(in));
    const StockReport::RowSearch search = StockReport::_rowSearch(all);
    timeChanges(state, page, {1100, 900}, [&](bool flip) {
        if (kind == 0) {
            page.setInputs(flip ? after : before);
        } else if (kind == 1) {
            // Both texts begin every product name, "Item 0" and on, so the rows listed stay the
            // same and the figure is for the search itself, not for rows that come and go.
            page.controller()._setSearch(flip ? "Ite" : "Item");
        } else {
            StockReportFilter filter;
            filter.search = flip ? "Ite" : "Item";
            filter.hideZero = false;
            const StockPageController& c = page.controller();
            // Kinds 2 and 3 touch no widget; the result is thrown away. Only the chosen arm is
            // worked out: kind 2 starts from the records, kind 3 from the rows kept in all.
            benchmark::DoNotOptimize(kind == 2
                                         ? StockReport::rows(c.reportInputs(), c.period(), filter)
                                         : StockReport::_filterRows(all, filter, &search));
        }
    });
}

void BM_PurchasePanels(benchmark::State& state, int everyRow) {
    const int count = static_cast<int>(state.range(0));
    const StockPageInputs first = stockInputs(count, 0);
    // The same purchases under new ids, pu300 to pu599 beside pu0 to pu299 at 300 rows, so a swap
    // leaves no purchase to carry over.
    const StockPageInputs second = stockInputs(count, 0, count);
    StockPageView page(first, StockPagePorts{}, true);
    page.controller()._selectLocation("godown");
    timeChanges(state, page, {1100, 900}, [&](bool flip) {
        if (everyRow) {
            page.setInputs(flip ? second : first);
        } else {
            // Both texts begin every supplier name, "Traders 0" to "Traders 19", so each purchase
            // stays listed whichever is typed.
            page.controller()._setSearch(flip ? "Tra" : "Trad");
        }
    });
}

// ---- Bills page

BillsHistoryLists billLists(int count) {
    BillsHistoryLists lists;
    // The test sees i before it is lowered: a count of 300 runs from 299 down to 0, which puts the
    // highest bill number first, and 0 makes no bills.
    for (int i = count; i-- > 0;) {
        BillingBill bill;
        bill.id = "b" + std::to_string(i);
        bill.billNumber = i + 1;
        bill.slotNumber = 1 + i % 12;
        bill.createdAt = at(i % 600);
        BillingBillItem line;
        line.productName = "Tea";
        line.quantity = 2;
        line.rate = 10;
        bill.items.push_back(line);
        bill.subtotal = 20;
        bill.total = 20;
        // Every third bill, where i is 0, 3, 6 and so on, is unpaid with no cash; the others have
        // the whole 20 in cash.
        bill.status = i % 3 ? "paid" : "unpaid";
        bill.cashPaid = i % 3 ? 20 : 0;
        lists.bills.push_back(std::make_shared<const BillingBill>(std::move(bill)));
    }
    return lists;
}

void BM_BillsTiles(benchmark::State& state, int everyRow) {
    const int count = static_cast<int>(state.range(0));
    BillsPageInputs inputs;
    inputs.activeDate = kDay;
    BillsPageView page(std::move(inputs));
    const BillsHistoryLists first = billLists(count);
    // A second call makes the same bills as new objects, so this list differs from first in its
    // pointers and not in its content.
    const BillsHistoryLists fresh = billLists(count);
    // The middle bill swapped from cash to UPI, every other record the same.
    BillsHistoryLists swapped = first;
    std::vector<std::shared_ptr<const BillingBill>> bills(first.bills.begin(), first.bills.end());
    // With 300 bills, position 150 holds i = 149; 149 % 3 is 2, so it is a paid bill and its 20
    // moves from cash to UPI.
    BillingBill changed = *bills[static_cast<std::size_t>(count / 2)];
    changed.upiPaid = changed.cashPaid;
    changed.cashPaid = 0;
    bills[static_cast<std::size_t>(count / 2)] = std::make_shared<const BillingBill>(changed);
    swapped.bills = RecordList<BillingBill>(bills.begin(), bills.end());
    page.controller().setLists(first);
    timeChanges(state, page, {1100, 900}, [&](bool flip) {
        page.controller().setLists(flip ? (everyRow ? fresh : swapped) : first);
    });
}

// ---- Party list

PartyListInputs partyInputs(int count) {
    PartyListInputs inputs;
    inputs.title = "Borrowers";
    inputs.data.type = "borrower";
    for (int i = 0; i < count; ++i) {
        BillingParty party;
        party.id = "b" + std::to_string(i);
        party.name = "Asha " + std::to_string(i);
        party.type = "borrower";
        inputs.data.parties.push_back(party);
        inputs.data.borrowerOutstanding[party.id] = 10 + i % 50;
        // Twenty collections a party make 6000 at 300 rows, the records that kind 2 of
        // BM_PartyRows has to go through again for each keystroke.
        for (int c = 0; c < 20; ++c) {
            BillingCollection collection;
            collection.id = party.id + "-c" + std::to_string(c);
            collection.borrowerId = party.id;
            collection.amount = 5;
            inputs.data.collections.push_back(collection);
        }
    }
    return inputs;
}

// 0: the keystroke on the screen; 1: its pick of the kept rows alone;
// 2: the rows worked out afresh from the records (what it was before).
void BM_PartyRows(benchmark::State& state, int kind) {
    const int count = static_cast<int>(state.range(0));
    PartyListScreen screen(partyInputs(count), PartyListPorts{}, {Qt::blue, Qt::cyan, Qt::gray});
    const PartyListData& data = screen.controller().data();
    // Worked out once, before timing, so that kind 1 only picks from these rows; the visibleRows
    // call of kind 2 is not given them and starts from the records.
    const PartyListAllRows all = PartyListRules::allRows(data, PartyListSums(data));
    timeChanges(state, screen, {900, 700}, [&](bool flip) {
        // Both texts open the name "Asha" that every party has, letter case aside, so a keystroke
        // changes the text and not the parties it fits.
        const char* text = flip ? "as" : "ash";
        if (kind == 0) {
            screen.controller().setSearch(text);
        } else if (kind == 1) {
            benchmark::DoNotOptimize(PartyListRules::visibleRows(data, all, text));
        } else {
            benchmark::DoNotOptimize(PartyListRules::visibleRows(data, text));
        }
    });
}

// ---- Purchase table

struct PurchaseTable {
    // The port's functions hold this object's address, so it must stay where it was made. page is
    // declared last and so destroyed first, while the lists its functions return still exist.
    BillDrafts drafts;
    RecordList<BillingParty> parties;
    RecordList<BillingProduct> products;
    std::unique_ptr<BillingPageController> page;

    explicit PurchaseTable(int lines) {
        for (int i = 0; i < 40; ++i) {
            BillingParty party;
            party.id = "s" + std::to_string(i);
            party.name = "Supplier " + std::to_string(i);
            party.type = "supplier";
            parties.push_back(std::make_shared<const BillingParty>(std::move(party)));
        }
        // Slot -1 is the purchase slot; selectedSlot below returns the same number, and
        // BM_PurchaseTable finds the draft by it.
        BillDraft& draft = drafts.set(-1, BillDraft(-1));
        for (int i = 0; i < lines; ++i) {
            draft.addItem(line(i, 1), "manual");
        }
        BillingPagePort port;
        port.selectedSlot = [] { return std::int64_t{-1}; };
        // The written return type matters: a lambda left to deduce it would return a copy of the
        // drafts, not a reference to the ones here.
        port.drafts = [this]() -> const BillDrafts& { return drafts; };
        port.products = [this]() -> const RecordList<BillingProduct>& { return products; };
        port.parties = [this]() -> const RecordList<BillingParty>& { return parties; };
        port.businessPreset = [] { return std::string("general"); };
        port.guideMode = [] { return false; };
        page = std::make_unique<BillingPageController>(std::move(port));
    }
    static BillItemRef line(int i, std::int64_t quantity) {
        BillItemFields fields;
        fields.productId = "p" + std::to_string(i);
        fields.productName = "Item " + std::to_string(i);
        fields.rate = 12.5;
        fields.taxCategory = "gst";
        fields.taxRate = 5;
        return BillItem::create(std::move(fields), quantity);
    }
};

void BM_PurchaseTable(benchmark::State& state, int kind) {
    const int count = static_cast<int>(state.range(0));
    PurchaseTable table(count);
    PurchaseSlotView view(*table.page);
    view.refresh(kDay);
    BillDraft& draft = *table.drafts.find(-1);
    // kept is the item the draft starts with, at quantity 1, so the first timed change, to
    // quantity 3, is a real one and the next puts the first item back.
    const BillItemRef kept = draft.items()[static_cast<std::size_t>(count / 2)];
    const BillItemRef changed = PurchaseTable::line(count / 2, 3);
    timeChanges(state, view, {600, 500}, [&](bool flip) {
        // Kinds 0 and 2 leave the draft alone: they time a redraw with nothing new to show, kind 0
        // through the view and kind 2 with suppliers and total worked out first.
        if (kind == 1) {
            draft.setItem(count / 2, flip ? changed : kept);
        }
        if (kind == 2) {
            // What each redraw worked out before.
            PurchaseDetailsPanel* panel = view.panel();
            const double total =
                PurchaseTableEntry::_purchaseTotal(PurchaseTableEntry::_purchaseItemsFromDraft(
                    table.page->purchaseId(), draft.toStoredDraft().items));
            panel->setContext(kDay, PurchaseTableEntry::_suppliers(table.parties), total);
            panel->setDetails(table.page->purchaseDetails());
        } else {
            view.refresh(kDay);
        }
    });
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    using namespace lumbrisk;
    // Set only when the caller has not chosen a platform, and before QApplication, which reads the
    // variable as it starts.
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Comes before benchmark::Initialize and takes Qt's own options out of argv, so they are not
    // reported as unrecognised below.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    using Case = void (*)(benchmark::State&, int);
    const struct {
        const char* name;
        Case run;
        int iterations;
        int kind;
    } cases[] = {
        {"token history/one token", BM_TokenHistory, 40, 0},
        {"token history/all new", BM_TokenHistory, 20, 1},
        {"token history/baseline every card made", BM_TokenHistory, 10, 2},
        {"token lines/keystroke", BM_TokenLines, 200, 0},
        {"token lines/one line", BM_TokenLines, 100, 1},
        {"token lines/baseline every line", BM_TokenLines, 10, 2},
        {"purchase panels/keystroke", BM_PurchasePanels, 20, 0},
        {"purchase panels/baseline every purchase", BM_PurchasePanels, 6, 1},
        {"stock rows/one sale", BM_StockRows, 40, 0},
        {"stock rows/keystroke", BM_StockRows, 40, 1},
        {"stock rows/keystroke filter", BM_StockRows, 40, 3},
        {"stock rows/baseline keystroke afresh", BM_StockRows, 40, 2},
        {"bills tiles/one swap", BM_BillsTiles, 40, 0},
        {"bills tiles/baseline every bill", BM_BillsTiles, 20, 1},
        {"party rows/keystroke", BM_PartyRows, 40, 0},
        {"party rows/keystroke pick", BM_PartyRows, 40, 1},
        {"party rows/baseline keystroke afresh", BM_PartyRows, 40, 2},
        {"purchase table/keystroke", BM_PurchaseTable, 400, 0},
        {"purchase table/one line", BM_PurchaseTable, 200, 1},
        {"purchase table/baseline afresh", BM_PurchaseTable, 100, 2},
    };
    for (const auto& one : cases) {
        // Each case is registered twice, once with 1 row and once with 300; the report below pairs
        // the two by these endings.
        for (const int rows : {1, 300}) {
            asMedian(
                benchmark::RegisterBenchmark(
                    (std::string(one.name) + "/" + std::to_string(rows)).c_str(), one.run, one.kind)
                    ->Arg(rows),
                one.iterations);
        }
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nMedian ms per change, at 1 and 300 rows (ratio 300:1):\n");
    // Only keys ending in "/1" start a line: "stock rows/one sale/1" gives the stem "stock
    // rows/one sale", and its partner is looked up with "/300". The length is tested first because
    // a shorter key would make the subtraction wrap.
    for (const auto& [name, figure] : reporter.medians) {
        const std::string one = "/1";
        if (name.size() > one.size() &&
            name.compare(name.size() - one.size(), one.size(), one) == 0) {
            const std::string stem = name.substr(0, name.size() - one.size());
            const double many = reporter.medianOf(stem + "/300");
            std::printf("%-44s %9.3f %9.3f  %6.1fx\n", stem.c_str(), figure, many,
                        figure > 0 ? many / figure : 0.0);
        }
    }
    benchmark::Shutdown();
    return 0;
}
