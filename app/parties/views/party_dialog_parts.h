#pragma once

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "parties/core/party_ledger.h"
#include "parties/views/party_dialogs.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/field_refusal.h"

// The building blocks that the party dialogs' files share: labels, fields,
// choices and the action row, the party colours, and the modal run that
// reads a dialog's answer.
namespace lumbrisk::party_dialog_parts {

inline QString q(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::string s(const QString& text) {
    return text.toStdString();
}

inline QLabel* label(const QString& text, const char* objectName, QWidget* parent = nullptr) {
    auto* result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(objectName));
    result->setWordWrap(true);
    return result;
}

inline QLabel* boldLabel(const QString& text, const char* objectName) {
    QLabel* result = label(text, objectName);
    QFont font = result->font();
    font.setBold(true);
    result->setFont(font);
    return result;
}

// A labelled line edit: the label above the field.
inline QLineEdit* field(QVBoxLayout* layout, const QString& caption, const char* objectName,
                        const QString& text = {}) {
    layout->addWidget(label(caption, (std::string(objectName) + "Label").c_str()));
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(objectName));
    layout->addWidget(edit);
    return edit;
}

inline QComboBox* choice(QVBoxLayout* layout, const QString& caption, const char* objectName,
                         const std::vector<std::pair<QString, QString>>& entries) {
    layout->addWidget(label(caption, (std::string(objectName) + "Label").c_str()));
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(objectName));
    for (const auto& [text, value] : entries) {
        box->addItem(text, value);
    }
    layout->addWidget(box);
    return box;
}

// "Cancel" and the filled main button, at the end of the layout.
inline std::pair<QPushButton*, QPushButton*> dialogActions(QVBoxLayout* layout,
                                                           const QString& mainLabel,
                                                           const char* mainName) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* main = new QPushButton(mainLabel);
    main->setObjectName(QString::fromLatin1(mainName));
    main->setDefault(true);
    main->setProperty("filled", true);
    row->addWidget(cancel);
    row->addWidget(main);
    layout->addLayout(row);
    return {cancel, main};
}

inline QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("divider"));
    return line;
}

// A panel in a party's colours: tinted fill, text in the accent.
inline QLabel* tintedPanel(const QString& text, const char* objectName, const QColor& accent) {
    QLabel* panel = boldLabel(text, objectName);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    QColor fill = accent;
    fill.setAlpha(36);
    palette.setColor(QPalette::Window, fill);
    palette.setColor(QPalette::WindowText, accent.darker(130));
    panel->setPalette(palette);
    panel->setContentsMargins(10, 8, 10, 8);
    return panel;
}

inline const QColor kBorrowerAccent(PartyLedger::kRed);
inline const QColor kSupplierAccent(PartyLedger::kGreen);

inline QColor partyAccent(std::string_view type) {
    return type == "borrower" ? kBorrowerAccent : kSupplierAccent;
}

// Shows `dialog` modally and reads its answer once it is accepted; nothing
// when it is rejected or goes first.
template <typename Dialog, typename Read>
auto runDialog(Dialog* dialog, Read read) -> QCoro::Task<std::decay_t<decltype(read(*dialog))>> {
    QPointer<Dialog> guard(dialog);
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    const std::optional<int> code = co_await std::move(finished);
    std::decay_t<decltype(read(*dialog))> answer{};
    if (guard) {
        if (code && *code == QDialog::Accepted) {
            answer = read(*guard);
        }
        guard->deleteLater();
    }
    co_return answer;
}

inline void showOverlay(const PartyScreenPorts& ports, const std::string& text) {
    if (ports.showOverlay) {
        ports.showOverlay(text);
    }
}

// A refused entry of `field`: the message under it, with the focus there;
// the overlay message when the field has no place for it.
inline void refuseField(const PartyScreenPorts& ports, QWidget* field, const std::string& text) {
    if (!showFieldRefusal(field, QString::fromStdString(text))) {
        showOverlay(ports, text);
    }
}

}  // namespace lumbrisk::party_dialog_parts
