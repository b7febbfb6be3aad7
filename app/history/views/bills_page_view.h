#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "history/controller/bills_page_controller.h"
#include "history/views/history_details_dialog.h"

class QBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace lumbrisk {

class BillsHistoryModel;
class HistoryTileDelegate;
class BillsOverviewView;
class DateRangeFilterCard;

// The swap dialogs as widgets over `parent`: the payment choice, the cash
// and UPI split, the borrower picker of the party dialogs and the
// confirmation.
class BillsSwapDialogs final : public BillPaymentSwapUi {
public:
    explicit BillsSwapDialogs(QWidget* parent) : _parent(parent) {}

    QCoro::Task<std::optional<std::string>> chooseSwapPayment(std::string title,
                                                              std::string current) override;
    QCoro::Task<std::optional<PaymentSplit>> splitPayment(UpiSplitRequest request) override;
    QCoro::Task<std::optional<BillingParty>> pickBorrower(
        std::vector<BillingParty> borrowers) override;
    QCoro::Task<bool> confirmSwap(std::string title, std::string text) override;

    // Shows an overlay message over the screen (the refusals of the split
    // and of the borrower picker).
    std::function<void(const std::string&)> showOverlay;
    std::function<std::string()> newId;

private:
    QPointer<QWidget> _parent;
};

// The bill PDF's save dialog (askSavePath: documents folder, "pdf" only,
// the replace question asked there) and the atomic write on a worker.
class DesktopBillPdfFiles final : public BillPdfFiles {
public:
    explicit DesktopBillPdfFiles(QWidget* parent) : _parent(parent) {}

    QCoro::Task<std::optional<std::string>> choosePath(std::string title,
                                                       std::string suggestedName) override;
    bool exists(const std::string& path) override;
    QCoro::Task<bool> confirmReplace(std::string path) override;
    QCoro::Task<void> write(std::string path, std::string bytes) override;

private:
    QPointer<QWidget> _parent;
    // The file whose replacing the chooser last had confirmed.
    std::string _replaceAnswered;
};

// What the Bills page is made with. `ports.swapUi` and `ports.files` may be
// left empty: the page then uses its widget dialogs.
struct BillsPageInputs {
    BillsPagePorts ports;
    Timestamp activeDate;
    HistoryShare share;
    // New record ids (a borrower typed in the swap).
    std::function<std::string()> newId;
    std::function<void(const std::string&)> showOverlay;
};

// The Bills & Returns page: search and date controls, the overview, and
// the merged history as tiles in a list view (or, with no history at all,
// the open drafts).
class BillsPageView : public QWidget {
    Q_OBJECT
public:
    explicit BillsPageView(BillsPageInputs inputs, QWidget* parent = nullptr);
    ~BillsPageView() override;

    BillsPageController& controller() { return *_controller; }
    QListView* historyList() const { return _list; }
    BillsHistoryModel* historyModel() const { return _model; }

    void openDetails(int row);
    void runAction(int row, int action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _refresh();
    void _refreshEmptyState();
    void _layOutControls();
    // Left and Right walk the action buttons of the current bill, Enter and
    // Space press the one that has the keyboard; true when the key was used.
    bool _handleListKey(const QKeyEvent& key);
    void _setKeyAction(int action);

    std::unique_ptr<BillsSwapDialogs> _swapDialogs;
    std::unique_ptr<DesktopBillPdfFiles> _files;
    BillsPageController* _controller = nullptr;
    HistoryShare _share;

    QBoxLayout* _controls = nullptr;
    QLineEdit* _search = nullptr;
    QToolButton* _clearSearch = nullptr;
    QPushButton* _rangeButton = nullptr;
    QToolButton* _resetDates = nullptr;
    QWidget* _controlsBox = nullptr;
    BillsOverviewView* _overview = nullptr;
    QLabel* _heading = nullptr;
    QListView* _list = nullptr;
    BillsHistoryModel* _model = nullptr;
    HistoryTileDelegate* _delegate = nullptr;
    QWidget* _emptyHistory = nullptr;
    QLabel* _emptyTitle = nullptr;
    QLabel* _emptyMessage = nullptr;
    QWidget* _noHistory = nullptr;
    QVBoxLayout* _noHistoryLayout = nullptr;
    std::uint64_t _shownRevision = 0;
    // The entry that has the list's keys (its kind and id): a list drawn
    // anew (a return added a record) gives them back to it.
    std::string _currentKey;
    // The drafts the empty state was drawn with.
    bool _emptyStateShown = false;
    std::vector<BillsActiveDraft> _emptyStateDrafts;
    SlotNames _emptyStateNames;
};

}  // namespace lumbrisk
