#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

struct sqlite3;

namespace lumbrisk {

// Folds a writer's WAL journal into the database file on a connection and
// worker thread of its own, so no commit of the writer waits for the copy
// and its sync. The writer's WAL hook asks for a checkpoint after a commit
// that leaves `pages` or more in the journal beyond what the last checkpoint
// copied; asks that come while one waits are one ask. The worker and its
// connection start with the first ask.
//
// SQLite starts the journal again from its head only at the first write
// after a checkpoint copied all of it. Under writes without a pause each
// checkpoint leaves the frames written while it ran, so a checkpoint that
// copied some and left some is asked again at once (one that copied nothing
// new waits for the next commit: a reader holds the rest). Should the
// journal still reach the ceiling, the writer's worker folds it whole and
// empties the file between two of its tasks, waiting for no reader.
class SqlCheckpointer {
public:
    // Journal pages, in marks, past which the writer folds the journal
    // itself.
    static constexpr int kCeilingMarks = 2;

    SqlCheckpointer(std::filesystem::path path, int pages, std::int64_t synchronous);
    ~SqlCheckpointer();
    SqlCheckpointer(const SqlCheckpointer&) = delete;
    SqlCheckpointer& operator=(const SqlCheckpointer&) = delete;

    // The writer's WAL hook, on the writer's worker after each commit.
    // Nothing may leave it by an exception (it is called from SQLite's C
    // code): a checkpoint that could not be asked for waits for the next
    // commit's ask.
    static int onCommit(void* self, sqlite3*, const char*, int walPages) noexcept;

    // On the writer's worker, between two of its tasks, outside any
    // transaction: once a commit left the journal at the ceiling, folds it
    // whole into the file and truncates it, unless a reader still needs
    // part of it (then the next commit past the ceiling tries again). The
    // checkpoint beside the writes finishes first and waits meanwhile.
    void foldOnWriterIfDue(sqlite3* writer, std::chrono::milliseconds busyTimeout);

    // Tests: while held, no checkpoint runs here or on the writer.
    void hold(bool held);
    // The measure of how it was before: one checkpoint per ask, none on the
    // writer.
    void leaveUnbounded() { _bounded = false; }
    // Tests: returns once no checkpoint runs or waits to run, unless held.
    void settle();
    // Drops the ask that waits, lets the running checkpoint finish and
    // closes the connection. Asks after this are ignored.
    void stop();

private:
    void _committed(int walPages);
    void _ask();
    void _loop();
    // Whether it copied frames and left some, written meanwhile.
    bool _checkpoint();

    const std::filesystem::path _path;
    const int _pages;
    const int _ceiling;
    // The writer's setting: a checkpoint syncs the file as its commits do.
    const std::int64_t _synchronous;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _waiting = false;
    bool _running = false;
    bool _held = false;
    bool _stopped = false;
    // The writer folds the journal: no checkpoint starts beside it.
    bool _writerFolding = false;
    std::atomic<bool> _bounded{true};
    std::thread _worker;
    sqlite3* _db = nullptr;  // on the worker only
    // Journal pages the last checkpoint left copied into the file.
    std::atomic<int> _copied{0};
    int _lastWalPages = 0;        // on the writer's worker only
    bool _writerFoldDue = false;  // on the writer's worker only
};

}  // namespace lumbrisk
