#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "platform/raw_spooler.h"
#include "printing/core/billing_print_profile.h"

namespace lumbrisk {

class PrintBrandLogo;
class SettingsStore;

// The outcome of every printer operation. On success the message is
// "Sent to " and the printer name; otherwise the reason, in words the user
// may see.
struct WindowsPrintResult {
    bool success = false;
    std::string message;

    static WindowsPrintResult sentTo(std::string_view printerName);
    static WindowsPrintResult failure(std::string message);

    bool operator==(const WindowsPrintResult&) const = default;
};

// What one raw job thread answers.
struct RawJobResult {
    bool success = false;
    std::string message;

    bool operator==(const RawJobResult&) const = default;
};

// The one printer transport of the process: raw byte jobs through the
// spooler, plain-text and design pages through the page host, the printer
// list, and the selected printer name. Operations never throw: they answer a
// WindowsPrintResult (the printer list an empty list). Runs on the UI thread;
// each raw job gets a thread of its own and each page job a process of its
// own, and the UI thread only waits for them.
class WindowsPrintService {
public:
    // The settings key of the chosen printer name.
    static constexpr const char* kSelectedPrinterKey = "pcSelectedWindowsPrinterName";
    static constexpr const char* kDefaultRawJobName = "Lumbrisk Receipt";
    static constexpr const char* kDefaultDesignJobName = "Lumbrisk Designed Receipt";
    // No single spooler write is larger than this.
    static constexpr std::size_t kRawWriteChunkBytes = 16384;
    // The page host's file name; it is installed beside the runner.
    static constexpr const char* kPageHostName = "page_host";

    using PrinterLister =
        std::function<std::optional<std::vector<std::string>>(std::string& error)>;

    struct Config {
        // Null: the CUPS spooler of this machine.
        std::shared_ptr<RawSpooler> spooler;
        // Where the chosen printer is kept. Required; must outlive the service.
        SettingsStore* settings = nullptr;
        // Empty: the page host beside the running program.
        QString pageHostPath;
        // Empty: the CUPS printer queues.
        PrinterLister printerLister;
        // Null: no earlier built-in logo is known.
        std::shared_ptr<const PrintBrandLogo> brandLogo;
        std::chrono::milliseconds rawTimeout{8000};
        std::chrono::milliseconds textTimeout{20000};
        std::chrono::milliseconds designTimeout{25000};
        std::chrono::milliseconds listTimeout{8000};
        // A page host still running this long after its wait ended is killed.
        std::chrono::milliseconds pageHostKillAfter{60000};
    };

    // Throws std::invalid_argument without `config.settings`.
    explicit WindowsPrintService(Config config);

    // The settings the transport keeps the chosen printer in; the print
    // service reads the printer settings and the store name from them too.
    SettingsStore& settings() const { return _settings(); }

    // The saved printer name trimmed; nothing when absent or blank.
    std::optional<std::string> loadSelectedPrinterName() const;
    // Stores the trimmed name; a blank name removes the key. False when the
    // store cannot be written.
    bool saveSelectedPrinterName(std::string_view name);

    // One raw spooler job of `bytes`; waits at most the raw timeout.
    QCoro::Task<WindowsPrintResult> printRawBytes(std::vector<std::uint8_t> bytes,
                                                  std::string jobName, std::string printerName);
    // Monospaced text as pages; on a receipt printer without a logo the text
    // is first tried as a raw job. Without `printerName` the saved printer.
    QCoro::Task<WindowsPrintResult> printText(std::string text, std::string jobName,
                                              WindowsPrintOptions options,
                                              std::optional<std::string> printerName = {});
    // A positioned design document as pages on the saved printer.
    QCoro::Task<WindowsPrintResult> printDesignJson(std::string designJson, std::string jobName,
                                                    WindowsPrintOptions options,
                                                    bool fitPrintableArea = false);
    // The installed printer names, trimmed, once each, ordered ignoring case.
    QCoro::Task<std::vector<std::string>> listPrinters();

    // True when the name looks like a receipt printer's.
    static bool _supportsFastRawText(std::string_view name);

    // Feeds a payload of `length` bytes to `write(offset, count)` in pieces
    // of at most kRawWriteChunkBytes; `write` answers how many bytes it took.
    // True when everything was taken; an empty payload gives false.
    static bool writePrintPayloadInChunks(
        std::size_t length, const std::function<std::int64_t(std::size_t, std::size_t)>& write);

    // The raw job itself, on the job's thread: open, start document "RAW",
    // start page, write, end page, end document, close. Every path out ends
    // what it started and closes what it opened; an exception from the
    // spooler is passed on after that.
    static RawJobResult _writeRawBytesToWindowsPrinter(RawSpooler& spooler,
                                                       const std::vector<std::uint8_t>& bytes,
                                                       const std::string& documentName,
                                                       const std::string& printerName);

    // A copy of the design with the QR payload added to every "qrcode"
    // element whose trimmed text is not empty. Throws std::invalid_argument
    // when an element is not an object.
    static Json _materializeDesignerAssets(const Json& design);
    // "qrQuietZone", "qrModuleCount" and "qrModules" of the text's QR Code
    // (byte mode, level M, smallest version). Throws std::runtime_error when
    // the text does not fit.
    static Json _buildQrDesignerPayload(std::string_view text);

    // Where the page host is looked for.
    QString pageHostPath() const;

private:
    SettingsStore& _settings() const;

    Config _config;
};

}  // namespace lumbrisk
