// The walk's checks: where every entry typed ended, what the fields hold,
// and that no secret shows outside its field.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <utility>

#include "billing/page/views/billing_counter.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/views/current_bill_panel.h"
#include "counter_walk.h"
#include "support/shown_layers.h"

namespace lumbrisk::testing {
namespace {

// Whether `message` names `label` as an entry that did not land: it starts
// with it ("8906999999999: No exact product …") or lists it after "Also not
// added: ".
bool namesEntry(const std::string& message, const std::string& label) {
    if (message.rfind(label + ": ", 0) == 0) {
        return true;
    }
    static const std::string also = "Also not added: ";
    const auto at = message.find(also);
    if (at == std::string::npos) {
        return false;
    }
    std::string list = message.substr(at + also.size());
    if (!list.empty() && list.back() == '.') {
        list.pop_back();
    }
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        item.erase(0, item.find_first_not_of(' '));
        if (item == label) {
            return true;
        }
    }
    return false;
}

// A bill as the walk compares it: each line's product and the quantity each
// entry added to it, in order.
using WalkBills =
    std::map<std::int64_t, std::vector<std::pair<std::string, std::vector<std::int64_t>>>>;

std::string showBills(const WalkBills& bills) {
    std::string text;
    for (const auto& [slot, lines] : bills) {
        text += " slot " + std::to_string(slot) + ":";
        for (const auto& [name, adds] : lines) {
            text += " " + name + " (";
            for (std::size_t i = 0; i < adds.size(); ++i) {
                text += (i ? "+" : "") + std::to_string(adds[i]);
            }
            text += ")";
        }
    }
    return text.empty() ? std::string(" nothing") : text;
}

// The code a message names first ("8906…: No exact product …"), if any.
std::string leadCode(const std::string& message) {
    const auto colon = message.find(": ");
    if (colon == std::string::npos || colon == 0 ||
        message.find_first_not_of("0123456789") != colon) {
        return {};
    }
    return message.substr(0, colon);
}

// How an entry changed its line's quantity: a run of quick adds, or of
// steps, is one change; any other add is a change of its own.
int changeKind(const WalkEntry& e) {
    return e.quick ? 1 : e.stepped ? 2 : 0;
}

}  // namespace

std::string CounterWalkTest::_linesViolation() {
    // Every line of every bill is an entry's, every entry that landed is on
    // the bill of the slot it was typed for, and each line grew by the
    // entries for it in the order they were typed.
    WalkBills expected;
    std::map<std::pair<std::int64_t, std::string>, int> lastKind;
    for (const WalkEntry& e : _model.entries) {
        if (e.place != WalkEntry::Place::line || e.savedIn != 0) {
            continue;
        }
        auto& lines = expected[e.slot];
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const auto& each) { return each.first == e.product; });
        if (line == lines.end()) {
            lines.push_back({e.product, {}});
            line = lines.end() - 1;
        }
        int& last = lastKind[{e.slot, e.product}];
        if (changeKind(e) != 0 && last == changeKind(e) && !line->second.empty()) {
            line->second.back() += e.quantity;
        } else {
            line->second.push_back(e.quantity);
        }
        last = changeKind(e);
    }
    WalkBills actual;
    for (const auto& [slot, draft] : controller().drafts()) {
        for (const auto& line : draft.items()) {
            std::vector<std::int64_t> adds;
            for (const BillingQuantityChange& change : line->quantityChanges()) {
                adds.push_back(change.amount);
            }
            actual[slot].push_back({line->productName(), std::move(adds)});
        }
    }
    if (actual == expected) {
        return {};
    }
    // Only the bills that differ.
    for (auto it = actual.begin(); it != actual.end();) {
        const auto other = expected.find(it->first);
        if (other != expected.end() && other->second == it->second) {
            expected.erase(other);
            it = actual.erase(it);
        } else {
            ++it;
        }
    }
    return "the bills hold" + showBills(actual) + "; the entries that landed make" +
           showBills(expected) + "\n";
}

