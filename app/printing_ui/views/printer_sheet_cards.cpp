// The printer settings sheet's cards other than the bill print layout: the
// printer, the barcode scanner, the business details, the UPI QR and the
// estimate QR note.
#include "printing_ui/views/printer_settings_sheet.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <array>

#include "printing_ui/views/printer_sheet_parts.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

using namespace printer_sheet_parts;

namespace {

// Builds the cards as trees of Qt widgets, and each builder returns its outer frame for the caller
// to place. Widgets that change after building are kept in members and start empty, while fixed
// texts stay local to the builder. User input leaves by two roads: plain settings go straight into
// the working copy through `_controller->edit`, and actions that return a task are started through
// `_run`. The handlers look up `_controller` and the widget members when a signal arrives, so
// these must live as long as the sheet. Every connection has the sheet as its context and ends
// with it.
constexpr std::array<Entry, 2> kPaperEntries = {
    {{"58mm - Token app default", "58mm"}, {"80mm", "80mm"}}};
// The first text is what the user reads and the second is the key that travels on. The array size
// is spelled out, so an extra entry without a larger size does not compile, and a missing one
// leaves an entry with null texts.
constexpr std::array<Entry, 4> kEngineEntries = {{
    {"Recommended - automatic print layout", "recommended"},
    {"Legacy Auto - retain existing layout", "auto"},
    {"Fast thermal raw - TVS/POS printers", "thermalRaw"},
    {"Custom designer / Windows graphics", "windowsGraphics"},
}};
// The keys reach `chooseScannerSuffix` unchanged: picking "Enter / CR" passes "enter". Renaming a
// label is harmless to the handler, but renaming a key changes what the controller gets.
constexpr std::array<Entry, 3> kSuffixEntries = {
    {{"Enter / CR", "enter"}, {"Tab", "tab"}, {"No suffix", "none"}}};

}  // namespace

