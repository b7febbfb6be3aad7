// BillingPageController's catalogue: the catalogue of the product list and
// the selected slot's search (a large list prepared on a worker, with the
// typed text searched beside it), and the product grid over the slot's pool.
#include "billing/page/controller/billing_page_controller.h"

#include <QPointer>
#include <algorithm>
#include <exception>
#include <utility>

#include "async/detach.h"
#include "async/thread_call.h"
#include "billing/core/slot_navigator_rules.h"
#include "dashboard/core/dashboard_products.h"

namespace lumbrisk {

namespace {

// The suggestions of `from` as `patched` (made from it by replacing records
// in place) answers them: the same places with the newer records, so the
// history's arrival does not search 100k names again here. None when a
// repeated id hides a place.
std::optional<std::vector<BillingProductRef>> _carriedSuggestions(
    const BillingProductCatalog& from, const BillingProductCatalog& patched,
    const std::vector<BillingProductRef>& list) {
    std::vector<BillingProductRef> carried;
    carried.reserve(list.size());
    for (const BillingProductRef& product : list) {
        if (from.byId(product->id) != product) {
            return std::nullopt;
        }
        carried.push_back(patched.byId(product->id));
    }
    return carried;
}

}  // namespace

bool BillingPageController::_isLargeCatalog(std::size_t size) {
    return size > kInlineCatalogLimit;
}

void BillingPageController::_refreshCatalog() {
    static const RecordList<BillingProduct> none;
    const RecordList<BillingProduct>& products = _port.products ? _port.products() : none;
    const auto sameAs = [&](const RecordList<BillingProduct>& held) {
        return held.sharesStorageWith(products) ||
               (held.size() == products.size() &&
                std::equal(held.begin(), held.end(), products.begin(),
                           [](const auto& a, const auto& b) { return a.get() == b.get(); }));
    };
    if (_catalogSerial != 0 && sameAs(_catalog->products())) {
        // The list came back to the installed one: a newer build is dropped.
        _endBuild();
        _ensurePool();
        return;
    }
    if (_building.running() && sameAs(*_building.subject())) {
        return;
    }
    // Records replaced in place (a sale's stock) keep the indexes as they are.
    if (_catalogSerial != 0) {
        if (auto patched = _catalog->withReplacedRecords(products)) {
            const bool current =
                _suggestionKey &&
                *_suggestionKey == SuggestionKey{_catalogSerial, _suggestionQuery()};
            auto carried =
                current ? _carriedSuggestions(*_catalog, *patched, _suggestions) : std::nullopt;
            _installCatalog(std::move(patched), false);
            if (carried) {
                _suggestions = std::move(*carried);
                _suggestionKey = SuggestionKey{_catalogSerial, _suggestionQuery()};
            }
            _endBuild();
            _ensurePool();
            return;
        }
    }
    if (!_isLargeCatalog(products.size())) {
        _installCatalog(std::make_shared<BillingProductCatalog>(products), false);
        _endBuild();
        return;
    }
    // A large list: the maps and the selected slot's search are made on a
    // worker and installed in one step; the older catalog serves meanwhile.
    // Whoever waits for an older build waits for this one.
    const std::uint64_t build = _building.start(products);
    detach(_buildCatalog(products, mode(), build));
}

void BillingPageController::_endBuild() {
    _building.finish();
    _wakeEntries();
}

QCoro::Task<void> BillingPageController::_buildCatalog(RecordList<BillingProduct> products,
                                                       EntrySlotMode slotMode,
                                                       std::uint64_t build) {
    QPointer<BillingPageController> self(this);
    // The records are immutable and shared: the workers only read them.
    // Every part of the catalogue is made on a worker of its own, side by
    // side; the typed text is searched once the slot's pool search is in.
    const auto catalog = std::make_shared<BillingProductCatalog>(
        std::move(products), BillingProductCatalog::WithoutLookups{});
    // A failure of one part is held until the others are in, so no call is
    // left running behind a coroutine that went.
    struct Outcome {
        std::exception_ptr failure;
    };
    const auto part = [catalog](void (BillingProductCatalog::*make)()) {
        return onWorker([catalog, make]() {
            Outcome outcome;
            try {
                (catalog.get()->*make)();
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            return outcome;
        });
    };
    auto listingItems = part(&BillingProductCatalog::makeItems);
    auto lookingUpNames = part(&BillingProductCatalog::makeNameLookup);
    auto lookingUpCodes = part(&BillingProductCatalog::makeCodeLookup);
    auto lookingUpIds = part(&BillingProductCatalog::makeIdLookup);
    // The slot's category options, which the page shows with the catalogue,
    // beside them: not a walk of the products on the UI thread at install.
    auto listing = onWorker([catalog, slotMode]() {
        try {
            (void)catalog->categoryOptions(slotMode);
        } catch (...) {
            // Listed where they are first asked for.
        }
    });
    const Outcome items = co_await listingItems;
    // The pool search reads the records by position.
    auto pooling = onWorker([catalog, slotMode, ready = !items.failure]() {
        return ready ? catalog->preparePool(slotMode) : nullptr;
    });
    Outcome lookups = items;
    for (auto* making : {&lookingUpNames, &lookingUpCodes, &lookingUpIds}) {
        const Outcome made = co_await *making;
        if (!lookups.failure) {
            lookups.failure = made.failure;
        }
    }
    co_await listing;
    // A scanned code needs the lookups alone: they serve from here on, and
    // the slot's search follows once its pool is in.
    const bool lookupsServe = !lookups.failure && self && _building.isLatest(build);
    if (lookupsServe) {
        _installCatalog(catalog, false);
        _preparingPool = slotMode;
        _endBuild();
    }
    std::shared_ptr<const BillingPoolSearch> pool = co_await pooling;
    if (lookups.failure) {
        std::rethrow_exception(lookups.failure);
    }
    if (!self || !lookupsServe) {
        co_return;
    }
    auto taking = _takePreparedPool(catalog, slotMode, std::move(pool), std::nullopt);
    co_await taking;
}

BillingPageController::SuggestionQuery BillingPageController::_suggestionQuery() const {
    return {_productText, mode(), _selectedCategory};
}

std::vector<BillingProductRef> BillingPageController::_searchSuggestions(
    const BillingProductCatalog& catalog, const BillingPoolSearch& pool,
    const SuggestionQuery& query) {
    return catalog.suggestions(catalog.entryCommand(query.text), query.mode, query.category, pool);
}

QCoro::Task<std::optional<BillingPageController::ReadySuggestions>>
BillingPageController::_suggestionsForInstall(std::shared_ptr<const BillingProductCatalog> catalog,
                                              std::shared_ptr<const BillingPoolSearch> pool,
                                              EntrySlotMode poolMode,
                                              std::optional<ReadySuggestions> ready) {
    QPointer<BillingPageController> self(this);
    // Typing went on during the search: search again there, a few rounds at
    // most; whatever is still behind is searched at the install.
    for (int round = 0; round < 3; ++round) {
        SuggestionQuery query = _suggestionQuery();
        if (query.mode != poolMode || (ready && ready->query == query)) {
            break;
        }
        auto searching = onWorker([catalog, pool, query]() {
            return ReadySuggestions{query, _searchSuggestions(*catalog, *pool, query)};
        });
        ready = co_await searching;
        if (!self) {
            break;
        }
    }
    co_return ready;
}

void BillingPageController::_takeReadySuggestions(const BillingProductCatalog& searched,
                                                  std::optional<ReadySuggestions> ready) {
    // A catalog patched meanwhile holds newer records than those searched.
    if (&searched != _catalog.get() || !ready || !(ready->query == _suggestionQuery())) {
        return;
    }
    _suggestions = std::move(ready->list);
    _suggestionKey = SuggestionKey{_catalogSerial, std::move(ready->query)};
}

void BillingPageController::_installCatalog(std::shared_ptr<BillingProductCatalog> catalog,
                                            bool announce) {
    if (!catalog->sharesIndexesWith(*_catalog)) {
        _preparingPool.reset();
    }
    // Letting 100k records and their indexes go is a pause of its own.
    releaseOnWorker(std::exchange(_catalog, std::move(catalog)));
    ++_catalogSerial;
    _suggestionKey.reset();
    if (announce) {
        _announceCatalog();
    }
}

void BillingPageController::_announceCatalog() {
    _refreshHighlight();
    _ensurePool();
    emit changed();
}

bool BillingPageController::_searchReady() const {
    return !_isLargeCatalog(_catalog->products().size()) || _catalog->hasPool(mode());
}

bool BillingPageController::_productsLoaded() const {
    return !_port.productsLoaded || _port.productsLoaded();
}

bool BillingPageController::_entryReady() const {
    return _productsLoaded() && !_building.running() && _searchReady();
}

void BillingPageController::_ensurePool() {
    const EntrySlotMode slotMode = mode();
    if (!_isLargeCatalog(_catalog->products().size()) || _catalog->hasPool(slotMode) ||
        _preparingPool == slotMode) {
        return;
    }
    _preparingPool = slotMode;
    detach(_preparePool(_catalog, slotMode));
}

QCoro::Task<void> BillingPageController::_preparePool(
    std::shared_ptr<BillingProductCatalog> catalog, EntrySlotMode slotMode) {
    QPointer<BillingPageController> self(this);
    struct Prepared {
        std::shared_ptr<const BillingPoolSearch> pool;
        std::optional<ReadySuggestions> suggestions;
    };
    auto preparing = onWorker([catalog, slotMode, query = _suggestionQuery()]() {
        Prepared prepared;
        prepared.pool = catalog->preparePool(slotMode);
        if (query.mode == slotMode) {
            prepared.suggestions =
                ReadySuggestions{query, _searchSuggestions(*catalog, *prepared.pool, query)};
        }
        return prepared;
    });
    Prepared prepared = co_await preparing;
    if (!self) {
        co_return;
    }
    auto taking = _takePreparedPool(catalog, slotMode, std::move(prepared.pool),
                                    std::move(prepared.suggestions));
    co_await taking;
}

QCoro::Task<void> BillingPageController::_takePreparedPool(
    std::shared_ptr<BillingProductCatalog> catalog, EntrySlotMode slotMode,
    std::shared_ptr<const BillingPoolSearch> pool, std::optional<ReadySuggestions> suggestions) {
    QPointer<BillingPageController> self(this);
    if (!_catalog->sharesIndexesWith(*catalog)) {
        co_return;
    }
    auto searching = _suggestionsForInstall(catalog, pool, slotMode, std::move(suggestions));
    std::optional<ReadySuggestions> ready = co_await searching;
    if (!self || !_catalog->sharesIndexesWith(*catalog)) {
        co_return;
    }
    _catalog->installPool(slotMode, std::move(pool));
    if (_preparingPool == slotMode) {
        _preparingPool.reset();
    }
    _suggestionKey.reset();
    _takeReadySuggestions(*catalog, std::move(ready));
    _refreshHighlight();
    // The selected slot may have changed meanwhile.
    _ensurePool();
    emit changed();
    _wakeEntries();
}

QCoro::Task<void> BillingPageController::_productsIn() {
    QPointer<BillingPageController> self(this);
    while (self && !(_productsLoaded() && !_building.running())) {
        Completion wake = _entryWake;
        auto waiting = wake.wait();
        co_await waiting;
    }
}

bool BillingPageController::_knownScan(const std::string& text) const {
    if (!_productsLoaded() || _building.running()) {
        return false;
    }
    const ProductEntryCommand command = _catalog->entryCommand(text);
    const BillingProductRef exact = _catalog->exactProduct(command);
    return exact && DashboardProducts::_barcodeMatches(*exact, command.name);
}

QCoro::Task<void> BillingPageController::_lookupsIn(std::string text) {
    QPointer<BillingPageController> self(this);
    // A code that names a product needs no search; anything else waits for
    // the slot's search, so nothing is named unknown before it could be found.
    while (self && !_entryReady() && !_knownScan(text)) {
        Completion wake = _entryWake;
        auto waiting = wake.wait();
        co_await waiting;
    }
}

void BillingPageController::_wakeEntries() {
    std::exchange(_entryWake, Completion()).complete();
}

// ---- Product grid and slot navigators

// The selected slot's pool; forgets the indexes of an older product list.
std::vector<BillingProductRef> BillingPageController::_gridPool() {
    _refreshCatalog();
    if (_gridSerial != _catalogSerial) {
        _gridSerial = _catalogSerial;
        for (auto& index : _gridIndexes) {
            index.reset();
        }
    }
    std::vector<BillingProductRef> pool;
    const EntrySlotMode slotMode = mode();
    for (const auto& product : _catalog->products()) {
        if (BillingProductCatalog::inPool(*product, slotMode)) {
            pool.push_back(product);
        }
    }
    return pool;
}

std::shared_ptr<const PosProductGridIndex> BillingPageController::productGridIndex() {
    _refreshCatalog();
    const int slot = static_cast<int>(mode());
    if (_gridIndexes[slot] && _gridSerial == _catalogSerial) {
        return _gridIndexes[slot];
    }
    auto made = std::make_shared<const PosProductGridIndex>(_gridPool());
    _gridIndexes[slot] = made;
    return made;
}

QCoro::Task<std::shared_ptr<const PosProductGridIndex>>
BillingPageController::productGridIndexAsync() {
    _refreshCatalog();
    const int slot = static_cast<int>(mode());
    if (_gridIndexes[slot] && _gridSerial == _catalogSerial) {
        auto ready = _gridIndexes[slot];
        co_return ready;
    }
    std::vector<BillingProductRef> pool = _gridPool();
    const std::uint64_t serial = _gridSerial;
    QPointer<BillingPageController> self(this);
    // The products are immutable and shared: the worker only reads them.
    auto building = onWorker([pool = std::move(pool)]() mutable {
        auto index = std::make_shared<const PosProductGridIndex>(std::move(pool));
        index->prepareSearch();
        return index;
    });
    std::shared_ptr<const PosProductGridIndex> index = co_await building;
    if (self && self->_gridSerial == serial && !self->_gridIndexes[slot]) {
        self->_gridIndexes[slot] = index;
    }
    co_return index;
}

std::vector<BillingProductRef> BillingPageController::popularPool() {
    std::vector<BillingProductRef> out;
    if (!_port.popularProducts) {
        return out;
    }
    const EntrySlotMode slotMode = mode();
    for (const auto& product : _port.popularProducts()) {
        if (product && BillingProductCatalog::inPool(*product, slotMode)) {
            out.push_back(product);
        }
    }
    return out;
}

bool BillingPageController::productGridGuideShown() const {
    return _guide(PosProductGridTexts::guide());
}

bool BillingPageController::slotGuideShown(std::int64_t slot) const {
    return _guide(SlotNavigatorRules::slotGuide(slot, _port.businessPreset()));
}

}  // namespace lumbrisk