std::string CounterWalkTest::_namesViolation() {
    using Place = WalkEntry::Place;
    static const std::array<const char*, 5> places{"waiting", "a line", "named", "kept",
                                                   "declined"};
    std::ostringstream out;
    // Each unknown code has one entry: a message names it first exactly
    // once, and only when it did not land or stay in a field.
    std::map<std::string, int> leads;
    for (const std::string& message : _messages) {
        if (std::string code = leadCode(message); !code.empty()) {
            ++leads[code];
        }
    }
    for (const WalkEntry& e : _model.entries) {
        if (!e.product.empty()) {
            continue;
        }
        const int named = leads.contains(e.typed) ? leads.at(e.typed) : 0;
        if (named > 1) {
            out << "messages name " << _describe(e) << " " << named << " times\n";
        } else if (e.place == Place::named && named == 0) {
            out << "no message names " << _describe(e) << "\n";
        } else if (e.place != Place::named && named > 0) {
            out << "a message names " << _describe(e) << ", which is "
                << places[static_cast<int>(e.place)] << "\n";
        }
    }
    // A product's entry not added is named once after it was typed.
    for (WalkEntry& e : _model.entries) {
        if (e.product.empty() || e.place != Place::named || e.seenNamed) {
            continue;
        }
        const std::string text =
            e.product + " \u00D7" + std::to_string(e.quantity) + " not added: the bill changed";
        e.seenNamed = std::any_of(
            _messages.begin() + static_cast<std::ptrdiff_t>(e.messagesBefore), _messages.end(),
            [&](const std::string& message) { return message.rfind(text, 0) == 0; });
        if (!e.seenNamed) {
            out << "no message names " << _describe(e) << "\n";
        }
    }
    // A product's code is never named as not added: it landed.
    for (; _messagesChecked < _messages.size(); ++_messagesChecked) {
        const std::string& message = _messages[_messagesChecked];
        for (const auto* list : {&kWalkProducts, &kWalkShortProducts}) {
            for (const WalkProduct& p : *list) {
                if (namesEntry(message, p.code)) {
                    _namedCodes += "a message names " + p.code + " (" + p.name +
                                   ") as not added: " + message + "\n";
                }
            }
        }
        for (const WalkProduct& p : kWalkEdgeProducts) {
            if (namesEntry(message, p.code)) {
                _namedCodes += "a message names " + p.code + " (" + p.name +
                               ") as not added: " + message + "\n";
            }
        }
    }
    out << _namedCodes;
    // A line that landed where the cashier could not see it is named where
    // the cashier is ("Milk added to …"), once; no other line is. An entry
    // is judged by its own add as it landed (the adds of a slot's product
    // land in the order typed; quick adds or steps in a row are one add,
    // and neither is named).
    std::vector<bool> used(_messages.size(), false);
    std::map<std::pair<std::int64_t, std::string>, std::vector<const WalkLanding*>> landed;
    for (const WalkLanding& l : _landings) {
        landed[{l.slot, l.product}].push_back(&l);
    }
    std::map<std::pair<std::int64_t, std::string>, std::size_t> adds;
    std::map<std::pair<std::int64_t, std::string>, int> lastKind;
    // (Adds in a row join only on one bill: a saved bill's line and the next
    // bill's are two.)
    std::map<std::pair<std::int64_t, std::string>, int> lastBill;
    for (const WalkEntry& e : _model.entries) {
        if (e.place != Place::line) {
            continue;
        }
        const std::pair<std::int64_t, std::string> key{e.slot, e.product};
        const bool joins = changeKind(e) != 0 && lastKind[key] == changeKind(e) && adds[key] > 0 &&
                           lastBill[key] == e.savedIn;
        lastKind[key] = changeKind(e);
        lastBill[key] = e.savedIn;
        if (joins) {
            continue;
        }
        const std::size_t index = adds[key]++;
        const auto& its = landed[key];
        if (changeKind(e) != 0 || index >= its.size() || !its[index]->outOfSight) {
            continue;
        }
        const std::string text = e.product + " added to ";
        bool found = false;
        for (std::size_t i = its[index]->messagesBefore; i < _messages.size() && !found; ++i) {
            if (!used[i] && _messages[i].rfind(text, 0) == 0) {
                used[i] = found = true;
            }
        }
        if (!found) {
            out << "no message says " << _describe(e) << " was added out of sight\n";
        }
    }
    for (std::size_t i = 0; i < _messages.size(); ++i) {
        if (!used[i] && _messages[i].find(" added to ") != std::string::npos && !_waiting()) {
            out << "a message says a line was added out of sight, which no entry made: "
                << _messages[i] << "\n";
        }
    }
    return out.str();
}

