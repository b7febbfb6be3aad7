/*
 * Lets controllers run in tests with no dialogs on screen. The test fills the reply queues, the
 * controller awaits ask or modifyToken, and the test then reads the logged texts. Each of these
 * two calls takes one reply off the front of its queue and finishes without waiting for anything.
 * The object also serves as its own print context.
 */
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "printing/service/printer_service.h"
#include "tokens/controllers/token_mode_ports.h"

namespace lumbrisk::testing {

// A token screen without widgets: dialogs answer from a queue (no when it
// is empty), and every snack bar and question is logged.
class ScriptedTokenUi : public TokenUiPort, public PrintCallerContext {
public:
    bool shown = true;
    std::deque<bool> answers;
    // An inner nullopt is a modify screen left without a change, the same result as an empty queue
    // gives.
    std::deque<std::optional<std::vector<TokenItem>>> modifications;
    std::vector<QString> snackBars;
    std::vector<QString> questions;  // title, a line feed, the text
    int modifyScreensOpened = 0;

    bool isShown() const override { return shown; }
    void showSnackBar(const QString& text) override { snackBars.push_back(text); }
    void showSnackBar(const std::string& text) override {
        snackBars.push_back(QString::fromStdString(text));
    }
    QCoro::Task<bool> ask(QString title, QString text, QString, QString) override {
        questions.push_back(title + QStringLiteral("\n") + text);
        bool answer = false;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
    QCoro::Task<std::optional<std::vector<TokenItem>>> modifyToken(std::shared_ptr<TokenEntry>,
                                                                   TokenPriceList) override {
        // Counted before the reply is looked up, so a test can tell a screen that never opened
        // from one that was cancelled.
        ++modifyScreensOpened;
        std::optional<std::vector<TokenItem>> result;
        if (!modifications.empty()) {
            result = modifications.front();
            modifications.pop_front();
        }
        co_return result;
    }
    PrintCallerContext& printContext() override { return *this; }

    QString lastSnackBar() const { return snackBars.empty() ? QString() : snackBars.back(); }
};

}  // namespace lumbrisk::testing
