/*
 * Lays out the dialog and turns each button into an outcome: Cancel rejects, while CSV and PDF
 * record their format and then accept. The caller reads the choice through format() after the
 * dialog has finished.
 */
#include "ui/widgets/csv_or_pdf_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

CsvOrPdfDialog::CsvOrPdfDialog(QLabel* heading, const QString& text, QWidget* parent)
    : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    // The layout gives the heading to the dialog as a child, so the dialog deletes it; the caller
    // must not.
    layout->addWidget(heading);
    auto* line = new QLabel(text);
    line->setObjectName(QStringLiteral("dialogText"));
    line->setWordWrap(true);
    layout->addWidget(line);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    auto* csv = new QPushButton(QStringLiteral("CSV"));
    csv->setObjectName(QStringLiteral("csvButton"));
    setTextColourGlyph(csv, QStringLiteral("▦"));
    auto* pdf = new QPushButton(QStringLiteral("PDF"));
    pdf->setObjectName(QStringLiteral("pdfButton"));
    setRole(pdf, "primary");
    setTextColourGlyph(pdf, QStringLiteral("▤"));
    row->addWidget(cancel);
    row->addWidget(csv);
    row->addWidget(pdf);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(csv, &QPushButton::clicked, this, [this] {
        // Set before accept(), which emits the accepted and finished signals: a slot called
        // directly from them may already read format().
        _format = Format::csv;
        accept();
    });
    connect(pdf, &QPushButton::clicked, this, [this] {
        _format = Format::pdf;
        accept();
    });
}

}  // namespace lumbrisk
