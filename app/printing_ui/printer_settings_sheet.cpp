/*
 * Shows the printer settings as a scrolling column of cards and keeps them in step with a
 * controller that holds the draft. The build methods create the controls once, mostly empty; a
 * user's change goes to the controller, and its changed signal brings _refresh, which repaints the
 * controls from the draft. The typed texts are kept apart: _refillTexts writes them at opening and
 * on the reloaded signal. Longer actions are coroutines started through _run, which shows what
 * they throw. The sheet also serves the controller as its user interface, with dialogs for the
 * logo, the stock report layout and the designer.
 */
#include "printing_ui/printer_settings_sheet.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <array>
#include <exception>
#include <utility>

#include "async/detach.h"
#include "core/text.h"
#include "printing_ui/printer_sheet_previews.h"
#include "printing_ui/printer_sheet_rules.h"
#include "ui/buttons.h"
#include "ui/dialog_awaiters.h"
#include "ui/dialogs.h"
#include "ui/form_field.h"
#include "ui/glyph_icon.h"
#include "ui/qt_text.h"
#include "ui/theme.h"

namespace lumbrisk {
namespace {

namespace Rules = PrinterSheetRules;

// How long the sheet's overlay message stays.
constexpr int kOverlayMilliseconds = 2600;

// One line of a drop-down. The label is what the user reads; the value is stored as item data and
// is what the handlers pass on and showValue looks up, so a label can be reworded freely but a
// value must stay equal to the text kept in the settings.
struct Entry {
    const char* label;
    const char* value;
};

// The values are compared with the draft's paperSize as plain text, so "58 mm" with a space would
// no longer be found and the combo would show nothing.
constexpr std::array<Entry, 2> kPaperEntries = {
    {{"58mm - Token app default", "58mm"}, {"80mm", "80mm"}}};
// _refresh also tests for "recommended" by its text to pick the explanation below this combo, so
// that value is used in two places.
constexpr std::array<Entry, 4> kEngineEntries = {{
    {"Recommended - automatic print layout", "recommended"},
    {"Legacy Auto - retain existing layout", "auto"},
    {"Fast thermal raw - TVS/POS printers", "thermalRaw"},
    {"Custom designer / Windows graphics", "windowsGraphics"},
}};
constexpr std::array<Entry, 3> kSuffixEntries = {
    {{"Enter / CR", "enter"}, {"Tab", "tab"}, {"No suffix", "none"}}};
// "custom" and "designer" are more than choices: _refresh compares the style with these two texts
// to show the template editor or the bill designer box.
constexpr std::array<Entry, 5> kStyleEntries = {{
    {"Compact table", "compact"},
    {"Classic line-by-line", "classic"},
    {"Detailed tax fields", "detailed"},
    {"Custom editable text", "custom"},
    {"Visual drag/drop designer", "designer"},
}};
// The steps are uneven, so an offset is found by its item data and not by its position: 6 stands
// at index 5. A draft holding 5 matches no entry and leaves the combo without a selection.
constexpr std::array<int, 9> kOffsets = {0, 1, 2, 3, 4, 6, 8, 10, 12};

// A document with a designer of its own. The kind is passed to the controller and is the key of
// the preview label; objectName is the ending of two widget names, so "kot" gives
// "documentPreview_kot" and "openDesigner_kot".
struct DocumentRow {
    DesignTemplateKind kind;
    const char* title;
    const char* objectName;
};
// The bill is not in this table because its designer has a separate box, which is shown for the
// "designer" style alone, while these rows stay visible under every style.
constexpr std::array<DocumentRow, 7> kDocumentRows = {{
    {DesignTemplateKind::StockReport, "Stock report template", "stockReport"},
    {DesignTemplateKind::Estimate, "Estimate template", "estimate"},
    {DesignTemplateKind::SalesReturn, "Return / exchange template", "salesReturn"},
    {DesignTemplateKind::Kot, "KOT template", "kot"},
    {DesignTemplateKind::Gtc, "GTC template", "gtc"},
    {DesignTemplateKind::TokenReceipt, "Token receipt template", "tokenReceipt"},
    {DesignTemplateKind::TokenSummary, "Token summary template", "tokenSummary"},
}};

using Flag = bool BillingPrinterSettings::*;
// A yes/no setting shown as a checkable button. The member pointer lets one loop build, read and
// write the chips without a case for each setting. The key names the button and is also its key in
// _chips, which both tables fill, so a key must not occur twice across them.
struct Chip {
    const char* label;
    const char* key;
    Flag flag;
};
constexpr std::array<Chip, 5> kBillFieldChips = {{
    {"Bill no.", "showBillNumber", &BillingPrinterSettings::showBillNumber},
    {"Slot/table", "showSlotLabel", &BillingPrinterSettings::showSlotLabel},
    {"Date time", "showBillDateTime", &BillingPrinterSettings::showBillDateTime},
    {"Party name", "showPartyName", &BillingPrinterSettings::showPartyName},
    {"Payment status", "showPaymentStatus", &BillingPrinterSettings::showPaymentStatus},
}};
// This table must keep the length of kBillFieldChips: _refresh walks both through one list of
// pointers, which needs them to be of the same array type. The order here is the order on screen.
constexpr std::array<Chip, 5> kItemColumnChips = {{
    {"Serial no.", "showItemSerial", &BillingPrinterSettings::showItemSerial},
    {"Rate", "showItemRate", &BillingPrinterSettings::showItemRate},
    {"Line total", "showItemTotal", &BillingPrinterSettings::showItemTotal},
    {"Uppercase item names", "uppercaseItemNames", &BillingPrinterSettings::uppercaseItemNames},
    {"Large KOT items", "kotLargeItems", &BillingPrinterSettings::kotLargeItems},
}};

// Makes a wrapping label, so long explanations grow downwards and do not widen the sheet. It has
// no parent yet; the layout it is added to gives it one, and with that an owner.
QLabel* textLabel(const QString& text, const char* role = nullptr) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (role) {
        setRole(label, role);
    }
    return label;
}

QLabel* boldLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A field label above its control.
QWidget* labelled(const QString& label, QWidget* control) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(label);
    setRole(caption, "fieldLabel");
    // The buddy link ties the caption to its control, so that accessibility tools can name the
    // control by it.
    caption->setBuddy(control);
    column->addWidget(caption);
    column->addWidget(control);
    return box;
}

