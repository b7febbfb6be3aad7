#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "history/core/history_tiles.h"

namespace lumbrisk {

// Hands a text and its subject to the share sheet.
using HistoryShare = std::function<void(const std::string& text, const std::string& subject)>;

// A read-only details dialog of the history (a bill, a transfer, a
// collection or a sales return): its lines in a scrolling column at most 520
// wide, "Share" for a bill (it stays open) and "Close".
class HistoryDetailsDialog final : public QDialog {
    Q_OBJECT
public:
    HistoryDetailsDialog(HistoryDetails details, HistoryShare share, QWidget* parent = nullptr);

    // Opens the dialog over `parent` without waiting; it deletes itself.
    static HistoryDetailsDialog* open(QWidget* parent, HistoryDetails details,
                                      HistoryShare share = {});

private:
    HistoryDetails _details;
    HistoryShare _share;
};

}  // namespace lumbrisk
