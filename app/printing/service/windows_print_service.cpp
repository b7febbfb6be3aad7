/*
 * Sends print jobs either as raw bytes to a spooler or as files handed to a separate page host
 * program. Raw writing and printer listing run on their own threads with time limits, so the
 * awaiting coroutine does not block on the spooler. Text tries the raw way first when no logo is
 * wanted and the printer name looks thermal, and otherwise goes to the page host; designs go to
 * the page host with their QR codes already worked out as modules. The constructor fills in a
 * spooler, printer lister and logo helper, which later calls use without checking. Print failures
 * are turned into a WindowsPrintResult with a message, and a failed listing gives an empty list.
 */
#include "printing/service/windows_print_service.h"

#include <qrencode.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <coroutine>
#include <exception>
#include <set>
#include <stdexcept>

#include "async/thread_call.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/text.h"
#include "platform/settings_store.h"
#include "printing/core/escpos_encoder.h"
#include "printing/core/print_brand_logo.h"
#include "printing/service/print_job_folder.h"

namespace lumbrisk {
namespace {

constexpr const char* kNoPrinter = "Select a Windows printer first.";
constexpr const char* kRawWriteFailed =
    "Windows raw print write failed. Check the queue before retrying.";

void _spoolDiagnostic(std::string_view line) {
    logLine(line);
}

// Reads the message by throwing the stored exception again. The pointer must not be null, which
// holds for callers that pass std::current_exception() from inside a catch block. Exceptions not
// derived from std::exception have no message to read and become "Unknown error".
std::string _errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

// One spooler is made at the first call and shared by the services that were given none. Shared
// ownership also lets a job thread keep it while it is still writing.
std::shared_ptr<RawSpooler> _defaultSpooler() {
    static const auto spooler = std::make_shared<CupsRawSpooler>();
    return spooler;
}

// Passes the length explicitly, because a string_view need not end in a zero byte.
QString _q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A design value as text, the way the page host reads it.
std::string _textOf(const Json& value, std::string_view fallback) {
    // Null gives the fallback, a string comes back without quotes, and other values become their
    // JSON text, so the number 42 reads as "42".
    if (value.is_null()) {
        return std::string(fallback);
    }
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return writeJson(value);
}

// Maps how the page host ended to a print result. Only a normal finish with exit code 0 counts as
// sent. After another finish, the program's own error output is the message, and failedText stands
// in when that output is blank.
WindowsPrintResult _pageResult(const PageHostOutcome& outcome, const std::string& printer,
                               std::string_view failedText, std::string_view timedOutText,
                               std::string_view diagnosticPrefix) {
    using State = PageHostOutcome::State;
    switch (outcome.state) {
        case State::Finished: {
            if (!outcome.crashed && outcome.exitCode == 0) {
                return WindowsPrintResult::sentTo(printer);
            }
            const std::string error = trim(outcome.standardError);
            return WindowsPrintResult::failure(error.empty() ? std::string(failedText) : error);
        }
        case State::TimedOut:
            return WindowsPrintResult::failure(std::string(timedOutText));
        // Leaves the switch for the code below, which logs the start error as well as returning
        // it. The other two states return without writing to the log.
        case State::FailedToStart:
            break;
    }
    _spoolDiagnostic(std::string(diagnosticPrefix) + outcome.error);
    return WindowsPrintResult::failure(outcome.error);
}

// Each switch is followed directly by its value, and the pairs must stay together when the list is
// changed. The safe accessors are used instead of the stored margins.
QStringList _marginArguments(const WindowsPrintOptions& options) {
    return {QStringLiteral("-MarginLeft"),   QString::number(options.safeMarginLeft()),
            QStringLiteral("-MarginRight"),  QString::number(options.safeMarginRight()),
            QStringLiteral("-MarginTop"),    QString::number(options.safeMarginTop()),
            QStringLiteral("-MarginBottom"), QString::number(options.safeMarginBottom())};
}

// What a job thread runs: its own copies of everything it reads.
std::function<RawJobResult()> _rawJob(std::shared_ptr<RawSpooler> spooler,
                                      std::vector<std::uint8_t> bytes, std::string documentName,
                                      std::string printerName) {
    // The captures own the spooler reference, bytes and names, so the job needs nothing from the
    // coroutine that started it. The spooler is dereferenced without a check, which relies on the
    // default set by the constructor.
    return [spooler = std::move(spooler), bytes = std::move(bytes),
            documentName = std::move(documentName), printerName = std::move(printerName)] {
        return WindowsPrintService::_writeRawBytesToWindowsPrinter(*spooler, bytes, documentName,
                                                                   printerName);
    };
}

using ListAnswer = std::pair<std::optional<std::vector<std::string>>, std::string>;

// Packs both results of the lister into one value that can cross from its thread. An absent list
// means failure, with the reason in second; an empty list is a valid answer.
std::function<ListAnswer()> _listJob(WindowsPrintService::PrinterLister lister) {
    return [lister = std::move(lister)] {
        ListAnswer answer;
        answer.first = lister(answer.second);
        return answer;
    };
}

}  // namespace

WindowsPrintResult WindowsPrintResult::sentTo(std::string_view printerName) {
    return {true, "Sent to " + std::string(printerName)};
}

WindowsPrintResult WindowsPrintResult::failure(std::string message) {
    return {false, std::move(message)};
}

// Settings are required and a null pointer throws, while the spooler, lister and logo helper each
// get a default. Methods below use all four directly, so a new optional entry in the configuration
// needs its default here too.
WindowsPrintService::WindowsPrintService(Config config) : _config(std::move(config)) {
    if (_config.settings == nullptr) {
        throw std::invalid_argument("The print service needs a settings store.");
    }
    if (!_config.spooler) {
        _config.spooler = _defaultSpooler();
    }
    if (!_config.printerLister) {
        _config.printerLister = [](std::string& error) { return listCupsPrinters(error); };
    }
    if (!_config.brandLogo) {
        _config.brandLogo = std::make_shared<PrintBrandLogo>();
    }
}

SettingsStore& WindowsPrintService::_settings() const {
    return *_config.settings;
}

// A configured path wins. Otherwise the program is looked for beside the application, or in the
// current directory when no QCoreApplication exists, since applicationDirPath needs one.
QString WindowsPrintService::pageHostPath() const {
    if (!_config.pageHostPath.isEmpty()) {
        return _config.pageHostPath;
    }
    const QString dir = QCoreApplication::instance() != nullptr
                            ? QCoreApplication::applicationDirPath()
                            : QDir::currentPath();
    return QDir(dir).filePath(QString::fromLatin1(kPageHostName));
}

// A missing setting, a blank one and a failed read all give nullopt, so callers have a single case
// to handle. A returned name is trimmed and not empty, which printDesignJson relies on.
std::optional<std::string> WindowsPrintService::loadSelectedPrinterName() const {
    try {
        const auto stored = _settings().getString(kSelectedPrinterKey);
        if (!stored) {
            return std::nullopt;
        }
        std::string name = trim(*stored);
        if (name.empty()) {
            return std::nullopt;
        }
        return name;
    } catch (const std::exception& error) {
        _spoolDiagnostic(std::string("Windows printer name unavailable: ") + error.what());
        return std::nullopt;
    }
}

// A blank name removes the setting instead of storing an empty string. False covers both a refusal
// by the store and an exception, which is also logged.
bool WindowsPrintService::saveSelectedPrinterName(std::string_view name) {
    try {
        const std::string trimmed = trim(name);
        if (trimmed.empty()) {
            return _settings().remove(kSelectedPrinterKey);
        }
        return _settings().setString(kSelectedPrinterKey, trimmed);
    } catch (const std::exception& error) {
        _spoolDiagnostic(std::string("Windows printer name not saved: ") + error.what());
        return false;
    }
}

// Guesses from the name alone whether a printer takes raw text; the device itself is not asked.
// Both printText and the stock report base their choice of print path on this answer.
bool WindowsPrintService::_supportsFastRawText(std::string_view name) {
    const std::string lower = toLower(trim(name));
    if (lower.empty()) {
        return false;
    }
    // Marks must be in lower case because the name is lowered first, and they match anywhere in
    // it. The space in "rp " counts: "RP 3200" matches it, while "RP3200" matches no mark.
    static constexpr std::string_view kMarks[] = {
        "tvs", "thermal", "receipt", "pos", "esc", "epson tm", "xprinter",
        "xp-", "hprt",    "rongta",  "rp-", "rp ", "58mm",     "80mm"};
    return std::any_of(std::begin(kMarks), std::end(kMarks), [&](std::string_view mark) {
        return lower.find(mark) != std::string::npos;
    });
}

// Keeps calling write with the next offset and count until everything is taken, moving on by what
// was really written. If the chunk limit were 4 and the length 10, a first write of 3 bytes would
// be followed by calls for (3, 4) and (7, 3). A return below 1 stops the loop as a failure.
bool WindowsPrintService::writePrintPayloadInChunks(
    std::size_t length, const std::function<std::int64_t(std::size_t, std::size_t)>& write) {
    std::size_t offset = 0;
    while (offset < length) {
        const std::size_t count = std::min(length - offset, kRawWriteChunkBytes);
        const std::int64_t written = write(offset, count);
        if (written < 1) {
            return false;
        }
        if (static_cast<std::uint64_t>(written) > count) {
            return false;  // a spooler that claims more than it was given is not trusted
        }
        offset += static_cast<std::size_t>(written);
    }
    // The loop ends only when all bytes were taken. An empty payload never enters it, and this
    // makes that case a failure.
    return length > 0;
}

// Runs one raw job in the order the spooler needs: open, start document, start page, write, end
// page, end document, close. Refusals come back as a failed result after closing what was opened,
// and exceptions are passed on after the same cleanup. It blocks while writing, so printRawBytes
// runs it on a separate thread.
RawJobResult WindowsPrintService::_writeRawBytesToWindowsPrinter(
    RawSpooler& spooler, const std::vector<std::uint8_t>& bytes, const std::string& documentName,
    const std::string& printerName) {
    const RawSpooler::Handle handle = spooler.openPrinter(printerName);
    // Handle 0 means the printer did not open, so there is nothing to close.
    if (handle == 0) {
        return {false, "Unable to open Windows printer."};
    }
    // These flags tell the catch block what is still open. Each is cleared before its closing
    // call, so a call that throws is not made twice: if endPage throws, the handler goes on with
    // endDocument and closePrinter only.
    bool printerOpen = true;
    bool documentStarted = false;
    bool pageStarted = false;
    try {
        if (spooler.startDocument(handle, documentName, "RAW") == 0) {
            printerOpen = false;
            spooler.closePrinter(handle);
            return {false, "Unable to start Windows print job."};
        }
        documentStarted = true;
        if (!spooler.startPage(handle)) {
            documentStarted = false;
            spooler.endDocument(handle);
            printerOpen = false;
            spooler.closePrinter(handle);
            return {false, "Unable to start Windows print page."};
        }
        pageStarted = true;
        // A failed write does not return early. The page, document and printer are still closed in
        // order, and the outcome is judged afterwards.
        const bool allWritten = writePrintPayloadInChunks(
            bytes.size(), [&](std::size_t offset, std::size_t count) -> std::int64_t {
                std::uint32_t written = 0;
                if (!spooler.write(handle, bytes.data() + offset, static_cast<std::uint32_t>(count),
                                   written)) {
                    // Zero makes the chunk loop stop and report failure.
                    return 0;
                }
                return written;
            });
        pageStarted = false;
        spooler.endPage(handle);
        documentStarted = false;
        // The spooler's answer to the end of the document is whether it took
        // the job; without it nothing was sent.
        const bool accepted = spooler.endDocument(handle);
        printerOpen = false;
        spooler.closePrinter(handle);
        // Both must hold: every byte was written, and the spooler accepted the finished document.
        if (!allWritten || !accepted) {
            return {false, kRawWriteFailed};
        }
        return {true, "Sent to " + printerName};
    } catch (...) {
        try {
            if (pageStarted) {
                spooler.endPage(handle);
            }
            if (documentStarted) {
                spooler.endDocument(handle);
            }
            if (printerOpen) {
                spooler.closePrinter(handle);
            }
        } catch (...) {
            // The first error is the one worth reporting.
        }
        throw;
    }
}

// Checks the printer name and data before starting a thread, so blank input costs nothing.
// Exceptions, including those from the job thread that reach the await, become a failed result.
QCoro::Task<WindowsPrintResult> WindowsPrintService::printRawBytes(std::vector<std::uint8_t> bytes,
                                                                   std::string jobName,
                                                                   std::string printerName) {
    const std::string printer = trim(printerName);
    if (printer.empty()) {
        co_return WindowsPrintResult::failure(kNoPrinter);
    }
    if (bytes.empty()) {
        co_return WindowsPrintResult::failure("Print data is empty.");
    }
    std::string documentName = trim(jobName);
    if (documentName.empty()) {
        documentName = kDefaultRawJobName;
    }
    std::optional<RawJobResult> answer;
    try {
        // The job thread gets its own copies and the spooler's shared owner,
        // so it may outlive both this wait and the service.
        auto job = onOwnThread(_rawJob(_config.spooler, std::move(bytes), documentName, printer),
                               _config.rawTimeout);
        answer = co_await job;
    } catch (...) {
        co_return WindowsPrintResult::failure(_errorText(std::current_exception()));
    }
    // No answer means the time limit passed first, which is different from an answer that reports
    // failure.
    if (!answer) {
        co_return WindowsPrintResult::failure("Windows raw print timed out.");
    }
    co_return WindowsPrintResult{answer->success, answer->message};
}

// Prints text on the named printer, or on the saved one if no name is given. Apart from the raw
// attempt, the text travels as a file in a job folder that the page host reads.
QCoro::Task<WindowsPrintResult> WindowsPrintService::printText(
    std::string text, std::string jobName, WindowsPrintOptions options,
    std::optional<std::string> printerName) {
    // A name that is given but blank does not fall back to the saved printer; it ends in the
    // "select a printer" failure.
    const std::optional<std::string> chosen = printerName ? printerName : loadSelectedPrinterName();
    const std::string printer = chosen ? trim(*chosen) : std::string();
    if (printer.empty()) {
        co_return WindowsPrintResult::failure(kNoPrinter);
    }

    // A wanted logo rules out the raw path, even on a printer whose name looks thermal.
    if (!options.printLogo && _supportsFastRawText(printer)) {
        WindowsPrintResult raw;
        try {
            const EscPosBytes bytes = EscPosEncoder::_rawTextBytes(text, options);
            raw = co_await printRawBytes(bytes, jobName, printer);
        } catch (...) {
            // Catching here turns an encoding error into an ordinary failed attempt, so the page
            // host path below is still tried.
            raw = WindowsPrintResult::failure(_errorText(std::current_exception()));
        }
        if (raw.success) {
            co_return raw;
        }
        _spoolDiagnostic("Windows raw print failed, falling back: " + raw.message);
    }

    std::string job = trim(jobName);
    if (job.empty()) {
        job = kDefaultRawJobName;
    }
    PageHostOutcome outcome;
    try {
        // The folder holds the files the page host reads. Its ownership moves to runPageHost
        // below, so paths taken from it must be worked out before that call.
        auto folder = std::make_unique<PrintJobFolder>(QStringLiteral("mirabo_print_"));
        const QString inputPath =
            folder->writeFile(QStringLiteral("receipt.txt"), QByteArray::fromStdString(text));

        // With logos switched off the path is empty, but it is still passed as the value of
        // -LogoPath, so the argument list keeps its shape.
        std::string logoPath = options.printLogo ? trim(options.logoPath) : std::string();
        if (!logoPath.empty() && QFileInfo(_q(logoPath)).isFile()) {
            QFile logo(_q(logoPath));
            if (logo.open(QIODevice::ReadOnly)) {
                const std::string logoBytes = logo.readAll().toStdString();
                // An outdated application logo is swapped for the current one by writing a new
                // image into the job folder. The user's file is not changed. Other logos, and
                // files that cannot be opened, keep their original path.
                if (_config.brandLogo->isLegacyAppLogo(logoBytes)) {
                    const std::string current = _config.brandLogo->forOutput(logoBytes);
                    logoPath = folder->path().toStdString() + "/brand-logo.png";
                    folder->writeFile(QStringLiteral("brand-logo.png"),
                                      QByteArray::fromStdString(current));
                }
            }
        }

        // The first argument selects the page host's text mode; printDesignJson uses "design" in
        // the same place. The rest are switches, each followed by its value.
        QStringList arguments{QStringLiteral("text"),
                              QStringLiteral("-PrinterName"),
                              _q(printer),
                              QStringLiteral("-InputPath"),
                              inputPath,
                              QStringLiteral("-JobName"),
                              _q(job),
                              QStringLiteral("-FontSize"),
                              _q(fixed(options.safeFontSize(), 1))};
        arguments << _marginArguments(options);
        arguments << QStringLiteral("-LogoPath") << _q(logoPath) << QStringLiteral("-LogoWidth")
                  << QString::number(options.safeLogoWidth());
        outcome = co_await runPageHost(pageHostPath(), arguments, std::move(folder),
                                       _config.textTimeout, _config.pageHostKillAfter);
    } catch (...) {
        const std::string error = _errorText(std::current_exception());
        _spoolDiagnostic("Windows print failed: " + error);
        co_return WindowsPrintResult::failure(error);
    }
    co_return _pageResult(outcome, printer, "Windows print failed.", "Windows print timed out.",
                          "Windows print failed: ");
}

// Prints a JSON design on the saved printer; there is no way to name another one here. Invalid
// JSON and bad elements throw inside the try block and come back as a failed result.
QCoro::Task<WindowsPrintResult> WindowsPrintService::printDesignJson(std::string designJson,
                                                                     std::string jobName,
                                                                     WindowsPrintOptions options,
                                                                     bool fitPrintableArea) {
    const std::optional<std::string> printer = loadSelectedPrinterName();
    if (!printer) {
        co_return WindowsPrintResult::failure(kNoPrinter);
    }
    std::string job = trim(jobName);
    if (job.empty()) {
        job = kDefaultDesignJobName;
    }
    PageHostOutcome outcome;
    try {
        auto folder = std::make_unique<PrintJobFolder>(QStringLiteral("mirabo_design_print_"));
        const std::optional<Json> parsed = parseJson(designJson);
        if (!parsed || !parsed->is_object()) {
            throw std::invalid_argument("Design document is not a JSON object.");
        }
        // QR codes are expanded before the file is written, so the design on disk already holds
        // their modules.
        const Json design = _materializeDesignerAssets(*parsed);
        const QString designPath =
            folder->writeFile(QStringLiteral("receipt_design.json"),
                              QByteArray::fromStdString(writeJson(design, JsonStyle::Indented)));

        QStringList arguments{QStringLiteral("design"), QStringLiteral("-PrinterName"),
                              _q(*printer), QStringLiteral("-DesignPath"), designPath};
        // This switch stands alone without a value, unlike the others in the list.
        if (fitPrintableArea) {
            arguments << QStringLiteral("-FitPrintableArea");
        }
        arguments << QStringLiteral("-JobName") << _q(job) << QStringLiteral("-PaperSize")
                  << _q(options.safePaperSize());
        arguments << _marginArguments(options);
        outcome = co_await runPageHost(pageHostPath(), arguments, std::move(folder),
                                       _config.designTimeout, _config.pageHostKillAfter);
    } catch (...) {
        const std::string error = _errorText(std::current_exception());
        _spoolDiagnostic("Windows design print failed: " + error);
        co_return WindowsPrintResult::failure(error);
    }
    co_return _pageResult(outcome, *printer, "Windows design print failed.",
                          "Windows design print timed out.", "Windows design print failed: ");
}

// Gives the trimmed, distinct printer names sorted without regard to case. An error, a timeout and
// a lister failure are logged and give an empty list, so the caller cannot tell them from a system
// without printers.
QCoro::Task<std::vector<std::string>> WindowsPrintService::listPrinters() {
    std::optional<ListAnswer> answer;
    try {
        auto call = onOwnThread(_listJob(_config.printerLister), _config.listTimeout);
        answer = co_await call;
    } catch (...) {
        _spoolDiagnostic("Windows printer list failed: " + _errorText(std::current_exception()));
        co_return std::vector<std::string>{};
    }
    if (!answer) {
        _spoolDiagnostic("Windows printer list timed out.");
        co_return std::vector<std::string>{};
    }
    if (!answer->first) {
        _spoolDiagnostic("Windows printer list failed: " + answer->second);
        co_return std::vector<std::string>{};
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const std::string& raw : *answer->first) {
        std::string name = trim(raw);
        // Duplicates are found after trimming but with case respected: " HP " and "HP" become one
        // entry, while "HP" and "hp" both stay.
        if (!name.empty() && seen.insert(name).second) {
            names.push_back(std::move(name));
        }
    }
    // The stable sort keeps names that differ only in case in the order the lister gave them.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return toLower(a) < toLower(b);
    });
    co_return names;
}

