/*
 * Lays out a plain-text or a JSON design document on pages and sends them to a CUPS queue, a PDF
 * file or PNG files. Both print functions read their arguments and input first, then drive a page
 * target in a fixed order: choose the paper, begin, draw with a new page between pages, finish.
 * The targets hide where the pages go and give sizes in device pixels, with unit() as the pixels
 * in a hundredth of an inch, the measure used for margins and logo. A design is first drawn into
 * bitmap strips, which are then scaled onto the page. Failures are thrown as HostError, while
 * unusable design elements fall back to defaults or draw nothing.
 */
#include "page_render.h"

#include <cups/cups.h>

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace lumbrisk::page_host {
namespace {

// The design renderer draws at four pixels per design unit.
constexpr double kRenderScale = 4.0;
// Bitmaps are drawn in strips of at most this many rows, so a tall page
// never needs one huge bitmap.
constexpr int kStripRows = 2048;
// Beyond these a design is refused rather than allowed to exhaust memory.
constexpr double kMaxBitmapWidth = 20000.0;
// Can be far larger than the width limit because just one strip of rows is in memory at a time. At
// four pixels per unit this allows a design 1000000 units tall.
constexpr double kMaxBitmapHeight = 4000000.0;
// Thermal printers print 203 dots per inch; PNG pages use the same.
constexpr double kPngDotsPerInch = 203.0;

// designColor returns this for a colour that is empty or cannot be read.
const QColor kDefaultInk(17, 24, 32);  // #111820

// Whole numbers with halves to the even number.
double roundHalfEven(double value) {
    // Relies on the default floating-point rounding mode, which takes ties to the even neighbour:
    // 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(value);
}

// Turns a scalar into the text to draw or compare. Null, arrays, objects and absent members give
// the fallback.
QString jsonText(const QJsonValue& value, const QString& fallback) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers are written without a fraction or exponent, so 12.0 becomes "12". The
        // bound keeps the cast inside the range of qint64 and the digits exact; larger values take
        // the general format below.
        if (std::floor(number) == number && std::fabs(number) < 1e15) {
            return QString::number(static_cast<qint64>(number));
        }
        return QString::number(number, 'g', 15);
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return fallback;
}

// Lenient by design of its branches: numbers, numeric text such as " 12.5 " and booleans are
// accepted, the rest gives the fallback. The last line also turns infinite and NaN text into the
// fallback, so sizes computed from the result start from a finite number.
double jsonNumber(const QJsonValue& value, double fallback) {
    double number = fallback;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        const double parsed = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        number = ok ? parsed : fallback;
    } else if (value.isBool()) {
        number = value.toBool() ? 1.0 : 0.0;
    }
    return std::isfinite(number) ? number : fallback;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw HostError(
            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    }
    return file.readAll();
}

// Hands a finished PDF to the CUPS queue and checks that the scheduler took
// the job, so a refused job is never reported as printed.
void submitToCups(const QString& printerName, const QString& jobName, const QString& pdfPath,
                  const QSizeF& paperInches) {
    cups_option_t* options = nullptr;
    int count = 0;
    // A default QSizeF counts as empty, so a job on the printer's own paper carries no media
    // option. Paper of 2.28 by 4.57 inches gives "Custom.2.28x4.57in".
    if (!paperInches.isEmpty()) {
        const QByteArray media = QStringLiteral("Custom.%1x%2in")
                                     .arg(paperInches.width(), 0, 'f', 2)
                                     .arg(paperInches.height(), 0, 'f', 2)
                                     .toLatin1();
        count = cupsAddOption("media", media.constData(), count, &options);
    }
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printerName.toUtf8().constData(),
                                   QFile::encodeName(pdfPath).constData(),
                                   jobName.toUtf8().constData(), count, options);
    // Freed before the result is tested, so the options are released on the throwing path too.
    // CUPS returns job number 0 for a refused job.
    cupsFreeOptions(count, options);
    if (job <= 0) {
        throw HostError(QStringLiteral("Print job not accepted by %1: %2")
                            .arg(printerName, QString::fromUtf8(cupsLastErrorString()))
                            .toStdString());
    }
}

