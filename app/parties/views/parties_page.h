#pragma once

#include <functional>
#include <string>

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "parties/controller/party_list_controller.h"
#include "parties/views/party_dialogs.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace lumbrisk {

// The colours of one party type (the dashboard kit's borrower or supplier
// colours) and the muted text colour.
struct PartyColours {
    QColor accent;
    QColor panel;
    QColor muted;
};

// The amount pill of a party with `balance`: a light tint of the accent
// (green once nothing is owed) over `beneath`, the row's colour, and the
// amount in that colour, shaded until it reads at 4.5:1 on the tint.
struct PartyPillColours {
    QColor fill;
    QColor text;
};
PartyPillColours partyAmountPillColours(const PartyColours& colours, double balance,
                                        const QColor& beneath);

// Where a party row (`row`, the view's rectangle of it) draws its amount
// pill with `text` in `font`: at the right before the deletion action, as
// wide as the text, never narrower than 86 nor over a third of the row.
QRect partyAmountPillRect(const QRect& row, const QString& text, const QFont& font);

// The rows of a party list for its view; the controller's rows, read-only.
class PartyListModel final : public ChangeFollowingListModel {
    Q_OBJECT
public:
    enum Role {
        subtitleRole = Qt::UserRole + 1,
        amountRole,   // the amount pill's text
        balanceRole,  // double
        pendingRole,  // bool
    };
    explicit PartyListModel(PartyListController& controller, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    PartyListController& _controller;
};

// The party list's dialogs as widgets over `parent`.
class WidgetPartyListDialogs final : public PartyListDialogs {
public:
    WidgetPartyListDialogs(QWidget* parent, PartyScreenPorts ports, PartyCommits& commits,
                           PartyDetailsActions details)
        : _parent(parent),
          _ports(std::move(ports)),
          _commits(commits),
          _details(std::move(details)) {}

    // The dialogs' parent, when it is made after this.
    void setParentWidget(QWidget* parent) { _parent = parent; }

    QCoro::Task<std::optional<BillingParty>> askParty(std::optional<BillingParty> edited,
                                                      std::string type) override;
    QCoro::Task<std::optional<std::string>> showDetails(PartyRecords records,
                                                        bool deletionPending) override;
    QCoro::Task<std::optional<BillingCollection>> askCollection(BillingParty borrower,
                                                                double outstanding,
                                                                Timestamp date) override;
    QCoro::Task<std::optional<BillingSupplierPayment>> paySupplier(
        SupplierPaymentSaver::Inputs inputs, double payable) override;
    QCoro::Task<std::optional<BillingPurchaseReturn>> askPurchaseReturn(
        BillingParty supplier, std::vector<BillingPurchase> purchases,
        std::vector<BillingPurchaseReturn> returns, Timestamp date) override;

private:
    QPointer<QWidget> _parent;
    PartyScreenPorts _ports;
    PartyCommits& _commits;
    PartyDetailsActions _details;
};

// The full page listing the parties of one type over its controller.
class PartyListScreen final : public QWidget {
    Q_OBJECT
public:
    PartyListScreen(PartyListInputs inputs, PartyListPorts ports, PartyColours colours,
                    QWidget* parent = nullptr);
    PartyListController& controller() { return *_controller; }
    QListView* list() const { return _list; }

    // What a click on a row does: the deletion request on its delete
    // action, else the details.
    void activateRow(int row, bool onDeleteAction);

private:
    void _refresh();

    PartyListController* _controller;
    PartyColours _colours;
    PartyListModel* _model;
    QLabel* _title;
    QWidget* _summary;
    QLabel* _showing;
    QLabel* _balance;
    QLabel* _activity;
    QLabel* _balanceCaption;
    QLabel* _activityCaption;
    QLineEdit* _search;
    QToolButton* _clear;
    QListView* _list;
    QWidget* _empty;
    QLabel* _emptyTitle;
    QLabel* _emptyMessage;
};

// What the Parties page shows and where its actions go.
struct PartiesPageInputs {
    PartiesPageFigures figures;
    bool guideMode = false;
    PartyColours borrowerColours;
    PartyColours supplierColours;
    PartiesPagePorts ports;
    std::function<void(const PartiesGuide&)> showGuide;
};

// The Parties & Ledgers page: the add buttons and the two cards.
class PartiesPage final : public QWidget {
    Q_OBJECT
public:
    explicit PartiesPage(PartiesPageInputs inputs, QWidget* parent = nullptr);
    // A redraw with the dashboard's newest figures and guide mode.
    void setFigures(PartiesPageFigures figures, bool guideMode);

    void addParty(const std::string& type);
    void openList(const std::string& type);

private:
    void _refresh();
    QCoro::Task<void> _openListFromCard(std::string type, QPointer<QWidget> card);

    PartiesPageInputs _inputs;
    QWidget* _borrowersCard = nullptr;
    QWidget* _suppliersCard = nullptr;
    QLabel* _borrowerBadge;
    QLabel* _borrowerFigures;
    QLabel* _supplierBadge;
    QLabel* _supplierFigures;
};

}  // namespace lumbrisk
