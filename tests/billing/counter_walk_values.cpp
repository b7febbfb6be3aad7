// The walk's steps where a value is typed fast with its Enter, an Enter
// comes late or alone, the page is laid out anew while taps wait, and a
// dialog comes up from a key or from another dialog as a scan is typed.
#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "billing/page/views/billing_counter.h"
#include "billing/views/slot_boards.h"
#include "counter_walk.h"
#include "support/shown_layers.h"

namespace lumbrisk::testing {

namespace {

const std::string kQuantityRefused =
    "Not added. Enter a quantity from 1 to 999999 (negative for correction). Scan barcodes in "
    "Product / Barcode.";

// A dialog shown over the walk's window, if any.
QWidget* shownDialog(const QWidget* host) {
    for (QWidget* top : lumbrisk::testing::shownLayers()) {
        if (top != host && top->isVisible() && qobject_cast<QDialog*>(top)) {
            return top;
        }
    }
    return nullptr;
}

}  // namespace

void CounterWalkTest::valueText(const std::string& text, bool scanner) {
    pause();
    _personTyping = !scanner;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && scanner) {
            _keyClockMs += 2;
        } else if (i > 0) {
            _keyClockMs += std::uniform_int_distribution<int>(30, 60)(_random);
            QCoreApplication::processEvents();
        }
        QWindow* window = keysWindow();
        ASSERT_NE(window, nullptr) << "no window has the keys";
        QTest::keyClick(window, text[i]);
    }
    _personTyping = false;
}

void CounterWalkTest::valueEnter(int lateMs, bool scanner) {
    _keyClockMs += lateMs > 0 ? lateMs
                   : scanner  ? 2
                              : std::uniform_int_distribution<int>(30, 60)(_random);
    QCoreApplication::processEvents();
    QWindow* window = keysWindow();
    ASSERT_NE(window, nullptr) << "no window has the keys";
    QTest::keyClick(window, Qt::Key_Return);
    spinEventLoop(2);
}

