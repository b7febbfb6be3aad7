#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "printing/service/printer_service.h"
#include "tokens/controllers/token_mode_ports.h"
#include "ui/widgets/keyed_rows.h"
#include "ui/widgets/share_sheet.h"

class QComboBox;
class QHBoxLayout;
class QVBoxLayout;

namespace lumbrisk {

class InventoryService;
class SettingsStore;
class TokenStoreService;

// One step of a guide over the token screens: the object name of the
// control it explains, its title and text.
struct TokenGuideStep {
    QString targetKey;
    QString title;
    QString text;
};

// What token mode reaches outside itself: its services, and the start-up
// road's dialogs and actions, handed in as plain callbacks so this library
// does not depend on the start-up screens that open it.
struct TokenModeEnvironment {
    TokenStoreService* tokenStore = nullptr;
    InventoryService* inventory = nullptr;
    PrinterService* printer = nullptr;
    SettingsStore* settings = nullptr;
    // The app PIN prompt; true once verified.
    std::function<QCoro::Task<bool>(QWidget* context)> verifyPin;
    // Whether the store and the PIN set-up still hold; when not, the road
    // has been restarted and the answer is false.
    std::function<QCoro::Task<bool>(QWidget* context)> checkSession;
    // Runs a guide over the window; completes when it closed.
    std::function<QCoro::Task<void>(QWidget* context, std::vector<TokenGuideStep> steps)> showGuide;
    std::function<QCoro::Task<void>(QWidget* context)> changePin;
    std::function<void(QWidget* context)> openPrivacyPolicy;
    std::function<void(QWidget* context)> openTermsAndConditions;
    std::function<void(QWidget* context)> openAccountDeletion;
    // Signs the store account out and restarts the road.
    std::function<QCoro::Task<void>(QWidget* context)> logout;
    // The Windows printer picker; the defaults below when left empty.
    std::function<QCoro::Task<void>(QWidget* context)> selectPrinter;
    std::function<QCoro::Task<void>(QWidget* context, std::filesystem::path file, QString text)>
        shareFile;
    std::function<QCoro::Task<std::optional<std::filesystem::path>>(QWidget* context)>
        pickImportFile;
};

// The printer picker of this build: the installed printers, "Refresh",
// "Cancel" and "Use Printer"; the choice is saved and restored as the
// current printer.
QCoro::Task<void> selectWindowsPrinter(QWidget* context, PrinterService& printer);
// `given`, or the picker above on `printer` when it is empty.
std::function<QCoro::Task<void>(QWidget*)> printerPickerOr(
    std::function<QCoro::Task<void>(QWidget*)> given, PrinterService& printer);
// A JSON file chosen in the file open dialog.
QCoro::Task<std::optional<std::filesystem::path>> pickJsonFile(QWidget* context);

// The token UI port of a widget screen: snack bars and dialogs over it, the
// modify screen pushed above it, and the print service's view of it. Every
// call after the screen went does nothing.
class WidgetTokenUi : public TokenUiPort, public PrintCallerContext {
public:
    explicit WidgetTokenUi(QWidget* screen) : _screen(screen) {}

    bool isShown() const override { return !_screen.isNull(); }
    void showSnackBar(const QString& text) override;
    QCoro::Task<bool> ask(QString title, QString text, QString noLabel, QString yesLabel) override;
    QCoro::Task<std::optional<std::vector<TokenItem>>> modifyToken(
        std::shared_ptr<TokenEntry> entry, TokenPriceList prices) override;
    PrintCallerContext& printContext() override { return *this; }
    void showSnackBar(const std::string& text) override;

private:
    QPointer<QWidget> _screen;
};

// A full page of token mode: an app bar with a back arrow, the title and
// room for actions, over a body.
class TokenPage : public QWidget {
    Q_OBJECT
public:
    TokenPage(const QString& objectName, const QString& title, const QString& backTooltip,
              QWidget* parent = nullptr);

    // Adds a compact icon button at the right of the app bar.
    QToolButton* addAction(const QString& objectName, const QString& tooltip, const QString& glyph);
    QVBoxLayout* body() const { return _body; }
    QLabel* titleLabel() const { return _title; }
    // Leaves the page (the back arrow).
    void leave();
    // What Escape would lose on this page: it asks first while this answers
    // true (the back arrow itself leaves at once).
    void setUnsavedWork(std::function<bool()> unsavedWork);

private:
    QToolButton* _back;
    QHBoxLayout* _actions;
    QVBoxLayout* _body;
    QLabel* _title;
};

// A scrolling page body: `column` at the top centre, as wide as the space
// allows up to `maxWidth`; with `centerVertically` short content is centred
// in the height.
QScrollArea* makeTokenScroll(QWidget* column, int maxWidth, QMargins padding,
                             bool centerVertically = false);
// The top of the history and summary scope cards: the heading, the scope
// drop-down ("All cycles", then the dates newest first), the scope label and
// its cycle pill. The screen adds its figures below (`layout()`).
class TokenScopeCard : public QFrame {
    Q_OBJECT
public:
    TokenScopeCard(const QString& objectName, const QString& heading, QWidget* parent = nullptr);

    QVBoxLayout* cardLayout() const { return _layout; }
    void showScope(const TokenStoreSnapshot& book, const std::string& scope);

signals:
    // A scope the user picked (a date key or the "All cycles" sentinel).
    void scopePicked(const std::string& scope);

private:
    QVBoxLayout* _layout;
    QComboBox* _scopeBox;
    QLabel* _scopeLabel;
    QHBoxLayout* _pillHost;
};

// A line of a token being put together: "Tea x2" over its price, and a red
// "Remove item" button that runs `onRemove` with the row.
QWidget* makePendingLineRow(const QString& objectName, const QString& removeObjectName,
                            const TokenItem& item, QObject* context,
                            std::function<void(QWidget* row)> onRemove);

// The lines of a token being put together, one row each (see
// makePendingLineRow); an added or removed line leaves the other rows be.
using PendingLineRows = KeyedRows<TokenItem>;
PendingLineRows* makePendingLineRows(const QString& objectName, const QString& removeObjectName,
                                     QObject* context, std::function<void(int index)> onRemove);
void showPendingLines(PendingLineRows& rows, const std::vector<TokenItem>& lines);

// Clears a layout, deleting its widgets.
void clearLayout(QLayout* layout);
// "CLOSED" (red) or "OPEN" (green).
QLabel* makeCyclePill(bool closed);
// A label drawn red and struck through when `struck`.
void setStruck(QLabel* label, bool struck);
// A card frame with a vertical layout.
QFrame* makeTokenCard(const QString& objectName, QVBoxLayout** layout);

}  // namespace lumbrisk
