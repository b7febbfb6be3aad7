/*
 * Drives ProductsPageController with no window: the ports a test needs, from commits and dialogs
 * to messages, files and the clock, are scripted fakes that write down what they were asked. A
 * test builds the fakes first, then the controller over them, sets products or a preset, and takes
 * a coroutine to its end with run(). After that the log, the recorded commits and the controller's
 * own filter and visible list are compared. The export and import tests do the same over real
 * files in a temporary folder, and the last test waits for an index built on a worker.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "products/controller/products_page_controller.h"
#include "products/core/product_catalogue_exchange.h"
#include "support/event_loop.h"
#include "support/task_runner.h"

#include "products/product_samples.h"

namespace lumbrisk {
namespace {

using lumbrisk::testing::run;

// Stands in for the store and keeps a copy of what each call brought. Saving one product answers
// with a failure, deleting with success, and replacing the list with whatever replaceAnswer holds,
// so the tests count the attempts made and not the changes stored.
class FakeCommits : public ProductCommitPort {
public:
    QCoro::Task<DashboardCommitResult> upsertProduct(BillingProduct product) override {
        // Recorded before the answer goes out, so a save that is answered with a failure still
        // counts as one attempt.
        upserted.push_back(product);
        co_return DashboardCommitResult::failed("Store changed while saving.");
    }
    QCoro::Task<DashboardCommitResult> deleteProduct(std::string productId) override {
        deleted.push_back(productId);
        co_return DashboardCommitResult::stored();
    }
    QCoro::Task<DashboardCommitResult> replaceProducts(
        std::vector<BillingProduct> products) override {
        replaced.push_back(products);
        co_return replaceAnswer;
    }
    // Success unless a test sets something else before it runs the import.
    DashboardCommitResult replaceAnswer = DashboardCommitResult::stored();
    // One entry for each call, holding the whole list of that call: replaced[0].size() is the
    // number of products in the first import, not the number of imports.
    std::vector<std::vector<BillingProduct>> replaced;
    std::vector<BillingProduct> upserted;
    std::vector<std::string> deleted;
};

// Scripted answers of the dashboard and the dialogs, and a log of what was asked.
struct Script {
    bool permission = true;
    // Empty stands for a form that was cancelled; a value is the product the form would have
    // saved.
    std::optional<BillingProduct> dialogAnswer;
    bool confirmAnswer = true;
    std::vector<std::string> log;
};

// The ports keep the address of commits and references to script, so both must outlive the
// controller that gets them. The tests declare them before the page, which is therefore destroyed
// first. Ports that are not set here, such as the messages or the file picker, are added by the
// tests that use them.
ProductsPagePorts ports(FakeCommits& commits, Script& script) {
    ProductsPagePorts p;
    p.commits = &commits;
    p.showGuide = [&script](const ProductsGuideInfo& info) {
        script.log.push_back("guide " + info.title);
    };
    // A coroutine lambda reaches its captures through the lambda object, so the port has to stay
    // alive until the task is done. The key and the reason are taken by value and live in the
    // coroutine's own frame.
    p.requireStaffPermission = [&script](std::string key, std::string reason) -> QCoro::Task<bool> {
        script.log.push_back("permission " + key + " " + reason);
        co_return script.permission;
    };
    p.openProductDialog =
        [&script](ProductDialogRequest request) -> QCoro::Task<std::optional<BillingProduct>> {
        // The entry names the product's id, or "new" when none was given, and then the preset:
        // editing n1 under the restaurant preset logs "dialog n1 restaurant".
        script.log.push_back(std::string("dialog ") +
                             (request.product ? request.product->id : "new") + " " +
                             request.preset);
        co_return script.dialogAnswer;
    };
    p.confirmDelete = [&script](std::string title, std::string message) -> QCoro::Task<bool> {
        script.log.push_back(title + ": " + message);
        co_return script.confirmAnswer;
    };
    return p;
}

using testing::sampleProduct;

TEST(ProductsPageControllerTest, AddRunsGateDialogAndCommitInOrder) {
    FakeCommits commits;
    Script script;
    ProductsPageController page(ports(commits, script));
    page.setPreset("restaurant");
    BillingProduct saved;
    saved.id = "n1";
    saved.name = "Tea";
    script.dialogAnswer = saved;
    run(page._openProductDialog(std::nullopt));
    // The whole log is compared, so a second question or a swapped order would fail here as well.
    EXPECT_EQ(script.log, (std::vector<std::string>{"permission addEditProducts add product",
                                                    "dialog new restaurant"}));
    ASSERT_EQ(commits.upserted.size(), 1u);
    // Commits leave no line in the log. That the save came after the dialog shows in the id, which
    // is the one the dialog answered.
    EXPECT_EQ(commits.upserted[0].id, "n1");

    // Refused permission or a cancelled form: nothing is committed.
    script.permission = false;
    run(page._openProductDialog(saved));
    script.permission = true;
    script.dialogAnswer.reset();
    run(page._openProductDialog(saved));
    // Still the one save of the first run: the second call ended at the permission, the third at
    // the empty answer of the dialog.
    EXPECT_EQ(commits.upserted.size(), 1u);
    EXPECT_EQ(script.log.back(), "dialog n1 restaurant");
}

TEST(ProductsPageControllerTest, DeleteAsksAndCommitsOnlyOnDelete) {
    FakeCommits commits;
    Script script;
    ProductsPageController page(ports(commits, script));
    BillingProduct tea;
    tea.id = "t";
    tea.name = "Tea";
    // A "no" is tried first, so the empty list below shows that the question stands between the
    // permission and the commit.
    script.confirmAnswer = false;
    run(page._confirmDeleteProduct(tea));
    EXPECT_TRUE(commits.deleted.empty());
    script.confirmAnswer = true;
    run(page._confirmDeleteProduct(tea));
    // Two calls, one deletion: the equality also rules out a commit left over from the call that
    // was answered with "no".
    EXPECT_EQ(commits.deleted, std::vector<std::string>{"t"});
    EXPECT_EQ(script.log.back(),
              "Delete Product: Delete \"Tea\"? This removes it from the products list. Existing "
              "saved bills and logs will remain.");
    // The first entry of the log belongs to the first call, so the permission was asked before any
    // question was put.
    EXPECT_EQ(script.log.front(), "permission deleteProducts delete product");
}

TEST(ProductsPageControllerTest, GuideModeShowsEntriesAndChangesNothing) {
    FakeCommits commits;
    Script script;
    ProductsPageController page(ports(commits, script));
    page.setProducts({sampleProduct("1", "Tea", "Drinks"), sampleProduct("2", "Salt", "Grocery")});
    page.setGuideMode(true);
    // The catalogue holds its products by pointer; this is a copy, independent of the catalogue.
    BillingProduct tea = *page.catalogue().products()[0];
    run(page._openProductDialog(std::nullopt));
    run(page._openProductDialog(tea));
    run(page._confirmDeleteProduct(tea));
    page.chooseCategory("Drinks");
    // No permission and no dialog line may stand among the four entries, so guide mode is looked
    // at before the gate.
    EXPECT_EQ(script.log,
              (std::vector<std::string>{"guide Add Product", "guide Edit Product",
                                        "guide Delete Product", "guide Product Category Filter"}));
    // "Drinks" is a category of this catalogue, so the filter stayed at "All" because of guide
    // mode and not because the choice was unknown.
    EXPECT_EQ(page.filter().category, "All");
    EXPECT_TRUE(commits.upserted.empty());
    EXPECT_TRUE(commits.deleted.empty());
}

TEST(ProductsPageControllerTest, PresetChipsChangeThePresetOrShowTheirGuide) {
    FakeCommits commits;
    Script script;
    ProductsPagePorts p = ports(commits, script);
    // Replaces the short logger of ports() to show the text of an entry too. One entry gives its
    // title and summary on one line and then a line for each point, set in by two spaces.
    p.showGuide = [&script](const ProductsGuideInfo& info) {
        script.log.push_back("guide " + info.title + " | " + info.summary);
        for (const auto& point : info.points) {
            script.log.push_back("  " + point);
        }
    };
    // Logs the id and does not call setPreset() back, so no new preset reaches the controller
    // through this port.
    p.saveBusinessPreset = [&script](std::string preset) {
        script.log.push_back("save " + preset);
    };
    ProductsPageController page(std::move(p));
    page.setPreset("restaurant");

    // The current chip, also under an id that reads as it, does nothing.
    page.chooseBusinessPreset("restaurant");
    // An id that is not known reads as general. After "bogus" the general chip is the current one,
    // and choosing "unknown" comes down to general too, so neither of the two choices saves
    // anything.
    page.setPreset("bogus");
    page.chooseBusinessPreset("general");
    page.chooseBusinessPreset("unknown");
    EXPECT_TRUE(script.log.empty());
    page.chooseBusinessPreset("kirana");
    EXPECT_EQ(script.log, std::vector<std::string>{"save kirana"});

    // In guide mode every chip, the current one too, shows its entry only.
    script.log.clear();
    page.setGuideMode(true);
    page.chooseBusinessPreset("liquor");
    page.chooseBusinessPreset("general");
    // Four lines for each chip. The middle point differs with the preset: liquor speaks of the
    // KOT/token workflow, general of products, stock, credit and payments.
    EXPECT_EQ(script.log,
              (std::vector<std::string>{
                  "guide Liquor / Bar Preset | Adjusts product setup options for liquor / bar "
                  "businesses.",
                  "  Presets hide unnecessary product fields for simpler setup.",
                  "  Restaurant and bar profiles keep KOT/token workflow available.",
                  "  Changing preset is logged in the product change log.",
                  "guide General Retail Preset | Adjusts product setup options for general retail "
                  "businesses.",
                  "  Presets hide unnecessary product fields for simpler setup.",
                  "  Shop profiles keep the billing flow focused on products, stock, credit and "
                  "payments.",
                  "  Changing preset is logged in the product change log."}));
}

TEST(ProductsPageControllerTest, FiltersSurviveANewCatalogueUnlessTheCategoryIsGone) {
    FakeCommits commits;
    Script script;
    ProductsPageController page(ports(commits, script));
    int changes = 0;
    QObject::connect(&page, &ProductsPageController::changed, [&changes] { ++changes; });
    // Coffee is filed under "drinks " in lower case with a trailing space and still belongs to
    // "Drinks": the category shows two products, and the search "cof" then leaves one.
    page.setProducts({sampleProduct("1", "Tea", "Drinks"), sampleProduct("2", "Salt", "Grocery"),
                      sampleProduct("3", "Coffee", "drinks ")});
    page.chooseCategory("Drinks");
    EXPECT_EQ(page.visible().size(), 2u);
    page.setSearch("cof");
    EXPECT_EQ(page.visible().size(), 1u);
    page.setProducts(
        {sampleProduct("2", "Salt", "Grocery"), sampleProduct("3", "Coffee", "Grocery")});
    // No product is in "Drinks" any more, so the category falls back to "All". The search is kept,
    // and of Salt and Coffee it lets Coffee through.
    EXPECT_EQ(page.filter().category, "All");
    EXPECT_EQ(page.filter().search, "cof");
    EXPECT_EQ(page.visible().size(), 1u);
    // Two calls of setProducts(), one of chooseCategory() and one of setSearch() make four. It is
    // a lower bound, so further signals are allowed.
    EXPECT_GE(changes, 4);

    // A list that differs only in one record's content still replaces the
    // catalogue (the reuse of an unchanged one goes by record identity).
    ProductList changed = page.catalogue().products();
    page.setProducts(changed);
    EXPECT_EQ(page.visible().size(), 1u);
    // Same id, same length of list, but a new record. A comparison by ids or by size would take
    // the list for unchanged and keep showing "Salt".
    changed[0] = sampleProduct("2", "Rock salt", "Grocery");
    page.setProducts(changed);
    EXPECT_EQ(page.catalogue().products()[0]->name, "Rock salt");
}

}  // namespace
}  // namespace lumbrisk

namespace lumbrisk {
namespace {

// The catalogue's export and import, with files in a folder of the test's own.
class CatalogueExchangeFlow : public ::testing::Test {
protected:
    // The process id in the name keeps test programs that run side by side apart, and clearing the
    // folder first removes what an aborted run may have left. The ports start from ports() and get
    // the messages, the file picker, the share and a clock on top; these capture the fixture,
    // which outlives the page made in a test body.
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("lumbrisk-catalogue-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        p = ports(commits, script);
        p.showSnackBar = [this](std::string text) { script.log.push_back("snack " + text); };
        p.showOverlayMessage = [this](std::string text) {
            script.log.push_back("overlay " + text);
        };
        p.confirmImport = [this](std::string title, std::string message) -> QCoro::Task<bool> {
            script.log.push_back(title + ": " + message);
            co_return script.confirmAnswer;
        };
        // An empty path stands for a file dialog closed without a choice. picked itself keeps its
        // value, so one test can import the same file several times.
        p.pickImportFile = [this]() -> QCoro::Task<std::optional<std::filesystem::path>> {
            std::optional<std::filesystem::path> answer = picked;  // co_return moves a member
            co_return answer;
        };
        p.shareFile = [this](std::filesystem::path file, std::string text) -> QCoro::Task<void> {
            // Set before the failure below, so shared holds the path even when the share throws.
            shared = file;
            script.log.push_back("share " + text);
            // The exception is kept in the task and thrown again where the controller awaits it,
            // which is how a failing share reaches the export.
            if (shareFails) {
                throw std::runtime_error("no share sheet");
            }
            co_return;
        };
        p.temporaryFolder = [this] { return folder; };
        // A fixed time makes the name of the exported file predictable.
        p.now = [] { return Timestamp::local(2025, 3, 7, 14, 5, 9, 123); };
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path write(const std::string& name, const std::string& text) {
        const auto file = folder / name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when its path is returned. Binary mode keeps the bytes as they were given.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    std::filesystem::path folder;
    FakeCommits commits;
    Script script;
    ProductsPagePorts p;
    std::optional<std::filesystem::path> picked;
    std::optional<std::filesystem::path> shared;
    bool shareFails = false;
};

TEST_F(CatalogueExchangeFlow, ExportWritesAnOwnerOnlyFileAndHandsItOn) {
    ProductsPageController page(p);
    run(page._exportProducts());
    // With no products the export ends in a message, and the share is not reached.
    EXPECT_EQ(script.log.back(), "snack No products available to export.");
    EXPECT_FALSE(shared);

    page.setProducts({sampleProduct("1", "Tea", "Drinks"), sampleProduct("2", "Salt", "Grocery")});
    page.setSearch("tea");  // the export ignores what the page shows
    run(page._exportProducts());
    ASSERT_TRUE(shared);
    // The name carries the fixed time, with hyphens for the colons and the milliseconds kept:
    // 14:05:09.123 becomes 14-05-09.123.
    EXPECT_EQ(*shared, folder / "lumbrisk_billing_products_2025-03-07T14-05-09.123.json");
    EXPECT_EQ(script.log.back(), "share LUMBRISK billing products backup");
    EXPECT_EQ(script.log[script.log.size() - 2], "permission importExportProducts export products");
    struct stat info {};
    ASSERT_EQ(::stat(shared->c_str(), &info), 0);
    // The mask drops the file type and leaves the permission bits; 0600 lets the owner read and
    // write and gives nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    std::ifstream in(*shared);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Read back with the decoder of the import, so the two formats are held together. Both
    // products are there although the search "tea" leaves out Salt.
    EXPECT_EQ(ProductCatalogueExchange::_decodeImportedProducts(text).size(), 2u);

    shareFails = true;
    run(page._exportProducts());
    // The exception of the share ends as a message and does not leave _exportProducts().
    EXPECT_EQ(script.log.back(), "snack Failed to export products.");
}

TEST_F(CatalogueExchangeFlow, ImportAsksReadsDecodesAndReplaces) {
    ProductsPageController page(p);
    page.setProducts({sampleProduct("1", "Tea", "Drinks")});
    // Three entries, two products: "Dal" is taken although it has no id, and the 7, which is no
    // object, is passed over.
    const std::string good = R"({"products":[{"id":"a","name":"Rice"},{"name":"Dal"},7]})";
    picked = write("good.json", good);

    script.confirmAnswer = false;
    run(page._importProducts());
    EXPECT_EQ(script.log.back(),
              "Import Products: This will replace all 1 current billing products, including "
              "prices, categories, units, counter stock, godown stock, minimum stock alerts, "
              "pack/loose settings, KOT/token settings and source product links.\n\nContinue?");
    EXPECT_TRUE(commits.replaced.empty());

    script.confirmAnswer = true;
    run(page._importProducts());
    ASSERT_EQ(commits.replaced.size(), 1u);
    EXPECT_EQ(commits.replaced[0].size(), 2u);
    EXPECT_EQ(script.log.back(), "snack Imported 2 products.");

    // A refused or failed commit was told by the dashboard: nothing more.
    commits.replaceAnswer = DashboardCommitResult::refused("A product with this name ...");
    script.log.clear();
    run(page._importProducts());
    // The log was cleared, so a last line that starts with the question shows that no "Imported"
    // message followed. rfind() with position 0 looks at the start of the text and nowhere else.
    EXPECT_EQ(script.log.back().rfind("Import Products:", 0), 0u) << script.log.back();
}

TEST_F(CatalogueExchangeFlow, ImportRefusalsLeaveTheCatalogue) {
    ProductsPageController page(p);
    page.setProducts({sampleProduct("1", "Tea", "Drinks")});
    const auto tooLarge = folder / "large.json";
    std::ofstream(tooLarge) << "[";
    // Grows the file to one byte over the limit, the smallest size that must be refused, without
    // writing the contents from here.
    std::filesystem::resize_file(tooLarge, ProductCatalogueExchange::kImportSizeLimit + 1);
    const auto pipe = folder / "pipe.json";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Each file is paired with the line it must leave last in the log. The prefix tells the two
    // ways of showing it apart: "overlay" for a stated reason, "snack" for the general messages.
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {write("list.txt", "not json"), "overlay Products file is not valid JSON."},
        {write("empty.json", R"({"products": []})"), "snack Invalid or empty products file."},
        {write("conflict.json",
               R"([{"id":"a","name":"A","barcode":"1"},{"id":"b","name":"B","barcode":"1"}])"),
         "overlay Barcode 1 is assigned to both A and B."},
        {tooLarge, "overlay Products file is too large to import (over 32 MB)."},
        {folder / "missing.json", "snack Failed to import products."},
        // A named pipe would block the read for ever: refused unopened.
        {pipe, "overlay Products file must be a regular file, not a folder or a device."},
        {folder, "overlay Products file must be a regular file, not a folder or a device."},
    };
    // The script still says yes to the question, so each case gets as far as the file. The log
    // grows from case to case, and its last line belongs to the latest one.
    for (const auto& [file, shown] : cases) {
        picked = file;
        run(page._importProducts());
        EXPECT_EQ(script.log.back(), shown) << file;
    }
    picked.reset();
    script.log.clear();
    run(page._importProducts());  // no file chosen: nothing more
    EXPECT_EQ(script.log.back().rfind("Import Products:", 0), 0u);
    // Covers all eight runs, the seven files and the closed dialog.
    EXPECT_TRUE(commits.replaced.empty());
}

// "Assign": guide hook, permission, the products lacking a barcode handed to
// the dialog, and the count it answers as a snack bar.
TEST(ProductsPageControllerTest, QuickBarcodeAssignOpensOverTheMissingProducts) {
    FakeCommits commits;
    Script script;
    int answer = 0;
    std::vector<QuickBarcodeAssignRequest> requests;
    ProductsPagePorts p = ports(commits, script);
    p.showSnackBar = [&script](std::string text) { script.log.push_back("snack " + text); };
    p.openQuickBarcodeAssign = [&](QuickBarcodeAssignRequest request) -> QCoro::Task<int> {
        requests.push_back(request);
        co_return answer;
    };
    ProductsPageController page(p);
    // The fourth argument is the barcode, so Tea and Salt lack one and Sugar has 8901.
    page.setProducts({sampleProduct("1", "Tea", "Drinks"), sampleProduct("2", "Salt", "Grocery"),
                      sampleProduct("3", "Sugar", "Grocery", "8901")});

    // No barcode assigned gives no message, one gives the singular and two the plural.
    for (const int assigned : {0, 1, 2}) {
        answer = assigned;
        run(page._openQuickBarcodeAssign());
    }
    ASSERT_EQ(requests.size(), 3u);
    ASSERT_EQ(requests[0].missing.size(), 2u);
    EXPECT_EQ(requests[0].missing[0]->id, "1");
    EXPECT_EQ(requests[0].missing[1]->id, "2");
    // The dialog also gets the whole catalogue, with the product that already has a barcode.
    EXPECT_EQ(requests[0].known.size(), 3u);
    EXPECT_EQ(script.log, (std::vector<std::string>{
                              "permission addEditProducts assign product barcode",
                              "permission addEditProducts assign product barcode",
                              "snack 1 barcode assigned.",
                              "permission addEditProducts assign product barcode",
                              "snack 2 barcodes assigned.",
                          }));

    // A refusal, guide mode and a catalogue with every barcode open nothing.
    script.log.clear();
    script.permission = false;
    run(page._openQuickBarcodeAssign());
    script.permission = true;
    page.setGuideMode(true);
    run(page._openQuickBarcodeAssign());
    page.setGuideMode(false);
    page.setProducts({sampleProduct("3", "Sugar", "Grocery", "8901")});
    run(page._openQuickBarcodeAssign());
    EXPECT_EQ(requests.size(), 3u);
    // Guide mode answers without asking for permission. The last call asks first and then finds
    // nothing missing, so the permission comes before the look at the catalogue.
    EXPECT_EQ(script.log, (std::vector<std::string>{
                              "permission addEditProducts assign product barcode",
                              "guide Quick Barcode Assign",
                              "permission addEditProducts assign product barcode",
                              "snack Every stock product already has a barcode.",
                          }));
}

// A large catalogue is indexed on a worker: the list keeps the older one
// until the new one is in, then shows exactly what an index made in place
// shows; the dialogs already see the newest products.
TEST(ProductsPageControllerTest, LargeCataloguesAreIndexedOnAWorkerAndSwappedInOneStep) {
    using namespace std::chrono_literals;
    FakeCommits commits;
    Script script;
    ProductsPageController page(ports(commits, script));
    ProductList list;
    // More products than are indexed in place, so the limit can change without this test losing
    // its purpose.
    for (std::size_t i = 0; i < ProductsPageController::kInlineCatalogueLimit + 200; ++i) {
        list.push_back(sampleProduct(std::to_string(i), "Item " + std::to_string(i),
                                     i % 2 ? "Drinks" : "Grocery"));
    }
    page.setProducts(list);
    EXPECT_TRUE(page.catalogueBuilding());
    // The older catalogue was empty, and it is the one still shown.
    EXPECT_TRUE(page.visible().empty());
    ASSERT_TRUE(testing::spinUntil([&] { return !page.catalogueBuilding(); }, 20s));
    EXPECT_EQ(page.visible().size(), list.size());
    page.chooseCategory("Drinks");
    // "Item 12" has an even number and is in Grocery, so the Drinks filter keeps it out of this
    // list even before it is renamed below.
    page.setSearch("item 12");
    const std::vector<std::uint32_t> before = page.visible();

    // One product renamed and moved to a new category: the filters stay,
    // and the list follows once the new index is in.
    ProductList next = list;
    next[12] = sampleProduct("12", "Renamed tea", "Tea");
    page.setProducts(next);
    EXPECT_EQ(page.products(), next);
    // The positions on show still belong to the old index, while products() already gives the new
    // list.
    EXPECT_EQ(page.visible(), before);
    ASSERT_TRUE(testing::spinUntil([&] { return !page.catalogueBuilding(); }, 20s));
    // Indexed right here on the same list, as the measure for the result of the worker.
    const ProductsCatalogue direct(next);
    EXPECT_EQ(page.catalogue().categoryOptions(), direct.categoryOptions());
    EXPECT_EQ(page.visible(), direct._visibleProducts(page.filter()));
    EXPECT_EQ(page.filter().category, "Drinks");

    // The same list again builds nothing.
    page.setProducts(next);
    // The records are the same ones by identity, so no worker is started.
    EXPECT_FALSE(page.catalogueBuilding());
}

}  // namespace
}  // namespace lumbrisk
