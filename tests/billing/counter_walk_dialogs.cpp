// The walk's steps where keys go into dialogs, the admin PIN prompt and
// other sections.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "billing/page/views/billing_counter.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/views/entry_status_views.h"
#include "counter_walk.h"
#include "dashboard/core/admin_pin_rules.h"
#include "support/shown_layers.h"

namespace lumbrisk::testing {

// ---- Steps where keys go into dialogs and other screens

void CounterWalkTest::_intoDialogField(QLineEdit* field, const std::string& what, bool amount) {
    // What a person types stays in the field; a product's code at a
    // scanner's pace is the counter's next entry, and so is any code too long
    // for an amount; the field keeps what it held.
    if (!field->hasFocus()) {
        tap(field);
    }
    // An amount offered as a selected "0" is replaced by what is typed.
    const bool replaced = field->hasSelectedText() && field->selectedText() == field->text();
    const std::string before = field->text().toStdString();
    const int how = std::uniform_int_distribution<int>(0, amount ? 2 : 1)(_random);
    if (how == 0 && amount) {
        _fastValueIn(field, what);
        return;
    }
    if (how == 0) {
        const std::string typed = "Ravi";
        _log("\"" + typed + "\" by hand into " + what);
        personText(typed);
        const std::string want = replaced ? typed : before + typed;
        if (field->text().toStdString() != want) {
            _model.stepFault += what + " holds \"" + field->text().toStdString() + "\" after \"" +
                                want + "\" was typed there\n";
        }
        return;
    }
    const std::string code =
        how == 1 ? kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)].code
                 : walkUnknownCode(++_model.unknownScans);
    QPointer<QLineEdit> still(field);
    _log("into " + what + ":");
    _scanCode(code, 0);
    spinEventLoop(2);
    if (still && still->isVisible() && still->text().toStdString() != before) {
        _model.stepFault += what + " holds \"" + still->text().toStdString() +
                            "\" after a scan; it held \"" + before + "\"\n";
    }
}

void CounterWalkTest::_closeDialogs() {
    for (int round = 0; round < 6; ++round) {
        QWidget* top = lumbrisk::testing::answeringDialog();
        if (!top) {
            for (QWidget* w : lumbrisk::testing::shownLayers()) {
                if (qobject_cast<QDialog*>(w) && w->isVisible() && w != _host.get()) {
                    top = w;
                }
            }
        }
        if (!top) {
            return;
        }
        _log(std::string("Escape on ") + top->objectName().toStdString());
        QApplication::setActiveWindow(top);
        personKey(Qt::Key_Escape);
        spinEventLoop(2);
    }
}

void CounterWalkTest::_payment() {
    const int which = std::uniform_int_distribution<int>(0, 2)(_random);
    // (F10 asks the admin PIN first: its scan would be typed into the PIN.)
    const bool scanAsItComesUp =
        which != 2 && std::uniform_int_distribution<int>(0, 2)(_random) == 0;
    static const std::array<const char*, 3> ways{"F9, then Cancel", "F9, UPI / Split",
                                                 "F10, the borrower"};
    _log(ways[which]);
    _scanIntoDialog = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
    pause();
    QTest::keyClick(mainWindow(), which == 2 ? Qt::Key_F10 : Qt::Key_F9);
    if (scanAsItComesUp) {
        // The scanner's keys were on their way: the first ones reach the
        // window as the dialog comes up.
        const WalkProduct& product =
            kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
        _scanCode(product.code, std::uniform_int_distribution<int>(1, 14)(_random));
    }
    spinEventLoop(2);
    const char* name = which == 2 ? "creditBillDialog" : "paidPaymentDialog";
    if (auto* prompt = openDialog<QDialog>("adminPinDialog")) {
        if (!_adminPrompt(prompt)) {
            // Not unlocked: no dialog.
            _closeDialogs();
            return;
        }
        _waitFor([&] { return openDialog<QDialog>(name) != nullptr; });
    }
    QDialog* dialog = openDialog<QDialog>(name);
    if (!dialog) {
        _model.stepFault += std::string("no ") + name + " came up\n";
        return;
    }
    if (which == 1) {
        // The split is a dialog opened from this one: a scan may come as it
        // comes up.
        if (std::uniform_int_distribution<int>(0, 1)(_random) == 0 || !_splitWithScan(dialog)) {
            tap(dialog->findChild<QWidget*>("upiButton"));
        }
        spinEventLoop(2);
        QDialog* split = openDialog<QDialog>("upiSplitDialog");
        if (!split) {
            _model.stepFault += "no upiSplitDialog came up after UPI / Split\n";
        } else if (auto* cash = split->findChild<QLineEdit*>("cashField")) {
            _intoDialogField(cash, "the split's cash part", true);
        }
    } else if (which == 2) {
        if (auto* borrower = dialog->findChild<QLineEdit*>("nameField")) {
            _intoDialogField(borrower, "\"Borrower name\"", false);
        }
        if (auto* paid = dialog->findChild<QLineEdit*>("paidNowField");
            paid && std::uniform_int_distribution<int>(0, 1)(_random) == 0) {
            _intoDialogField(paid, "\"Paid now\"", true);
        }
    }
    _closeDialogs();
}