// Fills a drop-down from one of the entry tables, with the value as item data. No entry is chosen
// on purpose here; the first _refresh sets the selection from the draft.
template <std::size_t N>
QComboBox* comboOf(const char* objectName, const std::array<Entry, N>& entries) {
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(objectName));
    for (const auto& entry : entries) {
        combo->addItem(QString::fromUtf8(entry.label), QString::fromUtf8(entry.value));
    }
    return combo;
}

// Selects the entry holding `value`; no selection when none does.
void showValue(QComboBox* combo, const std::string& value) {
    // The sheet's own handlers listen to activated, which Qt sends for a user's choice and not for
    // a change made by code. The blocker also keeps currentIndexChanged quiet, so showing a value
    // cannot look like choosing one.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->findData(qtext(value)));
}

QLineEdit* lineField(const char* objectName, const QString& hint) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setPlaceholderText(hint);
    return edit;
}

// Receipt text lines up by counting characters, so the preview and the template editor need a font
// in which each character has the same width.
QFont monospacedBold() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
    return font;
}

// A switch: the title beside a toggle, the subtitle below.
QCheckBox* switchRow(QVBoxLayout* into, const char* objectName, const QString& title,
                     QLabel** subtitle = nullptr, const QString& subtitleText = QString()) {
    auto* toggle = new QCheckBox(title);
    toggle->setObjectName(QString::fromLatin1(objectName));
    into->addWidget(toggle);
    // The caller asks for a subtitle by passing a place for its pointer, even when it never uses
    // the label afterwards. With null no label is made and subtitleText is ignored.
    if (subtitle) {
        *subtitle = textLabel(subtitleText, "helper");
        (*subtitle)->setContentsMargins(24, 0, 0, 0);
        into->addWidget(*subtitle);
    }
    return toggle;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    setRole(line, "muted");
    return line;
}

// A titled card: the icon in a small tinted square, the title beside it and
// the card's controls in one column below.
QFrame* card(const char* objectName, const QString& glyph, const QString& title,
             QVBoxLayout** body) {
    // The column handed back through `body` is the frame's own layout with the heading already in
    // it, so whatever the caller adds lands below the title and belongs to the frame.
    auto* frame = new QFrame;
    frame->setObjectName(QString::fromLatin1(objectName));
    setRole(frame, "card");
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel(glyph);
    setRole(icon, "iconTile");
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    auto* caption = new QLabel(title);
    // The caption's name is derived from the card's, so "scannerCard" gets a title named
    // "scannerCardTitle".
    caption->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Title"));
    setRole(caption, "title");
    heading->addWidget(icon);
    heading->addWidget(caption, 1);
    column->addLayout(heading);
    *body = column;
    return frame;
}

// The same mark, drawn in the theme's colours, stands for the printer in
// both states: the accent when ready, the muted colour (crossed) when not.
QString printerGlyph(bool ready) {
    // The second text adds U+0338, a combining stroke that is drawn over the character before it,
    // so the crossed mark needs no picture of its own.
    return ready ? QStringLiteral("\u2399") : QStringLiteral("\u2399\u0338");
}

}  // namespace

// Builds the whole sheet in a fixed order: the controller first, since the handlers call it, then
// the cards, then the signal connections, then a first fill by hand, and the printer search last.
// The controller refers back to this object as its user interface and is owned by it, so it never
// outlives the sheet it calls by more than the sheet's own destruction.
PrinterSettingsSheet::PrinterSettingsSheet(PrinterSettingsSheetSetup setup, QWidget* parent)
    : QWidget(parent), _launcher(std::move(setup.designerLauncher)) {
    setObjectName(QStringLiteral("printerSettingsSheet"));
    // The transport and the clock are dereferenced here, so both must be set in the setup; the
    // application support is moved out of it and cannot be read from `setup` afterwards.
    PrinterSheetServices services{*setup.transport, *setup.clock,
                                  std::move(setup.applicationSupport)};
    PrinterSheetUi& ui = *this;
    _controller = std::make_unique<PrinterSettingsSheetController>(
        setup.settings, std::move(setup.host), std::move(services), ui);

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
    // The content follows the width of the view, so the wrapping labels break to fit and the sheet
    // scrolls downwards instead of sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Two signals, because repainting and refilling differ: changed may come while the user types
    // and must leave the text fields alone, whereas reloaded means the draft was replaced and the
    // typed texts have to follow it.
    connect(_controller.get(), &ScreenController::changed, this, &PrinterSettingsSheet::_refresh);
    connect(_controller.get(), &PrinterSettingsSheetController::reloaded, this,
            &PrinterSettingsSheet::_refillTexts);
    // Nothing has emitted a signal to this sheet yet and the controls are still blank, so both
    // passes are made once by hand.
    _refillTexts();
    _refresh();
    // Started after the connections are in place, so that a change reported while it runs already
    // reaches _refresh. The constructor does not wait for it to end.
    _run(_controller->loadHardware());
    // Called last, so the receiver gets a sheet whose controls all exist and show the draft,
    // though the hardware may still be loading.
    if (setup.onOpened) {
        setup.onOpened(this);
    }
}

// Defaulted here, where the controller's full type is known, as deleting it through its unique_ptr
// requires.
PrinterSettingsSheet::~PrinterSettingsSheet() = default;

