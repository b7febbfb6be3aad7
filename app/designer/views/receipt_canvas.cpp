/*
 * Draws the receipt design as a sheet of paper and turns mouse gestures on it into signals.
 * `setContent` derives everything kept here from the designer state: the preview document to
 * paint, the scale from page units to screen points, and one frame per element for hit testing and
 * selection. The mouse handlers change no design data; they emit select, move and resize requests
 * in page units, and the owner edits the state and calls `setContent` again. Element boxes are
 * measured from the paper's corner, while mouse points and frames on screen include `kMargin`.
 */
#include "designer/views/receipt_canvas.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "designer/core/print_template_designer_state.h"
#include "printing/core/billing_print_design_template.h"
#include "printing/service/windows_print_service.h"
#include "store/records/billing_json.h"
#include "ui/base/qt_text.h"

namespace lumbrisk {
namespace {

// The paper is drawn as it prints, so its colours are the receipt's own
// rather than the theme's: white paper, the default ink, and the designer's
// teal for selection.
const QColor kPaper(0xFF, 0xFF, 0xFF);
// The same value as the "#111820" fallback in `colorOf`; the two should change together.
const QColor kInk(0x11, 0x18, 0x20);
const QColor kGrid(0xE2, 0xE8, 0xF0);
const QColor kSelection(0x0F, 0x76, 0x6E);
const QColor kQrFrame(0x47, 0x55, 0x69);
const QColor kImageIcon(0x64, 0x74, 0x8B);
const QColor kTableFill(0xF8, 0xFA, 0xFC);
const QColor kTableBorder(0x94, 0xA3, 0xB8);
const QColor kRowRule(0xCB, 0xD5, 0xE1);

// Handle sizes in widget units, not multiplied by `_scale`, so the grab areas stay equally large
// at any scale.
constexpr double kHandle = 14;
constexpr double kCorner = 16;

std::string textOf(const Json& element, const char* key, const char* fallback = "") {
    return BillingJson::textOr(jsonField(element, key), fallback);
}

// Anything that is not a JSON number counts as 0, even a string such as "12". Callers therefore
// put a floor under the result, as with a stroke width of at least 1.
double numberOf(const Json& element, const char* key) {
    const Json& value = jsonField(element, key);
    return value.is_number() ? value.get<double>() : 0.0;
}

QColor colorOf(const Json& element, const char* key) {
    return QColor::fromRgb(DesignerCanvasGeometry::_parseColor(textOf(element, key, "#111820")));
}

// QFont takes whole pixel sizes above zero only, so 9.6 becomes 10 and 0.3 becomes 1.
QFont arial(double pixelSize, int weight) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// An empty or unknown value falls back to left.
Qt::Alignment horizontal(const std::string& align) {
    if (align == "center") {
        return Qt::AlignHCenter;
    }
    if (align == "right") {
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

// Small text stops shrinking at 6 pixels: a font size of 9 at scale 0.5 gives 4.5 and is shown at
// 6, so it may wrap earlier than its scaled size would.
QFont textFont(const Json& element, double scale) {
    const double size = std::max(6.0, numberOf(element, "fontSize") * scale);
    const bool bold = BillingJson::trueOnlyWhenTrue(jsonField(element, "bold"));
    return arial(size, bold ? 900 : 600);
}

// Wraps `text` to the box width and returns the lines that fit its height, the last one shortened
// when text is left over. The layout only supplies the break positions; each line gets its own
// rectangle, stacked by the font's height from the top of the box.
std::vector<ReceiptCanvas::ShownLine> textLines(const QFont& font, const QRectF& box,
                                                const QString& text) {
    const QFontMetricsF metrics(font);
    const double height = metrics.height();
    // Whole lines only: a box 40 high with lines of 15 has room for 2. A box lower than one line
    // still gets one.
    const int room = std::max(1, static_cast<int>(std::floor(box.height() / height)));
    QString laid = text;
    // QTextLayout breaks at the line separator but not at a newline. One character replaces one,
    // so positions stay the same.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    // An end mark, so that line `i` spans `starts[i]` to `starts[i + 1]` for the last line too. It
    // is why `count` is one less than the size.
    starts.push_back(static_cast<int>(laid.size()));

    std::vector<ReceiptCanvas::ShownLine> lines;
    const int count = static_cast<int>(starts.size()) - 1;
    for (int i = 0; i < std::min(count, room); ++i) {
        const QRectF rect(box.left(), box.top() + i * height, box.width(), height);
        if (i + 1 == room && count > room) {
            const QString rest = laid.mid(starts[i]).simplified();
            lines.push_back({rect, metrics.elidedText(rest, Qt::ElideRight, box.width())});
            break;
        }
        lines.push_back({rect, laid.mid(starts[i], starts[i + 1] - starts[i]).trimmed()});
    }
    return lines;
}

}  // namespace

ReceiptCanvas::ReceiptCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("designerCanvas"));
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change over the handles.
    setMouseTracking(true);
}

// Also runs in the middle of a drag, since each step edits the state. It leaves `_drag`, `_dragId`
// and `_lastPoint` alone so that the drag carries on. The preview comes first: the scale needs its
// page width, and the height needs the scale.
void ReceiptCanvas::setContent(const PrintTemplateDesignerState& state) {
    const std::string paper = state.options().paperSize;
    _preview = DesignerPreview::_buildPreviewDocument(state.templateMap(), state._previewMode());
    _scale = DesignerCanvasGeometry::scale(paper, _preview.pageWidth);
    _pageWidthPoints = DesignerCanvasGeometry::displayWidth(paper);
    _pageHeightPoints = _preview.pageHeight * _scale;

    _frames.clear();
    // Frames come from the design's own elements, not from the preview's. An element without a
    // frame cannot be picked or dragged here.
    for (const auto& element : state._elements()) {
        if (!state.hasFrame(element)) {
            continue;
        }
        const std::string id = textOf(element, "id");
        _frames.push_back({id, DesignerCanvasGeometry::placement(element, _scale),
                           state.selectedId() && *state.selectedId() == id});
    }
    // Rounded up so that a fractional page is not cut off at the right or bottom, with the margin
    // on both sides.
    setFixedSize(static_cast<int>(std::ceil(_pageWidthPoints)) + 2 * kMargin,
                 static_cast<int>(std::ceil(_pageHeightPoints)) + 2 * kMargin);
    update();
}

// Turns paper coordinates into widget coordinates by adding the margin.
QRectF ReceiptCanvas::_pageRect(const CanvasRect& r) const {
    return {kMargin + r.left, kMargin + r.top, r.width, r.height};
}

// Handles lie inside the right and bottom edges. For a box of 100 by 40 at the origin, Width
// covers x 86 to 100 and y 13 to 27, Height x 43 to 57 and y 26 to 40, and the corner x 84 to 100
// and y 24 to 40. The other drag kinds get an empty rectangle, which contains no point.
QRectF ReceiptCanvas::_handleRect(const Frame& frame, Drag handle) const {
    const QRectF box = _pageRect(frame.rect);
    switch (handle) {
        case Drag::Width:
            return {box.right() - kHandle, box.center().y() - kHandle / 2, kHandle, kHandle};
        case Drag::Height:
            return {box.center().x() - kHandle / 2, box.bottom() - kHandle, kHandle, kHandle};
        case Drag::Both:
            return {box.right() - kCorner, box.bottom() - kCorner, kCorner, kCorner};
        default:
            return {};
    }
}

std::optional<std::pair<std::size_t, ReceiptCanvas::Drag>> ReceiptCanvas::_hit(
    const QPointF& point) const {
    // Searches from the last frame to the first, so a later element wins where two overlap, even
    // over the handles of a selected one beneath it.
    for (std::size_t i = _frames.size(); i-- > 0;) {
        const Frame& frame = _frames[i];
        if (frame.selected) {
            // The corner goes first because it can overlap the side handles, and the handles go
            // before the body because they lie inside it.
            for (const Drag handle : {Drag::Both, Drag::Width, Drag::Height}) {
                if (_handleRect(frame, handle).contains(point)) {
                    return std::pair{i, handle};
                }
            }
        }
        if (_pageRect(frame.rect).contains(point)) {
            return std::pair{i, Drag::Move};
        }
    }
    return std::nullopt;
}

void ReceiptCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const auto hit = _hit(event->position());
    // A press beside every element leaves the selection as it is.
    if (!hit) {
        return;
    }
    // The drag is recorded before the signal, since selecting rebuilds `_frames` and makes the
    // index in `hit` stale. From here on the element is known by its id. One press both selects an
    // element and starts to move it.
    _drag = hit->second;
    _dragId = qtext(_frames[hit->first].id);
    _lastPoint = event->position();
    emit selectRequested(_dragId);
}

