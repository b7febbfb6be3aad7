#include "store/persistence/stored_payload.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lumbrisk {
namespace {

constexpr int kMaxDepth = 512;

// Builds the value from the parser's events straight into place, without
// the parser's own DOM callbacks. A repeated key keeps its first position and
// takes the last value, as the library does.
class PayloadBuilder {
public:
    explicit PayloadBuilder(Json& result) : _result(result) {}

    bool null() { return _put(Json()); }
    bool boolean(bool value) { return _put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return _put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return _put(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return _put(Json(value)); }
    bool string(Json::string_t& value) { return _put(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return _open(Json::object()); }
    bool key(Json::string_t& key) {
        // The object keeps an index of its keys, so this costs O(1); the
        // pointer stays valid until the value is put, as nothing else is
        // added to this object meanwhile.
        auto placed = _stack.back()->get_ref<Json::object_t&>().emplace(std::move(key), Json());
        _keyValue = &placed.first->second;
        return true;
    }
    bool end_object() {
        _stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return _open(Json::array()); }
    bool end_array() {
        _stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    // Where the next value goes: the root, the next array element, or the
    // value of the key just read.
    Json& _slot() {
        if (_stack.empty()) {
            return _result;
        }
        Json& top = *_stack.back();
        if (top.is_array()) {
            return top.get_ref<Json::array_t&>().emplace_back();
        }
        return *_keyValue;
    }
    bool _put(Json&& value) {
        _slot() = std::move(value);
        return true;
    }
    // Containers on the stack are never moved: only the innermost one grows.
    bool _open(Json&& container) {
        if (_stack.size() >= static_cast<std::size_t>(kMaxDepth)) {
            return false;
        }
        Json& place = _slot();
        place = std::move(container);
        _stack.push_back(&place);
        return true;
    }
    Json& _result;
    std::vector<Json*> _stack;
    Json* _keyValue = nullptr;
};

std::uint64_t load64(const char* p) {
    std::uint64_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

}  // namespace

std::optional<Json> parseStoredPayload(std::string_view text) {
    // The parser takes a NUL byte for the end of the text; no JSON text
    // holds one, so the text is refused as parseJson refuses it.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    Json result;
    PayloadBuilder builder(result);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        return std::nullopt;
    }
    return result;
}

std::size_t payloadDecodeThreads(std::size_t rows) {
    constexpr std::size_t kRowsPerThread = 1024;
    return std::min<std::size_t>(
        {4, std::max(1u, std::thread::hardware_concurrency()), rows / kRowsPerThread + 1});
}

struct PayloadDecodeCrew::Batch {
    Work work;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex errorMutex;
    std::exception_ptr error;
};

PayloadDecodeCrew::PayloadDecodeCrew(std::size_t helpers) {
    _helpers.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        _helpers.emplace_back([this] { _helperLoop(); });
    }
}

PayloadDecodeCrew::~PayloadDecodeCrew() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (auto& helper : _helpers) {
        helper.join();
    }
}

std::shared_ptr<PayloadDecodeCrew::Batch> PayloadDecodeCrew::submit(std::size_t count, Work work) {
    auto batch = std::make_shared<Batch>();
    batch->work = std::move(work);
    batch->count = count;
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(batch);
    }
    _wake.notify_all();
    return batch;
}

void PayloadDecodeCrew::wait(const std::shared_ptr<Batch>& batch) {
    _runTasks(*batch, _callerTape);
    {
        std::unique_lock lock(_mutex);
        _done.wait(lock, [&] { return batch->finished.load() == batch->count; });
    }
    if (batch->error) {
        std::rethrow_exception(batch->error);
    }
}

void PayloadDecodeCrew::_runTasks(Batch& batch, JsonTape& tape) {
    // A few tasks per claim keep the shared counter out of the way.
    constexpr std::size_t kTasksPerClaim = 16;
    for (;;) {
        const std::size_t first = batch.next.fetch_add(kTasksPerClaim);
        if (first >= batch.count) {
            break;
        }
        const std::size_t last = std::min(batch.count, first + kTasksPerClaim);
        for (std::size_t task = first; task < last; ++task) {
            try {
                batch.work(task, tape);
            } catch (...) {
                std::lock_guard lock(batch.errorMutex);
                if (!batch.error) {
                    batch.error = std::current_exception();
                }
            }
        }
        if (batch.finished.fetch_add(last - first) + (last - first) == batch.count) {
            std::lock_guard lock(_mutex);
            _done.notify_all();
        }
    }
    // Every task is taken: the batch leaves the queue.
    std::lock_guard lock(_mutex);
    if (!_queue.empty() && _queue.front().get() == &batch) {
        _queue.pop_front();
    }
}

void PayloadDecodeCrew::_helperLoop() {
    JsonTape tape;
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
        if (_stopping) {
            return;
        }
        const std::shared_ptr<Batch> batch = _queue.front();
        lock.unlock();
        _runTasks(*batch, tape);
        lock.lock();
    }
}

PayloadHash hashPayload(std::string_view text) {
    // Two lanes with different multipliers over 8-byte words, each finished
    // with a full avalanche.
    std::uint64_t a = 0x9e3779b97f4a7c15ULL ^ text.size();
    std::uint64_t b = 0xc2b2ae3d27d4eb4fULL + text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t word = load64(text.data() + i);
        a = (a ^ word) * 0x100000001b3ULL;
        a = (a << 31) | (a >> 33);
        b = (b + word) * 0x9fb21c651e98df25ULL;
        b ^= b >> 29;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, text.data() + i, text.size() - i);
    a = mix(a ^ tail);
    b = mix(b + tail * 0x87c37b91114253d5ULL);
    return PayloadHash{a, b};
}

}  // namespace lumbrisk
