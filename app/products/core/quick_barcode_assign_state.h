#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "products/core/product_form.h"

namespace lumbrisk {

// A key as the quick barcode dialog's two fields see it before they do.
struct QuickBarcodeKeyPress {
    enum class Key { up, down, escape, other };
    Key key = Key::other;
    bool release = false;
    bool autoRepeat = false;
    // Alt, Control or Meta held (Shift does not count).
    bool commandModifier = false;
};

// What a key did: passed on to the field, or consumed (and what then).
enum class QuickBarcodeKeyAction { passOn, consumed, clearBarcode, clearSearch, close };

// The quick barcode dialog without widgets: the stock products still lacking
// a barcode, the catalogue as the dialog knows it, the category, the search,
// the highlighted row and the count of barcodes assigned. The save itself is
// the caller's: prepareAssign() says what to save, applySaved() takes it in.
class QuickBarcodeAssignState {
public:
    QuickBarcodeAssignState(ProductList missing, ProductList known);

    const ProductList& _remainingProducts() const { return _remaining; }
    const ProductList& _knownProducts() const { return _known; }
    const std::string& category() const { return _category; }
    const std::string& searchText() const { return _searchText; }
    int highlightedIndex() const { return _highlighted; }
    int assignedCount() const { return _assigned; }

    // "All", then the categories of the remaining products.
    std::vector<std::string> categoryOptions() const;
    // Kept up to date by every change, so a redraw does not search again.
    const ProductList& _visibleProducts() const { return _visible; }
    std::shared_ptr<const BillingProduct> _selectedProduct() const;

    void chooseCategory(std::string category);
    void _handleSearchChanged(std::string_view text);
    void _moveHighlight(int step, int count);
    // A tapped row.
    void highlight(int index);
    bool _barcodeInUse(std::string_view barcode, const BillingProduct& product) const;
    // Moves the highlight for Up and Down; the caller carries out the rest.
    QuickBarcodeKeyAction _handleSharedKey(const QuickBarcodeKeyPress& press,
                                           std::string_view barcodeText);

    // What Enter in the barcode field leads to: a product to save, or a
    // refusal with its overlay message.
    struct AssignStep {
        std::optional<BillingProduct> save;
        std::string message;
        bool selectBarcodeText = false;
    };
    AssignStep prepareAssign(std::string_view barcodeText) const;

    // A saved assignment taken in. `closes` when no product remains;
    // otherwise `message` is the overlay that reports it.
    struct AfterSave {
        bool closes = false;
        std::string message;
    };
    AfterSave applySaved(const BillingProduct& saved);

    // The texts the dialog shows.
    std::string headerTitle() const;
    std::string headerSubtitle() const;
    std::string emptyListText() const;
    std::string assignedBadge() const;
    static std::string rowSubtitle(const BillingProduct& product);

private:
    void _clampHighlight(int count);
    ProductList _computeVisible() const;

    ProductList _remaining;
    ProductList _known;
    std::string _category = "All";
    std::string _searchText;
    std::string _lastQuery;
    ProductList _visible;
    int _highlighted = 0;
    int _assigned = 0;
};

}  // namespace lumbrisk
