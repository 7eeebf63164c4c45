/*
 * Reads a record file directly and hands its writes to a worker pool through one shared pending
 * slot. Write numbers a snapshot, puts it in the slot and queues a task unless one already waits.
 * The task, WriteNewest, empties the slot under the type lock and replaces the file if its number
 * is the newest for that path. A failed write leaves its message in the slot for the next Write to
 * log.
 */
#include "common/persistence/RecordFileStore.h"

#include "engine/core/AtomicFile.h"
#include "engine/core/ReadFile.h"
#include "engine/core/Log.h"

#include <stdexcept>
#include <system_error>

namespace Assets::Common::Scripts::Managers {

RecordFileStore::RecordFileStore(std::filesystem::path path, std::shared_ptr<RecordTypeLock> typeLock,
                                 Engine::WorkerPool& pool)
    : path(std::move(path)), typeLock(std::move(typeLock)), pool(pool), pending(std::make_shared<Pending>()) {
    // The path is the key of the type lock's `written` map, so "a/./b" and "a/b" must become one
    // key.
    this->path = this->path.lexically_normal();
}

std::optional<std::vector<std::uint8_t>> RecordFileStore::Read() const {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (error) throw std::runtime_error("cannot read " + path.string() + ": " + error.message());
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw std::runtime_error("cannot read " + path.string() + ": " + error.message());
    if (size > MaxFileSize) throw std::runtime_error("cannot read " + path.string() + ": larger than 64 MiB");
    const std::optional<std::string> content = Engine::ReadFile(path);
    if (!content) throw std::runtime_error("cannot open " + path.string());
    return std::vector<std::uint8_t>(content->begin(), content->end());
}

void RecordFileStore::Write(std::vector<std::uint8_t> snapshot) {
    // Numbered before the mutex is taken, so two callers can enter in reverse order; the
    // comparison below then drops the older snapshot.
    const std::uint64_t sequence = ++typeLock->nextSequence;
    bool queue = false;
    std::string failure;
    {
        std::lock_guard lock(pending->mutex);
        failure = std::move(pending->error);
        pending->error.clear();
        if (sequence > pending->sequence) {
            pending->bytes = std::move(snapshot);
            pending->sequence = sequence;
        }
        // Snapshots 5, 6 and 7 arriving before the worker starts share one task, which writes only
        // 7.
        if (!pending->queued) {
            pending->queued = true;
            ++pending->unfinished;
            queue = true;
        }
    }
    if (!failure.empty()) Engine::Log::Warning("Could not write " + path.string() + ": " + failure);
    if (queue) {
        // The task captures copies and shared pointers, not `this`, so it can outlive the store.
        pool.Run([path = path, typeLock = typeLock, pending = pending] { WriteNewest(path, *typeLock, *pending); });
    }
}

void RecordFileStore::WriteNewest(const std::filesystem::path& path, RecordTypeLock& typeLock, Pending& pending) {
    std::string failure;
    {
        std::lock_guard typeGuard(typeLock.lockObject);
        std::vector<std::uint8_t> bytes;
        std::uint64_t sequence;
        {
            std::lock_guard lock(pending.mutex);
            // Taken only once the type lock is held, so snapshots arriving during that wait still
            // join this write.
            bytes = std::move(pending.bytes);
            pending.bytes.clear();
            sequence = pending.sequence;
            pending.queued = false;
        }
        // A new entry starts at 0, below the first number, 1.
        std::uint64_t& newest = typeLock.written[path];
        if (sequence > newest) {
            try {
                Engine::AtomicFile::Write(path, bytes);
                // Advanced only after success, so a failed write doesn't count as being on disk.
                newest = sequence;
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
    }
    std::lock_guard lock(pending.mutex);
    if (!failure.empty()) pending.error = failure;
    --pending.unfinished;
    pending.idle.notify_all();
}

void RecordFileStore::Flush() {
    std::unique_lock lock(pending->mutex);
    pending->idle.wait(lock, [this] { return pending->unfinished == 0; });
}

void RecordFileStore::Remove() {
    std::error_code error;
    std::filesystem::remove(path, error);
}

std::filesystem::path RecordFileStore::KeepAside() {
    for (int attempt = 1;; ++attempt) {
        std::filesystem::path aside = path;
        // Appends to the whole name: "save.dat" gives "save.dat.bad", then "save.dat.bad2".
        aside += attempt == 1 ? ".bad" : ".bad" + std::to_string(attempt);
        std::error_code error;
        if (std::filesystem::exists(aside, error)) continue;
        std::filesystem::rename(path, aside, error);
        if (error) throw std::runtime_error("cannot rename " + path.string() + ": " + error.message());
        return aside;
    }
}

} // namespace Assets::Common::Scripts::Managers