// Builds the printer card with its status box, printer list, paper size and print engine. The
// labels for the name, the status and the engine explanation start empty, because _refresh writes
// them from the controller's state.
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
    connect(select, &QPushButton::clicked, this,
            [this] { _run(_controller->selectPrinterThroughHost()); });
    status->addWidget(_printerIcon);
    status->addLayout(texts, 1);
    status->addWidget(select);
    body->addWidget(_printerStatusBox);

    auto* row = new QHBoxLayout;
    _printerCombo = new QComboBox;
    _printerCombo->setObjectName(QStringLiteral("installedPrinterCombo"));
    // Takes the width from a minimum of 18 characters instead of the longest entry, so a printer
    // with a very long name cannot stretch the card.
    _printerCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _printerCombo->setMinimumContentsLength(18);
    // activated comes from the user alone, so the clearing and refilling in _refresh does not
    // choose a printer. The entries carry no item data; the text is the printer's name itself.
    connect(_printerCombo, &QComboBox::activated, this, [this](int index) {
        _run(_controller->choosePrinter(utf8(_printerCombo->itemText(index))));
    });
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
    // The combo has a caption above it and the buttons have none, so they are aligned at the
    // bottom to stand level with the combo.
    row->addWidget(_refreshButton, 0, Qt::AlignBottom);
    row->addWidget(_testPrintButton, 0, Qt::AlignBottom);
    body->addLayout(row);

    body->addWidget(textLabel(
        QStringLiteral("Install or pair the printer in Windows first. This app prints through the "
                       "Windows print spooler, so no Android Bluetooth plugin is used on PC."),
        "muted"));

    _paperCombo = comboOf("paperSizeCombo", kPaperEntries);
    // The choice is passed on as the stored value from the item data, not as the label: "58mm -
    // Token app default" is sent as "58mm".
    connect(_paperCombo, &QComboBox::activated, this, [this](int index) {
        _run(_controller->choosePaperSize(utf8(_paperCombo->itemData(index).toString())));
    });
    body->addWidget(labelled(QStringLiteral("Thermal paper size"), _paperCombo));

    _engineCombo = comboOf("printEngineCombo", kEngineEntries);
    connect(_engineCombo, &QComboBox::activated, this, [this](int index) {
        _run(_controller->choosePrintMode(utf8(_engineCombo->itemData(index).toString())));
    });
    body->addWidget(labelled(QStringLiteral("Default Windows print engine"), _engineCombo));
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

// Builds the scanner card. Enter in the test field and the Check button both lead to
// _submitScanner, so a scanner that sends Enter submits by itself, and one that does not can be
// tested by a click.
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
    // Puts the cursor into the test field, since a scanner working as a keyboard types into
    // whatever has the focus.
    connect(focus, &QPushButton::clicked, this, [this] { _scannerField->setFocus(); });
    status->addWidget(focus);
    body->addWidget(statusBox);
    return frame;
}

// Builds the fields for shop name, address and mobile number. Each change goes straight into the
// controller's draft; the stored texts are put in by _refillTexts and not here.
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
    // Tab moves on to the mobile number instead of putting a tab character into the address.
    _addressField->setTabChangesFocus(true);
    // The height is counted in text lines, with 14 pixels on top for the frame and margins. At a
    // line spacing of 16 the field is between 46 and 62 pixels high, which is two to three lines;
    // longer addresses scroll.
    const int lineHeight = _addressField->fontMetrics().lineSpacing();
    _addressField->setMinimumHeight(lineHeight * 2 + 14);
    _addressField->setMaximumHeight(lineHeight * 3 + 14);
    _mobileField = lineField("mobileField", QStringLiteral("Customer contact number"));
    // A hint for on-screen keyboards and other input methods. It is no check: a normal keyboard
    // can still enter letters, and the text reaches the draft as typed.
    _mobileField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Enter in the shop name moves on, as in a form.
    connect(_shopNameField, &QLineEdit::returnPressed, this, [this] { _addressField->setFocus(); });
    body->addWidget(labelled(QStringLiteral("Shop display name optional"), _shopNameField));
    body->addWidget(labelled(QStringLiteral("Address optional"), _addressField));
    body->addWidget(labelled(QStringLiteral("Mobile number optional"), _mobileField));

    // textEdited is sent for typing but not for setText, so filling the field from the draft does
    // not come back as an edit.
    connect(_shopNameField, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The inner function holds `text` by reference, so this relies on edit running it before
        // it returns. The same holds for the other edit calls that capture in this way.
        _controller->edit([&](BillingPrinterSettings& s) { s.shopName = utf8(text); });
    });
    // A plain text edit has no textEdited signal; textChanged also comes when code sets the text.
    // The comparison with the draft lets a text that is already there pass without a new edit.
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

