#pragma once

#include "engine/core/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Assets::Common::Scripts::Managers {

// Shared by every store of one record type: held while a file of the type is written.
struct RecordTypeLock {
    std::mutex lockObject;
    std::atomic<std::uint64_t> nextSequence{0};             // snapshot order, taken on the calling thread
    std::map<std::filesystem::path, std::uint64_t> written; // newest snapshot on disk per file; under lockObject
};

// The untyped half of a record file store: reads the file on the caller's thread, writes
// snapshots on a worker. A snapshot is written under its type's lock, with the atomic file
// replacement, and never over a newer snapshot of the same file; snapshots that arrive while
// one waits are folded into the newest.
class RecordFileStore {
public:
    RecordFileStore(std::filesystem::path path, std::shared_ptr<RecordTypeLock> typeLock, Engine::WorkerPool& pool);

    const std::filesystem::path& Path() const { return path; }
    // The file's bytes, or nothing when there is no file; std::runtime_error when it can't be read.
    std::optional<std::vector<std::uint8_t>> Read() const;
    // Queues the snapshot and returns at once. A failure of an earlier write is logged here, on
    // the calling thread, as a warning.
    void Write(std::vector<std::uint8_t> snapshot);
    // Blocks until every snapshot queued so far is written or has failed.
    void Flush();
    void Remove();
    // Renames an unreadable file to "<name>.bad" (".bad2", … when taken) and returns the new path.
    std::filesystem::path KeepAside();

    static constexpr std::uintmax_t MaxFileSize = 64u << 20;

private:
    struct Pending {
        std::mutex mutex;
        std::condition_variable idle;
        std::vector<std::uint8_t> bytes;
        std::uint64_t sequence = 0;
        bool queued = false;
        int unfinished = 0;
        std::string error;
    };

    static void WriteNewest(const std::filesystem::path& path, RecordTypeLock& typeLock, Pending& pending);

    std::filesystem::path path;
    std::shared_ptr<RecordTypeLock> typeLock;
    Engine::WorkerPool& pool;
    std::shared_ptr<Pending> pending;
};

} // namespace Assets::Common::Scripts::Managers
