#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

#include <QCoro/QCoroTask>

#include "tokens/views/token_view_kit.h"
#include "ui/widgets/busy_layer.h"

namespace lumbrisk {

// The entry of token mode: two choices, each behind the app PIN, both
// opening the token home (which issues tokens without printing).
class TokenModeSelectionScreen : public TokenPage {
    Q_OBJECT
public:
    explicit TokenModeSelectionScreen(TokenModeEnvironment environment, QWidget* parent = nullptr);

    bool isBusy() const { return _busy; }
    QString busyMessage() const { return _busyLayer->text(); }

    QCoro::Task<void> _enterPinAndProceed(bool firstChoice);
    QCoro::Task<void> _maybeShowGuidance();

private:
    void _setBusy(bool busy, const QString& message);

    TokenModeEnvironment _environment;
    bool _busy = false;
    QPushButton* _tokenMode;
    QPushButton* _tokenOff;
    BusyLayer* _busyLayer;
};

}  // namespace lumbrisk