// Works on a copy and leaves the given design unchanged. Null elements become an empty list, while
// another kind of value, or an entry that is not an object, throws and so stops the print.
Json WindowsPrintService::_materializeDesignerAssets(const Json& design) {
    Json copy = design;
    const Json& elements = jsonField(design, "elements");
    if (!elements.is_null() && !elements.is_array()) {
        throw std::invalid_argument("Design elements are not a list.");
    }
    Json materialized = Json::array();
    if (elements.is_array()) {
        for (const Json& element : elements) {
            if (!element.is_object()) {
                throw std::invalid_argument("Design element is not an object.");
            }
            Json item = element;
            // An element without a type counts as text and is copied unchanged, as is a QR element
            // with blank text.
            if (_textOf(jsonField(element, "type"), "text") == "qrcode") {
                const std::string text = trim(_textOf(jsonField(element, "text"), ""));
                if (!text.empty()) {
                    const Json payload = _buildQrDesignerPayload(text);
                    for (const auto& [key, value] : payload.items()) {
                        // Payload values replace fields of the same name already in the element;
                        // its other fields, such as the text, stay.
                        item[key] = value;
                    }
                }
            }
            materialized.push_back(std::move(item));
        }
    }
    copy["elements"] = std::move(materialized);
    return copy;
}

