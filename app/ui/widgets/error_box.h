#pragma once

#include <QFrame>
#include <QString>

namespace lumbrisk {

class ErrorLine;

// A full-width box with an error icon and an error line, shown only while
// its text is non-empty. The box is named `objectName` + "Box", the line
// `objectName`.
class ErrorBox : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBox(const QString& objectName, QWidget* parent = nullptr);

    ErrorLine* line() const { return _line; }
    void showError(const QString& text);

private:
    ErrorLine* _line;
};

}  // namespace lumbrisk
