/*
 * Computes the total as quantity times rate, or the rate as total divided by quantity, with
 * _totalEdited choosing the direction when the quantity changes. Results are written straight into
 * the caller's fields, and a missing or unusable input clears the dependent field.
 */
#include "rules/purchase_cost_input.h"

#include <cmath>
#include <optional>

#include "core/number_text.h"

namespace lumbrisk {
namespace {

// A typed number that is finite and above 0; anything else is no entry.
std::optional<double> positiveEntry(const PurchaseCostInput::Field& field) {
    const auto value = parseDouble(field.text());
    if (value && std::isfinite(*value) && *value > 0) {
        return value;
    }
    return std::nullopt;
}

}  // namespace

PurchaseCostInput::PurchaseCostInput(Field& quantity, Field& rate)
    : _quantity(quantity), _rate(rate), _total(std::make_unique<Field>()) {}

void PurchaseCostInput::rateChanged() {
    _totalEdited = false;
    if (!_total) {
        return;
    }
    const auto quantity = positiveEntry(_quantity);
    const auto rate = positiveEntry(_rate);
    // Two finite numbers can still overflow when multiplied, so the product is checked too. 200 at
    // 150 gives "30000.00".
    if (quantity && rate && std::isfinite(*quantity * *rate)) {
        _total->setText(fixed(*quantity * *rate, 2));
    } else {
        _total->setText("");
    }
}

void PurchaseCostInput::totalChanged() {
    _totalEdited = true;
    _deriveRate();
}

void PurchaseCostInput::quantityChanged() {
    if (_totalEdited) {
        _deriveRate();
    } else {
        rateChanged();
    }
}

void PurchaseCostInput::dispose() {
    // Later change calls then leave the rate untouched, since both calculations return early
    // without a total field.
    _total.reset();
}

void PurchaseCostInput::_deriveRate() {
    if (!_total) {
        return;
    }
    const auto quantity = positiveEntry(_quantity);
    const auto total = positiveEntry(*_total);
    if (quantity && total && std::isfinite(*total / *quantity)) {
        _rate.setText(numberText(*total / *quantity));
    } else {
        _rate.setText("");
    }
}

}  // namespace lumbrisk