// Pages drawn by QPrinter: into the PDF file asked for, or into a PDF in a
// private folder that goes to the CUPS queue when the pages are done.
class PrinterTarget : public PageTarget {
public:
    // Uses up to two printers. _printer does the drawing and writes PDF in both cases; _device
    // exists just when no file path was given, and its presence later decides on hard margins and
    // on submitting the job.
    PrinterTarget(const QString& printerName, const QString& jobName, const QString& pdfPath)
        : _printerName(printerName), _jobName(jobName), _printer(QPrinter::HighResolution) {
        if (pdfPath.isEmpty()) {
            if (QPrinterInfo::printerInfo(printerName).isNull()) {
                throw HostError(("Printer not valid: " + printerName).toStdString());
            }
            _device = std::make_unique<QPrinter>(QPrinter::HighResolution);
            _device->setPrinterName(printerName);
            // Reading the name back makes sure that the questions about paper and margins go to
            // the printer asked for and not to another one.
            if (!_device->isValid() || _device->printerName() != printerName) {
                throw HostError(("Printer not valid: " + printerName).toStdString());
            }
            if (!_spool.isValid()) {
                throw HostError("Cannot create a print spool folder.");
            }
            // The folder belongs to this object and is removed with it, so the PDF stays in place
            // until finish has handed it over.
            _pdfPath = _spool.filePath(QStringLiteral("job.pdf"));
        } else {
            _pdfPath = pdfPath;
        }
        _printer.setOutputFormat(QPrinter::PdfFormat);
        _printer.setOutputFileName(_pdfPath);
        _printer.setDocName(jobName);
        _printer.setCreator(QStringLiteral("Lumbrisk"));
        // Puts the origin at the paper's edge instead of the printable area; the callers add their
        // own margins to paperRect and would otherwise shift the page twice.
        _printer.setFullPage(true);
    }

    void setPaper(const QPageSize* customSize) override {
        // Has to be called before begin, so that the first page already has this size. The size in
        // inches is recorded for custom paper alone, which is what makes submitToCups ask for it.
        // Without a device and a custom size, the PDF keeps QPrinter's default paper.
        if (customSize != nullptr) {
            _printer.setPageSize(*customSize);
            _paperInches = customSize->size(QPageSize::Inch);
            if (_device) {
                _device->setPageSize(*customSize);
            }
        } else if (_device) {
            // The printer's own default paper.
            _printer.setPageSize(_device->pageLayout().pageSize());
        }
        _printer.setPageOrientation(QPageLayout::Portrait);
        _printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    }

    QPainter& begin() override {
        if (!_painter.begin(&_printer)) {
            throw HostError("Unable to start the print document.");
        }
        return _painter;
    }
    void newPage() override {
        if (!_printer.newPage()) {
            throw HostError("Unable to start a new page.");
        }
    }
    void finish() override {
        // Ending the painter completes the PDF, so this must come before the file is submitted.
        if (!_painter.end()) {
            throw HostError("Unable to finish the print document.");
        }
        if (_device) {
            submitToCups(_printerName, _jobName, _pdfPath, _paperInches);
        }
    }
    QPaintDevice& device() override { return _printer; }
    // At a resolution of 1200 dots per inch this is 12 pixels per hundredth of an inch.
    double unit() const override { return _printer.resolution() / 100.0; }
    QRectF paperRect() const override {
        const QRectF paper = _printer.paperRect(QPrinter::DevicePixel);
        return QRectF(0, 0, paper.width(), paper.height());
    }
    QRectF printableRect() const override {
        const QRectF paper = paperRect();
        if (!_device) {
            return paper;  // a file has no hard margins
        }
        // Works on a copy, so changing its units leaves the device as it was. The margins come
        // from the real printer in points, 72 to the inch, and are converted to pixels of the PDF
        // printer: 18 points at 1200 dots per inch become 300 pixels.
        QPageLayout layout = _device->pageLayout();
        layout.setUnits(QPageLayout::Point);
        const QMarginsF hard = layout.minimumMargins();
        const double toPixels = _printer.resolution() / 72.0;
        return paper.adjusted(hard.left() * toPixels, hard.top() * toPixels,
                              -hard.right() * toPixels, -hard.bottom() * toPixels);
    }

private:
    QString _printerName;
    QString _jobName;
    QString _pdfPath;
    QSizeF _paperInches;
    QTemporaryDir _spool;
    std::unique_ptr<QPrinter> _device;  // the CUPS printer, asked for its paper and margins
    QPrinter _printer;
    // Declared after _printer and therefore destroyed before it, so a painter left active by an
    // exception still has its device when it ends.
    QPainter _painter;
};

