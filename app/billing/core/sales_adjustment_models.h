#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "billing/core/bill_draft.h"
#include "rules/billing_sales_return_calculator.h"
#include "rules/fuzzy_search.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_product.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// ---- The sales return dialog's state: how much of each offered line comes
// back, and what that is worth. Every figure comes from the return
// calculator, so a line never gives more than remains of it.

class SalesReturnSelection {
public:
    // `returnable`: indexes of the bill's lines on offer.
    SalesReturnSelection(const BillingBill& bill, const std::vector<std::size_t>& returnable,
                         const std::vector<BillingSalesReturn>& earlierReturns);

    const BillingBill& bill() const { return _calculator.bill(); }
    // The offered indexes, ascending, each once.
    const std::vector<std::size_t>& indices() const { return _indices; }

    double available(std::size_t index) const;
    double returned(std::size_t index) const;
    // The stored choice within 0..available.
    double selected(std::size_t index) const;
    void setQuantity(std::size_t index, double quantity);
    // The row buttons: one less, one more (up to what is available), all.
    void decrease(std::size_t index) { setQuantity(index, selected(index) - 1); }
    void increase(std::size_t index) { setQuantity(index, selected(index) + 1); }
    void takeAll(std::size_t index) { setQuantity(index, available(index)); }

    // Sum of what is available over the offered lines.
    double availableTotal() const;
    std::vector<BillingSalesReturnItem> selectedItems() const;
    double subtotal() const;
    double discount() const;
    // Subtotal less discount, within 0..subtotal, two decimals.
    double total() const;

    static constexpr const char* kNothingSelectedText = "Select at least one item to return.";

private:
    BillingSalesReturnCalculator _calculator;
    std::vector<std::size_t> _indices;
    std::map<std::size_t, double> _quantities;
};

// ---- The exchange item picker's state: the products on offer, the search
// and highlight, the product picked for the next add and the lines going
// out, each add and each plus tested against counter stock.

// The picker's products made ready once per product list: the sellable ones
// sorted by name in lower case with their lower-case category labels, the
// fuzzy index over them, the products by id and the category options. A
// keystroke then filters prepared keys, and an add looks up only the
// products its line draws from. Immutable once made, so it may be made on
// a worker.
class ExchangePickerCatalog {
public:
    explicit ExchangePickerCatalog(RecordList<BillingProduct> products);

    const RecordList<BillingProduct>& products() const { return _products; }
    // Sellable products of `category` ranked by `search`.
    std::vector<const BillingProduct*> visible(std::string_view search,
                                               std::string_view category) const;
    const std::vector<std::string>& categoryOptions() const { return _categoryOptions; }
    // The first product of stored order with the id, or none.
    const BillingProduct* firstWithId(std::string_view id) const;
    // The product a lookup by id finds (the last one of a repeated id).
    std::shared_ptr<const BillingProduct> byId(std::string_view id) const;
    // The products a sale of `product` can draw from (itself, its stock
    // source and its recipe sources; `extraId` besides), each as a lookup
    // by id over the whole list finds it.
    RecordList<BillingProduct> drawableProducts(const BillingProduct& product,
                                                std::string_view extraId = {}) const;

private:
    RecordList<BillingProduct> _products;
    std::vector<const BillingProduct*> _sorted;
    std::vector<std::string> _categoryKeys;  // per sorted product
    FuzzySearchIndex<std::uint32_t> _index;  // positions in _sorted
    std::vector<std::string> _categoryOptions;
    std::unordered_map<std::string, std::shared_ptr<const BillingProduct>> _lastById;
    std::unordered_map<std::string, const BillingProduct*> _firstById;
};

class SalesExchangeSelection {
public:
    static constexpr std::int64_t kMaxQuantity = 999999;
    static constexpr const char* kNoProductText = "No matching stock product found.";
    static constexpr const char* kNoLinesText = "Add at least one exchange item.";

    explicit SalesExchangeSelection(RecordList<BillingProduct> products);
    explicit SalesExchangeSelection(std::shared_ptr<const ExchangePickerCatalog> catalog);

    // The quantity text read strictly as a whole number: anything else, and
    // a number below 1, is 1; a number above 999999 is 999999.
    static std::int64_t _enteredQuantity(std::string_view text);
    // Two lines with the same key are one line.
    static std::string _itemKey(const BillItem& line);

    // Sellable products in the chosen category, sorted by name, ranked by
    // the search text.
    std::vector<const BillingProduct*> visibleProducts() const;
    // "All", then the categories of the sellable products.
    std::vector<std::string> categoryOptions() const;

    const std::string& category() const { return _category; }
    void setCategory(std::string category);
    const std::string& searchText() const { return _search; }
    // A search change (trimmed, lower case) resets the highlight and the
    // picked product; the highlight is then kept within the list.
    void setSearchText(std::string text);
    std::size_t highlight() const { return _highlight; }
    void moveHighlight(int step);
    const BillingProduct* picked() const;
    void pick(const BillingProduct& product);
    // Search text, picked product, highlight and last query back to start.
    void clearSearch();
    bool hasSearchOrPick() const;

    const std::vector<BillItemRef>& lines() const { return _lines; }

    struct Outcome {
        bool changed = false;
        std::optional<std::string> message;  // an overlay message
        bool pickedOnly = false;             // a product was picked, nothing added
    };
    // "Add" and Enter: picks the highlighted product when none is picked,
    // else adds the picked one in `quantityText` after the stock test.
    Outcome add(std::string_view quantityText);
    // A line's plus (+1) or minus (-1); at 0 the line goes.
    Outcome changeQuantity(std::size_t line, int step);
    void remove(std::size_t line);

    double subtotal() const;
    // The lines as stored bill lines with their tax snapshots.
    std::vector<BillingBillItem> storedLines() const;

    // The stock test: nothing when `quantity` of `product` fits the counter
    // stock besides what the lines already take (leaving `excluding` out),
    // else the planner's first issue.
    std::optional<std::string> _stockIssue(const BillingProduct& product, std::int64_t quantity,
                                           const BillItem* excluding = nullptr) const;
    double _reservedStockFor(const std::string& sourceProductId) const;

private:
    void _clampHighlight();
    BillItemRef _lineFor(const BillingProduct& product, std::int64_t quantity) const;

    std::shared_ptr<const ExchangePickerCatalog> _catalog;
    std::string _category = "All";
    std::string _search;
    std::string _lastQuery;
    std::size_t _highlight = 0;
    std::optional<std::string> _pickedId;
    std::vector<BillItemRef> _lines;
    // The list of the last (search, category), asked for several times per
    // keystroke.
    mutable std::optional<std::pair<std::string, std::string>> _visibleKey;
    mutable std::vector<const BillingProduct*> _visible;
};

}  // namespace lumbrisk
