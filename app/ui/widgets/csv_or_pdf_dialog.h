#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QString;

namespace lumbrisk {

// The file format of an export: a heading, a line of text, then Cancel, CSV
// and PDF (the primary). The pages each keep their own heading and text.
class CsvOrPdfDialog : public QDialog {
    Q_OBJECT
public:
    enum class Format { csv, pdf };

    CsvOrPdfDialog(QLabel* heading, const QString& text, QWidget* parent = nullptr);
    // Empty when cancelled or not yet answered.
    const std::optional<Format>& format() const { return _format; }

private:
    std::optional<Format> _format;
};

}  // namespace lumbrisk