void CounterWalkTest::_fastValue() {
    // Loose goods' short codes (the last one longer than any quantity) and
    // plain values: each stays the field's value, whatever it equals.
    static const std::array<const char*, 5> values{"305", "30517", "3051799", "250", "480"};
    const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, 4)(_random);
    const std::string value = values[pick];
    const int late = std::uniform_int_distribution<int>(0, 2)(_random) == 0
                         ? std::uniform_int_distribution<int>(100, 300)(_random)
                         : 0;
    const std::string enter =
        late > 0 ? "its Enter " + std::to_string(late) + " ms late" : "its Enter at that pace";
    BillingPage* shown = page();
    auto* discount = findVisible<QLineEdit>(shown, "discountField");
    const bool intoQuantity = shown->quantityField() && shown->quantityField()->isVisible() &&
                              (std::uniform_int_distribution<int>(0, 2)(_random) > 0 || !discount);
    const std::size_t messagesBefore = _messages.size();
    const auto namedAsCode = [&] {
        for (std::size_t i = messagesBefore; i < _messages.size(); ++i) {
            if (_messages[i].rfind(value + ": ", 0) == 0) {
                _model.stepFault +=
                    "a message names the value \"" + value + "\" as a code: " + _messages[i] + "\n";
            }
        }
    };
    if (!intoQuantity) {
        if (!discount) {
            _log("(no discount field shown)");
            return;
        }
        _log("\"" + value + "\" into the discount at 30-60 ms a key, " + enter);
        tap(discount);
        discount->selectAll();
        valueText(value);
        valueEnter(late);
        spinEventLoop(5);
        namedAsCode();
        if (auto* now = findVisible<QLineEdit>(page(), "discountField");
            now && now->text().toStdString() != value) {
            _model.stepFault += "the discount field holds \"" + now->text().toStdString() +
                                "\" after \"" + value + "\" was typed there\n";
        }
        return;
    }
    const WalkProduct& product = kWalkProducts[std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() - 1)(_random)];
    // A code or a number of more than six digits is no quantity: refused,
    // and the cashier types one.
    const bool refused = pick < 3;
    // Now and then the code is scanned there: refused the same way.
    const bool scanned = refused && std::uniform_int_distribution<int>(0, 3)(_random) == 0;
    _log("\"" + product.name + "\" by hand, Enter; \"" + value + "\" into QTY " +
         (scanned ? "by a scanner, its Enter at once" : "at 30-60 ms a key, " + enter) +
         (refused ? "; refused, then \"3\" and Enter" : ""));
    if (!focusProductField()) {
        _log("(the product field did not take the keys)");
        return;
    }
    personText(product.name);
    personKey(Qt::Key_Return);
    QLineEdit* quantity = page() ? page()->quantityField() : nullptr;
    if (!quantity || !quantity->hasFocus()) {
        // The name stays picked in the product field.
        _log("(QTY did not take the keys)");
        _model.personText = product.name;
        return;
    }
    valueText(value, scanned);
    if (!refused) {
        _typed(product.name, product.name).quantity = std::stoll(value);
        valueEnter(late);
        namedAsCode();
        return;
    }
    valueEnter(scanned ? 0 : late, scanned);
    _waitFor([&] {
        return std::find(_messages.begin() + static_cast<std::ptrdiff_t>(messagesBefore),
                         _messages.end(), kQuantityRefused) != _messages.end();
    });
    namedAsCode();
    if (std::find(_messages.begin() + static_cast<std::ptrdiff_t>(messagesBefore), _messages.end(),
                  kQuantityRefused) == _messages.end()) {
        _model.stepFault += "QTY's \"" + value + "\" was not refused\n";
    }
    QLineEdit* now = page() ? page()->quantityField() : nullptr;
    if (!now || !now->hasFocus() || now->text().toStdString() != value) {
        _model.stepFault += "after \"" + value + "\" was refused QTY holds \"" +
                            (now ? now->text().toStdString() : std::string("(none)")) + "\"" +
                            (now && now->hasFocus() ? "" : " without the keys") + "\n";
        return;
    }
    valueText("3");
    _typed(product.name, product.name).quantity = 3;
    valueEnter(0);
}

void CounterWalkTest::_fastValueIn(QLineEdit* field, const std::string& what) {
    static const std::array<const char*, 4> values{"250", "305", "30517", "480"};
    const std::string value =
        values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(_random)];
    const int how = std::uniform_int_distribution<int>(0, 3)(_random);
    const int late = how == 3 ? std::uniform_int_distribution<int>(100, 300)(_random) : 0;
    // An amount offered as a selected "0" is replaced by what is typed.
    const bool replaced = field->hasSelectedText() && field->selectedText() == field->text();
    const std::string want = replaced ? value : field->text().toStdString() + value;
    _log("\"" + value + "\" into " + what + " at 30-60 ms a key" +
         (how == 0   ? ""
          : how == 3 ? ", its Enter " + std::to_string(late) + " ms late"
                     : ", its Enter at that pace"));
    const std::size_t messagesBefore = _messages.size();
    QPointer<QLineEdit> still(field);
    valueText(value);
    if (how > 0) {
        // Enter confirms no money here: the dialog stays.
        valueEnter(late);
    }
    spinEventLoop(2);
    for (std::size_t i = messagesBefore; i < _messages.size(); ++i) {
        if (_messages[i].rfind(value + ": ", 0) == 0) {
            _model.stepFault += "a message names " + what + "'s \"" + value +
                                "\" as a code: " + _messages[i] + "\n";
        }
    }
    if (!still || !still->isVisible()) {
        _model.stepFault += what + " went after \"" + value + "\" was typed there\n";
    } else if (still->text().toStdString() != want) {
        _model.stepFault += what + " holds \"" + still->text().toStdString() + "\" after \"" +
                            want + "\" was typed there\n";
    }
}