// Builds the largest card from top to bottom in the numbered steps. Every control is created
// whatever the receipt style is; _refresh later hides the parts that do not fit the style and sets
// all states, so nothing here depends on the current draft.
QWidget* PrinterSettingsSheet::_buildLayoutCard() {
    QVBoxLayout* body = nullptr;
    QFrame* frame = card("billPrintLayoutCard", QStringLiteral("\u2699"),
                         QStringLiteral("Bill Print Layout"), &body);

    // 1. Style and preview.
    auto* styleRow = new QHBoxLayout;
    _styleCombo = comboOf("receiptTemplateCombo", kStyleEntries);
    // This choice is a direct call, unlike the paper size and engine choices, which go through
    // _run as coroutines.
    connect(_styleCombo, &QComboBox::activated, this, [this](int index) {
        _controller->chooseTemplateStyle(utf8(_styleCombo->itemData(index).toString()));
    });
    _templatePreview = new QLabel;
    _templatePreview->setObjectName(QStringLiteral("templatePreview"));
    _templatePreview->setFont(monospacedBold());
    _templatePreview->setMinimumHeight(144);
    _templatePreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _templatePreview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Keeps Qt from guessing at rich text: characters such as "<" in the receipt are shown as they
    // are and runs of spaces keep the columns apart.
    _templatePreview->setTextFormat(Qt::PlainText);
    auto* previewBox = new QFrame;
    setRole(previewBox, "card");
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(_templatePreview);
    styleRow->addWidget(labelled(QStringLiteral("Receipt template"), _styleCombo), 0, Qt::AlignTop);
    styleRow->addWidget(previewBox, 1);
    body->addLayout(styleRow);

    // 2. The custom text template.
    _customEditorBox = new QWidget;
    auto* custom = new QVBoxLayout(_customEditorBox);
    custom->setContentsMargins(0, 0, 0, 0);
    _customTemplateField = new QPlainTextEdit;
    _customTemplateField->setObjectName(QStringLiteral("customTemplateField"));
    // A receipt printer has no use for tab stops; Tab leaves the field.
    _customTemplateField->setTabChangesFocus(true);
    _customTemplateField->setPlaceholderText(
        QStringLiteral("Use {total}, {bill_no}, {{items}} ... {{/items}}"));
    _customTemplateField->setFont(monospacedBold());
    // Measured after the font is set, as the limits are meant in lines of that font. With a line
    // spacing of 16 the editor is 142 to 238 pixels high, or eight to fourteen lines.
    const int rows = _customTemplateField->fontMetrics().lineSpacing();
    _customTemplateField->setMinimumHeight(rows * 8 + 14);
    _customTemplateField->setMaximumHeight(rows * 14 + 14);
    // Guarded like the address field: this signal also comes for text set by code, so a text equal
    // to the draft's is not reported as an edit.
    connect(_customTemplateField, &QPlainTextEdit::textChanged, this, [this] {
        const std::string text = utf8(_customTemplateField->toPlainText());
        if (text != _controller->draft().fields().customReceiptTemplate) {
            _controller->edit([&](BillingPrinterSettings& s) { s.customReceiptTemplate = text; });
        }
    });
    custom->addWidget(labelled(QStringLiteral("Custom receipt template"), _customTemplateField));
    custom->addWidget(textLabel(
        QStringLiteral(
            "Tags: [C] center, [R] right, [B] bold. Bill fields: {shop_name}, {address}, "
            "{mobile}, {title}, {bill_no}, {slot}, {date}, {time}, {party}, {subtotal}, "
            "{discount}, {total_tax}, {total}, {payable}, {payment_status}, {footer}. Item block "
            "fields: {serial}, {item}, {qty}, {unit}, {rate}, {line_total}, {hsn}, {tax_rate}."),
        "helper"));
    body->addWidget(_customEditorBox);

    // 3. The bill designer.
    _billDesignerBox = new QFrame;
    _billDesignerBox->setObjectName(QStringLiteral("billDesignerBox"));
    setRole(_billDesignerBox, "card");
    auto* designer = new QHBoxLayout(_billDesignerBox);
    designer->addWidget(
        textLabel(QStringLiteral("Design the receipt by moving text, fields, logos/images, lines, "
                                 "boxes and the item table on a printable canvas.")),
        1);
    auto* openBill = new QPushButton(QStringLiteral("Open Designer"));
    openBill->setObjectName(QStringLiteral("openDesigner_bill"));
    // Without a launcher there is nothing to open, so the button is greyed out. openDesigner makes
    // the same test again for calls that do not come from a button.
    openBill->setEnabled(static_cast<bool>(_launcher));
    connect(openBill, &QPushButton::clicked, this,
            [this] { _run(_controller->openDesigner(DesignTemplateKind::Bill)); });
    designer->addWidget(openBill);
    body->addWidget(_billDesignerBox);

    // 4. The seven other documents.
    for (const auto& document : kDocumentRows) {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->addWidget(boldLabel(QString::fromUtf8(document.title)));
        auto* preview = textLabel(QString(), "muted");
        preview->setObjectName(QStringLiteral("documentPreview_") +
                               QString::fromLatin1(document.objectName));
        texts->addWidget(preview);
        // _refresh walks this map and rewrites each summary, so a row needs no code of its own
        // there.
        _documentPreviews[document.kind] = preview;
        auto* open = new QPushButton(QStringLiteral("Open Designer"));
        open->setObjectName(QStringLiteral("openDesigner_") +
                            QString::fromLatin1(document.objectName));
        open->setEnabled(static_cast<bool>(_launcher));
        // The click comes long after the loop has ended, so the handler takes a copy of the kind.
        const DesignTemplateKind kind = document.kind;
        connect(open, &QPushButton::clicked, this,
                [this, kind] { _run(_controller->openDesigner(kind)); });
        row->addLayout(texts, 1);
        row->addWidget(open, 0, Qt::AlignVCenter);
        body->addLayout(row);
    }

    // 5 and 6. The chips.
    const auto chipRow = [&](const QString& heading, const auto& chips) {
        body->addWidget(boldLabel(heading));
        auto* row = new QHBoxLayout;
        for (const auto& chip : chips) {
            auto* button = new QPushButton(QString::fromUtf8(chip.label));
            button->setObjectName(QStringLiteral("chip_") + QString::fromLatin1(chip.key));
            button->setCheckable(true);
            // The style sheet below picks out the chips by this property. It is set before the
            // button enters the frame, because Qt does not restyle a widget just because a
            // property changes later.
            button->setProperty("chip", true);
            const Flag flag = chip.flag;
            // toggled is also sent when code calls setChecked, not just for clicks. _refresh
            // therefore blocks the button's signals, or showing the draft would write to it again.
            connect(button, &QPushButton::toggled, this, [this, flag](bool on) {
                _controller->edit([&](BillingPrinterSettings& s) { s.*flag = on; });
            });
            _chips[chip.key] = button;
            row->addWidget(button);
        }
        row->addStretch(1);
        body->addLayout(row);
    };
    // A chosen chip: check mark, accent border, light accent fill; the
    // others a plain border. Drawn in the current theme's colours.
    const ThemeColors& theme = currentTheme();
    // The fill is written with HexArgb because the plain colour name leaves out the alpha part,
    // which would turn a translucent tint into a solid one. The focus rule stands last, so its
    // thicker border wins over the checked one, both being equally specific.
    frame->setStyleSheet(
        QStringLiteral("QPushButton[chip=\"true\"] { border: 1px solid %1; border-radius: 14px; "
                       "padding: 5px 12px; background: transparent; color: %2; }"
                       "QPushButton[chip=\"true\"]:checked { border-color: %3; background: %4; }"
                       "QPushButton[chip=\"true\"]:focus { border: 2px solid %5; }")
            .arg(theme.border.name(), theme.onSurface.name(), theme.primary.name(),
                 accentTint(theme.primary).name(QColor::HexArgb), theme.focusRing.name()));
    chipRow(QStringLiteral("Fields on customer bill"), kBillFieldChips);
    chipRow(QStringLiteral("Item line columns"), kItemColumnChips);

    // 7 and 8. The logo.
    body->addWidget(divider());
    auto* logoRow = new QHBoxLayout;
    _logoThumbnail = new QLabel;
    _logoThumbnail->setObjectName(QStringLiteral("logoThumbnail"));
    // A fixed size, because _refresh scales the logo to the label's size and the row must not jump
    // when a picture replaces the placeholder.
    _logoThumbnail->setFixedSize(72, 58);
    _logoThumbnail->setAlignment(Qt::AlignCenter);
    setRole(_logoThumbnail, "iconTile");
    auto* logoTexts = new QVBoxLayout;
    _logoName = boldLabel(QString());
    _logoName->setObjectName(QStringLiteral("logoName"));
    // An unwrapped label otherwise asks for the full width of its text. This smaller minimum lets
    // the row shrink; the name is shortened in _refresh.
    _logoName->setMinimumWidth(80);
    logoTexts->addWidget(_logoName);
    logoTexts->addWidget(
        textLabel(QStringLiteral("PNG, JPG, JPEG and BMP logos are supported."), "helper"));
    auto* chooseLogo = new QPushButton(QStringLiteral("Choose Logo"));
    chooseLogo->setObjectName(QStringLiteral("chooseLogoButton"));
    connect(chooseLogo, &QPushButton::clicked, this, [this] { _run(_controller->pickLogo()); });
    _clearLogoButton = new QPushButton(QStringLiteral("Clear"));
    _clearLogoButton->setObjectName(QStringLiteral("clearLogoButton"));
    connect(_clearLogoButton, &QPushButton::clicked, this, [this] { _controller->clearLogo(); });
    logoRow->addWidget(_logoThumbnail);
    logoRow->addLayout(logoTexts, 1);
    logoRow->addWidget(chooseLogo);
    logoRow->addWidget(_clearLogoButton);
    body->addLayout(logoRow);
    // The subtitle starts empty and its pointer is kept, as _refresh changes the wording with and
    // without a logo.
    _logoSwitch =
        switchRow(body, "logoSwitch", QStringLiteral("Print logo on bills"), &_logoSubtitle);
    connect(_logoSwitch, &QCheckBox::toggled, this, [this](bool on) {
        _controller->edit([&](BillingPrinterSettings& s) { s.logoEnabled = on; });
    });

    // 9. Where sizes are set.
    auto* info = new QFrame;
    setRole(info, "card");
    auto* infoBody = new QVBoxLayout(info);
    infoBody->addWidget(boldLabel(QStringLiteral("Resize in the document designer")));
    infoBody->addWidget(textLabel(
        QStringLiteral("Optional customization: saving a designer activates Windows graphics. Use "
                       "each designer above for text size, images, columns and spacing. Saved "
                       "printer calibration is preserved. Thermal stock reports in Auto/Fast "
                       "thermal mode use a paper-width layout; select Windows graphics to apply "
                       "the stock designer."),
        "muted"));
    body->addWidget(info);

    // 10. Offset and footer.
    body->addWidget(divider());
    auto* offsetRow = new QHBoxLayout;
    _offsetCombo = new QComboBox;
    _offsetCombo->setObjectName(QStringLiteral("thermalOffsetCombo"));
    // The number itself is stored as item data beside its label: 1 reads "1 char", while 0 and the
    // others read "0 chars", "2 chars" and so on.
    for (const int offset : kOffsets) {
        _offsetCombo->addItem(
            offset == 1 ? QStringLiteral("1 char") : QStringLiteral("%1 chars").arg(offset),
            offset);
    }
    connect(_offsetCombo, &QComboBox::activated, this, [this](int index) {
        const int offset = _offsetCombo->itemData(index).toInt();
        _controller->edit([&](BillingPrinterSettings& s) { s.thermalLeftOffsetChars = offset; });
    });
    _footerField = lineField("footerField", QStringLiteral("Thank you"));
    connect(_footerField, &QLineEdit::textEdited, this, [this](const QString& text) {
        _controller->edit([&](BillingPrinterSettings& s) { s.footerText = utf8(text); });
    });
    offsetRow->addWidget(labelled(QStringLiteral("Thermal left offset"), _offsetCombo));
    offsetRow->addWidget(labelled(QStringLiteral("Footer text"), _footerField), 1);
    body->addLayout(offsetRow);

    // 11 and 12. Switches.
    QLabel* cutSubtitle = nullptr;
    // This subtitle never changes, so its pointer is needed just to make switchRow create the
    // label and is then dropped.
    _autoCutSwitch =
        switchRow(body, "autoCutSwitch", QStringLiteral("Auto cut after receipt"), &cutSubtitle,
                  QStringLiteral("Uses ESC/POS partial cut in Fast thermal raw mode. "
                                 "Keep this on for TVS/POS autocut printers."));
    connect(_autoCutSwitch, &QCheckBox::toggled, this, [this](bool on) {
        _controller->edit([&](BillingPrinterSettings& s) { s.thermalAutoCut = on; });
    });
    // These two switches share a line, so they are made directly; switchRow would put each on a
    // row of its own in the card's column.
    auto* pair = new QHBoxLayout;
    _storeUidSwitch = new QCheckBox(QStringLiteral("Print account UID"));
    _storeUidSwitch->setObjectName(QStringLiteral("storeUidSwitch"));
    _taxBreakupSwitch = new QCheckBox(QStringLiteral("Print tax breakup"));
    _taxBreakupSwitch->setObjectName(QStringLiteral("taxBreakupSwitch"));
    connect(_storeUidSwitch, &QCheckBox::toggled, this, [this](bool on) {
        _controller->edit([&](BillingPrinterSettings& s) { s.showStoreUid = on; });
    });
    connect(_taxBreakupSwitch, &QCheckBox::toggled, this, [this](bool on) {
        _controller->edit([&](BillingPrinterSettings& s) { s.showTaxBreakup = on; });
    });
    pair->addWidget(_storeUidSwitch);
    pair->addWidget(_taxBreakupSwitch);
    pair->addStretch(1);
    body->addLayout(pair);

    // 13. Summary.
    _layoutSummary = boldLabel(QString());
    _layoutSummary->setObjectName(QStringLiteral("layoutSummary"));
    _layoutSummary->setWordWrap(true);
    // Room for two lines: 36 pixels at a line spacing of 16. A longer summary is cut off and does
    // not push the buttons below it down.
    _layoutSummary->setMaximumHeight(_layoutSummary->fontMetrics().lineSpacing() * 2 + 4);
    auto* summaryBox = new QFrame;
    setRole(summaryBox, "card");
    auto* summaryLayout = new QVBoxLayout(summaryBox);
    summaryLayout->addWidget(_layoutSummary);
    body->addWidget(summaryBox);

    // 14. Reset and save.
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* reset =
        makeLinkButton(QStringLiteral("resetLayoutButton"), QStringLiteral("\u21ba Reset Layout"));
    reset->setText(QStringLiteral("Reset Layout"));
    connect(reset, &QPushButton::clicked, this, [this] { _controller->resetLayout(); });
    auto* saveTemplate = new QPushButton(QStringLiteral("Save Template"));
    saveTemplate->setObjectName(QStringLiteral("saveTemplateButton"));
    setRole(saveTemplate, "primary");
    // Calls the same save as the button on the UPI card, so either one stores what the controller
    // holds, not merely the part shown on its own card.
    connect(saveTemplate, &QPushButton::clicked, this, [this] { _run(_controller->save()); });
    actions->addWidget(reset);
    actions->addWidget(saveTemplate);
    body->addLayout(actions);
    return frame;
}

