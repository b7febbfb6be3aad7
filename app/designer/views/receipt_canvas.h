#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "designer/core/designer_canvas_geometry.h"
#include "designer/core/designer_preview_document.h"

namespace lumbrisk {

class PrintTemplateDesignerState;

// The receipt page of the designer: the 24-dot grid, the template filled
// with sample data, and over it one invisible frame per template element
// that takes clicks and drags (the selected one outlined, with resize
// handles at its right edge, bottom edge and corner). It changes nothing
// itself: every gesture is reported in dots through its signals.
class ReceiptCanvas : public QWidget {
    Q_OBJECT
public:
    // Room around the page for its shadow.
    static constexpr int kMargin = 12;

    explicit ReceiptCanvas(QWidget* parent = nullptr);

    // Rebuilds the page and its preview from the designer's current state.
    void setContent(const PrintTemplateDesignerState& state);

    double pageScale() const { return _scale; }
    // The page's top-left corner in widget coordinates.
    QPoint pageOrigin() const { return {kMargin, kMargin}; }
    const PreviewDocument& preview() const { return _preview; }

    // The lines a text element of the preview shows, in page points:
    // wrapped at word boundaries, only the lines its box holds whole; a text
    // cut short ends its last line with an ellipsis, so no line shows half
    // under the next row's rule.
    struct ShownLine {
        QRectF rect;
        QString text;
    };
    std::vector<ShownLine> shownLines(const Json& element) const;

signals:
    void selectRequested(const QString& id);
    void moveRequested(const QString& id, double dx, double dy);
    void resizeRequested(const QString& id, double dx, double dy, bool width, bool height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Move, Width, Height, Both };
    struct Frame {
        std::string id;
        CanvasRect rect;
        bool selected = false;
    };

    QRectF _pageRect(const CanvasRect& rect) const;
    QRectF _handleRect(const Frame& frame, Drag handle) const;
    // The frame and the part of it under `point`, topmost first.
    std::optional<std::pair<std::size_t, Drag>> _hit(const QPointF& point) const;

    void _paintElement(class QPainter& painter, const Json& element) const;
    void _paintTable(class QPainter& painter, const Json& element, const QRectF& box) const;
    void _paintQr(class QPainter& painter, const std::string& text, const QRectF& box) const;
    void _paintImage(class QPainter& painter, const std::string& path, const QRectF& box) const;

    PreviewDocument _preview;
    std::vector<Frame> _frames;
    double _scale = 1;
    double _pageWidthPoints = 0;
    double _pageHeightPoints = 0;

    Drag _drag = Drag::None;
    QString _dragId;
    QPointF _lastPoint;

    // Encoded QR matrices (empty: no QR version holds the data) and loaded
    // images, kept while the designer lives.
    mutable QHash<QString, std::vector<std::vector<bool>>> _qrCache;
    mutable QHash<QString, QImage> _imageCache;
};

}  // namespace lumbrisk
