/*
 * Runs a real dashboard controller over a real billing store in a temporary folder, with the
 * cloud, usage, screen and clock under the test's control. The fixture owns the services and ports
 * and hands them to each controller it makes; store calls pass through a counting port that can
 * fail or pause them, and dialogs take their answers from queues filled beforehand. Coroutines
 * advance only while the event loop turns, so helpers either run a task to its end or poll with a
 * time limit. Seeding and reading back go straight to the store service and so leave the port's
 * counters and switches untouched.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/core/bill_draft.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_ports.h"
#include "dashboard/controller/dashboard_service_ports.h"
#include "platform/settings_store.h"
#include "store/persistence/billing_backup_service.h"
#include "store/persistence/billing_store_service.h"

#include "support/event_loop.h"
#include "support/task_runner.h"

namespace lumbrisk::testing {

// The real store on a temporary file, counting calls, with a few switches
// to make a call fail or to run something while a full load is between
// its read and its answer. Backups are only counted: they would write to
// the user's documents folder.
class TestStorePort final : public DashboardStorePort {
public:
    // Both services are held by reference or passed on to the inner port, so they must outlive
    // this object.
    TestStorePort(BillingStoreService& service, BillingBackupService& backups)
        : _service(service), _inner(service, backups) {}

    // Being a coroutine, this delivers its errors when the task is awaited. Both failure switches
    // act before the read, so a failed load is not counted.
    QCoro::Task<BillingStoreSnapshot> load(BillingStoreLoadScope scope) override {
        if (scope == BillingStoreLoadScope::essential && failEssentialLoad) {
            throw BillingStoreLoadException(_service._databaseFilePath(), essentialLoadCause,
                                            essentialLoadKept);
        }
        if (scope == BillingStoreLoadScope::full && failFullLoads) {
            throw std::runtime_error("database is locked");
        }
        auto loading = _inner.load(scope);
        // The snapshot is fixed here. Whatever a hook below writes to the store is missing from
        // the answer, which is how a test makes a load arrive out of date.
        BillingStoreSnapshot snapshot = co_await loading;
        if (scope == BillingStoreLoadScope::full) {
            ++fullLoads;
            if (afterFullLoad) {
                // The hook is emptied before it runs, so a load of the same scope started from
                // inside it does not run it again.
                auto hook = std::exchange(afterFullLoad, {});
                auto running = hook();
                co_await running;
            }
        } else {
            ++essentialLoads;
            if (afterEssentialLoad) {
                auto hook = std::exchange(afterEssentialLoad, {});
                auto running = hook();
                co_await running;
            }
        }
        co_return snapshot;
    }
    // Counts attempts, refused ones included, since the counter moves before the store is asked.
    QCoro::Task<BillingStoreSnapshot> save(BillingStoreSnapshot snapshot) override {
        ++saves;
        return _inner.save(std::move(snapshot));
    }
    QCoro::Task<std::int64_t> saveDraftsAndKotLogs(RecordList<BillingDraft> drafts,
                                                   std::int64_t revision,
                                                   RecordList<BillingKotCancelLog> logs) override {
        ++draftWrites;
        // This method is not a coroutine, so the error leaves the call itself and no task is
        // returned. The attempt has been counted by then.
        if (failDraftWrites) {
            throw std::runtime_error("The disk is full.");
        }
        return _inner.saveDraftsAndKotLogs(std::move(drafts), revision, std::move(logs));
    }
    QCoro::Task<DayClosesAndShifts> loadDayClosesAndStaffShifts() override {
        // Counted before the failure switch, unlike the loads above, so failed reads show up too.
        ++dayTableReads;
        if (failDayTables) {
            throw std::runtime_error("database is locked");
        }
        return _inner.loadDayClosesAndStaffShifts();
    }
    std::string newId() override { return _inner.newId(); }
    // The snapshot is ignored. The count rises as soon as the method is called, because the task
    // starts at once.
    QCoro::Task<void> createDailyAutoBackupIfNeeded(BillingStoreSnapshot) override {
        ++backups;
        co_return;
    }
    QCoro::Task<std::optional<std::string>> latestAutoBackupPath() override {
        std::optional<std::string> path = backupPath;
        co_return path;
    }

    // The counters run for the whole test and opening a dashboard already moves some of them, so
    // compare with a value taken earlier instead of with zero.
    int essentialLoads = 0;
    int fullLoads = 0;
    int saves = 0;
    int draftWrites = 0;
    int dayTableReads = 0;
    int backups = 0;
    bool failEssentialLoad = false;
    // The cause and the kept path matter only while failEssentialLoad is set; they are passed
    // unchanged into the exception.
    BillingStoreLoadException::Cause essentialLoadCause =
        BillingStoreLoadException::Cause::unreadable;
    std::optional<std::filesystem::path> essentialLoadKept;
    bool failFullLoads = false;
    bool failDraftWrites = false;
    bool failDayTables = false;
    // Empty means that no backup is reported.
    std::optional<std::string> backupPath;
    // Runs once, after a full load has read the store and before it answers.
    std::function<QCoro::Task<void>()> afterFullLoad;
    // The same while the first, essential load is between its read and its
    // answer.
    std::function<QCoro::Task<void>()> afterEssentialLoad;

private:
    // Used after construction only to name the database file in the load exception.
    BillingStoreService& _service;
    BillingStoreServicePort _inner;
};

class NoCloud final : public DashboardCloudPort {
public:
    // Answers with a fixed name without suspending, so no test waits for a network.
    QCoro::Task<std::optional<std::string>> storeName() override {
        std::optional<std::string> name = "Corner Shop";
        co_return name;
    }
};

class NoUsage final : public DashboardUsagePort {
public:
    // Milestones are dropped, so tests cannot observe them here.
    void trackBillingMilestone(const std::string&) override {}
};

// A scripted screen: each dialog takes the next answer of its queue (a dialog
// without a scripted answer fails the test) and every message is logged.
class ScriptedUi final : public DashboardUiPort {
public:
    void showOverlayMessage(const std::string& text) override { overlays.push_back(text); }
    void showSnackBar(const std::string& text) override { snacks.push_back(text); }

    // As in the other dialogs, the request is logged before an answer is taken, so a test can
    // inspect it even when no answer was scripted.
    QCoro::Task<bool> askAdminPin(AdminPinRequest request) override {
        pinRequests.push_back(request);
        const bool answer = _next(pinAnswers, "admin PIN prompt");
        co_return answer;
    }
    QCoro::Task<std::optional<Timestamp>> pickBillingDate(
        BillingDatePickerRequest request) override {
        dateRequests.push_back(request);
        // A queued nullopt is a real answer. It differs from an empty queue, which fails the test
        // although the dialog then also returns nullopt.
        std::optional<Timestamp> answer = _next(dates, "date picker");
        co_return answer;
    }
    QCoro::Task<std::optional<std::string>> askSlotName(SlotRenameRequest request) override {
        renameRequests.push_back(request);
        std::optional<std::string> answer = _next(names, "slot rename dialog");
        co_return answer;
    }
    QCoro::Task<std::optional<std::int64_t>> pickSlotTarget(SlotTargetRequest request) override {
        targetRequests.push_back(request);
        std::optional<std::int64_t> answer = _next(targets, "slot target dialog");
        co_return answer;
    }
    QCoro::Task<bool> confirm(ConfirmRequest request) override {
        confirmRequests.push_back(request);
        const bool answer = _next(confirms, "confirmation");
        co_return answer;
    }
    QCoro::Task<std::optional<ItemDiscountAnswer>> editItemDiscount(
        ItemDiscountRequest request) override {
        discountRequests.push_back(request);
        std::optional<ItemDiscountAnswer> answer = _next(discounts, "item discount dialog");
        co_return answer;
    }
    QCoro::Task<std::optional<SlotSettingsAnswer>> editSlotSettings(
        SlotSettingsRequest request) override {
        slotSettingsRequests.push_back(request);
        std::optional<SlotSettingsAnswer> answer = _next(slotSettings, "slot settings dialog");
        co_return answer;
    }

    std::vector<std::string> overlays;
    std::vector<std::string> snacks;
    // Each queue is used from the front, so answers are pushed in the order in which the dialogs
    // of that kind will open.
    std::deque<bool> pinAnswers;
    std::deque<std::optional<Timestamp>> dates;
    std::deque<std::optional<std::string>> names;
    std::deque<std::optional<std::int64_t>> targets;
    std::deque<bool> confirms;
    std::deque<std::optional<ItemDiscountAnswer>> discounts;
    std::deque<std::optional<SlotSettingsAnswer>> slotSettings;
    std::vector<AdminPinRequest> pinRequests;
    std::vector<BillingDatePickerRequest> dateRequests;
    std::vector<SlotRenameRequest> renameRequests;
    std::vector<SlotTargetRequest> targetRequests;
    std::vector<ConfirmRequest> confirmRequests;
    std::vector<ItemDiscountRequest> discountRequests;
    std::vector<SlotSettingsRequest> slotSettingsRequests;
    // Runs once while the next dialog is open, before it answers.
    std::function<void()> whileOpen;

private:
    template <typename T>
    T _next(std::deque<T>& answers, const char* dialog) {
        // The hook runs before the queue is looked at, so it may still push the answer for this
        // very dialog.
        if (whileOpen) {
            // Emptied first, so a dialog opened by the hook does not run it a second time.
            auto hook = std::exchange(whileOpen, {});
            hook();
        }
        if (answers.empty()) {
            // Marks the test as failed without stopping it. The default answer, false or nullopt,
            // lets the waiting controller code finish.
            ADD_FAILURE() << "No answer scripted for the " << dialog;
            return T{};
        }
        // Swapping takes the front answer out without copying it, and leaves a default value
        // behind to be popped.
        T answer{};
        std::swap(answer, answers.front());
        answers.pop_front();
        return answer;
    }
};

// A line of an open bill.
inline BillItemRef billLine(std::string name, std::int64_t quantity, double rate = 10,
                            std::string kotType = "", std::int64_t kotPrinted = 0) {
    BillItemFields fields;
    // Built before the name is moved away on the next line: "Tea" gives the id "p-Tea".
    fields.productId = "p-" + name;
    fields.productName = std::move(name);
    fields.category = "General";
    fields.unit = "pcs";
    fields.rate = rate;
    // Read before kotType is moved from. An empty type turns the flag off, so a plain line has it
    // off.
    fields.kotEnabled = !kotType.empty();
    fields.kotType = std::move(kotType);
    fields.kotPrintedQuantity = kotPrinted;
    return BillItem::create(std::move(fields), quantity);
}

// A stored open bill with the given lines.
inline std::shared_ptr<const BillingDraft> storedDraft(std::int64_t slot,
                                                       std::vector<BillItemRef> lines,
                                                       double discount = 0, double tip = 0) {
    // The stored record is produced by BillDraft itself, so it has the form that the application's
    // own drafts take.
    BillDraft draft(slot);
    for (const auto& line : lines) {
        draft.mergeItem(line);
    }
    // Zero or a negative value leaves the draft without a discount; the tip below is set in either
    // case.
    if (discount > 0) {
        draft.setDiscount("amount", discount);
    }
    draft.setWaiterTip(tip);
    return std::make_shared<const BillingDraft>(draft.toStoredDraft());
}

// Takes the record by value and moves it into a const object, so snapshots can hold the same
// record without one changing it for the others.
template <typename Record>
std::shared_ptr<const Record> shared(Record record) {
    return std::make_shared<const Record>(std::move(record));
}

// The amounts agree with each other: one Tea at 10 gives subtotal, total and cash paid of 10.
// Change them together. The product id is "p-tea" in lower case, which is not the "p-Tea" that
// billLine makes from the same name.
inline std::shared_ptr<const BillingBill> savedBill(std::string id, std::int64_t number,
                                                    Timestamp at) {
    BillingBill bill;
    bill.id = std::move(id);
    bill.billNumber = number;
    bill.createdAt = at;
    bill.status = "paid";
    BillingBillItem line;
    line.productId = "p-tea";
    line.productName = "Tea";
    line.quantity = 1;
    line.rate = 10;
    bill.items = {line};
    bill.subtotal = 10;
    bill.total = 10;
    bill.cashPaid = 10;
    return shared(std::move(bill));
}

// The closing time is 23 hours after the given time, so a day passed as its midnight closes at
// 23:00 on the same date. A later time of day can push the closing into the next date.
inline std::shared_ptr<const BillingDayClose> dayClose(std::string id, Timestamp day) {
    BillingDayClose close;
    close.id = std::move(id);
    close.businessDate = day;
    close.closedAt = day.addSeconds(23 * 3600);
    return shared(std::move(close));
}

// Runs two tasks side by side until both have ended; each error is kept.
struct BothOutcome {
    // Null when that task ended without an error.
    std::exception_ptr first;
    std::exception_ptr second;
};
// Neither task's failure stops the other, and nothing is rethrown: the caller has to look at both
// pointers.
inline BothOutcome runBoth(QCoro::Task<void> first, QCoro::Task<void> second) {
    BothOutcome outcome;
    int done = 0;
    // The task is taken by value so that it lives in the coroutine's own frame. The captured
    // counter belongs to the lambda object, which must therefore stay a named local until both
    // coroutines have ended.
    auto watch = [&done](QCoro::Task<void> task, std::exception_ptr& error) -> QCoro::Task<void> {
        try {
            co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        // Reached after an error too; otherwise a failing task would keep the wait below going
        // until its limit.
        ++done;
    };
    // The first task runs up to its first suspension before the second starts, so the argument
    // order decides which one goes ahead.
    auto a = watch(std::move(first), outcome.first);
    auto b = watch(std::move(second), outcome.second);
    EXPECT_TRUE(spinUntil([&] { return done == 2; }, std::chrono::seconds(30)));
    return outcome;
}

// A dashboard over the real store on a temporary SQLite file, a settings
// file of its own, a manual clock (10 Mar 2026 14:05:30 local) and a
// scripted screen. TZ is pinned by the test command.
class DashboardControllerTest : public ::testing::Test {
protected:
    // The path is chosen before any test body touches the store, so each test works on a database
    // in its own folder.
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        storeService.selectDatabasePath(folder() / "databases" / "lumbrisk_billing.db");
    }
    void TearDown() override {
        // The order matters: the controller goes first because it uses the ports, then the loop
        // lets leftover work end while the store is still open, and only then is the store closed.
        dashboard.reset();
        spinEventLoop();
        run(storeService.close());
    }

    std::filesystem::path folder() const { return _dir.path().toStdString(); }
    SettingsStore& settingsStore() { return *_settingsStore; }

    // The port interfaces are abstract and can only be referred to, so a controller built from
    // this depends on the fixture's members staying alive.
    DashboardPorts ports() {
        return DashboardPorts{store, settings, printing, cloud, usage, ui, clock, runState};
    }

    // Writes `snapshot` as the stored state.
    BillingStoreSnapshot seed(BillingStoreSnapshot snapshot) {
        // The save is refused on a stale revision, so the current one is filled in and callers can
        // leave that field alone.
        snapshot.persistenceRevision = stored().persistenceRevision;
        return run(storeService.save(std::move(snapshot)));
    }

    // A dashboard made as the screen makes it, without its loads.
    BillingDashboardController& make() {
        // Replaces any dashboard made earlier in the test; references to the old one are invalid
        // afterwards.
        dashboard = std::make_unique<BillingDashboardController>(ports());
        return *dashboard;
    }

    // A dashboard after its slot settings, essential load and history load.
    BillingDashboardController& open() {
        BillingDashboardController& c = make();
        c._loadSlotSettings();
        // This can return while the history is still loading, hence the separate wait that
        // follows.
        run(c._loadBillingStore());
        waitForHistory();
        return c;
    }

    // Needs a dashboard to exist. A history that does not finish within 30 seconds is reported as
    // a failure, and the test goes on.
    void waitForHistory() {
        EXPECT_TRUE(
            spinUntil([&] { return !dashboard->historyLoading(); }, std::chrono::seconds(30)));
    }

    // Stored revision and drafts, read past the dashboard.
    BillingStoreSnapshot stored() { return run(storeService.load(BillingStoreLoadScope::full)); }

    // Declared first: everything below is made over them.
    QTemporaryDir _dir;
    // The initializer calls folder(), which reads _dir, so the directory has to be constructed by
    // then.
    std::unique_ptr<SettingsStore> _settingsStore =
        std::make_unique<SettingsStore>(folder() / "settings" / "settings.json");

    ManualClock clock{Timestamp::local(2026, 3, 10, 14, 5, 30).micros(), 5'000'000'000};
    ScopedClock scopedClock{clock};
    // From here the order follows use: the store port below takes this service and the backup
    // service, so both must be declared above it.
    BillingStoreService storeService{*_settingsStore};
    BillingBackupService backups{*_settingsStore};
    TestStorePort store{storeService, backups};
    SettingsStorePort settings{*_settingsStore};
    SettingsPrintingPort printing{*_settingsStore};
    NoCloud cloud;
    NoUsage usage;
    ScriptedUi ui;
    BillingRunState runState;
    // Declared last and therefore destroyed first, before the ports and services it works with.
    std::unique_ptr<BillingDashboardController> dashboard;
};

}  // namespace lumbrisk::testing
