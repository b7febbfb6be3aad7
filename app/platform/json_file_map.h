#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"

namespace lumbrisk {

// One JSON object file of keys and values kept in memory, the shared core of
// the settings and secret stores. Memory is the truth at once: a change is
// visible to every reader as soon as it is made. The file follows on a
// writer thread of its own, one change after another in the order made, each
// change written whole (temporary file, flush, rename; owner-only). A caller
// that must know the outcome awaits `write`; when the file cannot take a
// change, the change's values are put back in memory (unless a later change
// replaced them meanwhile) and the failure is logged.
//
// NUL bytes that only pad the end of the file are read past
// (parseJsonPaddedWithNuls). A file that still cannot be read (damaged, cut
// short, no JSON object) reads as empty, and is never written over: before
// the first write it is renamed to "<file>.unreadable-<time>" (see
// platform/unreadable_file.h) and that is logged; should the rename fail, the
// write fails and the file stays as it is.
class JsonFileMap {
public:
    // A change applied as one write: a value sets the key, no value removes it.
    using Batch = std::vector<std::pair<std::string, std::optional<Json>>>;
    // Which stored values to keep when the file is read.
    using Accept = std::function<bool(const Json&)>;

    JsonFileMap(std::filesystem::path file, Accept accept);
    // Writes whatever is still waiting, then stops the writer.
    ~JsonFileMap();
    JsonFileMap(const JsonFileMap&) = delete;
    JsonFileMap& operator=(const JsonFileMap&) = delete;

    const std::filesystem::path& file() const { return _file; }

    std::optional<Json> get(const std::string& key) const;
    bool contains(const std::string& key) const;
    std::vector<std::string> keys() const;
    Json toJson() const;

    // Takes the change in memory and queues its write; does not wait.
    void apply(const Batch& batch);
    // The same, completing with whether the file took it (false: its values
    // were put back). Resumes on the calling thread through its event loop.
    QCoro::Task<bool> write(Batch batch);
    // Blocks until every queued change reached the file (shutdown, tests).
    void flush();

    // Reads the file again, dropping what memory held (another writer may
    // have changed it). Waits for queued writes first.
    void reload();

private:
    struct Change {
        Batch after;
        Batch before;
    };

    // Applies in memory; gives what the keys held before.
    Batch _take(const Batch& batch);
    // On the writer: writes memory as it now is; puts the change back on failure.
    bool _writeChange(const Change& change);
    // On the writer: keeps the unreadable file aside, once. Throws when it
    // cannot, so nothing is written over it.
    void _keepUnreadableFileAside();
    void _post(std::function<void()> job);
    void _writerLoop();

    std::filesystem::path _file;
    Accept _accept;
    mutable std::mutex _mutex;  // guards _values
    std::map<std::string, Json> _values;
    // The file at `_file` could not be read when last loaded and is still
    // to be renamed aside before a write.
    std::atomic<bool> _unreadable = false;

    std::mutex _queueMutex;
    std::condition_variable _wake;
    std::condition_variable _drained;
    std::deque<std::function<void()>> _jobs;
    bool _busy = false;
    bool _stopping = false;
    std::thread _writer;
};

}  // namespace lumbrisk