// Encodes the text as bytes with error correction level M and lets the library pick the smallest
// symbol that fits, which is what the 0 asks for. Empty text also ends in the exception below, so
// the caller filters it out first.
Json WindowsPrintService::_buildQrDesignerPayload(std::string_view text) {
    QRcode* code = text.empty()
                       ? nullptr
                       : QRcode_encodeData(static_cast<int>(text.size()),
                                           reinterpret_cast<const unsigned char*>(text.data()), 0,
                                           QR_ECLEVEL_M);
    if (code == nullptr) {
        throw std::runtime_error("QR code text is too long.");
    }
    const int size = code->width;
    Json rows = Json::array();
    for (int y = 0; y < size; ++y) {
        Json row = Json::array();
        for (int x = 0; x < size; ++x) {
            // The modules lie row by row in one array, so with width 21 the cell x 3, y 2 is at
            // index 45. Only the lowest bit tells dark (1) from light (0); the other bits are the
            // library's own marks.
            row.push_back(static_cast<std::int64_t>(code->data[y * size + x] & 1));
        }
        rows.push_back(std::move(row));
    }
    // The symbol belongs to this function and must be freed with the library's call. That is
    // possible here because its width and modules have been copied.
    QRcode_free(code);
    Json payload = Json::object();
    // The QR standard asks for a light border of four modules on each side. A symbol of 21 modules
    // therefore takes up 29 in each direction, and qrModuleCount leaves the border out.
    payload["qrQuietZone"] = static_cast<std::int64_t>(4);
    payload["qrModuleCount"] = static_cast<std::int64_t>(size);
    payload["qrModules"] = std::move(rows);
    return payload;
}

}  // namespace lumbrisk