// Pages as PNG files: the first at the given path, the next ones beside it
// with "-2", "-3", ... before the extension.
class PngTarget : public PageTarget {
public:
    explicit PngTarget(const QString& path) : _path(path) {}

    void setPaper(const QPageSize* customSize) override {
        // There is no printer to ask for a default, so A4 takes its place: 8.27 by 11.69 inches,
        // or 1679 by 2373 pixels.
        _paperInches = customSize != nullptr ? customSize->size(QPageSize::Inch)
                                             : QPageSize(QPageSize::A4).size(QPageSize::Inch);
    }
    QPainter& begin() override {
        _startImage();
        return _painter;
    }
    void newPage() override {
        // The painter must let go of the image before it is saved and replaced. The same painter
        // object is then begun on the new image, so the reference returned by begin stays usable.
        _painter.end();
        _save();
        _startImage();
    }
    void finish() override {
        _painter.end();
        _save();
    }
    QPaintDevice& device() override { return _image; }
    double unit() const override { return kPngDotsPerInch / 100.0; }
    QRectF paperRect() const override {
        return QRectF(0, 0, std::round(_paperInches.width() * kPngDotsPerInch),
                      std::round(_paperInches.height() * kPngDotsPerInch));
    }
    QRectF printableRect() const override { return paperRect(); }

private:
    void _startImage() {
        const QRectF paper = paperRect();
        _image = QImage(static_cast<int>(paper.width()), static_cast<int>(paper.height()),
                        QImage::Format_RGB32);
        if (_image.isNull()) {
            throw HostError("Page is too large for an image.");
        }
        // A new QImage has undefined contents, so the paper colour must be filled in.
        _image.fill(Qt::white);
        // 203 dots per inch are 7992 per metre. Set before the painter begins, because the image's
        // resolution decides how many pixels a font's point size takes.
        const int dotsPerMeter = static_cast<int>(std::round(kPngDotsPerInch / 0.0254));
        _image.setDotsPerMeterX(dotsPerMeter);
        _image.setDotsPerMeterY(dotsPerMeter);
        _painter.begin(&_image);
    }
    void _save() {
        // Counts saved pages, so the first keeps the given path. The second page of "bill.png"
        // goes to "bill-2.png" in the same folder.
        ++_page;
        QString path = _path;
        if (_page > 1) {
            const QFileInfo info(_path);
            path = info.dir().filePath(QStringLiteral("%1-%2.%3")
                                           .arg(info.completeBaseName())
                                           .arg(_page)
                                           .arg(info.suffix()));
        }
        if (!_image.save(path, "PNG")) {
            throw HostError(("Cannot write " + path).toStdString());
        }
    }

    QString _path;
    QSizeF _paperInches;
    QImage _image;
    // Declared after _image, so it is destroyed first and does not outlive the image it paints on.
    QPainter _painter;
    int _page = 0;
};

// Converts an element's place from design units to bitmap pixels. An absent width or height counts
// as one unit, 4 pixels, and zero or negative ones are raised to one pixel, so the rectangle is
// not empty.
QRectF designRect(const QJsonObject& element) {
    const double x = jsonNumber(element.value("x"), 0) * kRenderScale;
    const double y = jsonNumber(element.value("y"), 0) * kRenderScale;
    const double w = std::max(1.0, jsonNumber(element.value("w"), 1) * kRenderScale);
    const double h = std::max(1.0, jsonNumber(element.value("h"), 1) * kRenderScale);
    return QRectF(x, y, w, h);
}

