// The printer settings sheet's "Bill Print Layout" card: style and preview,
// custom template, designers, chips, logo, offset, footer and switches.
#include "printing_ui/views/printer_settings_sheet.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>

#include "printing_ui/views/printer_sheet_parts.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

using namespace printer_sheet_parts;

namespace {

// Builds one tall column from top to bottom, and the order of the code is the order on screen.
// Tables drive the repeated parts: a loop turns each document, chip and offset entry into widgets,
// and the maps `_documentPreviews` and `_chips` keep those that must be found again later. Most
// controls write one setting straight into the controller's working copy, while designers, logo
// choice and saving run as tasks through `_run`. `_launcher` must be set before the card is built,
// since it decides just once whether the designer buttons are enabled.
constexpr std::array<Entry, 5> kStyleEntries = {{
    {"Compact table", "compact"},
    {"Classic line-by-line", "classic"},
    {"Detailed tax fields", "detailed"},
    {"Custom editable text", "custom"},
    {"Visual drag/drop designer", "designer"},
}};
// The offered steps are uneven, so an offset such as 5 has no entry of its own. The values are
// kept as item data, because from the sixth entry on position and value differ.
constexpr std::array<int, 9> kOffsets = {0, 1, 2, 3, 4, 6, 8, 10, 12};

// One row of the document list. `kind` selects the designer and is the key of the preview map;
// `objectName` is the tail of two widget names, so "kot" gives `documentPreview_kot` and
// `openDesigner_kot`.
struct DocumentRow {
    DesignTemplateKind kind;
    const char* title;
    const char* objectName;
};
// The customer bill is absent because it has its own box above these rows. A new entry gets its
// title, preview and button from the loop without further code, but its kind must not occur twice.
constexpr std::array<DocumentRow, 7> kDocumentRows = {{
    {DesignTemplateKind::StockReport, "Stock report template", "stockReport"},
    {DesignTemplateKind::Estimate, "Estimate template", "estimate"},
    {DesignTemplateKind::SalesReturn, "Return / exchange template", "salesReturn"},
    {DesignTemplateKind::Kot, "KOT template", "kot"},
    {DesignTemplateKind::Gtc, "GTC template", "gtc"},
    {DesignTemplateKind::TokenReceipt, "Token receipt template", "tokenReceipt"},
    {DesignTemplateKind::TokenSummary, "Token summary template", "tokenSummary"},
}};

}  // namespace

