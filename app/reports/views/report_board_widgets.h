#pragma once

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QString>
#include <string>

#include "reports/core/report_board_kit.h"

class QBoxLayout;

namespace lumbrisk {

// The drawing parts every report board shares. They show what the tile
// lists of reports_core hold and take colours only from the theme, through
// the properties "role" and "accent" that its style sheet matches.

// Board text on one line: cut with an ellipsis or shrunk to fit, never
// wrapped; `text()` keeps the whole text. With `maxLines` above 1 it wraps
// up to that many lines.
class BoardText : public QLabel {
    Q_OBJECT
public:
    enum class Fit { elide, shrink };

    BoardText(const std::string& text, const char* role, Fit fit = Fit::elide,
              QWidget* parent = nullptr);
    void setMaxLines(int lines);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fit _fit;
    int _maxLines = 1;
};

// Tiles in rows by the width they get (reports_core's BoardGrid): every tile
// of a row equally wide, rows as high as their tallest tile.
class BoardGridLayout : public QLayout {
    Q_OBJECT
public:
    explicit BoardGridLayout(BoardGrid grid, QWidget* parent = nullptr);
    ~BoardGridLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

    const BoardGrid& grid() const { return _grid; }

private:
    int _layOut(const QRect& rect, bool apply) const;

    BoardGrid _grid;
    QList<QLayoutItem*> _items;
};

// The kinds of metric tile: the profit and tax tiles (118 high, bordered),
// the account tiles (118 high, filled), the key figures (at least 92 high,
// filled) and the pulse tiles (136 high, with a dot).
enum class BoardTileKind { profit, account, keyFigure, pulse };

class BoardMetricTileView : public QFrame {
    Q_OBJECT
public:
    BoardMetricTileView(const BoardMetricTile& tile, BoardTileKind kind, QWidget* parent = nullptr);
};

class BoardSmallMetricView : public QFrame {
    Q_OBJECT
public:
    explicit BoardSmallMetricView(const BoardSmallMetric& metric, QWidget* parent = nullptr);
};

// The glyph that stands for an icon role.
QString boardGlyph(BoardIcon icon);
QString boardAccentProperty(BoardAccent accent);

// Sets "role" and, when given, "accent" before the widget is polished.
void setBoardStyle(QWidget* widget, const char* role, BoardAccent accent);
void setBoardStyle(QWidget* widget, const char* role);

// An icon glyph in the accent colour; `badge` draws it on a tinted square
// `size` pixels wide.
QLabel* boardIcon(BoardIcon icon, BoardAccent accent, int size = 0);
// A grid widget holding one tile per entry.
QWidget* boardTileGrid(const std::vector<BoardMetricTile>& tiles, BoardGrid grid,
                       BoardTileKind kind);

}  // namespace lumbrisk
