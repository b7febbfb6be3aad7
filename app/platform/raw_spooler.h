#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumbrisk {

// The print spooler as the raw transport sees it: the seven calls of one raw
// job, in this order: open the printer, start a document, start a page, write
// the bytes (possibly in several calls), end the page, end the document,
// close the printer. A call that fails answers false (or a zero handle or job
// id). Implementations are used from several job threads at once, each with
// its own handle.
class RawSpooler {
public:
    using Handle = std::uintptr_t;  // 0: no printer open

    virtual ~RawSpooler() = default;

    virtual Handle openPrinter(const std::string& printerName) = 0;
    // `dataType` is "RAW": the bytes reach the printer unchanged. Answers the
    // job id, 0 on failure.
    virtual std::uint32_t startDocument(Handle handle, const std::string& documentName,
                                        const std::string& dataType) = 0;
    virtual bool startPage(Handle handle) = 0;
    // Writes up to `count` bytes; `written` gets how many were taken.
    virtual bool write(Handle handle, const std::uint8_t* bytes, std::uint32_t count,
                       std::uint32_t& written) = 0;
    virtual bool endPage(Handle handle) = 0;
    // False when the spooler did not take the job as a whole: the document
    // was not queued (or only partly), so it must never count as sent.
    virtual bool endDocument(Handle handle) = 0;
    virtual bool closePrinter(Handle handle) = 0;
};

// The spooler of this system: the CUPS scheduler named by the usual client
// settings (CUPS_SERVER, client.conf), or the one given. A document of type
// "RAW" goes to the queue as "application/vnd.cups-raw". A document that had
// a failed write is cancelled, not finished, so a cut-off receipt never prints.
class CupsRawSpooler : public RawSpooler {
public:
    // `server` as "host:port" or a socket path; empty: the client default.
    explicit CupsRawSpooler(std::string server = {});

    Handle openPrinter(const std::string& printerName) override;
    std::uint32_t startDocument(Handle handle, const std::string& documentName,
                                const std::string& dataType) override;
    bool startPage(Handle handle) override;
    bool write(Handle handle, const std::uint8_t* bytes, std::uint32_t count,
               std::uint32_t& written) override;
    bool endPage(Handle handle) override;
    bool endDocument(Handle handle) override;
    bool closePrinter(Handle handle) override;

    // Seconds a call may wait on the scheduler before it gives up.
    static constexpr double kNetworkTimeoutSeconds = 30.0;

private:
    std::string _server;
};

// The printer queues of a CUPS scheduler (the client default, or `server`):
// their names as the scheduler gives them. Answers nothing and sets `error`
// when the scheduler cannot be asked. Blocks; call it off the UI thread.
std::optional<std::vector<std::string>> listCupsPrinters(std::string& error,
                                                         const std::string& server = {});

}  // namespace lumbrisk