void ReceiptCanvas::mouseMoveEvent(QMouseEvent* event) {
    // Hovering only picks the cursor. The button test also covers a drag whose release did not
    // arrive here.
    if (_drag == Drag::None || !(event->buttons() & Qt::LeftButton)) {
        const auto hit = _hit(event->position());
        const Drag part = hit ? hit->second : Drag::None;
        if (part == Drag::Width) {
            setCursor(Qt::SizeHorCursor);
        } else if (part == Drag::Height) {
            setCursor(Qt::SizeVerCursor);
        } else if (part == Drag::Both) {
            setCursor(Qt::SizeFDiagCursor);
        } else {
            unsetCursor();
        }
        return;
    }
    // Screen distance becomes page units: 10 points at scale 2 is a step of 5. As `_lastPoint`
    // moves along, each signal carries only the newest step, not the distance from the press.
    const QPointF delta = (event->position() - _lastPoint) / _scale;
    _lastPoint = event->position();
    // Copies: a receiver may rebuild this canvas while the signal runs.
    const QString id = _dragId;
    switch (_drag) {
        case Drag::Move:
            emit moveRequested(id, delta.x(), delta.y());
            break;
        case Drag::Width:
            emit resizeRequested(id, delta.x(), delta.y(), true, false);
            break;
        case Drag::Height:
            emit resizeRequested(id, delta.x(), delta.y(), false, true);
            break;
        case Drag::Both:
            emit resizeRequested(id, delta.x(), delta.y(), true, true);
            break;
        case Drag::None:
            break;
    }
}

void ReceiptCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _drag = Drag::None;
    }
}

void ReceiptCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF page(kMargin, kMargin, _pageWidthPoints, _pageHeightPoints);

    // A soft shadow 8 points down, then the paper with its border.
    for (int i = 0; i < 6; ++i) {
        // Six rectangles, each one point larger on every side than the one before, with alpha
        // falling from 8 to 3. They overlap, so the shade is strongest near the paper and fades
        // outwards.
        QColor shade(0, 0, 0, 8 - i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(page.adjusted(-i, 8 - i, i, 8 + i), 2 + i, 2 + i);
    }
    painter.setBrush(kPaper);
    painter.setPen(QPen(kInk, 1.5));
    painter.drawRect(page);

    painter.save();
    // Grid and elements are drawn from the paper's corner. This has to be undone before the
    // frames, because `_pageRect` adds the margin itself and it would count twice.
    painter.translate(page.topLeft());
    painter.setPen(QPen(kGrid, 1));
    for (const double x : DesignerCanvasGeometry::gridLines(_pageWidthPoints, _scale)) {
        painter.drawLine(QPointF(x, 0), QPointF(x, _pageHeightPoints));
    }
    for (const double y : DesignerCanvasGeometry::gridLines(_pageHeightPoints, _scale)) {
        painter.drawLine(QPointF(0, y), QPointF(_pageWidthPoints, y));
    }
    for (const auto& element : _preview.elements) {
        _paintElement(painter, element);
    }
    painter.restore();

    // Drawn after all elements, so the outline shows even when another element covers the selected
    // one.
    for (const auto& frame : _frames) {
        if (!frame.selected) {
            continue;
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kSelection, 2));
        painter.drawRect(_pageRect(frame.rect));
        // The corner is painted last and so lies on top where handles overlap, matching the order
        // in which `_hit` tests them.
        for (const Drag handle : {Drag::Width, Drag::Height, Drag::Both}) {
            const QRectF r = _handleRect(frame, handle);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 50));
            painter.drawEllipse(r.translated(0, 2));
            painter.setBrush(kSelection);
            painter.setPen(QPen(Qt::white, 1.5));
            if (handle == Drag::Both) {
                painter.drawRoundedRect(r, 4, 4);
            } else {
                painter.drawEllipse(r);
            }
        }
    }
}