// Holds the elements of one design and draws any band of its rows on request, so a page of any
// height can be made piece by piece. Elements are painted in array order, later ones over earlier
// ones.
class DesignPainter {
public:
    explicit DesignPainter(const QJsonArray& elements) {
        for (const QJsonValue& value : elements) {
            // Elements that are not objects draw nothing.
            if (value.isObject()) {
                _elements.push_back(value.toObject());
            }
        }
    }

    // Rows [top, top + rows) of the page bitmap.
    QImage strip(int width, int top, int rows) {
        QImage image(width, rows, QImage::Format_RGB32);
        if (image.isNull()) {
            throw HostError("Design page is too large to print.");
        }
        image.fill(Qt::white);
        // 96 dots per inch, rounded to 3780 per metre. _drawText reads the resolution back to turn
        // pixels into points, so text keeps its pixel size.
        const int dotsPerMeter = static_cast<int>(std::round(96.0 / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                               QPainter::TextAntialiasing);
        // Moves page row `top` to the strip's first row, so elements keep their page coordinates.
        // An element that crosses a strip border is drawn in both strips, and each shows its own
        // part.
        painter.translate(0, -top);
        const QRectF visible(0, top, width, rows);
        for (const QJsonObject& element : _elements) {
            const QRectF bounds = designRect(element);
            // A stroke spreads beyond the element's rectangle, so the test below is widened by it,
            // by at least 4 pixels. Without this, a thick line just above a strip would lose the
            // part that reaches into it.
            const double reach =
                std::max(4.0, jsonNumber(element.value("strokeWidth"), 1) * kRenderScale);
            if (!bounds.adjusted(-reach, -reach, reach, reach).intersects(visible)) {
                continue;
            }
            _draw(painter, element, bounds);
        }
        return image;
    }

private:
    void _draw(QPainter& painter, const QJsonObject& element, const QRectF& rect) {
        // An element without a type is text, and so is one with an unknown type, through the last
        // branch below.
        const QString type = jsonText(element.value("type"), QStringLiteral("text"));
        const double stroke =
            std::max(1.0, jsonNumber(element.value("strokeWidth"), 1) * kRenderScale);
        if (type == QLatin1String("line")) {
            QPen pen(designColor(element.value("color")));
            pen.setWidthF(stroke);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            // Drawn along the top edge of the rectangle, so lines are horizontal and the element's
            // height has no effect.
            painter.drawLine(QPointF(rect.left(), rect.top()),
                             QPointF(rect.left() + rect.width(), rect.top()));
        } else if (type == QLatin1String("box")) {
            QPen pen(designColor(element.value("borderColor")));
            pen.setWidthF(stroke);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect);
        } else if (type == QLatin1String("image")) {
            const QString path = jsonText(element.value("imagePath"), {});
            if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) {
                // An absent or missing image leaves its place blank instead of stopping the print.
                return;
            }
            // Kept between strips, so an image on a strip border is loaded once. A failed load is
            // kept as a null image and is not tried again.
            if (!_images.contains(path)) {
                _images.insert(path, QImage(path));
            }
            const QImage& image = _images[path];
            if (!image.isNull()) {
                // Fills the whole rectangle, so an image with other proportions is stretched.
                painter.drawImage(rect, image);
            }
        } else if (type == QLatin1String("qrcode")) {
            _drawQr(painter, element, rect);
        } else {
            _drawText(painter, element, rect);
        }
    }

    static void _drawQr(QPainter& painter, const QJsonObject& element, const QRectF& rect) {
        const int modules = static_cast<int>(jsonNumber(element.value("qrModuleCount"), 0));
        const int quiet = static_cast<int>(jsonNumber(element.value("qrQuietZone"), 4));
        const QJsonArray rows = element.value("qrModules").toArray();
        // Bounds the counts before they are used: the total stays between 1 and 3000, which rules
        // out a division by zero below.
        if (modules <= 0 || rows.isEmpty() || modules > 1000 || quiet < 0 || quiet > 1000) {
            return;
        }
        const int total = modules + 2 * quiet;
        // Whole pixels per module keep the squares equal. For 21 modules and a quiet zone of 4,
        // the total is 29; in 200 pixels each gets 6, the code is 174 wide, and 13 pixels are left
        // on either side.
        const double size =
            std::max(1.0, std::floor(std::min(rect.width(), rect.height()) / total));
        const double side = total * size;
        const double left = std::floor(rect.left() + (rect.width() - side) / 2.0);
        const double top = std::floor(rect.top() + (rect.height() - side) / 2.0);
        painter.save();
        // Smoothed edges would blur the borders between modules. The restore below turns the
        // smoothing on again for the elements that follow.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray row = rows.at(r).toArray();
            for (int c = 0; c < row.size(); ++c) {
                // Goes through jsonNumber, so true and the text "1" count as dark as well as the
                // number 1.
                if (jsonNumber(row.at(c), 0) == 1.0) {
                    painter.fillRect(
                        QRectF(left + (c + quiet) * size, top + (r + quiet) * size, size, size),
                        Qt::black);
                }
            }
        }
        painter.restore();
    }

    static void _drawText(QPainter& painter, const QJsonObject& element, const QRectF& rect) {
        const QJsonValue background = element.value("backgroundColor");
        // The test is needed because designColor returns the dark default ink for an empty value,
        // which would put a dark box behind the text.
        if (!jsonText(background, {}).trimmed().isEmpty()) {
            painter.fillRect(rect, designColor(background));
        }
        const bool courier = element.value("fontFamily").toString() == QLatin1String("Courier New");
        QFont font(courier ? QStringLiteral("Courier New") : QStringLiteral("Arial"));
        font.setStyleHint(courier ? QFont::Monospace : QFont::SansSerif);
        // Only a JSON true makes the text bold; the text "true" or the number 1 does not.
        font.setBold(element.value("bold").isBool() && element.value("bold").toBool());
        const double pixels =
            std::max(8.0, jsonNumber(element.value("fontSize"), 10) * kRenderScale);
        // Converts the wanted pixel height to points at the strip's resolution: font size 10 is 40
        // pixels, which at 96 dots per inch is 30 points.
        font.setPointSizeF(pixels * 72.0 / painter.device()->logicalDpiY());
        const QString align = jsonText(element.value("align"), {});
        Qt::Alignment horizontal = Qt::AlignLeft;
        if (align == QLatin1String("center")) {
            horizontal = Qt::AlignHCenter;
        } else if (align == QLatin1String("right")) {
            horizontal = Qt::AlignRight;
        }
        QTextOption option(horizontal | Qt::AlignTop);
        // Breaks between words where it can and inside a word that is wider than the rectangle.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter.save();
        // Text that needs more lines than the rectangle holds is cut at its edge. The restore
        // removes the clip, which would otherwise hide the next elements.
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setFont(font);
        painter.setPen(designColor(element.value("color")));
        painter.drawText(rect, jsonText(element.value("text"), {}), option);
        painter.restore();
    }

    std::vector<QJsonObject> _elements;
    QHash<QString, QImage> _images;
};

}  // namespace