// Creates every widget of the card once. Text that depends on the settings, such as the previews,
// the logo name and the summary, is left empty for a later refresh, and so is the choice of which
// parts are visible.
QWidget* PrinterSettingsSheet::_buildLayoutCard() {
    QVBoxLayout* body = nullptr;
    QFrame* frame = card("billPrintLayoutCard", QStringLiteral("\u2699"),
                         QStringLiteral("Bill Print Layout"), &body);

    // 1. Style and preview.
    auto* styleRow = new QHBoxLayout;
    _styleCombo = comboOf("receiptTemplateCombo", kStyleEntries);
    // Choosing a style is a plain call and not a task, so it is complete when the handler returns
    // and needs no `_run`.
    connect(_styleCombo, &QComboBox::activated, this, [this](int index) {
        _controller->chooseTemplateStyle(utf8(_styleCombo->itemData(index).toString()));
    });
    _templatePreview = new QLabel;
    _templatePreview->setObjectName(QStringLiteral("templatePreview"));
    // Receipt lines are laid out by counting characters, so columns only line up in a font where
    // each character is equally wide.
    _templatePreview->setFont(monospacedBold());
    _templatePreview->setMinimumHeight(144);
    _templatePreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _templatePreview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A label otherwise guesses whether its text is rich text. Shop or template text that looks
    // like markup would then be interpreted instead of shown as it is.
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
    // The field and its list of tags share one parent, so both can be shown or hidden in one step.
    auto* custom = new QVBoxLayout(_customEditorBox);
    custom->setContentsMargins(0, 0, 0, 0);
    _customTemplateField = new QPlainTextEdit;
    _customTemplateField->setObjectName(QStringLiteral("customTemplateField"));
    // A receipt printer has no use for tab stops; Tab leaves the field.
    _customTemplateField->setTabChangesFocus(true);
    _customTemplateField->setPlaceholderText(
        QStringLiteral("Use {total}, {bill_no}, {{items}} ... {{/items}}"));
    _customTemplateField->setFont(monospacedBold());
    // Measured after the font is set, since another font has another line height. The field is 8
    // to 14 lines high plus 14 pixels: with a line spacing of 16 that is 142 to 238 pixels.
    const int rows = _customTemplateField->fontMetrics().lineSpacing();
    _customTemplateField->setMinimumHeight(rows * 8 + 14);
    _customTemplateField->setMaximumHeight(rows * 14 + 14);
    // `textChanged` fires for changes by code too. Comparing with the working copy first keeps a
    // refill from being reported as an edit by the user: equal text ends here, and only a real
    // difference is written.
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
    // Read once, while building. Setting a launcher afterwards would not enable the button.
    openBill->setEnabled(static_cast<bool>(_launcher));
    // The controller is given only the kind. The window itself is opened by the sheet's own
    // `openDesigner`, which also receives the paper size and the template.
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
        // Indexed by kind, so a second row of the same kind would replace this pointer and leave
        // the first label blank for good.
        _documentPreviews[document.kind] = preview;
        auto* open = new QPushButton(QStringLiteral("Open Designer"));
        open->setObjectName(QStringLiteral("openDesigner_") +
                            QString::fromLatin1(document.objectName));
        open->setEnabled(static_cast<bool>(_launcher));
        // Copied for the handler, which runs long after the loop has ended.
        const DesignTemplateKind kind = document.kind;
        connect(open, &QPushButton::clicked, this,
                [this, kind] { _run(_controller->openDesigner(kind)); });
        row->addLayout(texts, 1);
        row->addWidget(open, 0, Qt::AlignVCenter);
        body->addLayout(row);
    }

    // 5 and 6. The chips.
    const auto chipRow = [&](const QString& heading, const auto& chips) {
        // Serves both chip tables, which is why the table's type is left open. The lambda captures
        // by reference and is therefore only usable inside this method.
        body->addWidget(boldLabel(heading));
        auto* row = new QHBoxLayout;
        for (const auto& chip : chips) {
            auto* button = new QPushButton(QString::fromUtf8(chip.label));
            button->setObjectName(QStringLiteral("chip_") + QString::fromLatin1(chip.key));
            button->setCheckable(true);
            // The style sheet below picks out its buttons by this property. It is set before the
            // button joins the card, because Qt does not restyle a widget by itself when a
            // property changes later.
            button->setProperty("chip", true);
            // A pointer to a bool member of the settings. It lets one handler serve all chips:
            // `s.*flag = on` writes exactly the setting that this chip's table entry names.
            const Flag flag = chip.flag;
            connect(button, &QPushButton::toggled, this, [this, flag](bool on) {
                _controller->edit([&](BillingPrinterSettings& s) { s.*flag = on; });
            });
            // Both rows share this map and the `chip_` names, so a key must be unique across the
            // two tables and not just within one.
            _chips[chip.key] = button;
            row->addWidget(button);
        }
        // Takes up the spare width, so the chips keep their natural size at the left edge.
        row->addStretch(1);
        body->addLayout(row);
    };
    // A chosen chip: check mark, accent border, light accent fill; the
    // others a plain border. Drawn in the current theme's colours.
    const ThemeColors& theme = currentTheme();
    // Set on the frame, so it reaches the chips below it while the selector spares the other
    // buttons. The five colours fill %1 to %5 in order. The tint is written with its alpha part,
    // which a plain `name()` would drop, making the fill opaque. The focus rule comes last on
    // purpose: for a chip that is both checked and focused it wins the border, while the checked
    // fill stays. The colours are those of the moment of building.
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
    // A fixed tile keeps the row steady whatever the shape of the logo, or when there is none.
    _logoThumbnail->setFixedSize(72, 58);
    _logoThumbnail->setAlignment(Qt::AlignCenter);
    setRole(_logoThumbnail, "iconTile");
    auto* logoTexts = new QVBoxLayout;
    _logoName = boldLabel(QString());
    _logoName->setObjectName(QStringLiteral("logoName"));
    // An explicit minimum replaces the width the text asks for, so a long file name can be
    // squeezed instead of widening the card.
    _logoName->setMinimumWidth(80);
    logoTexts->addWidget(_logoName);
    logoTexts->addWidget(
        textLabel(QStringLiteral("PNG, JPG, JPEG and BMP logos are supported."), "helper"));
    auto* chooseLogo = new QPushButton(QStringLiteral("Choose Logo"));
    chooseLogo->setObjectName(QStringLiteral("chooseLogoButton"));
    // Picking waits for a file dialog and so runs as a task, whereas clearing below needs no
    // answer and is done at once.
    connect(chooseLogo, &QPushButton::clicked, this, [this] { _run(_controller->pickLogo()); });
    _clearLogoButton = new QPushButton(QStringLiteral("Clear"));
    _clearLogoButton->setObjectName(QStringLiteral("clearLogoButton"));
    connect(_clearLogoButton, &QPushButton::clicked, this, [this] { _controller->clearLogo(); });
    logoRow->addWidget(_logoThumbnail);
    logoRow->addLayout(logoTexts, 1);
    logoRow->addWidget(chooseLogo);
    logoRow->addWidget(_clearLogoButton);
    body->addLayout(logoRow);
    // The subtitle label is returned through the last argument and kept, because its text is not
    // given here and has to be set later.
    _logoSwitch =
        switchRow(body, "logoSwitch", QStringLiteral("Print logo on bills"), &_logoSubtitle);
    // Also runs when code sets the switch to a different value, unless signals are blocked; it
    // then writes the value that the switch was just given.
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
    for (const int offset : kOffsets) {
        // Only 1 takes the singular: the list reads "0 chars", "1 char", "2 chars" and so on up to
        // "12 chars".
        _offsetCombo->addItem(
            offset == 1 ? QStringLiteral("1 char") : QStringLiteral("%1 chars").arg(offset),
            offset);
    }
    connect(_offsetCombo, &QComboBox::activated, this, [this](int index) {
        // The value comes from the item's data and not from its position: the entry at index 5
        // stands for 6 characters and the one at index 8 for 12.
        const int offset = _offsetCombo->itemData(index).toInt();
        _controller->edit([&](BillingPrinterSettings& s) { s.thermalLeftOffsetChars = offset; });
    });
    _footerField = lineField("footerField", QStringLiteral("Thank you"));
    // Reports typing only, so filling the footer from the working copy needs no comparison like
    // the one in the custom template field.
    connect(_footerField, &QLineEdit::textEdited, this, [this](const QString& text) {
        _controller->edit([&](BillingPrinterSettings& s) { s.footerText = utf8(text); });
    });
    offsetRow->addWidget(labelled(QStringLiteral("Thermal left offset"), _offsetCombo));
    offsetRow->addWidget(labelled(QStringLiteral("Footer text"), _footerField), 1);
    body->addLayout(offsetRow);

    // 11 and 12. Switches.
    QLabel* cutSubtitle = nullptr;
    // The complete subtitle is passed in, so its label is held only in a local, unlike the logo's.
    _autoCutSwitch =
        switchRow(body, "autoCutSwitch", QStringLiteral("Auto cut after receipt"), &cutSubtitle,
                  QStringLiteral("Uses ESC/POS partial cut in Fast thermal raw mode. "
                                 "Keep this on for TVS/POS autocut printers."));
    connect(_autoCutSwitch, &QCheckBox::toggled, this, [this](bool on) {
        _controller->edit([&](BillingPrinterSettings& s) { s.thermalAutoCut = on; });
    });
    auto* pair = new QHBoxLayout;
    _storeUidSwitch = new QCheckBox(QStringLiteral("Print account UID"));
    _storeUidSwitch->setObjectName(QStringLiteral("storeUidSwitch"));
    _taxBreakupSwitch = new QCheckBox(QStringLiteral("Print tax breakup"));
    _taxBreakupSwitch->setObjectName(QStringLiteral("taxBreakupSwitch"));
    // These two switches have no subtitle and are built directly, but they write to the working
    // copy in the same way as the others.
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
    // Room for two wrapped lines plus 4 pixels, for example 40 pixels at a line spacing of 18. A
    // summary that needs a third line does not make the box grow.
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
    // Acts on the controller directly; the widgets are not touched here and show the reset values
    // only once the sheet is refreshed.
    connect(reset, &QPushButton::clicked, this, [this] { _controller->resetLayout(); });
    auto* saveTemplate = new QPushButton(QStringLiteral("Save Template"));
    saveTemplate->setObjectName(QStringLiteral("saveTemplateButton"));
    setRole(saveTemplate, "primary");
    // Despite its label this is the same `save` call as "Save Printer Settings" on the UPI card,
    // so it is not limited to the template.
    connect(saveTemplate, &QPushButton::clicked, this, [this] { _run(_controller->save()); });
    actions->addWidget(reset);
    actions->addWidget(saveTemplate);
    body->addLayout(actions);
    return frame;
}

}  // namespace lumbrisk