// Expects the painter's origin at the paper's corner. The save and restore keep each element's
// pen, font, clip and render hints from reaching the next. An element with no type, or one that no
// branch knows, is drawn as text.
void ReceiptCanvas::_paintElement(QPainter& painter, const Json& element) const {
    const std::string type = textOf(element, "type", "text");
    const CanvasRect placed = DesignerCanvasGeometry::placement(element, _scale);
    const QRectF box(placed.left, placed.top, placed.width, placed.height);
    const QColor color = colorOf(element, "color");
    painter.save();
    if (type == "line") {
        // The line runs through the middle of its box, and the box height does not affect its
        // thickness. A stroke of 0.3 at scale 2 would be 0.6 and is drawn as 1.
        const double thickness = std::max(1.0, numberOf(element, "strokeWidth") * _scale);
        painter.fillRect(
            QRectF(box.left(), box.center().y() - thickness / 2, box.width(), thickness), color);
    } else if (type == "box") {
        const double stroke = std::max(1.0, numberOf(element, "strokeWidth") * _scale);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colorOf(element, "borderColor"), stroke));
        // A pen is centred on its path, so the rectangle is drawn in by half the stroke: with a
        // stroke of 4 it is inset by 2, and the border's outer edge meets the box.
        painter.drawRect(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    } else if (type == "image") {
        _paintImage(painter, textOf(element, "imagePath"), box);
    } else if (type == "qrcode") {
        _paintQr(painter, textOf(element, "text"), box);
    } else if (type == "billItemsArea") {
        QColor tint = kSelection;
        tint.setAlphaF(0.08);
        painter.fillRect(box, tint);
        painter.setPen(QPen(kSelection, 1));
        painter.drawRect(box);
        painter.setFont(arial(10, 800));
        painter.drawText(box.adjusted(6, 6, -6, -6), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Bill items area\nPut repeat-mode elements here"));
    } else if (BillingPrintDesignTemplate::isTableType(Json(type))) {
        _paintTable(painter, element, box);
    } else {
        // At least one line is laid out even in a box lower than the line, so the clip cuts what
        // sticks out.
        painter.setClipRect(box);
        painter.setFont(textFont(element, _scale));
        painter.setPen(color);
        const Qt::Alignment align = horizontal(textOf(element, "align")) | Qt::AlignTop;
        for (const ShownLine& line : shownLines(element)) {
            painter.drawText(line.rect, align, line.text);
        }
    }
    painter.restore();
}

// Painting goes through this too, so the lines returned are the ones drawn. Their rectangles are
// in paper coordinates, without the margin.
std::vector<ReceiptCanvas::ShownLine> ReceiptCanvas::shownLines(const Json& element) const {
    const CanvasRect placed = DesignerCanvasGeometry::placement(element, _scale);
    return textLines(textFont(element, _scale),
                     QRectF(placed.left, placed.top, placed.width, placed.height),
                     qtext(textOf(element, "text")));
}