// Builds the payment card: the switch, the UPI id, the payee name and a sample link that _refresh
// rewrites from the current settings. The id is passed to the draft as typed; this card does not
// reject a malformed one.
QWidget* PrinterSettingsSheet::_buildUpiCard() {
    QVBoxLayout* body = nullptr;
    QFrame* frame =
        card("upiQrCard", QStringLiteral("\u25a6"), QStringLiteral("UPI QR on Estimate"), &body);
    QLabel* subtitle = nullptr;
    _qrSwitch = switchRow(
        body, "qrOnEstimateSwitch", QStringLiteral("Print payment QR on estimate"), &subtitle,
        QStringLiteral(
            "The QR will use the final bill total when estimate printing is connected."));
    connect(_qrSwitch, &QCheckBox::toggled, this, [this](bool on) {
        _controller->edit([&](BillingPrinterSettings& s) { s.qrOnEstimate = on; });
    });
    _upiField = lineField("upiField", QStringLiteral("example@upi"));
    // As with the mobile number, this guides on-screen keyboards and does not restrict what can be
    // typed.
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
    _upiLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for three lines, 52 pixels at a line spacing of 16, since a link with long names can
    // wrap far. The text can still be selected with the mouse.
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
    connect(save, &QPushButton::clicked, this, [this] { _run(_controller->save()); });
    body->addWidget(save);
    return frame;
}

