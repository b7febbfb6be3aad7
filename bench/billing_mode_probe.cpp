// The real program opening Billing Mode, watched from outside its code: a
// fresh process loads a build's data/app.so as the runner does, shows the
// mode selection in a window of the size asked for (offscreen), and clicks
// the Billing Mode card. From the click a 5 ms heartbeat on the UI thread
// records every gap; a "p" is typed into the product field as soon as it
// takes typing, and the moment its suggestions show is caught by an event
// filter. Only Qt is linked here, so the same probe runs any build's app.so:
// two builds side by side in one run, process after process.
//
//   billing_mode_probe STORE name=path/to/data/app.so [name=...]
//       [--runs N] [--sizes 1366x768,1920x1080] [--seconds 25] [--first-of-day]
//   billing_mode_probe --arrange STORE SHOP [--first-of-day]
//       (then --child APP_SO SHOP WxH SECONDS with LOCALAPPDATA=SHOP/local,
//       APPDATA=SHOP/roaming, HOME=SHOP/home: one opening, e.g. under perf)
//
// STORE is a folder that billing_mode_open_bench --prepare wrote (its
// settings/ and databases/). Each opening gets a copy of it as a shop's
// folders (the settings marking the store set up, today's automatic backup
// written unless --first-of-day). Prints each opening's figures and the
// medians by build and size: the suggestions' time, the longest stall from
// the click until the suggestions and after them (with how long the UI
// thread itself ran in it: on a loaded machine a stall is also the time the
// thread waited for a core), the most time in one stall that the thread
// stood waiting for a core, and the most it did neither (asleep on a lock,
// a wait or the disk, or its core taken by the machine's host), and where
// the stalls of 50 ms and more fell (ms after the click; each as its length,
// what the thread ran, what it waited for a core, how often it slept and
// how many pages it waited to have read from the disk). The turn the click
// fell in counts from the click.

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void spinFor(std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    (void)spinUntil([end] { return Clock::now() > end; }, span + std::chrono::seconds(1));
}

// Every gap of the UI thread's 5 ms timer, with its end's time.
class GapRecorder {
public:
    struct Gap {
        double atMs;  // when the gap began, after `origin`
        double ms;
        // What the UI thread itself ran meanwhile: on a loaded machine a
        // gap is also the time the thread waited for a core.
        double cpuMs;
        // How long it stood runnable waiting for a core, and how often it
        // went to sleep of its own (a lock, a wait, a blocking call). What
        // is left of the gap besides these and its run is time asleep, or
        // time the machine's host gave its core to others (steal).
        double queuedMs;
        long sleeps;
        // Pages it waited to have read from the disk (major faults): code,
        // fonts or data the system had dropped from its memory.
        long pagesRead;
    };
    GapRecorder() {
        // This thread's scheduler figures (run, waiting for a core), read
        // at each beat: the file stays open, as the thread's own.
        _schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            const double cpu = threadCpuMs();
            const double queued = _queuedMs();
            const long sleeps = _sleeps();
            const long pagesRead = _pagesRead();
            // A gap the click fell in counts from the click: the turn that
            // handles it began at most a beat before, idle until then.
            const Clock::time_point from = std::max(_last, origin);
            const double gap = msSince(from, now);
            if (gap >= 20) {
                gaps.push_back({msSince(origin, from), gap, cpu - _lastCpu, queued - _lastQueued,
                                sleeps - _lastSleeps, pagesRead - _lastPagesRead});
            }
            _last = now;
            _lastCpu = cpu;
            _lastQueued = queued;
            _lastSleeps = sleeps;
            _lastPagesRead = pagesRead;
        });
    }
    ~GapRecorder() {
        if (_schedstat >= 0) {
            ::close(_schedstat);
        }
    }
    GapRecorder(const GapRecorder&) = delete;
    GapRecorder& operator=(const GapRecorder&) = delete;
    void start(Clock::time_point from) {
        origin = from;
        _last = Clock::now();
        _lastCpu = threadCpuMs();
        _lastQueued = _queuedMs();
        _lastSleeps = _sleeps();
        _lastPagesRead = _pagesRead();
        _timer.start();
    }
    // Of the gaps that began within [fromMs, toMs): the longest, the most
    // the UI thread ran in one, the most it waited for a core in one, or
    // the most it did neither in one (asleep, or its core taken by the host).
    enum class Part { wall, ran, queued, neither };
    double longestBetween(double fromMs, double toMs, Part part = Part::wall) const {
        double longest = 0;
        for (const Gap& gap : gaps) {
            if (gap.atMs >= fromMs && gap.atMs < toMs) {
                longest = std::max(longest, partOf(gap, part));
            }
        }
        return longest;
    }
    static double partOf(const Gap& gap, Part part) {
        switch (part) {
            case Part::ran:
                return gap.cpuMs;
            case Part::queued:
                return gap.queuedMs;
            case Part::neither:
                return std::max(0.0, gap.ms - gap.cpuMs - gap.queuedMs);
            case Part::wall:
                break;
        }
        return gap.ms;
    }
    static double threadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    }
    Clock::time_point origin;
    std::vector<Gap> gaps;

