/*
 * Sends raw print jobs to a CUPS scheduler and lists its queues. Each handle is a pointer to a
 * heap-allocated job record that owns one connection; opening creates it and closing frees it.
 * Starting a document creates the CUPS job and leaves a request open on that connection, writes
 * stream into it, and ending the document completes it. The record's flags enforce this order and
 * remember a failed write, so that the end step cancels the job instead of finishing it.
 * Cancelling uses a second, short-lived connection.
 */
#include "platform/raw_spooler.h"

#include <cups/cups.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

namespace lumbrisk {
namespace {

// The connection becomes null once it is dropped after a failure. The job id is 0 before a
// document starts, positive once CUPS has created the job, and -1 when starting its document
// failed.
struct CupsJob {
    http_t* http = nullptr;
    std::string printer;
    int jobId = 0;
    bool documentOpen = false;  // the document request is streaming
    bool pageOpen = false;
    bool writeFailed = false;
};

// The handle is trusted to be 0 or a pointer from openPrinter that is not yet closed; after
// closePrinter it dangles.
CupsJob* _job(RawSpooler::Handle handle) {
    return reinterpret_cast<CupsJob*>(handle);
}

// "host:port", "[v6]:port", "host" or a socket path.
void _splitServer(const std::string& server, std::string& host, int& port) {
    // These defaults stand whenever a check below returns early, so an unusable port suffix leaves
    // the whole string as the host.
    host = server;
    port = ippPort();
    if (server.empty() || server.front() == '/') {
        return;
    }
    const auto colon = server.rfind(':');
    if (colon == std::string::npos || colon + 1 >= server.size()) {
        return;
    }
    // A bracket after the last colon means the colon belongs to an IPv6 address: "[::1]" has no
    // port, while "[::1]:8631" splits into "[::1]" and 8631.
    if (server.find(']', colon) != std::string::npos) {
        return;
    }
    const std::string digits = server.substr(colon + 1);
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return;
        }
    }
    // Five digits at most keep std::stoi from overflowing and throwing.
    if (digits.size() > 5) {
        return;
    }
    host = server.substr(0, colon);
    port = std::stoi(digits);
}

// Every wait on the scheduler gives up once the timeout has passed, so a
// job thread whose caller stopped waiting still ends on its own.
int _giveUp(http_t*, void*) {
    // Zero tells CUPS to abandon the wait; any other value would make it keep waiting.
    return 0;
}

http_t* _connect(const std::string& server) {
    std::string host;
    int port = 0;
    _splitServer(server.empty() ? std::string(cupsServer()) : server, host, port);
    http_t* http =
        httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                     static_cast<int>(CupsRawSpooler::kNetworkTimeoutSeconds * 1000), nullptr);
    if (http != nullptr) {
        // The timeout given to the connect call covers only connecting; this one covers the later
        // reads and writes.
        httpSetTimeout(http, CupsRawSpooler::kNetworkTimeoutSeconds, _giveUp, nullptr);
    }
    return http;
}

// Best effort: a job that must not print is cancelled over a connection of
// its own, since the job's connection may be mid-request or broken.
void _cancel(const std::string& server, const CupsJob& job) {
    if (job.jobId <= 0) {
        return;
    }
    if (http_t* http = _connect(server)) {
        cupsCancelJob2(http, job.printer.c_str(), job.jobId, 0);
        httpClose(http);
    }
}

// CUPS numbers its success codes in a low range ending here, so success with ignored attributes
// also passes.
bool _ippOk(ipp_status_t status) {
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

}  // namespace

CupsRawSpooler::CupsRawSpooler(std::string server) : _server(std::move(server)) {}

RawSpooler::Handle CupsRawSpooler::openPrinter(const std::string& printerName) {
    if (printerName.empty()) {
        return 0;  // CUPS would take the default printer
    }
    http_t* http = _connect(_server);
    if (http == nullptr) {
        return 0;
    }
    // Looked up only to prove that the queue exists; the job keeps the name and the destination is
    // freed at once.
    cups_dest_t* dest = cupsGetNamedDest(http, printerName.c_str(), nullptr);
    if (dest == nullptr) {
        httpClose(http);
        return 0;
    }
    cupsFreeDests(1, dest);
    auto* job = new CupsJob;
    job->http = http;
    job->printer = printerName;
    return reinterpret_cast<Handle>(job);
}

