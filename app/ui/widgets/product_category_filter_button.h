#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <QToolButton>

namespace lumbrisk {

// The full-width category menu button shared by the product, stock, report,
// billing and quick barcode screens. Options start with "All" (shown as "All
// Categories"); a selected value that is not an option shows "All". Enabled
// only with some category besides "All". Choosing an option emits it, also
// when it is already selected: the owner decides what a choice does.
class ProductCategoryFilterButton : public QToolButton {
    Q_OBJECT

public:
    explicit ProductCategoryFilterButton(QWidget* parent = nullptr);

    void setOptions(const QStringList& options, const QString& selected);
    // The same from the UTF-8 option lists of the Qt-free cores.
    void setOptions(const std::vector<std::string>& options, const std::string& selected);
    QStringList options() const { return _options; }
    // What the button shows as selected ("All" when the value is no option).
    QString selected() const { return _selected; }
    static QString label(const QString& option);

signals:
    void categoryChosen(const QString& category);

private:
    void _rebuildMenu();

    QStringList _options{QStringLiteral("All")};
    QString _selected = QStringLiteral("All");
};

}  // namespace lumbrisk
