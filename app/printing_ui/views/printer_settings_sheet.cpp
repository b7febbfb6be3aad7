// The printer settings sheet's frame: its column of cards, the redraw from
// the controller, the actions it starts and the modal window it opens in.
// The cards are built in printer_sheet_cards.cpp and
// printer_sheet_layout_card.cpp.
#include "printing_ui/views/printer_settings_sheet.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <exception>
#include <utility>

#include "async/detach.h"
#include "core/text.h"
#include "printing_ui/core/printer_sheet_previews.h"
#include "printing_ui/core/printer_sheet_rules.h"
#include "printing_ui/views/printer_sheet_parts.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

using namespace printer_sheet_parts;

namespace {

namespace Rules = PrinterSheetRules;

// How long the sheet's overlay message stays.
constexpr int kOverlayMilliseconds = 2600;

// The same mark, drawn in the theme's colours, stands for the printer in
// both states: the accent when ready, the muted colour (crossed) when not.
QString printerGlyph(bool ready) {
    return ready ? QStringLiteral("\u2399") : QStringLiteral("\u2399\u0338");
}

}  // namespace

// The controller comes first, then the cards, then the signal connections and the first fill,
// because _refillTexts and _refresh write to widgets the card builders must already have made. The
// setup's transport and clock are dereferenced unchecked, so the caller has to supply both.
PrinterSettingsSheet::PrinterSettingsSheet(PrinterSettingsSheetSetup setup, QWidget* parent)
    : QWidget(parent), _launcher(std::move(setup.designerLauncher)) {
    setObjectName(QStringLiteral("printerSettingsSheet"));
    PrinterSheetServices services{*setup.transport, *setup.clock,
                                  std::move(setup.applicationSupport)};
    PrinterSheetUi& ui = *this;
    _controller = std::make_unique<PrinterSettingsSheetController>(
        setup.settings, std::move(setup.host), std::move(services), ui);

    // Created without a parent: scroll->setWidget takes ownership of it, and the outer layout then
    // puts the scroll area under the sheet, so everything is deleted with the sheet.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("page"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(16);
    column->addWidget(_buildPrinterCard());
    column->addWidget(_buildScannerCard());
    column->addWidget(_buildBusinessCard());
    column->addWidget(_buildLayoutCard());
    column->addWidget(_buildUpiCard());
    column->addWidget(_buildQrNote());
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("printerSettingsScroll"));
    // Lets the column of cards follow the viewport's width instead of staying at its own size
    // hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Shown in a dialog, Qt would make the first push button its default
    // and press it on every Enter a field leaves alone: the Enter ending a
    // scan in the scanner test, or a shop name, would put the printer list
    // up. A field's Enter answers that field; a button takes its own Enter.
    for (auto* button : findChildren<QPushButton*>()) {
        // findChildren searches the whole tree below the sheet, so this loop has to run after the
        // scroll area has been added. A button created later is not reached and would need the
        // same call.
        button->setAutoDefault(false);
    }

    // Two signals keep redraw and text apart: changed repaints states, while only reloaded
    // rewrites the text fields. Refilling them on each change would move the caret and drop the
    // undo history while someone types.
    connect(_controller.get(), &ScreenController::changed, this, &PrinterSettingsSheet::_refresh);
    connect(_controller.get(), &PrinterSettingsSheetController::reloaded, this,
            &PrinterSettingsSheet::_refillTexts);
    _refillTexts();
    _refresh();
    // Started after the connections, so changes it reports reach _refresh. It is not awaited, and
    // loading may still be going on when the constructor returns.
    _run(_controller->loadHardware());
    if (setup.onOpened) {
        // Runs inside the constructor, with the sheet filled once but not yet placed in the
        // dialog's column by openPrinterSettingsSheet, nor shown.
        setup.onOpened(this);
    }
}

// The controller, a member, is destroyed before QWidget's destructor deletes the child widgets, so
// nothing a child does while being destroyed may reach for the controller.
PrinterSettingsSheet::~PrinterSettingsSheet() = default;

// Copies the draft into the text fields, replacing whatever they hold. Signals are blocked for
// each write, so a refill is not taken for the user's typing.
void PrinterSettingsSheet::_refillTexts() {
    const BillingPrinterSettings& f = _controller->draft().fields();
    const auto fill = [](auto* field, const std::string& text) {
        const QSignalBlocker blocker(field);
        // The branch is chosen at compile time for each field type, because QLineEdit has no
        // setPlainText and QPlainTextEdit has no setText; an ordinary if would not compile.
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(field)>, QLineEdit>) {
            field->setText(qtext(text));
        } else {
            field->setPlainText(qtext(text));
        }
    };
    fill(_shopNameField, f.shopName);
    fill(_addressField, f.address);
    fill(_mobileField, f.mobile);
    fill(_footerField, f.footerText);
    fill(_customTemplateField, f.customReceiptTemplate);
    fill(_upiField, f.upiId);
    fill(_payeeField, f.payeeName);
}