void CounterWalkTest::_loneEnter() {
    const WalkProduct& product = kWalkProducts[std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() - 1)(_random)];
    const int late = std::uniform_int_distribution<int>(150, 300)(_random);
    _log("over the close question: " + product.name +
         "'s code at a scanner's pace without its Enter, \"x\" after a person's pause, then a lone "
         "Enter " +
         std::to_string(late) + " ms later, on Cancel");
    pause();
    for (const char key : product.code) {
        _keyClockMs += 2;
        QTest::keyClick(keysWindow(), key);
    }
    // A person's key, later than a window's hold-up of a scanner.
    _keyClockMs += std::uniform_int_distribution<int>(600, 1000)(_random);
    QCoreApplication::processEvents();
    QTest::keyClick(keysWindow(), 'x');
    _keyClockMs += late;
    QCoreApplication::processEvents();
    QTest::keyClick(keysWindow(), Qt::Key_Return);
    spinEventLoop(2);
    _model.over = WalkModel::Over::none;
    if (openDialog<QDialog>("confirmDialog")) {
        _model.stepFault += "the close question stays after a lone Enter on its Cancel\n";
    }
}

void CounterWalkTest::_relayout() {
    QScrollBar* bar = nullptr;
    if (BillingPage* shown = page(); shown && !_narrow) {
        for (SlotTileView* tile : shown->findChildren<SlotTileView*>()) {
            for (QWidget* up = tile->isVisible() ? tile->parentWidget() : nullptr; up && !bar;
                 up = up->parentWidget()) {
                if (auto* strip = qobject_cast<QScrollArea*>(up)) {
                    bar = strip->horizontalScrollBar()->maximum() > 0 ? strip->horizontalScrollBar()
                                                                      : strip->verticalScrollBar();
                }
            }
            if (bar) {
                break;
            }
        }
    }
    if (!_narrow && bar && bar->maximum() > 0 &&
        std::uniform_int_distribution<int>(0, 1)(_random) == 0) {
        _log("the slot strip scrolled to its other end");
        bar->setValue(bar->value() == bar->maximum() ? bar->minimum() : bar->maximum());
        spinEventLoop(2);
        return;
    }
    // The compact layout is below 980 pixels.
    const int width = _narrow ? _wideWidth : 960;
    _log("the window " + std::string(_narrow ? "widened" : "narrowed") + " to " +
         std::to_string(width) + " pixels");
    _narrow = !_narrow;
    _host->resize(width, _host->height());
    _navigator->resize(width, _navigator->height());
    spinEventLoop(2);
    // A held tap whose slot the compact layout does not show finds nothing
    // at its turn (and the entries after it are named): the walk keeps to
    // layouts that show what was tapped.
    if (_narrow && std::any_of(_model.heldTaps.begin(), _model.heldTaps.end(),
                               [this](std::int64_t slot) { return !slotTile(slot); })) {
        _log("(a tapped slot is not shown there: widened again)");
        _narrow = false;
        _host->resize(_wideWidth, _host->height());
        _navigator->resize(_wideWidth, _navigator->height());
        spinEventLoop(2);
    }
}

std::string CounterWalkTest::_fieldHolding(const std::string& code) {
    const QString tail = QString::fromStdString(code.substr(code.size() - 5));
    std::vector<QWidget*> places;
    for (QWidget* top : lumbrisk::testing::shownLayers()) {
        if (top != _host.get() && top->isVisible()) {
            places.push_back(top);
        }
    }
    // A screen pushed over Billing Mode (the receipt designer).
    if (_navigator->top() != _screen) {
        places.push_back(_navigator->top());
    }
    std::string out;
    for (QWidget* place : places) {
        for (QLineEdit* field : place->findChildren<QLineEdit*>()) {
            if (field->isVisible() && field->text().contains(tail)) {
                out += "the field " + field->objectName().toStdString() + " of " +
                       place->objectName().toStdString() + " holds \"" +
                       field->text().toStdString() + "\" after a scan of " + code + "\n";
            }
        }
    }
    return out;
}