std::uint32_t CupsRawSpooler::startDocument(Handle handle, const std::string& documentName,
                                            const std::string& dataType) {
    CupsJob* job = _job(handle);
    // One job per handle: the id stays nonzero after a document ends or fails to start, so a
    // second start is refused. If creating the job fails, the id stays 0 and the caller may try
    // again.
    if (job == nullptr || job->jobId != 0 || dataType != "RAW") {
        return 0;
    }
    const int id = cupsCreateJob(job->http, job->printer.c_str(), documentName.c_str(), 0, nullptr);
    if (id <= 0) {
        return 0;
    }
    job->jobId = id;
    // The 1 marks this as the job's last document, so CUPS need not wait for another. CONTINUE
    // means the scheduler is ready for the data.
    if (cupsStartDocument(job->http, job->printer.c_str(), id, documentName.c_str(),
                          CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        _cancel(_server, *job);
        job->jobId = -1;  // no second document on this handle
        return 0;
    }
    job->documentOpen = true;
    return static_cast<std::uint32_t>(id);
}

bool CupsRawSpooler::startPage(Handle handle) {
    CupsJob* job = _job(handle);
    if (job == nullptr || !job->documentOpen || job->pageOpen) {
        return false;
    }
    // Nothing is sent to CUPS; the flag only keeps page calls paired.
    job->pageOpen = true;  // a raw document has no pages of its own
    return true;
}

bool CupsRawSpooler::write(Handle handle, const std::uint8_t* bytes, std::uint32_t count,
                           std::uint32_t& written) {
    written = 0;
    CupsJob* job = _job(handle);
    if (job == nullptr || !job->documentOpen || job->writeFailed) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    // The result is all or nothing: written is either the full count or 0. After one failure the
    // flag refuses further writes, so no bytes can follow a gap.
    if (cupsWriteRequestData(job->http, reinterpret_cast<const char*>(bytes), count) !=
        HTTP_STATUS_CONTINUE) {
        job->writeFailed = true;
        return false;
    }
    written = count;
    return true;
}

bool CupsRawSpooler::endPage(Handle handle) {
    CupsJob* job = _job(handle);
    if (job == nullptr || !job->pageOpen) {
        return false;
    }
    job->pageOpen = false;
    return true;
}

bool CupsRawSpooler::endDocument(Handle handle) {
    CupsJob* job = _job(handle);
    if (job == nullptr || !job->documentOpen) {
        return false;
    }
    // Cleared before the outcome is known, so closePrinter does not cancel the job a second time.
    job->documentOpen = false;
    job->pageOpen = false;
    if (job->writeFailed) {
        // Dropping the connection aborts the half-sent document; the job
        // itself is cancelled so it cannot print what did arrive.
        httpClose(job->http);
        // Null tells closePrinter that this connection is already closed.
        job->http = nullptr;
        _cancel(_server, *job);
        return false;
    }
    if (!_ippOk(cupsFinishDocument(job->http, job->printer.c_str()))) {
        _cancel(_server, *job);
        return false;
    }
    return true;
}

bool CupsRawSpooler::closePrinter(Handle handle) {
    CupsJob* job = _job(handle);
    if (job == nullptr) {
        return false;
    }
    if (job->documentOpen) {
        // Closed without ending the document: the job must not print.
        httpClose(job->http);
        job->http = nullptr;
        _cancel(_server, *job);
    }
    // Still set after a normal end or when no document was started; null if the connection was
    // dropped above or in endDocument.
    if (job->http != nullptr) {
        httpClose(job->http);
    }
    delete job;
    return true;
}

std::optional<std::vector<std::string>> listCupsPrinters(std::string& error,
                                                         const std::string& server) {
    http_t* http = _connect(server);
    if (http == nullptr) {
        const char* text = cupsLastErrorString();
        error = (text != nullptr && *text != '\0') ? text : std::strerror(errno);
        return std::nullopt;
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    // Read straight away, since another CUPS call would replace the last status.
    const ipp_status_t status = cupsLastError();
    // A count of 0 is ambiguous: with a success or not-found status it means there are no queues,
    // and the answer is an empty list rather than an error.
    if (count == 0 && !_ippOk(status) && status != IPP_STATUS_ERROR_NOT_FOUND) {
        const char* text = cupsLastErrorString();
        error = text != nullptr ? text : "";
        httpClose(http);
        return std::nullopt;
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        // CUPS can list one queue several times, once per saved instance, all with the same name;
        // only the first is kept.
        if (dests[i].name != nullptr && seen.insert(dests[i].name).second) {
            names.emplace_back(dests[i].name);
        }
    }
    cupsFreeDests(count, dests);
    httpClose(http);
    return names;
}

}  // namespace lumbrisk
