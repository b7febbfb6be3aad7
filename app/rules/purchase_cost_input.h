#pragma once

#include <memory>
#include <string>

namespace lumbrisk {

// Keeps the quantity, unit cost (rate) and line total of a purchase line in
// step while they are typed: the one of rate and total that the user typed
// last stays as typed and the other follows it, also when the quantity
// changes later. So a bulk price (200 bottles for 30000) becomes a unit cost.
class PurchaseCostInput {
public:
    // The text of one entry field. The screen shows it and, after the user
    // edits it, stores the new text and reports the change; texts set by the
    // cost input raise no change.
    class Field {
    public:
        Field() = default;
        explicit Field(std::string text) : _text(std::move(text)) {}
        const std::string& text() const { return _text; }
        void setText(std::string text) { _text = std::move(text); }

    private:
        std::string _text;
    };

    // Works on the caller's quantity and rate fields, which must outlive it;
    // makes the empty total field. Call rateChanged() once right after.
    PurchaseCostInput(Field& quantity, Field& rate);

    PurchaseCostInput(const PurchaseCostInput&) = delete;
    PurchaseCostInput& operator=(const PurchaseCostInput&) = delete;

    Field& quantity() { return _quantity; }
    Field& rate() { return _rate; }
    // The total field; null after dispose().
    Field* total() { return _total.get(); }
    bool totalEdited() const { return _totalEdited; }

    void rateChanged();
    void totalChanged();
    void quantityChanged();

    // Releases the total field; the quantity and rate fields stay the caller's.
    void dispose();

private:
    void _deriveRate();

    Field& _quantity;
    Field& _rate;
    std::unique_ptr<Field> _total;
    bool _totalEdited = false;
};

}  // namespace lumbrisk
