#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/core/checkout_bar_model.h"
#include "billing/views/billing_widget_kit.h"

namespace lumbrisk {

// What the bar's controls call; every one runs in the Billing page or the
// dashboard, which refuses what cannot run. An unset callback does nothing.
struct CheckoutBarCallbacks {
    std::function<void(const std::string&)> changeDiscountType;  // "amount" / "percent"
    std::function<void(const QString&)> discountEdited;          // on every typed change
    std::function<void()> printEstimate;
    std::function<void()> printToken;
    std::function<void()> printKot;
    std::function<void()> transferPrintOnly;
    std::function<void()> transferSave;
    std::function<void()> transferSaveAndPrint;
    std::function<void()> savePurchase;
    std::function<void()> shift;
    std::function<void()> merge;
    std::function<void()> paid;
    std::function<void()> credit;
    std::function<void()> collect;
    BillingGuideCallback showGuide;
};

// The "Print Action" sheet of the KOT button: "token", "kot" or nothing
// when dismissed (or when its parent goes first).
QCoro::Task<std::optional<std::string>> askKotTokenAction(QWidget* parent);

// The strip at the foot of the Billing page: the selected draft's figures
// and the actions that finish, print or move it. A view only: the page hands
// it the values again after every change, and it keeps no state of its own
// but the text of the discount field, which the page fills.
class CheckoutBar : public QWidget {
    Q_OBJECT
public:
    explicit CheckoutBar(CheckoutBarCallbacks callbacks, QWidget* parent = nullptr);

    // `windowWidth` chooses the compact or the desktop bill bar. The parts
    // are rebuilt only when the layout changes, so typing in the discount
    // field keeps its focus while the figures follow.
    void setValues(const CheckoutBarValues& values, int windowWidth);
    // The same values for a window that changed its width.
    void fitWindowWidth(int windowWidth);
    // The page fills the field from the draft; this does not count as typing.
    void setDiscountText(const QString& text);
    QString discountText() const { return _discountText; }

    CheckoutBarVariant variant() const { return _variant; }
    QLineEdit* discountField() const { return _discountField; }

private:
    struct Layout {
        CheckoutBarVariant variant;
        bool kot;
        bool tip;
        std::string discountType;
        bool guideMode;
        int summaryWidth;
        bool operator==(const Layout&) const = default;
    };

    void _rebuild();
    QWidget* _buildTransfer();
    QWidget* _buildPurchase();
    QWidget* _buildDesktop();
    QWidget* _buildCompact();
    QWidget* _pill(const CheckoutPill& pill);
    // The pill, then the figures at the right (transfer and compact bars).
    QHBoxLayout* _figureRow();
    QWidget* _figure(const CheckoutFigure& figure, bool desktop);
    QWidget* _buttonRow(const std::vector<CheckoutButtonSpec>& specs, CheckoutButton::Look look,
                        bool equalWidth);
    QWidget* _discountControls(bool desktop);
    void _updateTexts();

    void _run(CheckoutAction action);
    // True (and the entry shown) in guide mode.
    bool _showGuide(const BillingGuideEntry& entry);
    void _runOrGuide(const BillingGuideEntry& entry, const std::function<void()>& action);
    QCoro::Task<void> _showKotTokenMenu();
    bool eventFilter(QObject* watched, QEvent* event) override;

    CheckoutBarCallbacks _callbacks;
    CheckoutBarValues _values;
    int _windowWidth = 0;
    CheckoutBarVariant _variant = CheckoutBarVariant::compact;
    std::optional<Layout> _layout;
    QWidget* _content = nullptr;
    QLineEdit* _discountField = nullptr;
    QString _discountText;
    QLabel* _pillLabel = nullptr;
    QLabel* _pillCount = nullptr;
    QLabel* _itemsLabel = nullptr;
    QLabel* _slotChip = nullptr;
    std::vector<QLabel*> _figureValues;
};

}  // namespace lumbrisk
