#pragma once

#include <QIcon>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

namespace lumbrisk {

// An icon button for app bars: compact, no padding, 38 x 56 units.
class CompactAppBarIcon : public QToolButton {
    Q_OBJECT
public:
    CompactAppBarIcon(const QString& tooltip, const QIcon& icon, QWidget* parent = nullptr);
};

// The content with padding inside, at most `maxWidth` wide, at the top
// centre of the space.
class ResponsivePageFrame : public QWidget {
    Q_OBJECT
public:
    ResponsivePageFrame(QWidget* content, int maxWidth, QMargins padding,
                        QWidget* parent = nullptr);
};

// A scroll view whose content sits at the top centre, at most `maxWidth`
// wide. With `centerVertically`, short content is centred in the height and
// long content scrolls.
class ResponsiveScrollFrame : public QScrollArea {
    Q_OBJECT
public:
    ResponsiveScrollFrame(QWidget* content, int maxWidth, QMargins padding,
                          bool centerVertically = false, QWidget* parent = nullptr);
};

}  // namespace lumbrisk
