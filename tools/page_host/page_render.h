#pragma once

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class QPainter;
class QPaintDevice;
class QPageSize;

namespace lumbrisk::page_host {

// An error that ends the run: its text goes to standard error and the exit
// code is not 0.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The named arguments of one run, "-Name value" pairs and switches, as the
// script host takes them (names ignore letter case).
class Arguments {
public:
    Arguments(const QStringList& arguments, const QStringList& switches);

    bool has(const QString& name) const;
    QString text(const QString& name, const QString& fallback = {}) const;
    QString required(const QString& name) const;
    double number(const QString& name, double fallback) const;
    bool isSet(const QString& switchName) const;

private:
    QMap<QString, QString> _values;  // lower-case name -> value
    QStringList _switches;           // lower-case names given
};

// Where pages go: the named printer, or a PDF or PNG file (tests). Sizes are
// in hundredths of an inch, as the scripts measure; the target converts.
class PageTarget {
public:
    virtual ~PageTarget() = default;

    // For a printer target: fails with "Printer not valid: " + name when the
    // printer is unknown.
    virtual void setPaper(const QPageSize* customSize) = 0;
    virtual QPainter& begin() = 0;
    virtual void newPage() = 0;
    virtual void finish() = 0;
    virtual QPaintDevice& device() = 0;
    // Device pixels per hundredth of an inch.
    virtual double unit() const = 0;
    // The paper, and the area the device can print, in device pixels with
    // the origin at the paper's top-left corner.
    virtual QRectF paperRect() const = 0;
    virtual QRectF printableRect() const = 0;
};

// The target of a run: `outputPath` ending in ".png" or ".pdf" writes files,
// an empty one prints on `printerName` under `jobName`.
std::unique_ptr<PageTarget> makeTarget(const QString& printerName, const QString& jobName,
                                       const QString& outputPath);

// Monospaced lines with an optional logo on the first page.
void printTextDocument(const Arguments& arguments);
// A positioned design document rendered as a bitmap at scale 4 and printed
// in slices the width of the paper.
void printDesignDocument(const Arguments& arguments);

// "#RRGGBB" as the design renderer reads colours.
QColor designColor(const QJsonValue& value);

// Registers metric-compatible stand-ins for the fonts the documents name.
void registerFontSubstitutes();

}  // namespace lumbrisk::page_host
