#pragma once

#include <QLayout>
#include <QList>

namespace lumbrisk {

// Lays its items left to right at their size hints (never wider than the
// row) and starts a new row when the next one does not fit: the wrapping row
// of chips. Hidden items take no place.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int _arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _gap = 6;
};

}  // namespace lumbrisk