void CounterWalkTest::_toolDialog() {
    struct Tool {
        const char* name;
        // Its key with Ctrl; none for a tool only the menu has.
        Qt::Key key;
        const char* item;
    };
    static const std::array<Tool, 5> tools{{{"slot settings", Qt::Key_Comma, "Slot settings"},
                                            {"the billing date", Qt::Key_D, "Billing date"},
                                            {"Printer Settings", Qt::Key_P, "Printer settings"},
                                            {"Backup and restore", Qt::Key_B, "Backup and restore"},
                                            {"a purchase", Qt::Key_unknown, "Add purchase"}}};
    // The billing date's picker comes up only while no bill is open: a
    // cashier sets the day before the first sale.
    const bool billOpen = std::any_of(controller().drafts().begin(), controller().drafts().end(),
                                      [](const auto& each) { return !each.second.isEmpty(); });
    const Tool& tool =
        !billOpen && (_step == 1 || std::uniform_int_distribution<int>(0, 1)(_random) == 0)
            ? tools[1]
            : tools[std::uniform_int_distribution<std::size_t>(0, 4)(_random)];
    const bool byMenu =
        tool.key == Qt::Key_unknown || std::uniform_int_distribution<int>(0, 1)(_random) == 0;
    // (Not over an entry put back into the product field, whose first keys
    // replace it whether a dialog takes the rest or not.)
    const bool scan = std::uniform_int_distribution<int>(0, 2)(_random) > 0 && !_model.putBack &&
                      !_model.putBackMaybe;
    const WalkProduct& product = kWalkProducts[std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() - 1)(_random)];
    _log(std::string(tool.name) + (byMenu ? " from the Tools menu" : " by its key") +
         (scan ? ", and a scan as it comes up" : ""));
    _scanIntoDialog = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
    if (byMenu) {
        auto* opener = findVisible<QAbstractButton>(_screen, "desktopToolsButton");
        if (!opener) {
            _log("(the Tools menu is not shown)");
            return;
        }
        tap(opener);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* item = nullptr;
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            if (action->data().toString() == QLatin1String(tool.item)) {
                item = action;
            }
        }
        if (!item) {
            _model.stepFault += std::string("the Tools menu has no \"") + tool.item + "\"\n";
            if (menu) {
                menu->close();
            }
            return;
        }
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(item).center());
    } else {
        pause();
        QTest::keyClick(mainWindow(), tool.key, Qt::ControlModifier);
    }
    const std::size_t scanned = _model.entries.size();
    if (scan) {
        // The first keys reach the window, the rest the tool's dialog.
        const int first = std::uniform_int_distribution<int>(
            1, static_cast<int>(product.code.size()) - 1)(_random);
        _ownPaceScan = true;
        _scanCode(product.code, first, 0, first);
        _ownPaceScan = false;
    }
    spinEventLoop(2);
    // Some tools read the store or ask first: the dialog may come a little
    // later.
    const auto up = [&] { return shownDialog(_host.get()) || _navigator->top() != _screen; };
    // (The billing date answers at once with a message while a bill is
    // open.)
    if (tool.key == Qt::Key_unknown) {
        // (A purchase opens on the purchase table once allowed.)
        _waitFor([&] { return up() || controller().selectedSlot() == -1; });
    } else if (tool.key != Qt::Key_D || !billOpen) {
        _waitFor(up);
    }
    // A tool the admin PIN guards opens once it is given.
    bool unlocked = true;
    if (auto* prompt = openDialog<QDialog>("adminPinDialog")) {
        ++_tally[std::string("tool ") + tool.item];
        if (scan && scanned < _model.entries.size()) {
            // A tool the admin PIN guards puts its prompt up as it is asked
            // for: the scan's keys, those the window system still sent to
            // the window under it too, are the PIN field's. A secret field
            // keeps its run; a scan there checks nothing and is named.
            ++_tally["scan into the PIN prompt"];
            spinEventLoop(2);
            _scanKeptByPinPrompt(scanned);
        }
        unlocked = _adminPrompt(prompt);
        if (unlocked && tool.key != Qt::Key_unknown) {
            _waitFor(up);
        }
    } else if (up()) {
        ++_tally[std::string("tool ") + tool.item];
    }
    if (scan) {
        _model.stepFault += _fieldHolding(product.code);
    }
    if (auto* settings = openDialog<QDialog>("printerSettingsDialog");
        settings && std::uniform_int_distribution<int>(0, 1)(_random) == 0) {
        _scannerCheck(settings);
    }
    if (auto* sheet = openDialog<QDialog>("backupRestoreSheet");
        sheet && !_model.putBack && !_model.putBackMaybe &&
        std::uniform_int_distribution<int>(0, 2)(_random) > 0) {
        _backupChooser(sheet);
    }
    if (tool.key == Qt::Key_unknown) {
        // A purchase is written on the purchase table.
        if (unlocked) {
            _waitFor([this] { return controller().selectedSlot() == -1; });
            _selectSlot(-1);
        }
    } else if (unlocked && !up() && (tool.key != Qt::Key_D || !billOpen)) {
        // (The billing date answers with a message while a bill is open.)
        _model.stepFault += std::string("nothing came up for ") + tool.name + "\n";
    }
    _closeDialogs();
    for (int round = 0; round < 3 && _openScreen && _navigator->top() != _screen; ++round) {
        _log("Escape on the screen over Billing Mode");
        personKey(Qt::Key_Escape);
    }
}

