#include "year/year_simulation.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/billing_entry_rules.h"
#include "billing/payment_dialog_rules.h"
#include "billing/sales_adjustment_models.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/number_text.h"
#include "dashboard/billing_dashboard_controller.h"
#include "dashboard/billing_dashboard_records.h"
#include "dashboard/dashboard_checkout.h"
#include "dashboard/dashboard_record_ports.h"
#include "dashboard/dashboard_sales_adjustments.h"
#include "dashboard/dashboard_service_ports.h"
#include "dashboard/purchase_table_entry.h"
#include "dashboard/slot_layout.h"
#include "parties/party_forms.h"
#include "platform/settings_store.h"
#include "reports/report_action_forms.h"
#include "rules/billing_day_close_service.h"
#include "rules/purchase_settlement_service.h"
#include "store/billing_backup_service.h"
#include "store/billing_store_service.h"
#include "support/store_port_without_backups.h"
#include "support/task_runner.h"

namespace lumbrisk::year {
namespace {

// The tests' task runner, by a name that YearSimulation::run does not hide.
template <typename T>
T settle(QCoro::Task<T> task) {
    return testing::run(std::move(task));
}

constexpr const char* kNothingLeftText = "nothing of the bill is left to return";
constexpr std::int64_t kMinute = 60'000'000;

class NoCloud final : public DashboardCloudPort {
public:
    QCoro::Task<std::optional<std::string>> storeName() override {
        std::optional<std::string> name = "Year Shop";
        co_return name;
    }
};

class NoUsage final : public DashboardUsagePort, public DashboardUsageEvents {
public:
    void trackBillingMilestone(const std::string&) override {}
    void track(std::string, std::string, std::optional<std::string>, Json) override {}
};

// The cashier at the screen: every dialog the flows open is answered from
// what the script set for the step at hand. A dialog the step did not expect
// is cancelled and named in `unexpected`, so the step fails loudly.
class ScriptedCounter final : public DashboardUiPort,
                              public CheckoutUiPort,
                              public SalesAdjustmentUiPort,
                              public DashboardRecordDialogs,
                              public DashboardGtcPrinter {
public:
    // ---- What the next step answers

    std::optional<Timestamp> billingDate;
    std::optional<PaidPaymentChoice> paidChoice;
    double splitCashShare = 0;  // the cash part of a UPI / split payment
    std::optional<std::size_t> borrowerIndex;
    double paidNowShare = 0;  // credit bills: the part paid at once
    std::optional<double> returnQuantity;
    std::optional<std::string> exchangeProductId;
    std::string refundMode = "cash";
    std::optional<std::size_t> collectionOption;
    double collectionShare = 1;
    std::string collectionMode = "cash";
    std::function<std::string()> newId;

    std::vector<std::string> unexpected;
    std::string lastMessage;

    void clearStep() {
        billingDate.reset();
        paidChoice.reset();
        borrowerIndex.reset();
        returnQuantity.reset();
        exchangeProductId.reset();
        collectionOption.reset();
        unexpected.clear();
        lastMessage.clear();
    }

    // ---- DashboardUiPort

    void showOverlayMessage(const std::string& text) override { lastMessage = text; }
    void showSnackBar(const std::string& text) override { lastMessage = text; }
    QCoro::Task<bool> askAdminPin(AdminPinRequest) override {
        unexpected.push_back("admin PIN prompt");
        co_return false;
    }
    QCoro::Task<std::optional<Timestamp>> pickBillingDate(BillingDatePickerRequest) override {
        std::optional<Timestamp> answer = std::exchange(billingDate, std::nullopt);
        if (!answer) {
            unexpected.push_back("billing date picker");
        }
        co_return answer;
    }
    QCoro::Task<std::optional<std::string>> askSlotName(SlotRenameRequest) override {
        unexpected.push_back("slot rename dialog");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<std::int64_t>> pickSlotTarget(SlotTargetRequest) override {
        unexpected.push_back("slot target dialog");
        co_return std::nullopt;
    }
    QCoro::Task<bool> confirm(ConfirmRequest request) override {
        unexpected.push_back("confirmation \"" + request.title + "\"");
        co_return false;
    }
    QCoro::Task<std::optional<ItemDiscountAnswer>> editItemDiscount(ItemDiscountRequest) override {
        unexpected.push_back("item discount dialog");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<SlotSettingsAnswer>> editSlotSettings(SlotSettingsRequest) override {
        unexpected.push_back("slot settings dialog");
        co_return std::nullopt;
    }

    // ---- CheckoutUiPort

    QCoro::Task<std::optional<PaidPaymentChoice>> choosePaidPayment(PaidPaymentRequest) override {
        std::optional<PaidPaymentChoice> answer = paidChoice;
        if (!answer) {
            unexpected.push_back("paid payment dialog");
        }
        co_return answer;
    }
    QCoro::Task<std::optional<PaymentSplit>> splitUpiPayment(UpiSplitRequest request) override {
        const double cash = r2(request.payable * splitCashShare);
        std::optional<PaymentSplit> answer =
            PaymentSplit{cash, r2(request.payable - cash), request.tip};
        co_return answer;
    }
    QCoro::Task<std::optional<CreditBillSelection>> selectCreditBill(
        CreditBillRequest request) override {
        if (!borrowerIndex || request.borrowers.empty()) {
            unexpected.push_back("credit bill dialog");
            co_return std::nullopt;
        }
        std::optional<CreditBillSelection> answer = CreditBillSelection{
            request.borrowers[*borrowerIndex % request.borrowers.size()], std::nullopt};
        const double now = r2(request.billTotal * paidNowShare);
        if (now > 0 && now < request.billTotal) {
            answer->paidNow = PaymentSplit{now, 0, 0};
        }
        co_return answer;
    }
    QCoro::Task<std::optional<BillSaveAction>> confirmSaveBill(SaveBillConfirmation) override {
        std::optional<BillSaveAction> answer = BillSaveAction::saveOnly;
        co_return answer;
    }
    QCoro::Task<void> showSavedPaidPrintFailure() override {
        unexpected.push_back("print failure notice");
        co_return;
    }

    // ---- SalesAdjustmentUiPort

    QCoro::Task<std::optional<SalesReturnDraft>> selectReturnItems(
        SalesReturnRequest request) override {
        if (!returnQuantity) {
            unexpected.push_back("return items dialog");
            co_return std::nullopt;
        }
        // The dialog's own selection: the first line with something left.
        SalesReturnSelection selection(request.bill, request.returnableLines,
                                       request.earlierReturns);
        bool chosen = false;
        for (const std::size_t index : selection.indices()) {
            if (selection.available(index) > 0) {
                selection.setQuantity(index, std::min(*returnQuantity, selection.available(index)));
                chosen = true;
                break;
            }
        }
        if (!chosen) {
            lastMessage = kNothingLeftText;
            co_return std::nullopt;
        }
        std::optional<SalesReturnDraft> draft = SalesReturnDraft{};
        draft->items = selection.selectedItems();
        draft->subtotal = r2(selection.subtotal());
        draft->discountAmount = selection.discount();
        draft->total = selection.total();
        co_return draft;
    }
    QCoro::Task<std::optional<ExchangeSelectionDraft>> selectExchangeItems(
        SalesExchangeRequest request) override {
        if (!exchangeProductId) {
            unexpected.push_back("exchange items dialog");
            co_return std::nullopt;
        }
        SalesExchangeSelection selection(request.products);
        for (const auto& product : request.products) {
            if (product && product->id == *exchangeProductId) {
                selection.pick(*product);
            }
        }
        const SalesExchangeSelection::Outcome added = selection.add("1");
        if (selection.lines().empty()) {
            lastMessage = added.message.value_or("no exchange line was added");
            co_return std::nullopt;
        }
        std::optional<ExchangeSelectionDraft> draft = ExchangeSelectionDraft{};
        draft->items = selection.storedLines();
        draft->subtotal = selection.subtotal();
        draft->total = draft->subtotal;
        co_return draft;
    }
    QCoro::Task<std::optional<std::string>> pickRefundMode(double,
                                                           bool allowCreditAdjustment) override {
        std::optional<std::string> mode = refundMode;
        if (*mode == "credit_adjustment" && !allowCreditAdjustment) {
            mode = "cash";
        }
        co_return mode;
    }
    QCoro::Task<std::optional<std::string>> pickExchangeReceiveMode(double) override {
        std::optional<std::string> mode = std::string("cash");
        co_return mode;
    }
    QCoro::Task<std::optional<PaymentSplitAnswer>> splitPayment(PaymentSplitRequest) override {
        unexpected.push_back("refund split dialog");
        co_return std::nullopt;
    }

    // ---- DashboardRecordDialogs

    QCoro::Task<std::optional<BillingPartyDeletionRequest>> askPartyDeletionRequest(
        BillingParty) override {
        unexpected.push_back("party deletion dialog");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BorrowerCollectionOption>> pickBorrowerForCollection(
        std::vector<BorrowerCollectionOption> options) override {
        std::optional<BorrowerCollectionOption> answer;
        if (collectionOption && !options.empty()) {
            answer = options[*collectionOption % options.size()];
        } else {
            unexpected.push_back("borrower picker");
        }
        co_return answer;
    }
    QCoro::Task<std::optional<BillingCollection>> askCollection(BillingParty borrower,
                                                                double outstanding,
                                                                Timestamp date) override {
        // What the collection dialog saves when the cashier types the amount.
        const double amount = std::max(0.01, r2(outstanding * collectionShare));
        PartyFormResult<BillingCollection> result = CollectionRules::save(
            borrower, outstanding, date, fixed(amount, 2), collectionMode, "", newId());
        std::optional<BillingCollection> answer;
        if (auto* collection = std::get_if<BillingCollection>(&result)) {
            answer = std::move(*collection);
        } else {
            lastMessage = std::get<std::string>(result);
        }
        co_return answer;
    }

    // ---- DashboardGtcPrinter

    std::optional<std::string> selectedPrinterName() const override { return std::nullopt; }
    QCoro::Task<bool> printGtcSlip(std::string, std::optional<BillingPrintProfile>,
                                   std::vector<BillingGtcStockPrintRow>, std::string,
                                   BillingGtcTransfer, std::optional<std::string>) override {
        unexpected.push_back("transfer slip print");
        co_return false;
    }
};

// One product of the catalogue the year is played with.
struct CatalogueEntry {
    std::string name;
    std::string category;
    double price = 0;
    double cost = 0;
    double taxRate = 0;
    bool taxIncluded = true;
    double counter = 0;
    double godown = 0;
};

const std::vector<CatalogueEntry>& packCatalogue() {
    static const std::vector<CatalogueEntry> entries = {
        {"Basmati Rice 1kg", "Grocery", 120, 95, 5, true, 400, 2000},
        {"Toor Dal 1kg", "Grocery", 160, 130, 5, true, 400, 2000},
        {"Sunflower Oil 1L", "Grocery", 185, 150, 5, false, 300, 1500},
        {"Sugar 1kg", "Grocery", 48, 40, 0, true, 500, 2500},
        {"Tea Powder 250g", "Beverages", 140, 110, 5, true, 300, 1500},
        {"Coffee 100g", "Beverages", 210, 170, 18, true, 200, 1000},
        {"Biscuits Pack", "Snacks", 30, 22, 18, true, 800, 3000},
        {"Namkeen 200g", "Snacks", 55, 40, 12, false, 500, 2500},
        {"Bath Soap", "Personal Care", 42, 30, 18, true, 600, 2500},
        {"Toothpaste 150g", "Personal Care", 95, 72, 18, true, 400, 1500},
        {"Detergent 1kg", "Household", 110, 85, 18, false, 300, 1500},
        {"Milk 1L", "Dairy", 60, 52, 0, true, 600, 2500},
    };
    return entries;
}

// A pack sold whole and poured by the peg, and a recipe item made of two
// stocked products.
constexpr const char* kPackName = "Whisky 750ml";
constexpr const char* kPegName = "Whisky Peg 30ml";
constexpr const char* kChaiName = "Masala Chai";

struct PlannedLine {
    std::string productId;
    std::int64_t quantity = 1;
};

}  // namespace

struct YearSimulation::Impl {
    Impl(YearConfig c, std::filesystem::path folder)
        : config(c),
          folder(std::move(folder)),
          random(c.seed),
          clock(Timestamp::local(c.startYear, c.startMonth, c.startDay, 9, 0, 0).micros(),
                1'000'000'000),
          scopedClock(clock),
          settingsStore(std::make_unique<SettingsStore>(this->folder / "settings" /
                                                        SettingsStore::kFileName)),
          storeService(std::make_unique<BillingStoreService>(*settingsStore)),
          backups(std::make_unique<BillingBackupService>(*settingsStore)),
          store(*storeService, *backups),
          settings(*settingsStore),
          printing(*settingsStore) {
        counter.newId = [this] { return store.newId(); };
        storeService->selectDatabasePath(databasePath());
    }

    ~Impl() {
        dashboard.reset();
        spin();
        try {
            settle(storeService->close());
        } catch (...) {
            // Closing only releases the handle; every commit already stands.
        }
    }

    std::filesystem::path databasePath() const {
        return folder / "databases" / "lumbrisk_billing.db";
    }

    static void spin(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    Timestamp dayAt(int day, int hour, int minute = 0) const {
        const DateTimeFields first =
            Timestamp::local(config.startYear, config.startMonth, config.startDay).fields();
        return Timestamp::local(first.year, first.month, first.day + day, hour, minute);
    }

    double uniform() { return std::uniform_real_distribution<double>(0, 1)(random); }
    std::size_t pick(std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    }
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    }

    const BillingStoreSnapshot& snapshot() const { return dashboard->storeSnapshot(); }

    std::shared_ptr<const BillingProduct> product(const std::string& id) const {
        for (const auto& p : snapshot().products) {
            if (p && p->id == id) {
                return p;
            }
        }
        throw std::logic_error("The catalogue lost product " + id + ".");
    }

    [[noreturn]] void fail(const std::string& step) const {
        std::string text = "Day " + std::to_string(currentDay + 1) + ", " + step + ": not stored";
        if (!counter.lastMessage.empty()) {
            text += " (the screen said \"" + counter.lastMessage + "\")";
        }
        for (const auto& dialog : counter.unexpected) {
            text += "; unexpected " + dialog;
        }
        throw std::runtime_error(text);
    }

    void acknowledge(std::string kind, std::string id) {
        counts.draftWrites = store.draftWrites;  // so far, for whoever watches
        if (onAck) {
            onAck(YearAck{std::move(kind), std::move(id)});
        }
    }

    // ---- The store before the year

    void seedStore() {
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
        chai.isPurchasable = false;
        // A cup takes 0.1 L of milk and 0.02 of a tea pack.
        chai.recipeComponents = {BillingRecipeComponent{products[11]->id, 0.1, "pcs"},
                                 BillingRecipeComponent{products[4]->id, 0.02, "pcs"}};
        sellableIds.push_back(chai.id);
        products.push_back(std::make_shared<const BillingProduct>(std::move(whisky)));
        products.push_back(std::make_shared<const BillingProduct>(std::move(peg)));
        products.push_back(std::make_shared<const BillingProduct>(std::move(chai)));
        sellableIds.insert(sellableIds.begin(), packIds.begin(), packIds.end());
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
        const BillingStoreSnapshot current =
            settle(storeService->load(BillingStoreLoadScope::full));
        seeded.persistenceRevision = current.persistenceRevision;
        settle(storeService->save(std::move(seeded)));
    }

    void openDashboard() {
        dashboard = std::make_unique<BillingDashboardController>(
            DashboardPorts{store, settings, printing, cloud, usage, counter, clock, runState});
        dashboard->_loadSlotSettings();
        settle(dashboard->_loadBillingStore());
        if (dashboard->storeLoadError()) {
            throw std::runtime_error("The store did not load: " + *dashboard->storeLoadError());
        }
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

    // ---- Steps

    void selectSlot(std::int64_t slot) {
        if (dashboard->selectedSlot() != slot) {
            settle(dashboard->_selectSlot(slot));
        }
    }

    void addLine(const BillingProduct& p, std::int64_t quantity, EntrySlotMode mode, double rate) {
        const BillingProductCatalog catalog(snapshot().products);
        EntryLineRequest request;
        request.product = &p;
        request.rate = rate;
        request.quantity = quantity;
        request.mode = mode;
        settle(dashboard->_addItemToSelectedSlot(BillingEntryRules::buildLine(request, catalog),
                                                 "manual"));
    }

    void sellBill() {
        counter.clearStep();
        selectSlot(1);
        const std::int64_t lines = between(1, 3);
        for (std::int64_t i = 0; i < lines; ++i) {
            const auto p = product(sellableIds[pick(sellableIds.size())]);
            addLine(*p, between(1, 2), EntrySlotMode::bill, p->salePrice);
        }
        const std::int64_t number = snapshot().nextBillNumber;
        const double roll = uniform();
        std::string status = "paid";
        std::int64_t* tally = &counts.cashBills;
        if (roll < 0.45) {
            counter.paidChoice = PaidPaymentChoice{"cash", 0};
        } else if (roll < 0.65) {
            counter.paidChoice = PaidPaymentChoice{"upi", 0};
            counter.splitCashShare = 0;
            tally = &counts.upiBills;
        } else if (roll < 0.8) {
            counter.paidChoice = PaidPaymentChoice{"upi", 0};
            counter.splitCashShare = 0.3 + 0.4 * uniform();
            tally = &counts.splitBills;
        } else {
            status = "unpaid";
            counter.borrowerIndex = pick(24);
            counter.paidNowShare = uniform() < 0.3 ? 0.25 : 0;
            tally = &counts.creditBills;
        }
        settle(checkout->_saveSelectedBill(status));
        const auto& bills = snapshot().bills;
        if (snapshot().nextBillNumber != number + 1 || bills.empty() ||
            bills.front()->billNumber != number) {
            fail("bill #" + std::to_string(number));
        }
        ++counts.bills;
        ++*tally;
        acknowledge("bill", bills.front()->id);
    }

    // A bill sold earlier this year, drawn from the most recent ones.
    std::shared_ptr<const BillingBill> recentBill(bool paidOnly) {
        const auto& bills = snapshot().bills;
        for (int attempt = 0; attempt < 20 && !bills.empty(); ++attempt) {
            const auto& bill = bills[pick(std::min<std::size_t>(bills.size(), 400))];
            if (bill && (!paidOnly || bill->status == "paid")) {
                return bill;
            }
        }
        return nullptr;
    }

    void returnGoods(bool exchange) {
        counter.clearStep();
        auto bill = recentBill(exchange);
        if (!bill) {
            return;
        }
        const std::size_t before = snapshot().salesReturns.size();
        counter.returnQuantity = 1;
        // On a credit bill the return settles the due first; what is left,
        // when the borrower owes less, goes back in cash or UPI.
        counter.refundMode = bill->billNumber % 3 == 0 ? "upi" : "cash";
        if (exchange) {
            // Something the counter has plenty of goes out.
            const auto plenty =
                leastStocked([](const BillingProduct& p) { return -p.counterStock; });
            counter.exchangeProductId = plenty[pick(3)]->id;
            settle(adjustments->_openSalesExchange(*bill));
        } else {
            settle(adjustments->_openSalesReturn(*bill));
        }
        const auto& returns = snapshot().salesReturns;
        if (returns.size() == before && counter.unexpected.empty() &&
            (counter.lastMessage.find("no stock items") != std::string::npos ||
             counter.lastMessage.find("already") != std::string::npos ||
             counter.lastMessage == kNothingLeftText)) {
            return;  // everything of the bill came back before
        }
        if (returns.size() != before + 1 || returns.front()->originalBillId != bill->id) {
            fail(std::string(exchange ? "exchange" : "return") + " of bill #" +
                 std::to_string(bill->billNumber));
        }
        if (exchange) {
            ++counts.exchanges;
        } else {
            ++counts.salesReturns;
        }
        acknowledge(exchange ? "exchange" : "sales_return", returns.front()->id);
    }

    std::vector<BillingParty> suppliers() const {
        return PurchaseTableEntry::_suppliers(snapshot().parties);
    }

    // Stocked products, those with the least stock (`where`) first.
    std::vector<std::shared_ptr<const BillingProduct>> leastStocked(
        const std::function<double(const BillingProduct&)>& where) const {
        std::vector<std::shared_ptr<const BillingProduct>> stocked;
        for (const auto& id : packIds) {
            stocked.push_back(product(id));
        }
        std::stable_sort(stocked.begin(), stocked.end(),
                         [&](const auto& a, const auto& b) { return where(*a) < where(*b); });
        return stocked;
    }

    // Stock the shop keeps of a product: a week or so of sales in all, a
    // day or two at the counter.
    double stockTarget() const { return 8.0 * config.billsPerDay; }
    double counterTarget() const { return 1.0 * config.billsPerDay; }

    void buyStock() {
        counter.clearStep();
        selectSlot(SlotLayout::kPurchaseSlot);
        const std::vector<BillingParty> all = suppliers();
        // The bar's pack comes from its own distributor; the rest from any
        // of the others. The shop buys what runs lowest.
        const bool bar = uniform() < 0.1;
        const BillingParty supplier = bar ? all.back() : all[pick(all.size() - 1)];
        std::vector<std::shared_ptr<const BillingProduct>> wanted;
        if (bar) {
            wanted.push_back(product(packIds.back()));
        } else {
            for (const auto& p : leastStocked(
                     [](const BillingProduct& p) { return p.counterStock + p.godownStock; })) {
                if (p->id != packIds.back() && wanted.size() < 3) {
                    wanted.push_back(p);
                }
            }
        }
        for (const auto& p : wanted) {
            const double gap =
                (bar ? stockTarget() / 20 : stockTarget()) - (p->counterStock + p->godownStock);
            const auto quantity =
                static_cast<std::int64_t>(std::clamp(std::round(gap), 12.0, 999999.0));
            // The rate typed from the supplier's invoice: the catalogue's cost
            // (the product's purchase price follows the cost net of tax).
            addLine(*p, quantity, EntrySlotMode::purchase, invoiceRate.at(p->id));
        }
        PurchaseTableFields fields;
        fields.purchaseId = store.newId();
        fields.supplier = supplier;
        fields.hasSuppliers = true;
        fields.stockLocation = uniform() < 0.75 ? "godown" : "counter";
        const double roll = uniform();
        fields.paymentMode = roll < 0.4 ? "cash" : roll < 0.55 ? "upi" : "credit";
        if (fields.paymentMode == "credit" && uniform() < 0.3) {
            fields.paidNowText = "100";
        }
        fields.invoiceText = "INV-" + std::to_string(counts.purchases + 1);
        settle(records->_commitPurchaseDraft(fields));
        const auto& purchases = snapshot().purchases;
        if (purchases.empty() || purchases.front()->id != fields.purchaseId) {
            fail("purchase " + fields.invoiceText);
        }
        ++counts.purchases;
        if (fields.paymentMode == "credit") {
            ++counts.creditPurchases;
        }
        acknowledge("purchase", fields.purchaseId);
    }

    void moveToCounter() {
        counter.clearStep();
        std::vector<std::shared_ptr<const BillingProduct>> moved;
        for (const auto& p : leastStocked([](const BillingProduct& p) { return p.counterStock; })) {
            if (p->godownStock >= 1 && p->counterStock < counterTarget() && moved.size() < 3) {
                moved.push_back(p);
            }
        }
        if (moved.empty()) {
            return;
        }
        selectSlot(SlotLayout::kTransferSlot);
        for (const auto& p : moved) {
            const double want = std::max(1.0, std::round(counterTarget() - p->counterStock));
            addLine(*p, static_cast<std::int64_t>(std::min(std::floor(p->godownStock), want)),
                    EntrySlotMode::transfer, p->salePrice);
        }
        const std::size_t before = snapshot().gtcTransfers.size();
        const DashboardCommitResult result = settle(records->_saveSelectedGtc(false));
        const auto& transfers = snapshot().gtcTransfers;
        if (!result.ok() || transfers.size() != before + 1) {
            fail("transfer to the counter");
        }
        ++counts.gtcTransfers;
        acknowledge("gtc_transfer", transfers.front()->id);
    }

    void collect() {
        counter.clearStep();
        counter.collectionOption = pick(24);
        counter.collectionShare = uniform() < 0.4 ? 1.0 : 0.2 + 0.5 * uniform();
        counter.collectionMode = uniform() < 0.7 ? "cash" : "upi";
        const std::size_t before = snapshot().collections.size();
        const DashboardCommitResult result = settle(records->_openBorrowerCollectionFromHome());
        if (!result.ok() && counter.lastMessage == "No borrower has outstanding credit.") {
            return;
        }
        const auto& collections = snapshot().collections;
        if (!result.ok() || collections.size() != before + 1) {
            fail("collection");
        }
        ++counts.collections;
        acknowledge("collection", collections.front()->id);
    }

    void paySupplier() {
        counter.clearStep();
        const BillingStoreSnapshot& s = snapshot();
        const std::vector<BillingParty> all = suppliers();
        const BillingParty supplier = all[pick(all.size())];
        const double payable = PurchaseSettlementService::payable(
            supplier.id, s.purchases, s.supplierPayments, s.purchaseReturns);
        if (!(r2(payable) > 0)) {
            return;
        }
        // The payment screen's open invoices, the oldest settled first.
        std::vector<BillingPurchase> purchases;
        std::vector<BillingSupplierPayment> payments;
        std::vector<BillingPurchaseReturn> returns;
        for (const auto& p : s.purchases) {
            if (p->supplierId == supplier.id) {
                purchases.push_back(*p);
            }
        }
        for (const auto& p : s.supplierPayments) {
            if (p->supplierId == supplier.id) {
                payments.push_back(*p);
            }
        }
        for (const auto& r : s.purchaseReturns) {
            if (r->supplierId == supplier.id) {
                returns.push_back(*r);
            }
        }
        std::vector<SupplierPaymentInvoice> open =
            SupplierPaymentRules::openInvoices(purchases, payments, returns);
        std::reverse(open.begin(), open.end());
        double budget = r2(std::min(payable, payable * (0.5 + 0.5 * uniform())));
        double amount = 0;
        BillingInvoiceAllocations allocations;
        for (const auto& invoice : open) {
            const double part = std::min(r2(invoice.due), r2(budget - amount));
            if (!(part > 0)) {
                break;
            }
            SupplierPaymentRules::setAllocation(allocations, invoice.purchase.id, fixed(part, 2));
            amount = r2(amount + part);
        }
        if (!(amount > 0)) {
            return;
        }
        const BillingSupplierPayment payment = SupplierPaymentRules::build(
            store.newId(), dashboard->_activeDateTimeNow(), supplier, fixed(amount, 2),
            uniform() < 0.6 ? "cash" : "upi", "", allocations);
        const DashboardCommitResult result = settle(records->_saveSupplierPayment(payment));
        if (!result.ok() || s.supplierPayments.empty() ||
            snapshot().supplierPayments.front()->id != payment.id) {
            fail("supplier payment of Rs " + fixed(amount, 2) + " to " + supplier.name);
        }
        ++counts.supplierPayments;
        acknowledge("supplier_payment", payment.id);
    }

    void returnToSupplier() {
        counter.clearStep();
        const BillingStoreSnapshot& s = snapshot();
        std::vector<BillingPurchaseReturn> returns;
        for (const auto& r : s.purchaseReturns) {
            returns.push_back(*r);
        }
        // A recent purchase with goods still on hand where they were put.
        for (std::size_t i = 0; i < std::min<std::size_t>(s.purchases.size(), 10); ++i) {
            const BillingPurchase& purchase = *s.purchases[i];
            std::vector<std::string> texts;
            bool any = false;
            for (const auto& line : purchase.items) {
                const auto p = product(line.productId);
                const double onHand =
                    purchase.stockLocation == "counter" ? p->counterStock : p->godownStock;
                const double left = PurchaseReturnFormRules::returnable(purchase, line, returns);
                const bool take = !any && left >= 2 && onHand >= 2;
                texts.push_back(take ? "2" : "");
                any = any || take;
            }
            if (!any) {
                continue;
            }
            std::optional<BillingParty> supplier;
            for (const auto& party : suppliers()) {
                if (party.id == purchase.supplierId) {
                    supplier = party;
                }
            }
            const PurchaseSettlement settlement =
                PurchaseSettlementService::invoice(purchase, s.supplierPayments, s.purchaseReturns);
            const std::string mode =
                purchase.paymentMode == "credit" && settlement.due() > purchase.total() * 0.2
                    ? "credit_adjustment"
                    : "cash";
            PartyFormResult<BillingPurchaseReturn> built = PurchaseReturnFormRules::save(
                *supplier, &purchase, returns, texts, mode, "", dashboard->_activeDateTimeNow(),
                [this] { return store.newId(); });
            if (auto* refusal = std::get_if<std::string>(&built)) {
                counter.lastMessage = *refusal;
                fail("purchase return of " + purchase.invoiceNumber);
            }
            const BillingPurchaseReturn record = std::get<BillingPurchaseReturn>(built);
            const DashboardCommitResult result = settle(records->_savePurchaseReturn(record));
            if (!result.ok() || snapshot().purchaseReturns.front()->id != record.id) {
                fail("purchase return of " + purchase.invoiceNumber);
            }
            ++counts.purchaseReturns;
            acknowledge("purchase_return", record.id);
            return;
        }
    }

    void closeDay() {
        counter.clearStep();
        // The day's figures, as the close form shows them. The report screen
        // the form opens from builds its tables anyway; that is the screen's
        // work (bench/report_bench), not the close's, so it is left out here,
        // and the figures are taken from the records the day put in front.
        const BillingStoreSnapshot& s = snapshot();
        const auto bills = sinceLastClose(s.bills, closedSizes[0]);
        const auto collections = sinceLastClose(s.collections, closedSizes[1]);
        const auto expenses = sinceLastClose(s.expenses, closedSizes[2]);
        const auto purchaseReturns = sinceLastClose(s.purchaseReturns, closedSizes[3]);
        const auto purchases = sinceLastClose(s.purchases, closedSizes[4]);
        const auto salesReturns = sinceLastClose(s.salesReturns, closedSizes[5]);
        const auto supplierPayments = sinceLastClose(s.supplierPayments, closedSizes[6]);
        const BillingDayCloseSummary summary =
            BillingDayCloseService::buildSummary({bills, collections, expenses, purchaseReturns,
                                                  purchases, salesReturns, supplierPayments},
                                                 dashboard->activeBillingDate(), 0.0);
        // The cashier counts exactly what the drawer should hold.
        const DayCloseForm form(summary, std::nullopt);
        const BillingDayClose close = form.result(dashboard->_activeDateTimeNow(), store.newId());
        const DashboardCommitResult result = settle(records->_saveDayClose(close));
        if (!result.ok() || snapshot().dayCloses.empty() ||
            snapshot().dayCloses.front()->id != close.id) {
            fail("day close");
        }
        ++counts.dayCloses;
        acknowledge("day_close", close.id);
    }

    // The records a list gained in front since the last close. The year
    // never dates a record before the day it is made on, so these hold every
    // record of the day.
    template <typename R>
    static std::vector<const R*> sinceLastClose(const RecordList<R>& list, std::size_t& closed) {
        std::vector<const R*> added;
        for (std::size_t i = 0; i + closed < list.size(); ++i) {
            added.push_back(list[i].get());
        }
        closed = list.size();
        return added;
    }

    void moveToDay(int day) {
        counter.clearStep();
        const Timestamp date = dayAt(day, 0);
        clock.setNow(dayAt(day, 8, 30).micros());
        counter.billingDate = date;
        settle(dashboard->_openBillingDatePicker());
        if (!(dashboard->activeBillingDate() == date)) {
            fail("business date moved on");
        }
    }

    enum class Step {
        bill,
        sale_return,
        exchange,
        purchase,
        transfer,
        collection,
        payment,
        purchase_return
    };

    void playDay(int day) {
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
        if (config.supplierPaymentEvery > 0 && day % config.supplierPaymentEvery == 1) {
            steps.push_back(Step::payment);
        }
        if (config.purchaseReturnEvery > 0 &&
            day % config.purchaseReturnEvery == config.purchaseReturnEvery - 1) {
            steps.push_back(Step::purchase_return);
        }
        if (config.returnEvery > 0) {
            const int returns =
                config.billsPerDay / config.returnEvery +
                (uniform() * config.returnEvery < config.billsPerDay % config.returnEvery ? 1 : 0);
            for (int i = 0; i < returns; ++i) {
                ++returnsPlayed;
                steps.push_back(config.exchangeEvery > 0 &&
                                        returnsPlayed % config.exchangeEvery == 0
                                    ? Step::exchange
                                    : Step::sale_return);
            }
        }
        // Purchases land early in the day; everything else in any order.
        std::shuffle(steps.begin(), steps.end(), random);
        std::stable_partition(steps.begin(), steps.end(),
                              [](Step s) { return s == Step::purchase; });
        // The shop is open from 09:00 to 21:00.
        const std::int64_t open = dayAt(day, 9).micros();
        const std::int64_t span = 12 * 60 * kMinute;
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
        if (config.dayCloseEvery > 0 && day % config.dayCloseEvery == 0) {
            clock.setNow(dayAt(day, 21, 30).micros());
            closeDay();
        }
    }

    void play() {
        seedStore();
        openDashboard();
        for (int day = 0; day < config.days; ++day) {
            playDay(day);
        }
        counts.draftWrites = store.draftWrites;
    }

    YearConfig config;
    std::filesystem::path folder;
    std::mt19937_64 random;
    ManualClock clock;
    ScopedClock scopedClock;
    std::unique_ptr<SettingsStore> settingsStore;
    std::unique_ptr<BillingStoreService> storeService;
    std::unique_ptr<BillingBackupService> backups;
    testing::StorePortWithoutBackups store;
    SettingsStorePort settings;
    SettingsPrintingPort printing;
    NoCloud cloud;
    NoUsage usage;
    ScriptedCounter counter;
    BillingRunState runState;
    std::unique_ptr<BillingDashboardController> dashboard;
    // The dashboard's children.
    DashboardCheckout* checkout = nullptr;
    BillingDashboardRecords* records = nullptr;
    DashboardSalesAdjustments* adjustments = nullptr;

    std::vector<std::string> packIds;           // stocked products, the bar's pack last
    std::vector<std::string> sellableIds;       // packs, the peg and the chai
    std::map<std::string, double> invoiceRate;  // stocked product id -> supplier's rate
    std::map<std::string, OpeningStock> opening;
    YearCounts counts;
    int currentDay = 0;
    int returnsPlayed = 0;
    std::array<std::size_t, 7> closedSizes{};  // list sizes at the last day close
    std::function<void(const YearAck&)> onAck;
};

YearSimulation::YearSimulation(YearConfig config, std::filesystem::path storeFolder)
    : _impl(std::make_unique<Impl>(config, std::move(storeFolder))) {}

YearSimulation::~YearSimulation() = default;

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
Timestamp YearSimulation::lastDay() const {
    return _impl->dayAt(_impl->config.days - 1, 0);
}

}  // namespace lumbrisk::year
