#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <cstdint>

namespace lumbrisk {

// The fields of one line on the token home and the modify screen: the
// product name with its suggestion list, the quantity row and the price
// field. It holds no state of its own: the owner feeds it texts and reacts
// to the user's edits (programmatic writes send no signal).
class TokenLineFields : public QWidget {
    Q_OBJECT
public:
    explicit TokenLineFields(QWidget* parent = nullptr);

    QLineEdit* productField() const { return _product; }
    QLineEdit* priceField() const { return _price; }
    QListWidget* suggestionList() const { return _suggestions; }
    QToolButton* decreaseButton() const { return _decrease; }
    QToolButton* increaseButton() const { return _increase; }
    QLabel* quantityLabel() const { return _quantity; }

    // Writes the texts only where they differ, keeping the caret at the end.
    void setProductText(const QString& text);
    void setPriceText(const QString& text);
    void setQuantity(std::int64_t quantity);
    void setSuggestions(const QStringList& names);

signals:
    void productEdited(const QString& text);
    void suggestionPicked(const QString& name);
    void priceEdited(const QString& text);
    void decreaseClicked();
    void increaseClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* _product;
    QListWidget* _suggestions;
    QToolButton* _decrease;
    QLabel* _quantity;
    QToolButton* _increase;
    QLineEdit* _price;
};

}  // namespace lumbrisk