// The status box on top and the combo below it show the same subject from two sides: the box only
// displays, while the combo, "Select", refresh and test print each start a controller action.
// Name, status, icon and engine explanation are created without text here and have to be filled by
// a later refresh.
QWidget* PrinterSettingsSheet::_buildPrinterCard() {
    QVBoxLayout* body = nullptr;
    QFrame* frame = card("windowsPrinterCard", QStringLiteral("\u2399"),
                         QStringLiteral("Windows Printer Setup"), &body);
    body->addWidget(textLabel(QStringLiteral(
        "Select any printer already installed in Windows: USB thermal, Bluetooth, network, or "
        "regular receipt printer. Bills, KOT, returns and reports will use the saved printer.")));

    _printerStatusBox = new QFrame;
    _printerStatusBox->setObjectName(QStringLiteral("printerStatusBox"));
    setRole(_printerStatusBox, "card");
    auto* status = new QHBoxLayout(_printerStatusBox);
    _printerIcon = new QLabel;
    _printerIcon->setObjectName(QStringLiteral("printerStatusIcon"));
    // A fixed width keeps the name and status texts in place when the icon changes.
    _printerIcon->setFixedWidth(28);
    auto* texts = new QVBoxLayout;
    _printerName = boldLabel(QString());
    _printerName->setObjectName(QStringLiteral("printerName"));
    auto* spooler = textLabel(QStringLiteral("Windows print spooler"), "small");
    _printerStatus = textLabel(QString(), "muted");
    _printerStatus->setObjectName(QStringLiteral("printerStatus"));
    texts->addWidget(_printerName);
    texts->addWidget(spooler);
    texts->addWidget(_printerStatus);
    auto* select = new QPushButton(glyphIcon(QStringLiteral("search")), QStringLiteral("Select"));
    select->setObjectName(QStringLiteral("selectPrinterButton"));
    // Choosing through the host is a task that can outlast the click, so the handler hands it to
    // `_run` and returns at once.
    connect(select, &QPushButton::clicked, this,
            [this] { _run(_controller->selectPrinterThroughHost()); });
    status->addWidget(_printerIcon);
    status->addLayout(texts, 1);
    status->addWidget(select);
    body->addWidget(_printerStatusBox);

    auto* row = new QHBoxLayout;
    _printerCombo = new QComboBox;
    _printerCombo->setObjectName(QStringLiteral("installedPrinterCombo"));
    // The combo is sized by the 18 characters set below and not by its longest entry. Otherwise
    // one long printer name could stretch the whole card.
    _printerCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _printerCombo->setMinimumContentsLength(18);
    // `activated` fires for a choice by the user, not when code fills the list or sets the index,
    // so refilling the combo never chooses a printer. This list has no separate keys: the visible
    // text is itself the printer name, which is why `itemText` is read here and `itemData` in the
    // combos with fixed entries.
    connect(_printerCombo, &QComboBox::activated, this, [this](int index) {
        _run(_controller->choosePrinter(utf8(_printerCombo->itemText(index))));
    });
    // Kept in a member, like the test print button, so that its state can follow the controller
    // after building.
    _refreshButton = new QToolButton;
    _refreshButton->setObjectName(QStringLiteral("refreshPrintersButton"));
    _refreshButton->setToolTip(QStringLiteral("Refresh printers"));
    _refreshButton->setText(QStringLiteral("\u21bb"));
    connect(_refreshButton, &QToolButton::clicked, this,
            [this] { _run(_controller->refreshPrinters()); });
    _testPrintButton = new QPushButton(QStringLiteral("Test Print"));
    _testPrintButton->setObjectName(QStringLiteral("testPrintButton"));
    connect(_testPrintButton, &QPushButton::clicked, this,
            [this] { _run(_controller->testPrint()); });
    row->addWidget(labelled(QStringLiteral("Installed Windows printer"), _printerCombo), 1);
    // Aligned to the bottom so the buttons stand level with the combo and not with the caption
    // belonging to it.
    row->addWidget(_refreshButton, 0, Qt::AlignBottom);
    row->addWidget(_testPrintButton, 0, Qt::AlignBottom);
    body->addLayout(row);

    body->addWidget(textLabel(
        QStringLiteral("Install or pair the printer in Windows first. This app prints through the "
                       "Windows print spooler, so no Android Bluetooth plugin is used on PC."),
        "muted"));

    _paperCombo = comboOf("paperSizeCombo", kPaperEntries);
    // The index only finds the entry. What is passed on is its data, so "58mm - Token app default"
    // arrives as "58mm" and the order of the entries can change freely.
    connect(_paperCombo, &QComboBox::activated, this, [this](int index) {
        _run(_controller->choosePaperSize(utf8(_paperCombo->itemData(index).toString())));
    });
    body->addWidget(labelled(QStringLiteral("Thermal paper size"), _paperCombo));

    _engineCombo = comboOf("printEngineCombo", kEngineEntries);
    connect(_engineCombo, &QComboBox::activated, this, [this](int index) {
        _run(_controller->choosePrintMode(utf8(_engineCombo->itemData(index).toString())));
    });
    body->addWidget(labelled(QStringLiteral("Default Windows print engine"), _engineCombo));
    // Starts empty because the text depends on the chosen engine, and the combo's handler does not
    // set it itself.
    _engineExplanation = textLabel(QString(), "muted");
    _engineExplanation->setObjectName(QStringLiteral("printEngineExplanation"));
    body->addWidget(_engineExplanation);

    auto* notice = new QFrame;
    notice->setObjectName(QStringLiteral("printerCompatibilityNotice"));
    setRole(notice, "card");
    auto* noticeBody = new QVBoxLayout(notice);
    noticeBody->addWidget(boldLabel(QStringLiteral("\u24d8  Printer compatibility")));
    noticeBody->addWidget(textLabel(
        QStringLiteral("For fastest counter work, use a receipt printer installed as a normal "
                       "Windows printer and keep the saved printer online before billing starts."),
        "muted"));
    body->addWidget(notice);
    return frame;
}

