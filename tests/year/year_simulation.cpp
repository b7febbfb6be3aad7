/*
 * Plays a run of business days against a store and its dashboard, and counts what was done. play()
 * seeds the store, opens the dashboard over it and goes through the days in turn; a day moves the
 * business date, mixes its steps, runs them at spaced clock times and may end with a close. The
 * steps share the simulated clock and the counter's scripted answers, so both are set before a
 * flow starts. Opening stock is noted during seeding, for checks made after the run.
 */
#include "year/year_simulation.h"

#include "year/year_simulation_impl.h"

// Seeding the store, the dashboard over it, and the days with their close.
namespace lumbrisk::year {

// Builds the starting store in memory and saves it once. Product ids are noted in the id lists and
// rates before the product is moved into the shared list, since a moved-from object may no longer
// hold its id.
void YearSimulation::Impl::seedStore() {
    BillingStoreSnapshot seeded = BillingStoreSnapshot::empty();
    RecordList<BillingProduct> products;
    for (const auto& entry : packCatalogue()) {
        BillingProduct p;
        p.id = store.newId();
        p.name = entry.name;
        p.category = entry.category;
        p.salePrice = entry.price;
        p.purchasePrice = entry.cost;
        p.counterStock = entry.counter;
        p.godownStock = entry.godown;
        p.counterMinimumStock = 20;
        p.taxCategory = entry.taxRate > 0 ? "gst" : "none";
        p.taxRate = entry.taxRate;
        p.taxIncluded = entry.taxIncluded;
        // The list's size before this product joins it makes the barcode unique: the first gets
        // 8901100000, the next 8901100001.
        p.barcode = "8901" + std::to_string(100000 + products.size());
        packIds.push_back(p.id);
        invoiceRate[p.id] = entry.cost;
        products.push_back(std::make_shared<const BillingProduct>(std::move(p)));
    }
    BillingProduct whisky;
    whisky.id = store.newId();
    whisky.name = kPackName;
    whisky.category = "Bar";
    whisky.salePrice = 1500;
    whisky.purchasePrice = 1100;
    whisky.counterStock = 60;
    whisky.godownStock = 300;
    whisky.packSize = 750;
    whisky.packUnit = "ml";
    whisky.taxCategory = "vat";
    whisky.taxRate = 20;
    packIds.push_back(whisky.id);
    invoiceRate[whisky.id] = *whisky.purchasePrice;
    // Sold by the measure from the bottle above: 30 ml of a 750 ml pack is 0.04 packs, so 25 pegs
    // empty one. It stays out of packIds and invoiceRate because it is not purchasable.
    BillingProduct peg;
    peg.id = store.newId();
    peg.name = kPegName;
    peg.category = "Bar";
    peg.unit = "ml";
    peg.salePrice = 80;
    peg.stockMode = "loose";
    peg.stockSourceProductId = whisky.id;
    peg.stockDeductionQuantity = 30;
    peg.isPurchasable = false;
    peg.taxCategory = "vat";
    peg.taxRate = 20;
    sellableIds.push_back(peg.id);
    BillingProduct chai;
    chai.id = store.newId();
    chai.name = kChaiName;
    chai.category = "Cafe";
    chai.unit = "cup";
    chai.salePrice = 20;
    chai.itemRole = BillingItemRole::preparedItem;
    chai.inventoryBehavior = BillingInventoryBehavior::recipe;
    // The ingredients are found by position, so reordering packCatalogue() changes the recipe, and
    // the catalogue must hold at least 12 entries.
    chai.isPurchasable = false;
    // A cup takes 0.1 L of milk and 0.02 of a tea pack.
    chai.recipeComponents = {BillingRecipeComponent{products[11]->id, 0.1, "pcs"},
                             BillingRecipeComponent{products[4]->id, 0.02, "pcs"}};
    sellableIds.push_back(chai.id);
    products.push_back(std::make_shared<const BillingProduct>(std::move(whisky)));
    products.push_back(std::make_shared<const BillingProduct>(std::move(peg)));
    products.push_back(std::make_shared<const BillingProduct>(std::move(chai)));
    sellableIds.insert(sellableIds.begin(), packIds.begin(), packIds.end());
    // Taken before the list is moved into the changes, and for the peg and the chai as well, so a
    // stock check finds an entry for each seeded product.
    for (const auto& p : products) {
        opening[p->id] = OpeningStock{p->counterStock, p->godownStock};
    }

    RecordList<BillingParty> parties;
    for (const char* name :
         {"Metro Wholesale", "Sharma Traders", "Fresh Dairy Co", "Spirit Distributors"}) {
        parties.push_back(std::make_shared<const BillingParty>(BillingParty{
            store.newId(), name, "98450" + std::to_string(parties.size()), "supplier"}));
    }
    for (int i = 0; i < 24; ++i) {
        parties.push_back(std::make_shared<const BillingParty>(
            BillingParty{store.newId(), "Borrower " + std::to_string(i + 1),
                         "99000" + std::to_string(10000 + i), "borrower"}));
    }
    BillingStoreSnapshot::Changes changes;
    changes.products = std::move(products);
    changes.parties = std::move(parties);
    changes.nextBillNumber = 1;
    seeded = seeded.copyWith(std::move(changes));
    // The seed grew from an empty snapshot, so it takes over the revision of the store as it now
    // stands before being saved over it.
    const BillingStoreSnapshot current = settle(storeService->load(BillingStoreLoadScope::full));
    seeded.persistenceRevision = current.persistenceRevision;
    settle(storeService->save(std::move(seeded)));
}

// Loads slot settings, store and history before building the helpers that work on the dashboard. A
// failed load or a missing history throws, so no day is played on a partly loaded store.
void YearSimulation::Impl::openDashboard() {
    dashboard = std::make_unique<BillingDashboardController>(
        DashboardPorts{store, settings, printing, cloud, usage, counter, clock, runState});
    dashboard->_loadSlotSettings();
    settle(dashboard->_loadBillingStore());
    if (dashboard->storeLoadError()) {
        throw std::runtime_error("The store did not load: " + *dashboard->storeLoadError());
    }
    // Measured on the steady clock, since the simulated one is moved by setNow(). The check after
    // the loop catches both running out of time and a load that ended without history.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (dashboard->historyLoading() && std::chrono::steady_clock::now() < limit) {
        spin();
    }
    if (!dashboard->historyLoaded()) {
        throw std::runtime_error("The store's history did not load.");
    }
    // The screen makes these right after the dashboard, as its children.
    CheckoutPrinting noPrinter;
    noPrinter.selectedPrinterName = [] { return std::optional<std::string>(); };
    noPrinter.printPaidBill = [](PaidBillPrintJob) -> QCoro::Task<bool> { co_return false; };
    checkout = new DashboardCheckout(*dashboard, counter, std::move(noPrinter));
    records =
        new BillingDashboardRecords(*dashboard, DashboardRecordPorts{counter, counter, usage});
    adjustments = new DashboardSalesAdjustments(*dashboard, counter);
}