void CounterWalkTest::_backKey() {
    const bool before = openDialog<QDialog>("confirmDialog") != nullptr;
    _log("Alt+Left");
    const int depth = _navigator->depth();
    personKey(Qt::Key_Left, Qt::AltModifier);
    if (!_openScreen || _navigator->depth() != depth) {
        _model.stepFault += "Alt+Left closed Billing Mode without asking\n";
        return;
    }
    if (!before && openDialog<QDialog>("confirmDialog")) {
        _model.over = WalkModel::Over::closeQuestion;
    } else {
        _model.stepFault += "Alt+Left did not ask \"Close billing mode?\"\n";
    }
}

bool CounterWalkTest::_adminPrompt(QDialog* prompt) {
    auto* field = prompt->findChild<QLineEdit*>();
    for (QLineEdit* each : prompt->findChildren<QLineEdit*>()) {
        if (each->echoMode() != QLineEdit::Normal) {
            field = each;
        }
    }
    // Four wrong PINs in a row and the fifth locks the prompt for a while:
    // the walk's cashier then types the right one.
    int how = std::uniform_int_distribution<int>(0, 4)(_random);
    if (how == 4 && _model.pinFailures + 1 >= AdminPinLockout::kMaxAttempts) {
        how = 0;
    }
    _model.pinFailures = how == 0 || how == 1 ? 0 : _model.pinFailures + (how == 4 ? 1 : 0);
    static const std::array<const char*, 5> ways{
        "the PIN typed, Enter", "the PIN typed fast, a tap on Unlock",
        "a scan into the PIN field, then Escape", "Escape", "a wrong PIN, Enter, then Escape"};
    _log(std::string("the admin PIN prompt: ") + ways[how]);
    if (how == 2) {
        // A PIN field keeps a scanner's run: it is no entry, and no PIN
        // either. Its Enter checks nothing, and the field is emptied for the
        // PIN.
        const WalkProduct& product =
            kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
        pause();
        // At a scanner's own pace: a slower run there is a person's PIN.
        _scanGapMs = 2;
        scanKeys(product.code);
        if (field && !field->text().isEmpty()) {
            _model.stepFault += "the PIN field holds " + std::to_string(field->text().size()) +
                                " characters after a scan of " + product.code + " there\n";
        }
        if (auto* error = prompt->findChild<QWidget*>("adminPinError");
            error && error->isVisible()) {
            _model.stepFault += "a scan of " + product.code + " was checked as the admin PIN\n";
        }
    }
    if (how == 0 || how == 1 || how == 4) {
        const std::string pin = how == 4 ? std::string("1111") : kWalkAdminPin;
        if (how == 1) {
            // As fast as a scanner, but no Enter: a person's PIN.
            pause();
            for (const char key : pin) {
                _keyClockMs += 20;
                QTest::keyClick(keysWindow(), key);
            }
            spinEventLoop(2);
            tap(prompt->findChild<QWidget*>("unlockButton"));
        } else {
            personText(pin);
            personGap();
            QTest::keyClick(keysWindow(), Qt::Key_Return);
            spinEventLoop(2);
        }
    }
    if (how != 2 && how != 3) {
        // The PIN is checked off the UI thread: the prompt closes, or shows
        // "Wrong PIN".
        QPointer<QDialog> open(prompt);
        QPointer<QWidget> error(prompt->findChild<QWidget*>("adminPinError"));
        _waitFor([&] { return !open || !open->isVisible() || (error && error->isVisible()); });
    }
    if (openDialog<QDialog>("adminPinDialog")) {
        if (how == 0 || how == 1) {
            QWidget* focused = QApplication::focusWidget();
            _model.stepFault += "the admin PIN prompt stays after the right PIN (its field holds " +
                                std::to_string(field ? field->text().size() : -1) +
                                " characters; the keys: " +
                                (focused ? focused->objectName().toStdString() : "none") + ")\n";
        }
        personKey(Qt::Key_Escape);
        spinEventLoop(2);
    }
    return how == 0 || how == 1;
}

void CounterWalkTest::_otherSection() {
    const int section = std::uniform_int_distribution<int>(2, 7)(_random);
    _log("Ctrl+" + std::to_string(section + 1));
    personKey(static_cast<Qt::Key>(Qt::Key_1 + section), Qt::ControlModifier);
    bool opens = true;
    if (auto* prompt = openDialog<QDialog>("adminPinDialog")) {
        opens = _adminPrompt(prompt);
    }
    _sectionShown(section, opens);
}

void CounterWalkTest::_sectionShown(int section, bool opens) {
    // The section shows once the PIN is checked.
    if (opens) {
        _waitFor([&] { return controller().selectedSectionIndex() == section; });
    }
    const int now = static_cast<int>(controller().selectedSectionIndex());
    if (now != _model.section) {
        _model.section = now;
        ++_model.visit;
    }
}

