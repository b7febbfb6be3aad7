/*
 * Keeps a JSON object in memory and mirrors it to disk from one writer thread. A change first goes
 * into the map, which also yields the old values, and then travels as a job through the queue to
 * the writer, which saves the whole map or puts the old values back. Two mutexes split the state:
 * one guards the values, the other the queue and its flags. Reloading drains the queue first, so
 * that pending changes reach the file before it is read again.
 */
#include "platform/json_file_map.h"

#include "async/thread_call.h"
#include "core/log.h"
#include "platform/atomic_file.h"
#include "platform/unreadable_file.h"
#include "platform/whole_file.h"

namespace lumbrisk {

JsonFileMap::JsonFileMap(std::filesystem::path file, Accept accept)
    : _file(std::move(file)), _accept(std::move(accept)) {
    // The writer does not exist yet, so this first load finds it not joinable and skips the flush.
    // The thread starts last, once the members it uses are ready.
    reload();
    _writer = std::thread([this] { _writerLoop(); });
}

JsonFileMap::~JsonFileMap() {
    {
        // Set under the queue mutex so the writer cannot miss it between testing its condition and
        // going to sleep.
        const std::lock_guard lock(_queueMutex);
        _stopping = true;
    }
    _wake.notify_all();
    _writer.join();
}

void JsonFileMap::reload() {
    if (_writer.joinable()) {
        flush();
    }
    std::map<std::string, Json> values;
    bool unreadable = false;
    std::error_code ec;
    // A missing file has neither type accepted below, so it loads as empty without being marked
    // unreadable.
    const auto type = std::filesystem::symlink_status(_file, ec).type();
    // A folder or a device in the file's place is no file of ours: it is
    // neither read nor moved, and a write fails at it.
    if (type == std::filesystem::file_type::regular ||
        type == std::filesystem::file_type::symlink) {
        std::optional<Json> json;
        try {
            json = parseJsonPaddedWithNuls(readWholeFile(_file));
        } catch (const FileReadError&) {
        }
        if (json && json->is_object()) {
            for (const auto& [key, element] : json->items()) {
                // A value refused here is absent from memory, so the next write, which saves the
                // whole map, drops it from the file too.
                if (_accept(element)) {
                    values.emplace(key, element);
                }
            }
        } else {
            // A damaged file reads as empty rather than stopping the
            // program; it is kept aside before the next write.
            unreadable = true;
        }
    }
    // The new map is built before locking, so readers wait only for the swap.
    const std::lock_guard lock(_mutex);
    _values = std::move(values);
    _unreadable = unreadable;
}

void JsonFileMap::_keepUnreadableFileAside() {
    if (!_unreadable) {
        return;
    }
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(_file, ec))) {
        _unreadable = false;  // gone meanwhile: nothing to keep
        return;
    }
    // It stays in its place too until the new file's rename replaces it: a
    // kill between the two never leaves no settings file.
    linkUnreadableFileAside(_file, "A settings file");
    // Reached only when the link did not throw; after a throw the flag stays set and the next
    // write tries again.
    _unreadable = false;
}

std::optional<Json> JsonFileMap::get(const std::string& key) const {
    const std::lock_guard lock(_mutex);
    const auto it = _values.find(key);
    if (it == _values.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool JsonFileMap::contains(const std::string& key) const {
    const std::lock_guard lock(_mutex);
    return _values.count(key) != 0;
}

std::vector<std::string> JsonFileMap::keys() const {
    const std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const auto& [key, value] : _values) {
        out.push_back(key);
    }
    return out;
}

Json JsonFileMap::toJson() const {
    const std::lock_guard lock(_mutex);
    Json out = Json::object();
    for (const auto& [key, value] : _values) {
        out[key] = value;
    }
    return out;
}

JsonFileMap::Batch JsonFileMap::_take(const Batch& batch) {
    const std::lock_guard lock(_mutex);
    Batch before;
    for (const auto& [key, value] : batch) {
        const auto it = _values.find(key);
        before.emplace_back(key,
                            it == _values.end() ? std::nullopt : std::optional<Json>(it->second));
    }
    // Changes start only after every old value is recorded. If a is 0 and the batch sets it to 1
    // and then 2, both entries remember 0, so undoing the batch gives 0 and not 1.
    for (const auto& [key, value] : batch) {
        if (value) {
            _values.insert_or_assign(key, *value);
        } else {
            _values.erase(key);
        }
    }
    return before;
}

void JsonFileMap::apply(const Batch& batch) {
    // The job shares ownership of the change, since the caller's batch may be gone by the time the
    // writer runs it.
    auto change = std::make_shared<Change>(Change{batch, _take(batch)});
    _post([this, change] { _writeChange(*change); });
}

QCoro::Task<bool> JsonFileMap::write(Batch batch) {
    auto change = std::make_shared<Change>(Change{batch, _take(batch)});
    return onExecutor([this](std::function<void()> job) { _post(std::move(job)); },
                      [this, change] { return _writeChange(*change); });
}

bool JsonFileMap::_writeChange(const Change& change) {
    // The text is a snapshot taken under the values mutex, which is free again before the disk
    // work, so slow writes do not block readers.
    const std::string text = writeJson(toJson());
    try {
        std::error_code ec;
        std::filesystem::create_directories(_file.parent_path(), ec);
        std::filesystem::permissions(_file.parent_path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
        // Must precede the write: if it throws, the write is skipped and the change is undone
        // below.
        _keepUnreadableFileAside();
        writeFileAtomically(_file, text, true);
        return true;
    } catch (const std::exception& error) {
        logLine("A settings file could not be written (" + _file.filename().string() +
                "): " + error.what());
    }
    // Put the change back where nothing later replaced it.
    const std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < change.after.size(); ++i) {
        const auto& [key, value] = change.after[i];
        const auto it = _values.find(key);
        // Only a key still holding this change's result is undone. If a went from 1 to 2, a failed
        // write restores 1, but an a that has since become 3 stays 3.
        const bool unchanged =
            value ? (it != _values.end() && it->second == *value) : it == _values.end();
        if (!unchanged) {
            continue;
        }
        if (const auto& old = change.before[i].second) {
            _values.insert_or_assign(key, *old);
        } else {
            _values.erase(key);
        }
    }
    return false;
}

void JsonFileMap::_post(std::function<void()> job) {
    {
        const std::lock_guard lock(_queueMutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void JsonFileMap::flush() {
    std::unique_lock lock(_queueMutex);
    // An empty queue is not enough, because a job is removed before it runs. Calling this from
    // within a queued job would wait forever, as that job keeps the busy flag set.
    _drained.wait(lock, [this] { return _jobs.empty() && !_busy; });
}

void JsonFileMap::_writerLoop() {
    std::unique_lock lock(_queueMutex);
    while (true) {
        _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
        // Stopping ends the loop only when no job is left, so destruction still writes what was
        // queued.
        if (_jobs.empty()) {
            return;  // stopping, and everything is written
        }
        auto job = std::move(_jobs.front());
        _jobs.pop_front();
        _busy = true;
        // The job runs unlocked so other threads can queue more work during a slow write.
        lock.unlock();
        job();
        lock.lock();
        _busy = false;
        if (_jobs.empty()) {
            _drained.notify_all();
        }
    }
}

}  // namespace lumbrisk