private:
    // The time this thread stood runnable on a run queue (its schedstat's
    // second figure, in ns); 0 where the kernel keeps none.
    double _queuedMs() const {
        std::array<char, 128> text{};
        const ssize_t length =
            _schedstat < 0 ? -1 : ::pread(_schedstat, text.data(), text.size() - 1, 0);
        if (length <= 0) {
            return 0;
        }
        unsigned long long ran = 0;
        unsigned long long queued = 0;
        if (std::sscanf(text.data(), "%llu %llu", &ran, &queued) != 2) {
            return 0;
        }
        return static_cast<double>(queued) / 1e6;
    }
    static rusage _usage() {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage;
    }
    static long _sleeps() { return _usage().ru_nvcsw; }
    static long _pagesRead() { return _usage().ru_majflt; }

    QTimer _timer;
    Clock::time_point _last;
    double _lastCpu = 0;
    double _lastQueued = 0;
    long _lastSleeps = 0;
    long _lastPagesRead = 0;
    int _schedstat = -1;
};

// Catches the suggestion strip showing and the product field taking typing.
class Watch : public QObject {
public:
    explicit Watch(QWidget* window) : _window(window) { qApp->installEventFilter(this); }
    ~Watch() override { qApp->removeEventFilter(this); }
    std::optional<Clock::time_point> stripAt;
    std::optional<Clock::time_point> typedAt;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::Show && !stripAt &&
            object->inherits("lumbrisk::ProductSuggestionStrip")) {
            stripAt = Clock::now();
        } else if ((type == QEvent::Show || type == QEvent::EnabledChange) && !typedAt &&
                   !_queued && qobject_cast<QLineEdit*>(object)) {
            _queued = true;
            QTimer::singleShot(0, this, [this] { _typeWhenReady(); });
        }
        return false;
    }

private:
    void _typeWhenReady() {
        _queued = false;
        if (typedAt || !_window) {
            return;
        }
        auto* field = _window->findChild<QLineEdit*>(QStringLiteral("billingProductField"));
        if (!field || !field->isVisible() || !field->isEnabled() || !field->hasFocus()) {
            // Focus comes a turn after the field shows: look again then.
            if (field && field->isVisible() && field->isEnabled()) {
                _queued = true;
                QTimer::singleShot(0, this, [this] { _typeWhenReady(); });
            }
            return;
        }
        typedAt = Clock::now();
        QTest::keyClicks(field, QStringLiteral("p"));
    }

    QPointer<QWidget> _window;
    bool _queued = false;
};

using AppMain = bool (*)(QWidget*, int, const char* const*);