// Sorts the command line into switches, which stand alone, and names that take the next argument
// as their value. Names are stored in lower case, and the lookups lower theirs too, so case does
// not matter.
Arguments::Arguments(const QStringList& arguments, const QStringList& switches) {
    QStringList known;
    for (const QString& name : switches) {
        known << name.toLower();
    }
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!argument.startsWith('-') || argument.size() < 2) {
            throw HostError(("Unexpected argument: " + argument).toStdString());
        }
        const QString name = argument.mid(1).toLower();
        if (known.contains(name)) {
            _switches << name;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            throw HostError(("Missing value for " + argument).toStdString());
        }
        // The value is taken as it stands, even with a leading dash, so "-MarginLeft -5" is read
        // as a name and its value. Advancing the index here keeps the value from being parsed as a
        // name.
        _values.insert(name, arguments.at(++i));
    }
}

bool Arguments::has(const QString& name) const {
    return _values.contains(name.toLower());
}

QString Arguments::text(const QString& name, const QString& fallback) const {
    return _values.value(name.toLower(), fallback);
}

QString Arguments::required(const QString& name) const {
    const QString value = text(name);
    // An argument given with an empty value counts as missing.
    if (value.isEmpty()) {
        throw HostError(("Missing argument -" + name).toStdString());
    }
    return value;
}

