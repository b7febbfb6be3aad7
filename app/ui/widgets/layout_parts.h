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

// A frame that scrolls its content up and down, and only when the space is
// shorter than the content's least height; otherwise the content fills it.
// It keeps the content's minimum width but asks for little height, so a
// short window (1024 x 600) never grows past the screen to fit a page. It
// takes no focus of its own: Tab goes straight to the fields inside.
class ShortSpaceScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit ShortSpaceScroll(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    // Scrolls so that the whole of `child` is in view with a little room
    // around it (its top when it is taller than the view). The area's own
    // ensureWidgetVisible is content with a line edit's caret.
    void showWhole(const QWidget* child);
};

}  // namespace lumbrisk