// One opening in this process; prints "name value" lines.
int child(const QString& library, const fs::path& shop, QSize size, int seconds) {
    QLibrary appLibrary(library);
    if (!appLibrary.load()) {
        std::fprintf(stderr, "%s\n", qPrintable(appLibrary.errorString()));
        return 2;
    }
    auto entry = reinterpret_cast<AppMain>(appLibrary.resolve("lumbrisk_app_main"));
    if (!entry) {
        return 2;
    }
    // As the runner's window: a top-level window whose client area is the
    // application's content.
    QWidget window;
    window.setObjectName(QStringLiteral("EngineHostWindow"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("contentArea"));
    layout->addWidget(content);
    if (!entry(content, 0, nullptr)) {
        return 2;
    }
    window.resize(size);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    QWidget* card = nullptr;
    if (!spinUntil(
            [&] {
                card = window.findChild<QWidget*>(QStringLiteral("billingModeCard"));
                return card && card->isVisible() && card->isEnabled();
            },
            std::chrono::seconds(30))) {
        std::fprintf(stderr, "no Billing Mode card\n");
        return 3;
    }
    // The mode selection settles (its own loads, the first paints).
    spinFor(std::chrono::milliseconds(1500));
    GapRecorder gaps;
    Watch watch(&window);
    gaps.start(Clock::now());
    spinFor(std::chrono::milliseconds(30));
    const auto click = Clock::now();
    gaps.origin = click;
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    spinFor(std::chrono::seconds(seconds));
    // The click on the monotonic clock, to find the stalls in a profile
    // (perf record -k CLOCK_MONOTONIC).
    std::printf("click_monotonic_s %.6f\n",
                std::chrono::duration<double>(click.time_since_epoch()).count());
    // LUMBRISK_PROBE_ALL_GAPS=1 (by hand, for a profile): every gap of
    // 20 ms and more.
    const double shownFrom = qEnvironmentVariableIntValue("LUMBRISK_PROBE_ALL_GAPS") ? 20 : 50;
    for (const auto& gap : gaps.gaps) {
        if (gap.ms >= shownFrom && gap.atMs >= 0) {
            std::printf("gap_at %.0f %.0f %.0f %.0f %ld %ld\n", gap.atMs, gap.ms, gap.cpuMs,
                        gap.queuedMs, gap.sleeps, gap.pagesRead);
        }
    }
    if (!watch.stripAt || !watch.typedAt) {
        std::fprintf(stderr, "typed %d, suggestions %d\n", watch.typedAt ? 1 : 0,
                     watch.stripAt ? 1 : 0);
        std::fflush(stdout);
        std::_Exit(4);
    }
    const double suggestions = msSince(click, *watch.stripAt);
    std::printf("suggestions %.1f\n", suggestions);
    std::printf("typed %.1f\n", msSince(click, *watch.typedAt));
    using Part = GapRecorder::Part;
    for (const auto& [name, part] :
         {std::pair{"stall", Part::wall}, std::pair{"cpu", Part::ran},
          std::pair{"queued", Part::queued}, std::pair{"neither", Part::neither}}) {
        std::printf("%s_until_suggestions %.1f\n", name, gaps.longestBetween(0, suggestions, part));
        std::printf("%s_after %.1f\n", name, gaps.longestBetween(suggestions, 1e12, part));
    }
    std::fflush(stdout);
    // Straight out: the figures are taken, and closing a shop's store is not
    // what is measured.
    std::_Exit(0);
}

// A shop's folders holding a copy of the prepared store.
bool arrangeShop(const fs::path& prepared, const fs::path& shop, bool firstOfDay) {
    std::error_code error;
    const fs::path databases = shop / "local" / "Lumbrisk" / "databases";
    const fs::path settings = shop / "roaming" / "Lumbrisk" / "Lumbrisk";
    fs::create_directories(databases, error);
    fs::create_directories(settings, error);
    fs::create_directories(shop / "home", error);
    fs::create_directories(shop / "runtime", error);
    fs::permissions(shop / "runtime", fs::perms::owner_all, fs::perm_options::replace, error);
    for (const auto& file : fs::directory_iterator(prepared / "databases", error)) {
        if (file.is_regular_file()) {
            fs::copy_file(file.path(), databases / file.path().filename(),
                          fs::copy_options::overwrite_existing, error);
            if (error) {
                return false;
            }
        }
    }
    std::ostringstream json;
    json << R"({"billingGuideToggleIntroShown":true,"storeId":"probe-store",)"
         << R"("storeName":"Probe Store","appSetupComplete":true)";
    if (!firstOfDay) {
        json << R"(,"billingAutoBackupLastDate":")"
             << QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString() << '"';
    }
    json << "}";
    QFile file(QString::fromStdString((settings / "settings.json").string()));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QByteArray::fromStdString(json.str()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

struct Opening {
    std::map<std::string, double> figures;
    // at, ms, UI thread ran ms, waited for a core ms, went to sleep times,
    // pages read from the disk
    std::vector<std::array<double, 6>> gaps;
};

std::optional<Opening> runChild(const QString& self, const QString& library, const fs::path& store,
                                QSize size, int seconds, bool firstOfDay) {
    QTemporaryDir dir;
    const fs::path shop = dir.path().toStdString();
    if (!arrangeShop(store, shop, firstOfDay)) {
        std::fprintf(stderr, "the shop could not be arranged\n");
        return std::nullopt;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LOCALAPPDATA", QString::fromStdString((shop / "local").string()));
    env.insert("APPDATA", QString::fromStdString((shop / "roaming").string()));
    env.insert("HOME", QString::fromStdString((shop / "home").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((shop / "runtime").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((shop / "home" / ".local/share").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((shop / "home" / ".config").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(self, {"--child", library, QString::fromStdString(shop.string()),
                         QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                         QString::number(seconds)});
    if (!process.waitForFinished((seconds + 120) * 1000) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "an opening failed (%d)\n", process.exitCode());
        return std::nullopt;
    }
    Opening opening;
    std::istringstream lines(process.readAllStandardOutput().toStdString());
    std::string name;
    while (lines >> name) {
        if (name == "gap_at") {
            double at = 0;
            double ms = 0;
            double cpu = 0;
            double queued = 0;
            double sleeps = 0;
            double pagesRead = 0;
            lines >> at >> ms >> cpu >> queued >> sleeps >> pagesRead;
            opening.gaps.push_back({at, ms, cpu, queued, sleeps, pagesRead});
        } else {
            double value = 0;
            lines >> value;
            opening.figures[name] = value;
        }
    }
    return opening;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QSize parseSize(const QString& text) {
    const auto parts = text.split('x');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--child") {
        QApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), fs::path(argv[3]),
                     parseSize(QString::fromLocal8Bit(argv[4])), std::atoi(argv[5]));
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "--arrange") {
        // The shop's folders alone, for a profile of one opening by hand.
        return arrangeShop(args[2].toStdString(), args[3].toStdString(),
                           args.contains("--first-of-day"))
                   ? 0
                   : 1;
    }
    if (args.size() < 3) {
        std::fprintf(stderr,
                     "billing_mode_probe STORE name=app.so [name=app.so...] [--runs N] "
                     "[--sizes WxH,WxH] [--seconds S] [--first-of-day]\n");
        return 1;
    }
    const fs::path store = args[1].toStdString();
    std::vector<std::pair<QString, QString>> builds;
    int runs = 3;
    int seconds = 25;
    bool firstOfDay = false;
    std::vector<QSize> sizes{{1366, 768}, {1920, 1080}};
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size()) {
            runs = args[++i].toInt();
        } else if (args[i] == "--seconds" && i + 1 < args.size()) {
            seconds = args[++i].toInt();
        } else if (args[i] == "--first-of-day") {
            firstOfDay = true;
        } else if (args[i] == "--sizes" && i + 1 < args.size()) {
            sizes.clear();
            for (const QString& size : args[++i].split(',')) {
                sizes.push_back(parseSize(size));
            }
        } else if (const int eq = static_cast<int>(args[i].indexOf('=')); eq > 0) {
            builds.emplace_back(args[i].left(eq),
                                QFileInfo(args[i].mid(eq + 1)).absoluteFilePath());
        }
    }
    // name, size → the openings' figures
    std::map<std::pair<std::string, std::string>, std::vector<Opening>> results;
    for (int run = 0; run < runs; ++run) {
        for (const QSize& size : sizes) {
            for (const auto& [name, library] : builds) {
                const auto opening =
                    runChild(app.applicationFilePath(), library, store, size, seconds, firstOfDay);
                const std::string sizeText =
                    std::to_string(size.width()) + "x" + std::to_string(size.height());
                if (!opening) {
                    continue;
                }
                std::printf(
                    "%-8s %s run %d: suggestions %6.0f ms, longest stall until them %4.0f "
                    "ms (UI thread ran %3.0f), after them %4.0f ms (ran %3.0f); most in "
                    "one stall waiting for a core %3.0f, neither running nor waiting for "
                    "one %3.0f; stalls of 50 ms and more (at ms: ms/ran/waited for a "
                    "core/slept times/pages read):",
                    name.toStdString().c_str(), sizeText.c_str(), run + 1,
                    opening->figures.at("suggestions"),
                    opening->figures.at("stall_until_suggestions"),
                    opening->figures.at("cpu_until_suggestions"),
                    opening->figures.at("stall_after"), opening->figures.at("cpu_after"),
                    std::max(opening->figures.at("queued_until_suggestions"),
                             opening->figures.at("queued_after")),
                    std::max(opening->figures.at("neither_until_suggestions"),
                             opening->figures.at("neither_after")));
                for (const auto& gap : opening->gaps) {
                    std::printf(" %.0f: %.0f/%.0f/%.0f/%.0f/%.0f", gap[0], gap[1], gap[2], gap[3],
                                gap[4], gap[5]);
                }
                std::printf("\n");
                std::fflush(stdout);
                results[{name.toStdString(), sizeText}].push_back(*opening);
            }
        }
    }
    std::printf("\nMedians%s:\n", firstOfDay ? " (first opening of the day, with its backup)" : "");
    for (const auto& [key, openings] : results) {
        std::vector<double> suggestions;
        std::vector<double> until;
        std::vector<double> after;
        std::vector<double> cpuUntil;
        std::vector<double> cpuAfter;
        double worst = 0;
        double worstNeither = 0;
        for (const auto& opening : openings) {
            suggestions.push_back(opening.figures.at("suggestions"));
            until.push_back(opening.figures.at("stall_until_suggestions"));
            after.push_back(opening.figures.at("stall_after"));
            cpuUntil.push_back(opening.figures.at("cpu_until_suggestions"));
            cpuAfter.push_back(opening.figures.at("cpu_after"));
            worst = std::max({worst, opening.figures.at("stall_until_suggestions"),
                              opening.figures.at("stall_after")});
            worstNeither = std::max({worstNeither, opening.figures.at("neither_until_suggestions"),
                                     opening.figures.at("neither_after")});
        }
        std::printf(
            "%-8s %-9s suggestions %6.0f ms  longest stall until them %4.0f ms, after "
            "them %4.0f ms (worst of %zu openings %4.0f ms); most the UI thread ran in "
            "one stall: until them %4.0f ms, after them %4.0f ms; most in one stall "
            "neither running nor waiting for a core %4.0f ms\n",
            key.first.c_str(), key.second.c_str(), median(suggestions), median(until),
            median(after), openings.size(), worst, median(cpuUntil), median(cpuAfter),
            worstNeither);
    }
    return 0;
}
