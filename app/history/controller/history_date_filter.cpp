/*
 * Lets the user choose the From and To dates of a history page and signals `changed` so that its
 * owner can rebuild. The picking actions ask the guide hook, wait for a picker and touch the range
 * only with an answer. The object may be gone by then, so a QPointer is tested first.
 */
#include "history/controller/history_date_filter.h"

#include <QPointer>

namespace lumbrisk {

HistoryDateFilter::HistoryDateFilter(HistoryDateFilterTexts texts, HistoryDateFilterPorts ports,
                                     const Timestamp& activeDate, QObject* parent)
    : QObject(parent), _texts(std::move(texts)), _ports(std::move(ports)), _range(activeDate) {}

// Compares the stored date before and after, so the signal depends on what the range kept and not
// on the argument.
void HistoryDateFilter::setActiveDate(const Timestamp& activeDate) {
    const Timestamp before = _range.activeDate();
    _range.setActiveDate(activeDate);
    if (_range.activeDate() != before) {
        emit changed();
    }
}

bool HistoryDateFilter::_guideStops() const {
    return _ports.guide && _ports.guide(_texts.guide);
}

QCoro::Task<void> HistoryDateFilter::_pickFromDate() {
    return _pickOneDate(Side::from);
}

QCoro::Task<void> HistoryDateFilter::_pickToDate() {
    return _pickOneDate(Side::to);
}

// The guide is asked even when there is no picker, so its entry still shows.
QCoro::Task<void> HistoryDateFilter::_pickOneDate(Side side) {
    if (_guideStops() || !_ports.pickDate) {
        co_return;
    }
    QPointer<HistoryDateFilter> self(this);
    const bool from = side == Side::from;
    auto picking = _ports.pickDate(from ? _texts.fromHelp : _texts.toHelp,
                                   from ? _range.fromPickInitial() : _range.toPickInitial());
    const std::optional<Timestamp> picked = co_await picking;
    if (!self || !picked) {
        co_return;
    }
    if (from) {
        _range.setFrom(*picked);
    } else {
        _range.setTo(*picked);
    }
    emit changed();
}

QCoro::Task<void> HistoryDateFilter::_pickHistoryRange() {
    if (_guideStops() || !_ports.pickRange) {
        co_return;
    }
    const Timestamp now = _ports.now ? _ports.now() : Timestamp::now();
    // The span depends on the effective From date and the opening range on the span, so the order
    // is fixed.
    const HistoryDatePickerSpan span = HistoryDatePickerSpan::of(now, _range._effectiveFrom());
    const auto [start, last] = _range.rangePickInitial(span);
    QPointer<HistoryDateFilter> self(this);
    auto picking = _ports.pickRange(span, start, last);
    const std::optional<std::pair<Timestamp, Timestamp>> picked = co_await picking;
    if (!self || !picked) {
        co_return;
    }
    // Both ends are set before the one signal, so no listener sees a new From with an old To.
    _range.setRange(picked->first, picked->second);
    emit changed();
}

void HistoryDateFilter::_clearFilter() {
    if (_guideStops()) {
        return;
    }
    _range.clear();
    emit changed();
}

}  // namespace lumbrisk