void CounterWalkTest::_scannerCheck(QDialog* settings) {
    auto* field = settings->findChild<QLineEdit*>("scannerTestField");
    auto* status = settings->findChild<QLabel*>("scannerStatus");
    if (!field || !status) {
        _model.stepFault += "Printer Settings shows no scanner test\n";
        return;
    }
    // Any code, a loose good's short one too: the field is meant for it.
    const std::size_t pick = std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() + kWalkShortProducts.size() - 1)(_random);
    const WalkProduct& product = pick < kWalkProducts.size()
                                     ? kWalkProducts[pick]
                                     : kWalkShortProducts[pick - kWalkProducts.size()];
    _log("the scanner test field (Focus Test), and a scan of " + product.name + " there");
    // What "Focus Test" does.
    field->setFocus(Qt::OtherFocusReason);
    spinEventLoop(2);
    scanKeys(product.code);
    spinEventLoop(2);
    const std::string want = "Last scan: " + product.code +
                             ". Scan received. Enter/CR suffix is working for fast billing.";
    if (status->text().toStdString() != want || !field->text().isEmpty()) {
        _model.stepFault += "the scanner test shows \"" + status->text().toStdString() +
                            "\" and its field holds \"" + field->text().toStdString() +
                            "\" after a scan of " + product.code + " there\n";
    }
}

void CounterWalkTest::_scanKeptByPinPrompt(std::size_t index) {
    WalkEntry& entry = _model.entries[index];
    entry.kept = true;
    entry.keptIn = "adminPinField";
    entry.visit = -1;
    const auto from = _messages.begin() +
                      static_cast<std::ptrdiff_t>(std::min(entry.messagesBefore, _messages.size()));
    if (std::find(from, _messages.end(), "Scanned code ignored. Type the PIN.") ==
        _messages.end()) {
        _model.stepFault += "the admin PIN prompt did not name the scan " + entry.typed + "\n";
    }
}