// Builds a fixed explanation. No label is kept in a member, as nothing in it depends on the
// settings.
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

// Writes the draft's texts into the seven typed fields. It is separate from _refresh because
// setting a text moves the cursor to another place, which would disturb someone typing if it
// happened on every change.
void PrinterSettingsSheet::_refillTexts() {
    const BillingPrinterSettings& f = _controller->draft().fields();
    const auto fill = [](auto* field, const std::string& text) {
        // Two of these fields listen to textChanged, which setPlainText triggers. Blocking the
        // signals keeps the filling from reaching the draft that is being read here.
        const QSignalBlocker blocker(field);
        // The branch is chosen at compile time from the field's type, as a QPlainTextEdit has no
        // setText and the other branch would not compile for it.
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

// Repaints everything but the typed fields from the controller's state, without remembering what
// was shown before, so it can run at any time and as often as needed. It must not cause edits:
// drop-downs report through a signal sent for user choices, and the chips and switches are changed
// with their signals blocked.
void PrinterSettingsSheet::_refresh() {
    const PrinterSettingsSheetController& c = *_controller;
    const BillingPrinterSettings& f = c.draft().fields();
    // The receipt preview, the document summaries and the sample link are made from this one copy,
    // so they agree with each other within a pass.
    const BillingPrinterSettings settings = c.settingsFromControls();

    // Printer card.
    const auto choices = Rules::printerChoices(c.installedPrinters(), c.selectedPrinterName());
    const ThemeColors& theme = currentTheme();
    _printerIcon->setPixmap(
        glyphIcon(printerGlyph(choices.ready), choices.ready ? theme.primary : theme.muted, 24)
            .pixmap(24, 24));
    _printerStatusBox->setProperty("accent", choices.ready ? "ready" : "");
    // The selector names the box, because labels are frames too in Qt and a bare border rule would
    // also outline the texts inside. Setting the sheet makes Qt style the box again, which a
    // changed property alone does not do.
    _printerStatusBox->setStyleSheet(
        choices.ready ? QStringLiteral("QFrame#printerStatusBox { border: 1px solid %1; }")
                            .arg(theme.primary.name())
                      : QString());
    _printerName->setText(qtext(choices.title));
    _printerStatus->setText(qtext(Rules::printerStatusText(c.loadingPrinters(), choices.ready)));
    {
        // Clearing and filling moves the current index several times. None of these steps may look
        // like a change to a listener.
        const QSignalBlocker blocker(_printerCombo);
        _printerCombo->clear();
        for (const auto& name : choices.names) {
            _printerCombo->addItem(qtext(name));
        }
        // Adding to an empty combo makes Qt select the first entry. The index is therefore always
        // set afterwards, to -1 when no printer is saved, or the first printer would appear to be
        // the chosen one.
        _printerCombo->setCurrentIndex(
            choices.value ? _printerCombo->findText(qtext(*choices.value), Qt::MatchExactly) : -1);
    }
    // While the list is being read, the user can neither pick from the old one nor start another
    // search from this button.
    _printerCombo->setEnabled(!c.loadingPrinters());
    _refreshButton->setEnabled(!c.loadingPrinters());
    _refreshButton->setText(c.loadingPrinters() ? QStringLiteral("\u25cc")
                                                : QStringLiteral("\u21bb"));
    setBusyButton(_testPrintButton, c.testingPrinter(), QStringLiteral("Test Print"),
                  QStringLiteral("Printing..."));
    showValue(_paperCombo, f.paperSize);
    showValue(_engineCombo, f.windowsPrintMode);
    // Every mode other than "recommended" shares the second text, including a stored mode that
    // matches no entry of the combo.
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
    // The editor is hidden, not emptied, so its text is still in the field when the custom style
    // is chosen again.
    _customEditorBox->setVisible(f.templateStyle == "custom");
    _billDesignerBox->setVisible(f.templateStyle == "designer");
    for (const auto& [kind, label] : _documentPreviews) {
        label->setText(qtext(PrinterSheetPreviews::documentSummary(kind, settings)));
    }
    // A list of two pointers works because both tables have the same type. The loop copies no
    // chips.
    for (const auto* chips : {&kBillFieldChips, &kItemColumnChips}) {
        for (const auto& chip : *chips) {
            // The button must exist, as `at` throws for an unknown key. _buildLayoutCard has made
            // one for each entry of the same two tables.
            QPushButton* button = _chips.at(chip.key);
            // Without this, setChecked would send toggled and the chip's handler would edit the
            // draft in the middle of the repaint.
            const QSignalBlocker blocker(button);
            const bool on = f.*chip.flag;
            button->setChecked(on);
            // The check mark is an icon, so a chosen chip can be told from the others without
            // relying on colour. An empty icon removes it again.
            button->setIcon(on ? glyphIcon(QStringLiteral("\u2713"), theme.primary, 14) : QIcon());
        }
    }
    // Trimmed once and used for every test below, so a path made of spaces counts as no logo.
    const std::string logoPath = trim(f.logoPath);
    const QString logoFile = qtext(logoPath);
    QPixmap logo;
    // A file that has vanished or cannot be read as an image leaves the pixmap null, and the
    // placeholder is shown. The path itself is kept, so the name below still tells which logo was
    // chosen.
    if (!logoPath.empty() && QFileInfo::exists(logoFile)) {
        logo.load(logoFile);
    }
    if (!logo.isNull()) {
        // Scaled to fit without distortion: a logo of 200 by 100 becomes 72 by 36 in the 72 by 58
        // label. A label shows either a picture or a text, so this also removes the placeholder.
        _logoThumbnail->setPixmap(
            logo.scaled(_logoThumbnail->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        _logoThumbnail->setPixmap(QPixmap());
        _logoThumbnail->setText(QStringLiteral("\u25a7"));
    }
    const QString name = logoPath.empty() ? QStringLiteral("No custom bill logo selected")
                                          : qtext(Rules::fileName(logoPath));
    // The end of a long name is replaced by an ellipsis. The label may not have its final width
    // yet when this first runs, so at least 160 pixels are assumed: a width of 100 counts as 160,
    // one of 300 as 300. The tooltip keeps the full name.
    _logoName->setText(
        _logoName->fontMetrics().elidedText(name, Qt::ElideRight, qMax(_logoName->width(), 160)));
    _logoName->setToolTip(name);
    // Clearing depends on the stored path and not on the picture, so a logo whose file is gone can
    // still be removed.
    _clearLogoButton->setEnabled(!logoPath.empty());
    {
        const QSignalBlocker blocker(_logoSwitch);
        // Without a logo the switch is shown off even if logoEnabled is true. The signals are
        // blocked, so that display is not written back as a choice and the stored flag keeps its
        // value.
        _logoSwitch->setChecked(f.logoEnabled && !logoPath.empty());
    }
    _logoSwitch->setEnabled(!logoPath.empty());
    _logoSubtitle->setText(logoPath.empty()
                               ? QStringLiteral("Choose a logo first.")
                               : QStringLiteral("Logo prints at the top of billing receipts."));
    {
        const QSignalBlocker blocker(_offsetCombo);
        // The items hold plain int data, so the setting is looked up as an int. An offset of 6
        // selects "6 chars" at index 5; one that is not offered gives -1 and clears the selection
        // without changing the draft.
        _offsetCombo->setCurrentIndex(
            _offsetCombo->findData(static_cast<int>(f.thermalLeftOffsetChars)));
    }
    // The switches report through toggled, which setChecked also triggers, so each is set with its
    // signals blocked.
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

// Starts a controller action and returns without waiting for it. There is no queue here: a second
// action may start while the first is suspended. The task is taken by value and handed over to
// detach.
void PrinterSettingsSheet::_run(QCoro::Task<void> action) {
    // The actions report their own outcomes; what still escapes one (a
    // host that could not store) is shown, never lost.
    QPointer<PrinterSettingsSheet> self(this);
    detach(std::move(action), [self](std::exception_ptr error) {
        // The sheet may have been closed while the action was running, in which case there is no
        // place left to show the error.
        if (!self) {
            return;
        }
        try {
            // An exception_ptr cannot be inspected, so the error is thrown again to sort it by
            // type: a standard exception shows its own text, anything else a general one.
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            self->showOverlayMessage(failure.what());
        } catch (...) {
            self->showOverlayMessage("The action could not be completed.");
        }
    });
}

// Hands the test field's text to the controller. The field is emptied only when that returns true;
// otherwise the text stays for the user to see. The focus then returns to the field, as a click on
// Check has taken it away, and the next scan would be typed elsewhere.
void PrinterSettingsSheet::_submitScanner() {
    if (_controller->scannerSubmitted(utf8(_scannerField->text()))) {
        _scannerField->clear();
        focusSoon(_scannerField);
    }
}

// Shows a short message over the sheet. It is part of the interface given to the controller, and
// _run uses it for errors as well.
void PrinterSettingsSheet::showOverlayMessage(const std::string& text) {
    showSnackBar(this, qtext(text), kOverlayMilliseconds);
}

// Asks for a picture file and gives its path, or nothing when the dialog is cancelled or goes
// away. The dialog is opened without blocking and the coroutine resumes when it has finished.
// After that point no member is used, so it does not matter to this code whether the sheet still
// exists.
QCoro::Task<std::optional<std::string>> PrinterSettingsSheet::chooseLogoFile() {
    // The dialog deletes itself on closing and also goes with the sheet, its parent. The QPointer
    // turns null in both cases, where a plain pointer would dangle.
    QPointer<QFileDialog> dialog = new QFileDialog(this, QStringLiteral("Choose Logo"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The extensions are listed in both cases for file dialogs that tell them apart. The filter
    // goes by name alone and says nothing about the content.
    dialog->setNameFilter(
        QStringLiteral("Logo images (*.png *.jpg *.jpeg *.bmp *.PNG *.JPG "
                       "*.JPEG *.BMP)"));
    // Read at the moment of the choice: the dialog may be gone by the time
    // this resumes.
    auto chosen = std::make_shared<QString>();
    // The handler shares ownership of the string, so the choice outlives the dialog. With the
    // dialog as context, the connection ends together with it.
    connect(dialog, &QFileDialog::fileSelected, dialog,
            [chosen](const QString& file) { *chosen = file; });
    dialog->open();
    const auto finished = co_await dialogFinished(dialog);
    // Three ways to end without a file: no result at all, a result other than Accepted, or an
    // accepted dialog that named no file.
    if (!finished || *finished != QDialog::Accepted || chosen->isEmpty()) {
        co_return std::nullopt;
    }
    co_return utf8(*chosen);
}

// Offers four ways to print the stock report and gives the chosen one, or nothing when the dialog
// is dismissed. The answer travels as the dialog's result code. The paper size is taken by value
// because a coroutine can outlive the caller's string.
QCoro::Task<std::optional<StockLayoutChoice>> PrinterSettingsSheet::chooseStockReportLayout(
    std::string paperSize, bool customSelected) {
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("stockLayoutDialog"));
    dialog->setWindowTitle(QStringLiteral("Stock report layout (") + qtext(paperSize) +
                           QStringLiteral(")"));
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(dialog->windowTitle());
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);
    column->addWidget(textLabel(
        customSelected
            ? QStringLiteral(
                  "Custom design selected. Only stock reports for this paper size are affected.")
            : QStringLiteral("App default / existing printer settings. Your saved design is kept "
                             "separately.")));
    // One button of the dialog with its explanation and the answer it stands for.
    struct Option {
        const char* label;
        const char* subtitle;
        StockLayoutChoice answer;
    };
    const std::array<Option, 4> options = {{
        {"Use app default", "Use recommended stock printing. Keep your custom design for later.",
         StockLayoutChoice::appDefault},
        {"Use saved custom design", "Switch back without editing the saved layout.",
         StockLayoutChoice::savedDesign},
        {"Edit custom design", "Opens your saved design. Saving selects it for stock reports only.",
         StockLayoutChoice::editDesign},
        {"Start from app default layout",
         "Start a fresh editable stock layout. Your saved design is replaced only if you save.",
         StockLayoutChoice::newDesign},
    }};
    for (const auto& option : options) {
        auto* button = new QCommandLinkButton(QString::fromUtf8(option.label),
                                              QString::fromUtf8(option.subtitle));
        // Qt uses 0 for a rejected and 1 for an accepted dialog. Adding 10 keeps the answers clear
        // of both: an answer with the value 0 becomes 10 and cannot be mistaken for a cancel. This
        // requires that no answer has a negative value.
        const int code = static_cast<int>(option.answer) + 10;
        connect(button, &QCommandLinkButton::clicked, dialog, [dialog, code] {
            if (dialog) {
                dialog->done(code);
            }
        });
        column->addWidget(button);
    }
    dialog->open();
    const auto finished = co_await dialogFinished(dialog);
    // Escape and the window's close button end with 0, which is below 10 and so means that nothing
    // was chosen.
    if (!finished || *finished < 10) {
        co_return std::nullopt;
    }
    // Takes off the 10 added above, so a result of 12 is the answer with the value 2.
    co_return static_cast<StockLayoutChoice>(*finished - 10);
}

// Runs the designer through the launcher from the setup and passes on its result. Without a
// launcher the answer is empty at once. The texts are taken by value and moved into the launcher,
// so they do not depend on the caller while the designer is open.
QCoro::Task<std::optional<std::string>> PrinterSettingsSheet::openDesigner(
    DesignTemplateKind kind, std::string paperSize, std::string templateJson) {
    if (!_launcher) {
        co_return std::nullopt;
    }
    // A copy keeps the launcher alive while it runs, also when the sheet goes.
    const ReceiptDesignerLauncher launcher = _launcher;
    auto designing = launcher(this, kind, std::move(paperSize), std::move(templateJson));
    // Nothing of the sheet is touched after this wait, since the user may have closed it in the
    // meantime.
    auto result = co_await std::move(designing);
    co_return result;
}

// Shows the sheet in a dialog of its own with a title row and a close button. The task ends when
// the dialog does, so a caller can await it to know that the user is done. `parent` may be null,
// and the dialog then has no owner window and gets a fixed size.
QCoro::Task<void> openPrinterSettingsSheet(QWidget* parent, PrinterSettingsSheetSetup setup) {
    QWidget* window = parent ? parent->window() : nullptr;
    QPointer<QDialog> dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("printerSettingsDialog"));
    dialog->setWindowTitle(QStringLiteral("Printer Settings"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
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
    // Closing just rejects the dialog; nothing is saved at this point.
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(close);
    column->addLayout(header);
    // The sheet becomes a child of the dialog, which deletes itself on closing. The sheet and its
    // controller go with it, and _run's guard covers actions still under way.
    column->addWidget(new PrinterSettingsSheet(std::move(setup), dialog), 1);
    if (window) {
        // Takes 92 percent of the window's height but at least 480, and its width up to 1000. A
        // window of 1280 by 800 gives 1000 by 736; a height of 500 would give 460 and is raised to
        // 480.
        const int height = window->height() * 92 / 100;
        dialog->resize(qMin(window->width(), 1000), qMax(height, 480));
    } else {
        dialog->resize(960, 720);
    }
    // open returns at once. The wait after it keeps this coroutine alive until the dialog has
    // finished.
    dialog->open();
    co_await dialogFinished(dialog);
}

}  // namespace lumbrisk