void YearSimulation::Impl::closeDay() {
    counter.clearStep();
    // The day's figures, as the close form shows them. The report screen
    // the form opens from builds its tables anyway; that is the screen's
    // work (bench/report_bench), not the close's, so it is left out here,
    // and the figures are taken from the records the day put in front.
    const BillingStoreSnapshot& s = snapshot();
    // Each list has a slot of its own in closedSizes, 0 to 6; a swapped slot would measure one
    // list by another's size.
    const auto bills = sinceLastClose(s.bills, closedSizes[0]);
    const auto collections = sinceLastClose(s.collections, closedSizes[1]);
    const auto expenses = sinceLastClose(s.expenses, closedSizes[2]);
    const auto purchaseReturns = sinceLastClose(s.purchaseReturns, closedSizes[3]);
    const auto purchases = sinceLastClose(s.purchases, closedSizes[4]);
    const auto salesReturns = sinceLastClose(s.salesReturns, closedSizes[5]);
    const auto supplierPayments = sinceLastClose(s.supplierPayments, closedSizes[6]);
    const BillingDayCloseSummary summary = BillingDayCloseService::buildSummary(
        {bills, collections, expenses, purchaseReturns, purchases, salesReturns, supplierPayments},
        dashboard->activeBillingDate(), 0.0);
    // The cashier counts exactly what the drawer should hold.
    const DayCloseForm form(summary, std::nullopt);
    const BillingDayClose close = form.result(dashboard->_activeDateTimeNow(), store.newId());
    const DashboardCommitResult result = settle(records->_saveDayClose(close));
    // The commit's own answer is not enough: the close must also stand first in the snapshot,
    // which is asked for again after the commit. The empty test has to come before front().
    if (!result.ok() || snapshot().dayCloses.empty() ||
        snapshot().dayCloses.front()->id != close.id) {
        fail("day close");
    }
    ++counts.dayCloses;
    acknowledge("day_close", close.id);
}

void YearSimulation::Impl::moveToDay(int day) {
    counter.clearStep();
    const Timestamp date = dayAt(day, 0);
    // The clock moves to 08:30 before the picker opens, while the date answered is that day's
    // midnight. Comparing afterwards catches a change of date that did not take effect.
    clock.setNow(dayAt(day, 8, 30).micros());
    counter.billingDate = date;
    settle(dashboard->_openBillingDatePicker());
    if (!(dashboard->activeBillingDate() == date)) {
        fail("business date moved on");
    }
}