// Redraws the cards from the controller's present state and can be called at any time after
// construction. It leaves the editable text fields alone; those belong to _refillTexts. A control
// set here directly has its signals blocked, or the redraw would look like a user's choice.
void PrinterSettingsSheet::_refresh() {
    const PrinterSettingsSheetController& c = *_controller;
    const BillingPrinterSettings& f = c.draft().fields();
    // Control states below come from the draft's fields, while the previews and the sample UPI
    // link are worked out from this settings object.
    const BillingPrinterSettings settings = c.settingsFromControls();

    // Printer card.
    const auto choices = Rules::printerChoices(c.installedPrinters(), c.selectedPrinterName());
    const ThemeColors& theme = currentTheme();
    _printerIcon->setPixmap(
        glyphIcon(printerGlyph(choices.ready), choices.ready ? theme.primary : theme.muted, 24)
            .pixmap(24, 24));
    _printerStatusBox->setProperty("accent", choices.ready ? "ready" : "");
    // The selector names the box itself, so the labels inside it get no border of their own. An
    // empty style sheet takes the border away again.
    _printerStatusBox->setStyleSheet(
        choices.ready ? QStringLiteral("QFrame#printerStatusBox { border: 1px solid %1; }")
                            .arg(theme.primary.name())
                      : QString());
    _printerName->setText(qtext(choices.title));
    _printerStatus->setText(qtext(Rules::printerStatusText(c.loadingPrinters(), choices.ready)));
    {
        // Refilling moves the current index by itself: clear sets it to -1 and the first addItem
        // to 0. Unblocked, each step would be announced as a change of printer.
        const QSignalBlocker blocker(_printerCombo);
        _printerCombo->clear();
        for (const auto& name : choices.names) {
            _printerCombo->addItem(qtext(name));
        }
        // Without a chosen value the index goes back to -1; otherwise the first name added would
        // appear selected. A value absent from the list also gives -1, from findText.
        _printerCombo->setCurrentIndex(
            choices.value ? _printerCombo->findText(qtext(*choices.value), Qt::MatchExactly) : -1);
    }
    _printerCombo->setEnabled(!c.loadingPrinters());
    _refreshButton->setEnabled(!c.loadingPrinters());
    _refreshButton->setText(c.loadingPrinters() ? QStringLiteral("\u25cc")
                                                : QStringLiteral("\u21bb"));
    setBusyButton(_testPrintButton, c.testingPrinter(), QStringLiteral("Test Print"),
                  QStringLiteral("Printing..."));
    showValue(_paperCombo, f.paperSize);
    showValue(_engineCombo, f.windowsPrintMode);
    _engineExplanation->setText(
        f.windowsPrintMode == "recommended"
            ? QStringLiteral(
                  "Recommended mode uses standard layouts with automatic paper-width sizing. Old "
                  "font, width, margin and offset overrides are ignored, not erased. Confirm the "
                  "actual paper size above. Newly saved designs use graphics only for that "
                  "document and paper size.")
            : QStringLiteral(
                  "Existing settings are preserved. Choose Recommended for standard automatic "
                  "layouts, or Custom designer / Windows graphics for positioned designs. Paper "
                  "size must match the loaded roll. Saving a design no longer changes this "
                  "default engine or other document types."));

    // Scanner card.
    showValue(_suffixCombo, c.scannerSuffix());
    _scannerStatus->setText(
        qtext(Rules::scannerStatusLine(c.lastScannedBarcode(), c.scannerStatus())));

    // Layout card.
    showValue(_styleCombo, f.templateStyle);
    _templatePreview->setText(qtext(PrinterSheetPreviews::templatePreviewText(settings)));
    // At most one of the two boxes shows: "custom" opens the template editor, "designer" the bill
    // designer, and any other style hides both.
    _customEditorBox->setVisible(f.templateStyle == "custom");
    _billDesignerBox->setVisible(f.templateStyle == "designer");
    for (const auto& [kind, label] : _documentPreviews) {
        label->setText(qtext(PrinterSheetPreviews::documentSummary(kind, settings)));
    }
    for (const auto* chips : {&kBillFieldChips, &kItemColumnChips}) {
        for (const auto& chip : *chips) {
            // Each key in the two chip tables needs a button registered in _chips when the cards
            // are built, since at() throws on a missing key.
            QPushButton* button = _chips.at(chip.key);
            const QSignalBlocker blocker(button);
            // chip.flag is a pointer to a bool member of the settings, so one loop serves all the
            // chips and a new one needs no code here.
            const bool on = f.*chip.flag;
            button->setChecked(on);
            button->setIcon(on ? glyphIcon(QStringLiteral("\u2713"), theme.primary, 14) : QIcon());
        }
    }
    // Trimmed first, so a path of blanks counts as no logo: the clear button and the switch are
    // then disabled and the switch shows off.
    const std::string logoPath = trim(f.logoPath);
    const QString logoFile = qtext(logoPath);
    QPixmap logo;
    // A missing file, or one that load cannot decode, leaves the pixmap null and the placeholder
    // sign is drawn. The name and the switch depend on the path alone, so they still show the logo
    // as chosen.
    if (!logoPath.empty() && QFileInfo::exists(logoFile)) {
        logo.load(logoFile);
    }
    if (!logo.isNull()) {
        _logoThumbnail->setPixmap(
            logo.scaled(_logoThumbnail->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        _logoThumbnail->setPixmap(QPixmap());
        _logoThumbnail->setText(QStringLiteral("\u25a7"));
    }
    const QString name = logoPath.empty() ? QStringLiteral("No custom bill logo selected")
                                          : qtext(Rules::fileName(logoPath));
    // The label may not have its final width yet, so at least 160 pixels are assumed: a width of
    // 100 elides at 160, a width of 300 at 300. The tooltip carries the uncut name.
    _logoName->setText(
        _logoName->fontMetrics().elidedText(name, Qt::ElideRight, qMax(_logoName->width(), 160)));
    _logoName->setToolTip(name);
    _clearLogoButton->setEnabled(!logoPath.empty());
    {
        const QSignalBlocker blocker(_logoSwitch);
        // Only the display is combined here. With logoEnabled true and no path the switch shows
        // off, yet the draft keeps its flag, so the switch shows on once a path is set.
        _logoSwitch->setChecked(f.logoEnabled && !logoPath.empty());
    }
    _logoSwitch->setEnabled(!logoPath.empty());
    _logoSubtitle->setText(logoPath.empty()
                               ? QStringLiteral("Choose a logo first.")
                               : QStringLiteral("Logo prints at the top of billing receipts."));
    {
        const QSignalBlocker blocker(_offsetCombo);
        // Looked up by the item's data, not its text, and cast to int to match. An offset not in
        // the list gives -1 and leaves the combo without a selection.
        _offsetCombo->setCurrentIndex(
            _offsetCombo->findData(static_cast<int>(f.thermalLeftOffsetChars)));
    }
    const auto check = [](QCheckBox* box, bool on) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    };
    check(_autoCutSwitch, f.thermalAutoCut);
    check(_storeUidSwitch, f.showStoreUid);
    check(_taxBreakupSwitch, f.showTaxBreakup);
    _layoutSummary->setText(qtext(Rules::layoutSummary(f)));

    // UPI card.
    check(_qrSwitch, f.qrOnEstimate);
    _upiLink->setText(qtext(Rules::sampleUpiLink(settings)));
}

// Takes over the action and lets it run unawaited. The sheet may be closed and deleted before the
// action ends, so the handler holds a QPointer, which turns null, instead of a bare this.
void PrinterSettingsSheet::_run(QCoro::Task<void> action) {
    // The actions report their own outcomes; what still escapes one (a
    // host that could not store) is shown, never lost.
    QPointer<PrinterSettingsSheet> self(this);
    detach(std::move(action), [self](std::exception_ptr error) {
        if (!self) {
            return;
        }
        // An exception_ptr can be read only by throwing it again. A std::exception supplies its
        // own message; anything else has none, hence the fixed text.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            self->showOverlayMessage(failure.what());
        } catch (...) {
            self->showOverlayMessage("The action could not be completed.");
        }
    });
}

