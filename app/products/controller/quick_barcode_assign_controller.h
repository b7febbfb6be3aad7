#pragma once

#include <functional>
#include <string>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "dashboard/controller/dashboard_record_ports.h"
#include "products/core/quick_barcode_assign_state.h"

namespace lumbrisk {

// What the quick barcode dialog calls outside itself.
struct QuickBarcodeAssignPorts {
    // The dashboard's product save; it has shown any refusal itself.
    std::function<QCoro::Task<DashboardCommitResult>(BillingProduct)> upsertProduct;
    std::function<void(const std::string&)> showOverlayMessage;
};

// The quick barcode dialog's state and its one awaited action, the save of a
// scanned barcode. The dialog owns it; a save that ends after the dialog has
// gone changes nothing.
class QuickBarcodeAssignController : public QObject {
    Q_OBJECT

public:
    QuickBarcodeAssignController(ProductList missing, ProductList known,
                                 QuickBarcodeAssignPorts ports, QObject* parent = nullptr);

    const QuickBarcodeAssignState& state() const { return _state; }
    bool saving() const { return _saving; }
    bool canAssign() const { return !_saving && _state._selectedProduct() != nullptr; }

    void chooseCategory(std::string category);
    void searchChanged(std::string text);
    void highlight(int index);
    // Up, Down and Escape for both fields; false passes the key on.
    bool handleKey(const QuickBarcodeKeyPress& press, const std::string& barcodeText);
    QCoro::Task<void> _assignBarcode(std::string barcodeText);

signals:
    void changed();
    void highlightMoved();
    void clearBarcodeText();
    // The search text was changed here; the field takes state().searchText().
    void searchTextReset();
    // A refused barcode: the next scan replaces it.
    void selectBarcodeText();
    void focusBarcode();
    void closeRequested();

private:
    QuickBarcodeAssignState _state;
    QuickBarcodeAssignPorts _ports;
    bool _saving = false;
};

}  // namespace lumbrisk