void YearSimulation::Impl::playDay(int day) {
    currentDay = day;
    if (day > 0) {
        moveToDay(day);
    }
    std::vector<Step> steps(static_cast<std::size_t>(config.billsPerDay), Step::bill);
    for (int i = 0; i < config.purchasesPerDay; ++i) {
        steps.push_back(Step::purchase);
    }
    for (int i = 0; i < config.transfersPerDay; ++i) {
        steps.push_back(Step::transfer);
    }
    for (int i = 0; i < config.collectionsPerDay; ++i) {
        steps.push_back(Step::collection);
    }
    // With 7 this falls on days 1, 8, 15; the purchase return below, with 10, on days 9, 19, 29.
    // Testing for 0 first switches the step off and keeps the modulo from dividing by zero.
    if (config.supplierPaymentEvery > 0 && day % config.supplierPaymentEvery == 1) {
        steps.push_back(Step::payment);
    }
    if (config.purchaseReturnEvery > 0 &&
        day % config.purchaseReturnEvery == config.purchaseReturnEvery - 1) {
        steps.push_back(Step::purchase_return);
    }
    if (config.returnEvery > 0) {
        // The remainder is settled by chance, so the rate holds on average: 25 bills at one return
        // per 10 give 2, plus one more when the draw times 10 is below 5, about 2.5 a day.
        const int returns =
            config.billsPerDay / config.returnEvery +
            (uniform() * config.returnEvery < config.billsPerDay % config.returnEvery ? 1 : 0);
        for (int i = 0; i < returns; ++i) {
            // Counted across days, not per day: with exchangeEvery at 4, the 4th, 8th and 12th
            // returns become exchanges.
            ++returnsPlayed;
            steps.push_back(config.exchangeEvery > 0 && returnsPlayed % config.exchangeEvery == 0
                                ? Step::exchange
                                : Step::sale_return);
        }
    }
    // Purchases land early in the day; everything else in any order.
    std::shuffle(steps.begin(), steps.end(), random);
    // Stock bought today is then in before the day's sales. The stable form keeps the shuffled
    // order within both groups.
    std::stable_partition(steps.begin(), steps.end(), [](Step s) { return s == Step::purchase; });
    // The shop is open from 09:00 to 21:00.
    const std::int64_t open = dayAt(day, 9).micros();
    const std::int64_t span = 12 * 60 * kMinute;
    // Dividing by one more than the number of steps keeps the last one before closing and avoids a
    // division by zero on an empty day. With 59 steps the gap is 12 minutes, so they run from
    // 09:12 to 20:48.
    const std::int64_t gap = span / static_cast<std::int64_t>(steps.size() + 1);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        clock.setNow(open + gap * static_cast<std::int64_t>(i + 1));
        switch (steps[i]) {
            case Step::bill:
                sellBill();
                break;
            case Step::sale_return:
                returnGoods(false);
                break;
            case Step::exchange:
                returnGoods(true);
                break;
            case Step::purchase:
                buyStock();
                break;
            case Step::transfer:
                moveToCounter();
                break;
            case Step::collection:
                collect();
                break;
            case Step::payment:
                paySupplier();
                break;
            case Step::purchase_return:
                returnToSupplier();
                break;
        }
    }
    // Day 0 closes too: with 7 the closes fall on days 0, 7, 14. At 21:30 the clock is past the
    // last step and before the next morning's 08:30, so time keeps moving forward.
    if (config.dayCloseEvery > 0 && day % config.dayCloseEvery == 0) {
        clock.setNow(dayAt(day, 21, 30).micros());
        closeDay();
    }
}

void YearSimulation::Impl::play() {
    seedStore();
    openDashboard();
    for (int day = 0; day < config.days; ++day) {
        playDay(day);
    }
    // Copied once the days are over, so counts() has this figure after a completed run, not while
    // one is going on.
    counts.draftWrites = store.draftWrites;
}

YearSimulation::YearSimulation(YearConfig config, std::filesystem::path storeFolder)
    : _impl(std::make_unique<Impl>(config, std::move(storeFolder))) {}

// Stands here because destroying the unique_ptr needs Impl to be a complete type.
YearSimulation::~YearSimulation() = default;

// The callback is stored first, as acknowledgements are sent while the days are played. Call it
// once per object: play() seeds the store anew and adds to the id lists.
void YearSimulation::run(const std::function<void(const YearAck&)>& onAck) {
    _impl->onAck = onAck;
    _impl->play();
}

const YearConfig& YearSimulation::config() const {
    return _impl->config;
}
std::filesystem::path YearSimulation::databasePath() const {
    return _impl->databasePath();
}
const std::map<std::string, OpeningStock>& YearSimulation::openingStock() const {
    return _impl->opening;
}
const YearCounts& YearSimulation::counts() const {
    return _impl->counts;
}
Timestamp YearSimulation::firstDay() const {
    return _impl->dayAt(0, 0);
}
// Days count from 0, so a run of 365 days ends at index 364.
Timestamp YearSimulation::lastDay() const {
    return _impl->dayAt(_impl->config.days - 1, 0);
}

}  // namespace lumbrisk::year
