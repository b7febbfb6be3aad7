#pragma once

#include <QTextEdit>

namespace lumbrisk {

// A file path shown whole, as selectable text. A path has no spaces for a
// label to wrap at, so a label cuts its end off (the file name, the part
// that matters) in a narrow window: this wraps at any character where it
// must, and is copied exactly as written, by mouse or by keys. It takes the
// height of its lines at the width it is given (also where a layout gives
// the width without asking for a height to match, as a centred card does).
// Styled by the theme as plain text (role "pathText").
class PathText : public QTextEdit {
    Q_OBJECT
public:
    explicit PathText(const QString& path, QWidget* parent = nullptr);

    // The height its lines take at `width`.
    int heightAt(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _fitHeight(int width);
};

}  // namespace lumbrisk
