#pragma once

#include <QCoro/QCoroTask>

namespace lumbrisk {

// Whether the internet is reachable: a quick GET of the probe address whose
// answer is remembered for 3 seconds.
class NetworkService {
public:
    NetworkService() = delete;

    // True for a final status 200 or 204; every failure answers false.
    static QCoro::Task<bool> hasInternet();

    static void resetForTesting();
};

}  // namespace lumbrisk