// A test scan ends in `_submitScanner` in either of two ways: by the Enter key that the scanner
// sends after the code, or by the "Check" button. The result is shown in `_scannerStatus`, which
// is blank until then or until a refresh fills it.
QWidget* PrinterSettingsSheet::_buildScannerCard() {
    QVBoxLayout* body = nullptr;
    QFrame* frame = card("scannerCard", QStringLiteral("\u2630"),
                         QStringLiteral("PC Barcode Scanner Setup"), &body);
    body->addWidget(textLabel(QStringLiteral(
        "USB and Bluetooth barcode scanners should run in HID Keyboard mode. They type the barcode "
        "into the focused field, then Enter/CR adds the item during billing.")));

    auto* row = new QHBoxLayout;
    _suffixCombo = comboOf("scannerSuffixCombo", kSuffixEntries);
    connect(_suffixCombo, &QComboBox::activated, this, [this](int index) {
        _run(_controller->chooseScannerSuffix(utf8(_suffixCombo->itemData(index).toString())));
    });
    _scannerField = lineField("scannerTestField", QStringLiteral("Click here and scan a barcode"));
    // Its scans are its own, also over the Billing page: a code scanned here
    // tests the scanner and never lands on the bill.
    _scannerField->setProperty(kTakesScans, true);
    // A scanner that ends its codes with Enter submits by itself. One that sends Tab moves the
    // focus away instead, and one without a suffix just stops typing, so for those two the "Check"
    // button is what submits the text.
    connect(_scannerField, &QLineEdit::returnPressed, this, &PrinterSettingsSheet::_submitScanner);
    auto* check = new QPushButton(QStringLiteral("Check"));
    check->setObjectName(QStringLiteral("scannerCheckButton"));
    connect(check, &QPushButton::clicked, this, &PrinterSettingsSheet::_submitScanner);
    row->addWidget(labelled(QStringLiteral("Expected scanner suffix"), _suffixCombo));
    row->addWidget(labelled(QStringLiteral("Scanner test field"), _scannerField), 1);
    row->addWidget(check, 0, Qt::AlignBottom);
    body->addLayout(row);

    auto* statusBox = new QFrame;
    setRole(statusBox, "card");
    auto* status = new QHBoxLayout(statusBox);
    status->addWidget(new QLabel(QStringLiteral("\u2328")));
    _scannerStatus = textLabel(QString());
    _scannerStatus->setObjectName(QStringLiteral("scannerStatus"));
    status->addWidget(_scannerStatus, 1);
    auto* focus = new QPushButton(QStringLiteral("Focus Test"));
    focus->setObjectName(QStringLiteral("scannerFocusButton"));
    // A scanner in keyboard mode types into whichever widget has the focus. After a click on any
    // other control the field must get the focus back before the next scan can reach it.
    connect(focus, &QPushButton::clicked, this, [this] { _scannerField->setFocus(); });
    status->addWidget(focus);
    body->addWidget(statusBox);
    return frame;
}

// Each field writes its own setting into the working copy as the user types; nothing is stored
// until a save. The single-line fields and the address need different handling, because
// `QPlainTextEdit` has no signal for edits made by the user alone.
QWidget* PrinterSettingsSheet::_buildBusinessCard() {
    QVBoxLayout* body = nullptr;
    QFrame* frame = card("businessDetailsCard", QStringLiteral("\u2302"),
                         QStringLiteral("Business Details on Prints"), &body);
    body->addWidget(textLabel(QStringLiteral(
        "LUMBRISK will still print the unique account name. These optional details print below it "
        "so customers see your shop name, address and mobile number.")));
    _shopNameField = lineField("shopNameField", QStringLiteral("Example: Orvel Restaurant"));
    _addressField = new QPlainTextEdit;
    _addressField->setObjectName(QStringLiteral("addressField"));
    _addressField->setPlaceholderText(QStringLiteral("Shop address to print on bills"));
    // Without this, Tab would put a tab character into the address instead of moving on to the
    // mobile number.
    _addressField->setTabChangesFocus(true);
    // The height follows the font: two lines at least and three at most, plus 14 pixels for the
    // frame and margins. With a line spacing of 16 that gives 46 to 62 pixels, and a longer
    // address scrolls inside the field.
    const int lineHeight = _addressField->fontMetrics().lineSpacing();
    _addressField->setMinimumHeight(lineHeight * 2 + 14);
    _addressField->setMaximumHeight(lineHeight * 3 + 14);
    _mobileField = lineField("mobileField", QStringLiteral("Customer contact number"));
    // A hint for on-screen keyboards only. It checks nothing, so letters typed on a real keyboard
    // or pasted still get into the setting.
    _mobileField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Enter in the shop name moves on, as in a form.
    connect(_shopNameField, &QLineEdit::returnPressed, this, [this] { _addressField->setFocus(); });
    body->addWidget(labelled(QStringLiteral("Shop display name optional"), _shopNameField));
    body->addWidget(labelled(QStringLiteral("Address optional"), _addressField));
    body->addWidget(labelled(QStringLiteral("Mobile number optional"), _mobileField));

    // `textEdited` stays silent when code calls `setText`, so filling the field from the working
    // copy does not come back as an edit. The inner lambda takes `text` by reference and is meant
    // to be used only during the call.
    connect(_shopNameField, &QLineEdit::textEdited, this, [this](const QString& text) {
        _controller->edit([&](BillingPrinterSettings& s) { s.shopName = utf8(text); });
    });
    // `textChanged` also fires when code fills the field, so the text is compared with the working
    // copy first. If a refill puts in an address that the draft already holds, the two are equal
    // and no edit is made; one more typed letter makes them differ and is written.
    connect(_addressField, &QPlainTextEdit::textChanged, this, [this] {
        const std::string text = utf8(_addressField->toPlainText());
        if (text != _controller->draft().fields().address) {
            _controller->edit([&](BillingPrinterSettings& s) { s.address = text; });
        }
    });
    connect(_mobileField, &QLineEdit::textEdited, this, [this](const QString& text) {
        _controller->edit([&](BillingPrinterSettings& s) { s.mobile = utf8(text); });
    });
    return frame;
}