// Draws a header and sample rows chosen by the table type. The metrics are given the box height
// and the number of samples, and decide how many body rows are shown.
void ReceiptCanvas::_paintTable(QPainter& painter, const Json& element, const QRectF& box) const {
    const Json columns = BillingPrintDesignTemplate::tableColumnsForElement(element);
    const auto rows = DesignerPreview::_sampleRowsForTableType(textOf(element, "type"));
    const TablePreviewMetrics m = DesignerCanvasGeometry::tableMetrics(
        numberOf(element, "fontSize"), numberOf(element, "rowHeight"), _scale, box.height(),
        rows.size());
    const QColor color = colorOf(element, "color");

    painter.setPen(QPen(kTableBorder, 1));
    painter.setBrush(kTableFill);
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    const QRectF inner = box.adjusted(1 + m.outerPadding, 1 + m.outerPadding, -1 - m.outerPadding,
                                      -1 - m.outerPadding);
    // A box with no space inside its border and padding shows only the empty frame.
    if (inner.width() <= 0 || inner.height() <= 0) {
        return;
    }
    painter.setClipRect(inner);

    const auto weights = DesignerCanvasGeometry::columnWeights(columns);
    std::int64_t total = 0;
    for (const auto w : weights) {
        total += w;
    }
    // `cells` is null for the header, which takes its texts from the column labels. A row with
    // fewer cells than columns leaves the rest blank. `weights` and `columns` share one index, so
    // there must be one weight per column.
    const auto drawRow = [&](double top, const std::vector<std::string>* cells, bool header) {
        const QRectF row(inner.left(), top, inner.width(), m.rowHeight);
        painter.fillRect(row, header ? kGrid : kPaper);
        painter.setPen(QPen(kRowRule, header ? 1.1 : 0.8));
        painter.drawLine(row.bottomLeft(), row.bottomRight());
        painter.setFont(arial(header ? m.headerFont : m.bodyFont, header ? 800 : 500));
        double left = row.left();
        for (std::size_t c = 0; c < weights.size(); ++c) {
            // Columns share the width by weight: 2, 1 and 1 over 200 give 100, 50 and 50. The cast
            // keeps the division from being a whole-number one.
            const double width = row.width() * static_cast<double>(weights[c]) / total;
            const QRectF cell(left, top, width, m.rowHeight);
            if (c + 1 < weights.size()) {
                painter.setPen(QPen(kGrid, 1));
                painter.drawLine(cell.topRight(), cell.bottomRight());
            }
            std::string text;
            if (header) {
                text = textOf(columns[c], "label");
            } else if (cells != nullptr && c < cells->size()) {
                text = (*cells)[c];
            }
            const QRectF textBox =
                cell.adjusted(m.cellPaddingX, m.cellPaddingY, -m.cellPaddingX, -m.cellPaddingY);
            // Measured with the painter's current font, so the row's `setFont` has to come first.
            const QString shown = painter.fontMetrics().elidedText(
                qtext(text), Qt::ElideRight, static_cast<int>(textBox.width()));
            // Set again for each cell, because the column rule above changes the pen.
            painter.setPen(color);
            painter.drawText(textBox, horizontal(textOf(columns[c], "align")) | Qt::AlignVCenter,
                             shown);
            left += width;
        }
    };
    double top = inner.top();
    drawRow(top, nullptr, true);
    // `rows` is indexed directly, so `bodyRows` must not exceed the row count passed to
    // `tableMetrics`.
    for (std::size_t r = 0; r < m.bodyRows; ++r) {
        top += m.rowHeight;
        drawRow(top, &rows[r], false);
    }
}