void CounterWalkTest::_backupChooser(QDialog* sheet) {
    auto* manual = sheet->findChild<QAbstractButton*>("manualBackupButton");
    if (!manual || !manual->isVisible()) {
        _model.stepFault += "the backup sheet shows no Manual Backup\n";
        return;
    }
    const WalkProduct& product = kWalkProducts[std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() - 1)(_random)];
    const int first =
        std::uniform_int_distribution<int>(0, static_cast<int>(product.code.size()) - 1)(_random);
    _log("Manual Backup, and a scan as its file chooser comes up, " + std::to_string(first) +
         " keys before");
    ++_tally["backup chooser"];
    _scanIntoDialog = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
    tap(manual);
    const std::size_t scanned = _model.entries.size();
    _ownPaceScan = true;
    _scanCode(product.code, 0, 0, first);
    _ownPaceScan = false;
    spinEventLoop(2);
    const auto chooser = []() -> QFileDialog* {
        for (QWidget* layer : lumbrisk::testing::shownLayers()) {
            if (auto* files = qobject_cast<QFileDialog*>(layer); files && files->isVisible()) {
                return files;
            }
        }
        return nullptr;
    };
    if (auto* prompt = openDialog<QDialog>("adminPinDialog")) {
        // Under Admin Control the backup asks the admin PIN first: the scan
        // is the prompt's, which refuses it, checking nothing.
        if (scanned < _model.entries.size()) {
            _scanKeptByPinPrompt(scanned);
        }
        if (!_unlock(prompt)) {
            return;
        }
    }
    QFileDialog* files = nullptr;
    _waitFor([&] { return (files = chooser()) != nullptr; });
    // The scan's Enter saves nothing: the chooser stays, offering its own
    // name, and no field of it holds the code.
    auto* name = files ? files->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!name) {
        _model.stepFault += "no file chooser is up after Manual Backup and a scan\n";
        return;
    }
    ++_tally["backup chooser up"];
    if (!name->text().startsWith(QStringLiteral("lumbrisk_billing_backup_"))) {
        _model.stepFault += "the backup's file chooser offers \"" + name->text().toStdString() +
                            "\" after a scan of " + product.code + "\n";
    }
    _model.stepFault += _fieldHolding(product.code);
}

bool CounterWalkTest::_splitWithScan(QDialog* payment) {
    QWidget* upi = payment->findChild<QWidget*>("upiButton");
    for (int i = 0; upi && i < 4 && !upi->hasFocus(); ++i) {
        personKey(Qt::Key_Tab);
    }
    if (!upi || !upi->hasFocus()) {
        _log("(Tab did not reach UPI / Split)");
        return false;
    }
    const WalkProduct& product = kWalkProducts[std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() - 1)(_random)];
    // Space opens the split and the scan follows; or the scan has begun on
    // the payment dialog when a tap on UPI / Split opens the split, which
    // takes the rest of its keys.
    const int first = std::uniform_int_distribution<int>(1, 12)(_random);
    const bool up = std::uniform_int_distribution<int>(0, 1)(_random) == 0;
    _log(up ? "Tab to UPI / Split, Space, and a scan as the split comes up"
            : "Tab to UPI / Split, a scan, and a tap on UPI / Split after its first " +
                  std::to_string(first) + " keys");
    pause();
    QDialog* split = nullptr;
    if (up) {
        QTest::keyClick(keysWindow(), Qt::Key_Space);
        for (int turn = 0; turn < 50 && !(split = openDialog<QDialog>("upiSplitDialog")); ++turn) {
            spinEventLoop(1);
        }
    } else {
        const QPointer<QWidget> button(upi);
        _midScan = [button] {
            if (button && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        };
    }
    _scanCode(product.code, 0, 0, up ? 0 : first);
    spinEventLoop(2);
    for (int turn = 0; turn < 50 && !(split = openDialog<QDialog>("upiSplitDialog")); ++turn) {
        spinEventLoop(1);
    }
    if (!split) {
        _model.stepFault += "no upiSplitDialog came up after Space on UPI / Split\n";
        return true;
    }
    _model.stepFault += _fieldHolding(product.code);
    return true;
}

}  // namespace lumbrisk::testing