// The fallback is for an absent argument alone. One that is present but not a finite number stops
// the run, unlike jsonNumber, which falls back silently.
double Arguments::number(const QString& name, double fallback) const {
    if (!has(name)) {
        return fallback;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(text(name).trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        throw HostError(("Argument -" + name + " is not a number.").toStdString());
    }
    return value;
}

bool Arguments::isSet(const QString& switchName) const {
    return _switches.contains(switchName.toLower());
}

// Chooses the target by the file extension in any case. An empty path means the CUPS queue; a PNG
// target does not use the printer or job name.
std::unique_ptr<PageTarget> makeTarget(const QString& printerName, const QString& jobName,
                                       const QString& outputPath) {
    if (outputPath.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        return std::make_unique<PngTarget>(outputPath);
    }
    if (!outputPath.isEmpty() && !outputPath.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        throw HostError("The output file must end in .pdf or .png.");
    }
    return std::make_unique<PrinterTarget>(printerName, jobName, outputPath);
}

QColor designColor(const QJsonValue& value) {
    const QString text = jsonText(value, {}).trimmed();
    if (text.isEmpty()) {
        return kDefaultInk;
    }
    QString hex = text;
    while (hex.startsWith('#')) {
        hex.remove(0, 1);
    }
    // Any length other than six digits, such as the short form "#fff", becomes the default ink.
    // "#ff0000" passes and gives 255, 0, 0.
    if (hex.size() != 6) {
        hex = QStringLiteral("111820");
    }
    bool okRed = false;
    bool okGreen = false;
    bool okBlue = false;
    const int red = hex.mid(0, 2).toInt(&okRed, 16);
    const int green = hex.mid(2, 2).toInt(&okGreen, 16);
    const int blue = hex.mid(4, 2).toInt(&okBlue, 16);
    if (!okRed || !okGreen || !okBlue) {
        return kDefaultInk;
    }
    return QColor(red, green, blue);
}

// Qt turns to these names, in the order listed, when the named family is not installed.
void registerFontSubstitutes() {
    // Debian's metric-compatible families stand in for the Windows fonts the
    // documents name, so text keeps its width and wraps where it would there.
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                                QStringLiteral("DejaVu Sans Mono")});
    QFont::insertSubstitutions(QStringLiteral("Consolas"), {QStringLiteral("Liberation Mono"),
                                                            QStringLiteral("DejaVu Sans Mono")});
}