void PrinterSettingsSheet::_submitScanner() {
    // When the controller returns true the field is emptied and focused, ready for the next scan.
    // On false the text stays so it can be corrected.
    if (_controller->scannerSubmitted(utf8(_scannerField->text()))) {
        _scannerField->clear();
        focusSoon(_scannerField);
    }
}

void PrinterSettingsSheet::showOverlayMessage(const std::string& text) {
    showSnackBar(this, qtext(text), kOverlayMilliseconds);
}
// Builds the dialog around a new sheet, shows it and completes once it has finished, so a caller
// can await the closing. The parent may be null; the dialog then has no owner window and takes a
// fixed size.
QCoro::Task<void> openPrinterSettingsSheet(QWidget* parent, PrinterSettingsSheetSetup setup) {
    QWidget* window = parent ? parent->window() : nullptr;
    QPointer<QDialog> dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("printerSettingsDialog"));
    dialog->setWindowTitle(QStringLiteral("Printer Settings"));
    // Closing deletes the dialog, and with it the sheet and its controller. Nothing after the
    // final await may touch them.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 8, 8);
    auto* icon = new QLabel(QStringLiteral("\u2399"));
    setRole(icon, "iconTile");
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Printer Settings"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("closePrinterSettingsButton"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close"));
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(close);
    column->addLayout(header);
    // The stretch of 1 gives the sheet all the height below the header. The setup is moved from
    // here and must not be read afterwards.
    column->addWidget(new PrinterSettingsSheet(std::move(setup), dialog), 1);
    if (window) {
        // Multiplied before dividing, as 92 / 100 alone is 0 in integers. A window 900 high gives
        // 828; one 500 high gives 460, which the next line raises to 480.
        const int height = window->height() * 92 / 100;
        dialog->resize(qMin(window->width(), 1000), qMax(height, 480));
    } else {
        dialog->resize(960, 720);
    }
    showInWindow(dialog);
    co_await dialogFinished(dialog);
}

}  // namespace lumbrisk