void ReceiptCanvas::_paintQr(QPainter& painter, const std::string& text, const QRectF& box) const {
    painter.fillRect(box, kPaper);
    painter.setPen(QPen(kQrFrame, std::max(1.0, _scale)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);

    const QString data = qtext(DesignerCanvasGeometry::qrPreviewData(text));
    // Modules are kept by their text, since a drag repaints the canvas at every step and would
    // encode the same code again each time. A failure is kept as an empty list and is not tried
    // again.
    auto cached = _qrCache.find(data);
    if (cached == _qrCache.end()) {
        std::vector<std::vector<bool>> modules;
        try {
            const Json payload = WindowsPrintService::_buildQrDesignerPayload(utf8(data));
            for (const auto& row : payload["qrModules"]) {
                std::vector<bool> dark;
                for (const auto& cell : row) {
                    dark.push_back(cell.get<std::int64_t>() != 0);
                }
                modules.push_back(std::move(dark));
            }
        } catch (const std::exception&) {
            modules.clear();  // no QR version holds the data
        }
        cached = _qrCache.insert(data, std::move(modules));
    }
    const auto& modules = *cached;
    // Text that cannot be encoded shows a second frame inside the first instead of a code.
    if (modules.empty()) {
        painter.setPen(QPen(kQrFrame, 1.5));
        painter.drawRect(box.adjusted(0.75, 0.75, -0.75, -0.75));
        return;
    }
    const int n = static_cast<int>(modules.size());
    const QrPreviewLayout layout = DesignerCanvasGeometry::qrLayout(box.width(), box.height(), n);
    // With smoothing on, modules that end between pixels would show faint seams. The caller's
    // `restore` turns it back on.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            if (modules[r][c]) {
                // The code starts 4 modules inside the layout, leaving the white border a QR code
                // needs: at a module size of 3, module 0,0 lies 12 to the right of and 12 below
                // the layout's corner.
                painter.fillRect(QRectF(box.left() + layout.left + (c + 4) * layout.moduleSize,
                                        box.top() + layout.top + (r + 4) * layout.moduleSize,
                                        layout.moduleSize, layout.moduleSize),
                                 Qt::black);
            }
        }
    }
}

void ReceiptCanvas::_paintImage(QPainter& painter, const std::string& path,
                                const QRectF& box) const {
    const QString file = qtext(path);
    // Checked at every paint and before the cache, so an image whose file disappears goes back to
    // the glyph.
    if (file.trimmed().isEmpty() || !QFileInfo::exists(file)) {
        // A small picture glyph: a frame with a hill and a sun.
        const double side = std::min({24.0, box.width(), box.height()});
        const QRectF icon(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        painter.setPen(QPen(kImageIcon, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(icon.adjusted(1, 3, -1, -3), 2, 2);
        QPainterPath hill;
        hill.moveTo(icon.left() + 3, icon.bottom() - 5);
        hill.lineTo(icon.center().x() - 2, icon.center().y());
        hill.lineTo(icon.right() - 3, icon.bottom() - 5);
        painter.drawPath(hill);
        painter.drawEllipse(QPointF(icon.right() - 7, icon.top() + 8), 2, 2);
        return;
    }
    auto cached = _imageCache.find(file);
    // Each path is read from disk once, and later paints reuse that image even if the file has
    // changed. A file that cannot be decoded is kept as a null image and draws nothing.
    if (cached == _imageCache.end()) {
        cached = _imageCache.insert(file, QImage(file));
    }
    const QImage& image = *cached;
    if (image.isNull()) {
        return;
    }
    QSizeF size = image.size();
    // Images are only made smaller, never larger, and are centred. One of 400 by 200 in a box of
    // 100 by 100 becomes 100 by 50, with 25 free above and below.
    if (size.width() > box.width() || size.height() > box.height()) {
        size.scale(box.size(), Qt::KeepAspectRatio);
    }
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                        size.width(), size.height());
    painter.drawImage(target, image);
}

}  // namespace lumbrisk