void printTextDocument(const Arguments& arguments) {
    const QString printerName = arguments.required(QStringLiteral("PrinterName"));
    const QString inputPath = arguments.required(QStringLiteral("InputPath"));
    const QString jobName = arguments.required(QStringLiteral("JobName"));
    const double fontSize = arguments.number(QStringLiteral("FontSize"), 9);
    // Margins are hundredths of an inch: the default 12 is 0.12 inch, and values are held between
    // 0 and 0.8 inch.
    const auto margin = [&](const char* name) {
        return std::clamp(arguments.number(QString::fromLatin1(name), 12), 0.0, 80.0);
    };
    const double marginLeft = margin("MarginLeft");
    const double marginRight = margin("MarginRight");
    const double marginTop = margin("MarginTop");
    const double marginBottom = margin("MarginBottom");
    const QString logoPath = arguments.text(QStringLiteral("LogoPath"));
    const double logoWidth = arguments.number(QStringLiteral("LogoWidth"), 160);

    const QString text = QString::fromUtf8(readFile(inputPath));
    // Accepts both kinds of line ending. The split gives at least one line, so an empty file still
    // prints one blank page, and a newline at the end adds an empty last line.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));

    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(std::max(7.0, std::min(16.0, fontSize)));

    QImage logo;
    if (!logoPath.trimmed().isEmpty() && QFileInfo(logoPath).isFile()) {
        logo.load(logoPath);  // a logo that cannot be read is left out
    }

    // Made after the arguments and the input file are read, so a mistake in them stops the run
    // before a document is begun.
    auto target = makeTarget(printerName, jobName, arguments.text(QStringLiteral("OutputPath")));
    target->setPaper(nullptr);
    QPainter& painter = target->begin();
    const double unit = target->unit();
    const QRectF paper = target->paperRect();
    const double left = paper.left() + marginLeft * unit;
    const double right = paper.right() - marginRight * unit;
    const double top = paper.top() + marginTop * unit;
    const double bottom = paper.bottom() - marginBottom * unit;
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Measured for the target's device, because line spacing in pixels depends on its resolution.
    // This must follow begin, which is where the PNG target creates the image it returns as
    // device.
    const double lineHeight = QFontMetricsF(font, &target->device()).lineSpacing();

    bool logoDone = logo.isNull();
    qsizetype next = 0;
    while (true) {
        double y = top;
        if (!logoDone) {
            // The wanted width is held between 40 and 420 units and then to the space between the
            // margins, which wins on narrow paper.
            const double width =
                std::min(std::max(40.0, std::min(420.0, logoWidth)), (right - left) / unit);
            // Keeps the logo's proportions: at 160 units wide, an image of 300 by 150 pixels
            // becomes 80 high.
            const double height = roundHalfEven(width * logo.height() / logo.width());
            if (height > 0 && y + height * unit <= bottom) {
                const QRectF place(left + ((right - left) - width * unit) / 2.0, y, width * unit,
                                   height * unit);
                painter.save();
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(place, logo);
                painter.restore();
                y += (height + 8) * unit;
            }
            // Set whether or not the logo fitted, so it appears on the first page or is left out,
            // and later pages start with text.
            logoDone = true;
        }
        int drawn = 0;
        while (next < lines.size()) {
            // A page that cannot hold one line still takes one, so the run ends.
            if (y + lineHeight > bottom && drawn > 0) {
                break;
            }
            // There is no wrapping: a line wider than the page runs on past the right margin,
            // since clipping is turned off.
            painter.drawText(QRectF(left, y, std::max(1.0, right - left), lineHeight),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, lines.at(next));
            y += lineHeight;
            ++next;
            ++drawn;
        }
        // Tested before a new page is started, so text that ends exactly at the bottom does not
        // add a blank page.
        if (next >= lines.size()) {
            break;
        }
        target->newPage();
    }
    target->finish();
}

