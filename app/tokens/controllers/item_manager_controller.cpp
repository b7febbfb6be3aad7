/*
 * Runs the price list screen on one list held in memory, `_prices`, and the inventory service that
 * stores it. Add, edit, delete, recover and import each build a whole new list and pass it to
 * _saveInventory, which replaces `_prices` only after the service has saved it; export only reads
 * the list. The screen can be closed during any wait, so each coroutine either awaits through
 * guard, which ends it with ControllerGone, or checks a QPointer to the controller before it
 * touches a member again. The view redraws on `changed`.
 */
#include "tokens/controllers/item_manager_controller.h"

#include <QPointer>

#include "core/log.h"
#include "core/text.h"
#include "rules/fuzzy_search.h"
#include "tokens/core/token_figures.h"
#include "tokens/storage/inventory_service.h"
#include "ui/base/qt_text.h"

namespace lumbrisk {

ItemManagerController::ItemManagerController(InventoryService& inventory, ItemManagerPorts ports,
                                             std::shared_ptr<TokenUiPort> ui, QObject* parent)
    : ScreenController(parent),
      _inventory(inventory),
      _ports(std::move(ports)),
      _ui(std::move(ui)) {
    setObjectName(QStringLiteral("itemManagerController"));
}

void ItemManagerController::_showFailure(const QString& prefix, const std::exception& error) {
    if (_ui->isShown()) {
        _ui->showSnackBar(prefix + qtext(error.what()));
    }
}

// With the screen hidden this returns before keptAsideSeen, so the notice stays with the service
// for a later load or save to show. The text is built before keptAsideSeen because `kept` may
// refer to the service's own value.
void ItemManagerController::_takeKeptAside() {
    const auto& kept = _inventory.keptAside();
    if (!kept || !_ui->isShown()) {
        return;
    }
    _keptText = qtext(TokenPriceListFormat::unreadableKeptText(kept->filename().string()));
    _inventory.keptAsideSeen();
    emit changed();
}

// Both answers are awaited before a member is set, so a failure of either leaves the list, the
// recovery flag and `_loaded` as they were.
QCoro::Task<void> ItemManagerController::_loadInventory() {
    try {
        TokenPriceList list = co_await guard(_inventory.load());
        const bool recoverable = co_await guard(_inventory.hasRecoverableBackup());
        _prices = std::move(list);
        _recoverable = recoverable;
        _loaded = true;
        emit changed();
        _takeKeptAside();
    } catch (const ControllerGone&) {
    } catch (const std::exception& error) {
        _showFailure(QStringLiteral("Products could not be loaded: "), error);
    }
}

void ItemManagerController::setSearchText(const QString& text) {
    _searchText = text;
    emit changed();
}

// A search of blanks only counts as no search and gives the full sorted list. The names come from
// `_prices` on every call, so a saved change shows without any refresh of a stored result.
std::vector<std::string> ItemManagerController::_allNames() const {
    std::vector<std::string> names = TokenLineRules::sortedNames(_prices);
    const std::string query = trim(utf8(_searchText));
    if (query.empty()) {
        return names;
    }
    return fuzzySearch(names, query, [](const std::string& name) { return name; });
}

// A name that is not in the list gives 0, which priceLabel shows as "No price set".
double ItemManagerController::_effectivePrice(const std::string& name) const {
    return _prices.price(name).value_or(0);
}

QString ItemManagerController::priceLabel(double price) {
    return price > 0 ? QStringLiteral("Rs ") + qtext(TokenFigures::wholeNumber(price))
                     : QStringLiteral("No price set");
}

// The service saves `next` while this frame keeps hold of it; only then is it moved into
// `_prices`. False also covers a controller that is gone, so after false a caller must return
// without touching members.
QCoro::Task<bool> ItemManagerController::_saveInventory(TokenPriceList next) {
    try {
        co_await guard(_inventory.save(next));
    } catch (const ControllerGone&) {
        co_return false;
    } catch (const std::exception& error) {
        _showFailure(QStringLiteral("Products could not be saved: "), error);
        co_return false;
    }
    _prices = std::move(next);
    emit changed();
    // Asked here as well as after the load, so a notice passed over while the screen was hidden
    // gets another chance.
    _takeKeptAside();
    co_return true;
}

QCoro::Task<void> ItemManagerController::_addOrEdit(std::optional<std::string> existing) {
    const QPointer<ItemManagerController> self(this);
    const QString name = existing ? qtext(*existing) : QString();
    const QString price =
        existing ? qtext(TokenFigures::wholeNumber(_effectivePrice(*existing))) : QString();
    const QString title = existing ? QStringLiteral("Edit Product") : QStringLiteral("Add Product");
    auto editing = _ports.editProduct(title, name, price);
    const auto answer = co_await std::move(editing);
    // The dialog can outlive the controller. `self` is then null, and nothing below may run, since
    // it all uses members.
    if (!answer || !self) {
        co_return;
    }
    const std::string newName = trimmedUtf8(answer->first);
    // A price that cannot be read becomes 0 and is refused below together with a real 0.
    const double newPrice = TokenLineRules::readPrice(utf8(answer->second)).value_or(0);
    // Written as !(newPrice > 0) rather than newPrice <= 0 so that NaN is refused too.
    if (newName.empty() || !(newPrice > 0)) {
        _ui->showSnackBar(QStringLiteral("Enter valid name and price"));
        co_return;
    }
    // A changed name stores a product of the new name; the old one stays.
    TokenPriceList next = _prices;
    next.set(newName, newPrice);
    auto saving = _saveInventory(std::move(next));
    co_await saving;
}

// `name` is taken by value because it is needed again after the question, when the caller's string
// may be gone.
QCoro::Task<void> ItemManagerController::_deleteProduct(std::string name) {
    const QPointer<ItemManagerController> self(this);
    const bool yes = co_await _ui->ask(
        QStringLiteral("Confirm"),
        QStringLiteral("Delete \"") + qtext(name) + QStringLiteral("\" from products?"),
        QStringLiteral("No"), QStringLiteral("Yes"));
    if (!yes || !self) {
        co_return;
    }
    // Copied after the answer, not before the question, so a change saved while the dialog was
    // open is not undone.
    TokenPriceList next = _prices;
    next.remove(name);
    auto saving = _saveInventory(std::move(next));
    co_await saving;
}

// The order is backup, then saving the empty list, then the flags and the search. A failure at
// either of the first two steps returns with the list still on screen.
QCoro::Task<void> ItemManagerController::_deleteAllInventory() {
    const QPointer<ItemManagerController> self(this);
    const bool yes = co_await _ui->ask(
        QStringLiteral("Delete All Products"),
        QStringLiteral("This will remove all products. You can recover them within 24 hours."),
        QStringLiteral("Cancel"), QStringLiteral("Delete"));
    if (!yes || !self) {
        co_return;
    }
    // An empty list has nothing to keep: a backup that can still be
    // recovered is not replaced by nothing.
    const bool keeping = !_prices.empty();
    try {
        if (keeping) {
            co_await guard(_inventory.backup(_prices));
        }
    } catch (const ControllerGone&) {
        co_return;
    } catch (const std::exception& error) {
        // Without the backup nothing is deleted.
        _showFailure(QStringLiteral("Products could not be deleted: "), error);
        co_return;
    }
    auto saving = _saveInventory(TokenPriceList());
    const bool saved = co_await saving;
    if (!saved) {
        co_return;
    }
    // Deleting an already empty list makes no backup, so the flag keeps its value: true stays true
    // for an older backup, and false stays false.
    _recoverable = _recoverable || keeping;
    _searchText.clear();
    // Clearing `_searchText` does not empty the view's own field; this signal does.
    emit searchReset();
    emit changed();
}

QCoro::Task<void> ItemManagerController::_recoverInventory() {
    const QPointer<ItemManagerController> self(this);
    const bool yes = co_await _ui->ask(QStringLiteral("Recover Products"),
                                       QStringLiteral("Restore all deleted products?"),
                                       QStringLiteral("Cancel"), QStringLiteral("Recover"));
    if (!yes || !self) {
        co_return;
    }
    std::optional<TokenPriceList> restored;
    try {
        // The backup is read only after the question, so the answer given here is current even if
        // the dialog stayed open for long.
        restored = co_await guard(_inventory.recoverableBackup());
    } catch (const ControllerGone&) {
        co_return;
    } catch (const std::exception& error) {
        _showFailure(QStringLiteral("Products could not be recovered: "), error);
        co_return;
    }
    if (!restored) {
        co_return;
    }
    // The backup goes only once its list is saved: a failed save leaves it
    // to recover again.
    auto saving = _saveInventory(std::move(*restored));
    const bool saved = co_await saving;
    if (!saved) {
        co_return;
    }
    // Set before the backup is removed, so the screen stops offering recovery even when the
    // removal fails.
    _recoverable = false;
    emit changed();
    try {
        auto clearing = guard(_inventory.clearBackup());
        co_await clearing;
    } catch (const ControllerGone&) {
    } catch (const std::exception& error) {
        // The list is back and saved; the copy left behind only offers the
        // same recovery again.
        logLine(std::string("Price list backup not removed after recovery: ") + error.what());
    }
}

QCoro::Task<void> ItemManagerController::_exportInventory() {
    const QPointer<ItemManagerController> self(this);
    try {
        const std::filesystem::path file = co_await guard(_inventory.exportToFile(_prices));
        // The local copy keeps the function, and whatever it captured, alive in this frame should
        // the controller go while the share is still running.
        const auto share = _ports.shareFile;
        auto sharing = share(file, QStringLiteral("LUMBRISK inventory backup"));
        co_await std::move(sharing);
    } catch (const ControllerGone&) {
    } catch (const std::exception&) {
        // Sharing is not awaited through guard, so its failure can arrive after the controller is
        // gone; `self` has to be tested before `_ui` is read.
        if (self && _ui->isShown()) {
            _ui->showSnackBar(QStringLiteral("Failed to export products"));
        }
    }
}

// Asks before the file picker opens. The chosen file is read into a separate list, so the current
// products stay until that list has been found non-empty and saved.
QCoro::Task<void> ItemManagerController::_importInventory() {
    const QPointer<ItemManagerController> self(this);
    const bool yes =
        co_await _ui->ask(QStringLiteral("Import Products"),
                          QStringLiteral("Importing will replace your current products. Continue?"),
                          QStringLiteral("Cancel"), QStringLiteral("Import"));
    if (!yes || !self) {
        co_return;
    }
    // Copied out of `_ports` for the same reason as the share function in _exportInventory.
    const auto pick = _ports.pickImportFile;
    const std::optional<std::filesystem::path> path = co_await pick();
    if (!path || !self) {
        co_return;
    }
    TokenPriceList imported;
    try {
        imported = co_await guard(_inventory.importFromFile(*path));
    } catch (const ControllerGone&) {
        co_return;
    } catch (const PriceListImportRefused& refused) {
        _ui->showSnackBar(qtext(refused.what()));
        co_return;
    } catch (const std::exception&) {
        // A file that cannot be read holds no readable product either.
    }
    // Reached with an empty list both when the file held no products and when reading it threw, so
    // neither can wipe the current list.
    if (imported.empty()) {
        _ui->showSnackBar(QStringLiteral("Invalid or empty backup file"));
        co_return;
    }
    auto saving = _saveInventory(std::move(imported));
    const bool saved = co_await saving;
    if (saved) {
        // Only the flag changes here; the next _loadInventory sets it again from
        // hasRecoverableBackup.
        _recoverable = false;
        emit changed();
        _ui->showSnackBar(QStringLiteral("Products imported"));
    }
}

}  // namespace lumbrisk