std::string CounterWalkTest::_secretsViolation() {
    // The admin PIN shows in its own field only: in no message, no other
    // field, no line.
    std::string out;
    for (const std::string& message : _messages) {
        if (message.find(kWalkAdminPin) != std::string::npos) {
            out += "a message shows the admin PIN: " + message + "\n";
        }
    }
    for (QWidget* top : lumbrisk::testing::shownLayers()) {
        for (QLineEdit* field : top->findChildren<QLineEdit*>()) {
            if (field->echoMode() == QLineEdit::Normal &&
                field->text().contains(QString::fromStdString(kWalkAdminPin))) {
                out += "the field " + field->objectName().toStdString() + " shows the admin PIN\n";
            }
        }
    }
    // Nor does the key road keep it: the run it holds has none of it.
    if (const std::shared_ptr<const KeyRun> run = KeyRoad::runNow()) {
        QString kept = run->text();
        for (const KeyRun::Key& key : run->keys()) {
            kept += key.event ? key.event->text() : QString();
        }
        if (kept.contains(QString::fromStdString(kWalkAdminPin))) {
            out += "the key road keeps the admin PIN in its run\n";
        }
    }
    for (const auto& [slot, draft] : controller().drafts()) {
        for (const auto& line : draft.items()) {
            if (line->productName().find(kWalkAdminPin) != std::string::npos) {
                out += "a line of slot " + std::to_string(slot) + " is named by the admin PIN\n";
            }
        }
    }
    return out;
}

void CounterWalkTest::_decidePutBackMaybe(const std::string& inField) {
    if (!_model.putBackMaybe) {
        return;
    }
    // Put back as its turn came, before its message; not put back once the
    // message shows without it.
    const std::size_t index = *_model.putBackMaybe;
    const WalkEntry& maybe = _model.entries[index];
    const bool back = inField == maybe.typed;
    if (back || std::any_of(_messages.begin() + static_cast<std::ptrdiff_t>(maybe.messagesBefore),
                            _messages.end(), [&](const std::string& message) {
                                return message.rfind(maybe.typed + ": ", 0) == 0;
                            })) {
        _model.putBackMaybe.reset();
    }
    if (back) {
        _model.entries[index].putBack = true;
        _model.putBack = index;
    }
}

std::string CounterWalkTest::_fieldsViolation() {
    // The product field and QTY hold what the person typed there and left,
    // or the entry a refusal put back, and nothing else: no digits of a
    // scan that landed, no text of a person's that went.
    if (_model.section != 0 || _model.keysHeld || _model.over != WalkModel::Over::none ||
        questionShown() || QApplication::activePopupWidget() ||
        lumbrisk::testing::answeringDialog()) {
        return {};
    }
    BillingPage* shown = page();
    if (!shown) {
        return {};
    }
    _decidePutBackMaybe(shown->productField()->text().toStdString());
    std::string product = _model.personText;
    std::string quantity = "1";
    if (_model.putBack) {
        const WalkEntry& back = _model.entries[*_model.putBack];
        product = back.product.empty() ? back.typed : back.product;
        quantity = std::to_string(back.quantity);
    }
    const std::string inField = shown->productField()->text().toStdString();
    // (The compact layout has no QTY field.)
    const std::string inQuantity =
        shown->quantityField() ? shown->quantityField()->text().toStdString() : quantity;
    std::string out;
    if (inField != product) {
        out += "the product field holds \"" + inField + "\", the walk left \"" + product +
               "\" there\n";
    }
    if (inQuantity != quantity) {
        out += "QTY holds \"" + inQuantity + "\", the walk left \"" + quantity + "\" there\n";
    }
    return out;
}