void printDesignDocument(const Arguments& arguments) {
    const QString printerName = arguments.required(QStringLiteral("PrinterName"));
    const QString designPath = arguments.required(QStringLiteral("DesignPath"));
    const QString jobName = arguments.required(QStringLiteral("JobName"));
    const QString paperSize = arguments.text(QStringLiteral("PaperSize"), QStringLiteral("58mm"));
    const auto margin = [&](const char* name) {
        return std::clamp(arguments.number(QString::fromLatin1(name), 8), 0.0, 80.0);
    };
    const double marginLeft = margin("MarginLeft");
    const double marginRight = margin("MarginRight");
    const double marginTop = margin("MarginTop");
    const double marginBottom = margin("MarginBottom");
    const bool fitPrintableArea = arguments.isSet(QStringLiteral("FitPrintableArea"));

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(readFile(designPath), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        throw HostError("The design file is not a JSON object.");
    }
    const QJsonObject design = document.object();
    // An absent or tiny size is raised to 100 units, which also keeps the width from being zero in
    // the division for the paper height.
    const double pageWidth = std::max(100.0, jsonNumber(design.value("pageWidth"), 0));
    const double pageHeight = std::max(100.0, jsonNumber(design.value("pageHeight"), 0));
    const double bitmapWidth = std::max(400.0, std::ceil(pageWidth * kRenderScale));
    const double bitmapHeight = std::max(400.0, std::ceil(pageHeight * kRenderScale));
    // Checked while the sizes are still doubles, before they are converted to int for the strips.
    if (bitmapWidth > kMaxBitmapWidth || bitmapHeight > kMaxBitmapHeight) {
        throw HostError("Design page is too large to print.");
    }
    DesignPainter renderer(design.value("elements").toArray());

    // Any value other than exactly "80mm" means 58 mm paper.
    const double widthMm = paperSize == QLatin1String("80mm") ? 80.0 : 58.0;
    // The paper is as long as the design's proportions ask: 300 by 600 units on 58 mm give 116 mm.
    // In hundredths of an inch below, that is 228 by 457; the minimum of 400 there makes the
    // shortest paper four inches long.
    const double heightMm = std::max(40.0, std::min(2000.0, pageHeight / pageWidth * widthMm));
    const double paperWidth = std::max(200.0, roundHalfEven(widthMm / 25.4 * 100.0));
    const double paperHeight = std::max(400.0, roundHalfEven(heightMm / 25.4 * 100.0));
    // ExactMatch keeps Qt from replacing the size with a standard one that is close to it.
    const QPageSize size(QSizeF(paperWidth / 100.0, paperHeight / 100.0), QPageSize::Inch,
                         QStringLiteral("LumbriskReceipt"), QPageSize::ExactMatch);

    auto target = makeTarget(printerName, jobName, arguments.text(QStringLiteral("OutputPath")));
    target->setPaper(&size);
    const double unit = target->unit();
    const QRectF paper = target->paperRect();
    QRectF area(paper.left() + marginLeft * unit, paper.top() + marginTop * unit,
                paper.width() - (marginLeft + marginRight) * unit,
                paper.height() - (marginTop + marginBottom) * unit);
    if (fitPrintableArea) {
        // Intersecting changes only the sides where the hard margin is wider than the chosen one.
        area = area.intersected(target->printableRect());
        if (area.width() <= 0 || area.height() <= 0) {
            throw HostError("Printer reports no usable printable area.");
        }
    }
    // Device pixels per bitmap pixel, taken from the width so the design fills the space between
    // the margins; the height follows and decides the page breaks.
    double scale = area.width() / bitmapWidth;
    if (!(scale > 0)) {
        scale = 1.0;
    }
    const int totalRows = static_cast<int>(bitmapHeight);
    const int width = static_cast<int>(bitmapWidth);
    // Rounded down so that a row is not split between pages. In a PNG of 228 by 457 hundredths
    // with default margins, a design of 300 by 600 units has scale 0.359 and 2496 rows fit, so its
    // 2400 rows take one page.
    const double rowsPerPage = std::floor(area.height() / scale);

    QPainter& painter = target->begin();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    int top = 0;
    while (top < totalRows) {
        const int left = totalRows - top;
        // When not even one row fits, the rest goes on this page, because advancing by zero rows
        // would keep the loop from ending.
        const int rows =
            rowsPerPage < 1 ? left : static_cast<int>(std::min<double>(rowsPerPage, left));
        if (top > 0) {
            target->newPage();
        }
        // Splits the page's rows into strips: 2400 rows are drawn as 2048 and then 352. Each is
        // placed by the rows already done times the scale, so the strips join without a gap.
        for (int done = 0; done < rows; done += kStripRows) {
            const int count = std::min(kStripRows, rows - done);
            const QImage strip = renderer.strip(width, top + done, count);
            painter.drawImage(
                QRectF(area.left(), area.top() + done * scale, area.width(), count * scale), strip);
        }
        top += rows;
    }
    target->finish();
}

}  // namespace lumbrisk::page_host
