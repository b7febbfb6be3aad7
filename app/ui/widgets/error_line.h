#pragma once

#include <QLabel>
#include <QString>

namespace lumbrisk {

// The red error line of a form; hidden while its text is empty.
class ErrorLine : public QLabel {
    Q_OBJECT
public:
    explicit ErrorLine(const QString& objectName, QWidget* parent = nullptr);
    void showError(const QString& text);
};

}  // namespace lumbrisk