std::string CounterWalkTest::_violation() {
    using Place = WalkEntry::Place;
    std::ostringstream out;
    // A question shows only for the entry that asks it.
    if (auto* question = openDialog<LargeQuantityDialog>("largeQuantityDialog")) {
        const auto* item = question->findChild<QLabel*>("largeQuantityItem");
        const auto* value = question->findChild<QLabel*>("largeQuantityValue");
        const std::string shown = (item ? item->text().toStdString() : "?") + " " +
                                  (value ? value->text().toStdString() : "?");
        const WalkEntry* asked = _model.asking ? &_model.entries[*_model.asking] : nullptr;
        if (!asked || shown != asked->product + " Quantity: " + std::to_string(asked->quantity)) {
            out << "a question shows for " << shown << ", which "
                << (asked ? "is not what " + _describe(*asked) + " asks" : "no entry asks") << "\n";
        }
    }
    // Every dialog is drawn inside the counter's window: one shown as a
    // window of its own takes the keys only once the window system hands
    // them over, and a scan typed meanwhile lands under it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(top) && top->isVisible()) {
            out << "the dialog " << top->objectName().toStdString()
                << " shows as a window of its own\n";
        }
    }
    out << _linesViolation() << _namesViolation() << _fieldsViolation();
    out << _model.stepFault;
    // The slot tapped last is the one selected, once no tap waits.
    if (!_model.keysHeld && !KeyHold::of(_host.get()) &&
        controller().selectedSlot() != _model.slot) {
        out << "slot " << controller().selectedSlot() << " is selected; the last tap was on slot "
            << _model.slot << "\n";
    }
    // Scans typed on another section are in the field that kept them (the
    // Bills search), in order, glued to nothing else.
    std::map<std::string, std::string> kept;
    if (_model.section == 1) {
        kept["billsSearchField"];
    }
    bool keptWaits = false;
    for (const WalkEntry& e : _model.entries) {
        if (e.kept && e.visit == _model.visit) {
            keptWaits = keptWaits || e.place == Place::pending;
            if (e.place == Place::kept) {
                kept[e.keptIn] += e.typed;
            }
        }
    }
    // (Not while section keys wait: the screen shows what it showed.)
    if (!keptWaits && !_model.keysHeld && _model.section != 0) {
        for (const auto& [name, typed] : kept) {
            auto* field = findVisible<QLineEdit>(_screen, name.c_str());
            const std::string held = field ? field->text().toStdString() : "(no such field shown)";
            if (field ? held != typed : !typed.empty()) {
                out << "the field " << name << " holds \"" << held << "\", the scans typed there \""
                    << typed << "\"\n";
            }
        }
    }
    std::string text = out.str();
    if (!text.empty()) {
        text += "entries:";
        for (const WalkEntry& e : _model.entries) {
            static const std::array<const char*, 5> places{"waiting", "a line", "named", "kept",
                                                           "declined"};
            if (e.step + 40 >= _step) {
                text += "\n  " + _describe(e) + ": " + places[static_cast<int>(e.place)];
            }
        }
        text += "\nmessages (last 5):";
        for (std::size_t i = _messages.size() > 5 ? _messages.size() - 5 : 0; i < _messages.size();
             ++i) {
            text += "\n  " + _messages[i];
        }
        QWidget* focused = QApplication::focusWidget();
        text += "\nthe keys: " + (focused ? std::string(focused->metaObject()->className()) +
                                                " \"" + focused->objectName().toStdString() + "\""
                                          : std::string("no widget"));
        text += "\non screen: section " + std::to_string(controller().selectedSectionIndex()) +
                ", slot " + std::to_string(controller().selectedSlot());
    }
    return text;
}

}  // namespace lumbrisk::testing