void CounterWalkTest::_productGrid() {
    auto* opener = page() ? findVisible<QWidget>(page(), "productGridButton") : nullptr;
    if (!opener) {
        _log("(no product grid button shown)");
        return;
    }
    const WalkProduct& product =
        kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)];
    const int how = std::uniform_int_distribution<int>(0, 2)(_random);
    static const std::array<const char*, 3> ways{
        "its name typed into the search, its tile tapped",
        "its code scanned into the search, its tile tapped",
        "its code scanned into the search, then Escape"};
    _log(std::string("the product grid: ") + product.name + ", " + ways[how]);
    tap(opener);
    QLineEdit* search = nullptr;
    _waitFor([&] {
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            if (auto* s = top->findChild<QLineEdit*>("productGridSearch"); s && s->isVisible()) {
                search = s;
            }
        }
        return search != nullptr;
    });
    if (!search) {
        _model.stepFault += "the product grid did not open\n";
        return;
    }
    if (!search->hasFocus()) {
        tap(search);
    }
    // A search keeps a scanner's run: the code finds the product's tile.
    const std::string typed = how == 0 ? product.name : product.code;
    if (how == 0) {
        personText(typed);
    } else {
        scanKeys(typed);
    }
    if (search->text().toStdString() != typed) {
        _model.stepFault += "the product grid's search holds \"" + search->text().toStdString() +
                            "\" after \"" + typed + "\" was typed there\n";
    }
    QWidget* sheet = search->window();
    std::vector<PosProductGridTile*> tiles;
    for (PosProductGridTile* tile : sheet->findChildren<PosProductGridTile*>()) {
        if (tile->isVisible()) {
            tiles.push_back(tile);
        }
    }
    if (how == 2 || tiles.empty()) {
        if (how != 2) {
            _model.stepFault += "the product grid shows no tile for \"" + typed + "\"\n";
        }
        _closeDialogs();
        return;
    }
    WalkEntry& entry = _typed(product.code, product.name);
    // (It takes nothing from the product field: an entry put back stays.)
    entry.quick = true;
    tap(tiles.front());
}

QDialog* CounterWalkTest::_afterPause(const char* name) {
    // The question waits for the cashier to stop typing.
    fireTimer(&counter().typing().idleTimer());
    QDialog* dialog = nullptr;
    _waitFor([&] {
        dialog = openDialog<QDialog>(name);
        return dialog != nullptr || !counter().controller().isAddingItem();
    });
    return dialog;
}

void CounterWalkTest::_packPicker() {
    const int how = std::uniform_int_distribution<int>(0, 2)(_random);
    static const std::array<const char*, 3> ways{"\"sack\" typed into its search, Enter",
                                                 "the sack's code scanned into its search",
                                                 "Escape"};
    _log(std::string("\"") + kWalkLoose.name +
         "\" by hand, Enter, Enter; the pack picker: " + ways[how]);
    // The name is picked, then QTY's Enter adds it.
    std::size_t index = 0;
    QLineEdit* search = _openPackSearch(index);
    if (!search) {
        return;
    }
    WalkEntry& asked = _model.entries[index];
    asked.confirmed = how < 2;
    asked.slotAtAnswer = _model.slot;
    if (how == 2) {
        personKey(Qt::Key_Escape);
        return;
    }
    // (The picker goes once a pack is picked.)
    QPointer<QLineEdit> still(search);
    // The search keeps what finds a pack, typed or scanned; Enter takes
    // the pack found.
    const std::string typed = how == 0 ? std::string("sack") : kWalkSack.code;
    if (how == 0) {
        personText(typed);
        personKey(Qt::Key_Return);
    } else {
        _log("into the pack search:");
        scanKeys(typed);
    }
    if (still && still->isVisible()) {
        _model.stepFault += "the pack picker stays after \"" + typed +
                            "\" and Enter; its search holds \"" + still->text().toStdString() +
                            "\"\n";
        _closeDialogs();
    }
}

void CounterWalkTest::_manualItem() {
    _log("\"" + kWalkManualItem + "\" by hand, its rate 20, Enter: a manual item");
    if (!focusProductField()) {
        _log("(the product field did not take the keys)");
        return;
    }
    QLineEdit* rate = page()->rateField();
    personText(kWalkManualItem);
    if (!rate || !rate->isVisible()) {
        _model.stepFault += "no rate field shown for a manual item\n";
        return;
    }
    tap(rate);
    personText("20");
    WalkEntry& entry = _typed(kWalkManualItem, kWalkManualItem);
    entry.asks = true;
    const std::size_t index = _model.entries.size() - 1;
    // The entry leaves the field: what the person typed went with it.
    _model.personText.clear();
    personKey(Qt::Key_Return);
    QDialog* prompt = _afterPause("adminPinDialog");
    // Without the prompt the permission was given already.
    const bool allowed = !prompt || _adminPrompt(prompt);
    _closeDialogs();
    WalkEntry& asked = _model.entries[index];
    asked.confirmed = allowed;
    asked.slotAtAnswer = _model.slot;
}

}  // namespace lumbrisk::testing
