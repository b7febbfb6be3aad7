#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "products/products_page_controller.h"
#include "support/task_runner.h"

#include "products/product_samples.h"

namespace lumbrisk {
namespace {

using lumbrisk::testing::run;

class FakeCommits : public ProductCommitPort {
public:
    QCoro::Task<DashboardCommitResult> upsertProduct(BillingProduct product) override {
        upserted.push_back(product);
        co_return DashboardCommitResult::failed("Store changed while saving.");
    }
    QCoro::Task<DashboardCommitResult> deleteProduct(std::string productId) override {
        deleted.push_back(productId);
        co_return DashboardCommitResult::stored();
    }
    std::vector<BillingProduct> upserted;
    std::vector<std::string> deleted;
};

// Scripted answers of the dashboard and the dialogs, and a log of what was asked.
struct Script {
    bool permission = true;
    std::optional<BillingProduct> dialogAnswer;
    bool confirmAnswer = true;
    std::vector<std::string> log;
};

ProductsPagePorts ports(FakeCommits& commits, Script& script) {
    ProductsPagePorts p;
    p.commits = &commits;
    p.showGuide = [&script](const ProductsGuideInfo& info) {
        script.log.push_back("guide " + info.title);
    };
    p.requireStaffPermission = [&script](std::string key, std::string reason) -> QCoro::Task<bool> {
        script.log.push_back("permission " + key + " " + reason);
        co_return script.permission;
    };
    p.openProductDialog =
        [&script](ProductDialogRequest request) -> QCoro::Task<std::optional<BillingProduct>> {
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
    EXPECT_EQ(script.log, (std::vector<std::string>{"permission addEditProducts add product",
                                                    "dialog new restaurant"}));
    ASSERT_EQ(commits.upserted.size(), 1u);
    EXPECT_EQ(commits.upserted[0].id, "n1");

    // Refused permission or a cancelled form: nothing is committed.
    script.permission = false;
    run(page._openProductDialog(saved));
    script.permission = true;
    script.dialogAnswer.reset();
    run(page._openProductDialog(saved));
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
    script.confirmAnswer = false;
    run(page._confirmDeleteProduct(tea));
    EXPECT_TRUE(commits.deleted.empty());
    script.confirmAnswer = true;
    run(page._confirmDeleteProduct(tea));
    EXPECT_EQ(commits.deleted, std::vector<std::string>{"t"});
    EXPECT_EQ(script.log.back(),
              "Delete Product: Delete \"Tea\"? This removes it from the products list. Existing "
              "saved bills and logs will remain.");
    EXPECT_EQ(script.log.front(), "permission deleteProducts delete product");
}

TEST(ProductsPageControllerTest, GuideModeShowsEntriesAndChangesNothing) {
    FakeCommits commits;
    Script script;
    ProductsPageController page(ports(commits, script));
    page.setProducts({sampleProduct("1", "Tea", "Drinks"), sampleProduct("2", "Salt", "Grocery")});
    page.setGuideMode(true);
    BillingProduct tea = *page.catalogue().products()[0];
    run(page._openProductDialog(std::nullopt));
    run(page._openProductDialog(tea));
    run(page._confirmDeleteProduct(tea));
    page.chooseCategory("Drinks");
    EXPECT_EQ(script.log,
              (std::vector<std::string>{"guide Add Product", "guide Edit Product",
                                        "guide Delete Product", "guide Product Category Filter"}));
    EXPECT_EQ(page.filter().category, "All");
    EXPECT_TRUE(commits.upserted.empty());
    EXPECT_TRUE(commits.deleted.empty());
}

TEST(ProductsPageControllerTest, FiltersSurviveANewCatalogueUnlessTheCategoryIsGone) {
    FakeCommits commits;
    Script script;
    ProductsPageController page(ports(commits, script));
    int changes = 0;
    QObject::connect(&page, &ProductsPageController::changed, [&changes] { ++changes; });
    page.setProducts({sampleProduct("1", "Tea", "Drinks"), sampleProduct("2", "Salt", "Grocery"),
                      sampleProduct("3", "Coffee", "drinks ")});
    page.chooseCategory("Drinks");
    EXPECT_EQ(page.visible().size(), 2u);
    page.setSearch("cof");
    EXPECT_EQ(page.visible().size(), 1u);
    page.setProducts(
        {sampleProduct("2", "Salt", "Grocery"), sampleProduct("3", "Coffee", "Grocery")});
    EXPECT_EQ(page.filter().category, "All");
    EXPECT_EQ(page.filter().search, "cof");
    EXPECT_EQ(page.visible().size(), 1u);
    EXPECT_GE(changes, 4);

    // A list that differs only in one record's content still replaces the
    // catalogue (the reuse of an unchanged one goes by record identity).
    ProductList changed = page.catalogue().products();
    page.setProducts(changed);
    EXPECT_EQ(page.visible().size(), 1u);
    changed[0] = sampleProduct("2", "Rock salt", "Grocery");
    page.setProducts(changed);
    EXPECT_EQ(page.catalogue().products()[0]->name, "Rock salt");
}

}  // namespace
}  // namespace lumbrisk