// Besides the QR settings this card carries a save button for the sheet. The link preview is only
// a display: its text is derived elsewhere and set after building.
QWidget* PrinterSettingsSheet::_buildUpiCard() {
    QVBoxLayout* body = nullptr;
    QFrame* frame =
        card("upiQrCard", QStringLiteral("\u25a6"), QStringLiteral("UPI QR on Estimate"), &body);
    QLabel* subtitle = nullptr;
    _qrSwitch = switchRow(
        body, "qrOnEstimateSwitch", QStringLiteral("Print payment QR on estimate"), &subtitle,
        QStringLiteral(
            "The QR will use the final bill total when estimate printing is connected."));
    // `toggled` reports changes made by code as well as clicks, unlike `textEdited` on the fields
    // below. Setting the switch to another value from the working copy therefore also runs this
    // handler unless signals are blocked.
    connect(_qrSwitch, &QCheckBox::toggled, this, [this](bool on) {
        _controller->edit([&](BillingPrinterSettings& s) { s.qrOnEstimate = on; });
    });
    _upiField = lineField("upiField", QStringLiteral("example@upi"));
    // Again only a keyboard hint: the text is taken over as typed, without a check of its form.
    _upiField->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _payeeField = lineField("payeeField", QStringLiteral("Store name"));
    connect(_upiField, &QLineEdit::textEdited, this, [this](const QString& text) {
        _controller->edit([&](BillingPrinterSettings& s) { s.upiId = utf8(text); });
    });
    connect(_payeeField, &QLineEdit::textEdited, this, [this](const QString& text) {
        _controller->edit([&](BillingPrinterSettings& s) { s.payeeName = utf8(text); });
    });
    body->addWidget(labelled(QStringLiteral("UPI ID / VPA"), _upiField));
    body->addWidget(labelled(QStringLiteral("Payee name"), _payeeField));
    _upiLink = textLabel(QString(), "muted");
    _upiLink->setObjectName(QStringLiteral("upiLinkPreview"));
    // Lets the user mark and copy the link with the mouse, which a plain label does not allow.
    _upiLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Caps the preview at three lines plus 4 pixels, 52 pixels at a line spacing of 16, so a long
    // link cannot push the save button down.
    _upiLink->setMaximumHeight(_upiLink->fontMetrics().lineSpacing() * 3 + 4);
    auto* linkBox = new QFrame;
    setRole(linkBox, "card");
    auto* linkLayout = new QVBoxLayout(linkBox);
    linkLayout->addWidget(_upiLink);
    body->addWidget(linkBox);
    auto* save = new QPushButton(QStringLiteral("Save Printer Settings"));
    save->setObjectName(QStringLiteral("savePrinterSettingsButton"));
    setRole(save, "primary");
    save->setMinimumHeight(40);
    // `save` takes no argument, so this does not save the UPI fields alone; it is the same call
    // that "Save Template" makes on the layout card.
    connect(save, &QPushButton::clicked, this, [this] { _run(_controller->save()); });
    body->addWidget(save);
    return frame;
}

// Holds fixed text only. Nothing is kept in a member and no signal is connected, so a refresh has
// nothing to update here.
QWidget* PrinterSettingsSheet::_buildQrNote() {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("estimateQrFlowNote"));
    setRole(panel, "card");
    auto* column = new QVBoxLayout(panel);
    auto* icon = new QLabel(QStringLiteral("\u24d8"));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = boldLabel(QStringLiteral("Estimate QR flow"));
    title->setAlignment(Qt::AlignCenter);
    auto* message = textLabel(
        QStringLiteral("Customer scans the estimate QR and the UPI app opens with the bill amount "
                       "filled. Payment confirmation will still be manual unless a payment "
                       "gateway is added later."),
        "muted");
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(message);
    return panel;
}

}  // namespace lumbrisk
