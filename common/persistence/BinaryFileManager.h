#pragma once

#include "common/persistence/RecordFileStore.h"
#include "common/persistence/RecordFormat.h"
#include "engine/core/Application.h"
#include "engine/core/WorkerPool.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Assets::Common::Scripts::Managers {

// The file store of one record type: reads its file on the caller's thread, writes it on a
// worker, one writer at a time per record type. Save serializes the record on the calling thread
// (a snapshot the game may change right after) and replaces the file atomically, so a crash or
// a full disk leaves the previous file loadable; of two close saves the later one always wins.
template <class TData>
class BinaryFileManager {
public:
    // The file in the persistent data folder.
    explicit BinaryFileManager(const std::string& fileName, Engine::WorkerPool& pool = Engine::WorkerPool::Shared())
        : BinaryFileManager(Engine::Application::PersistentDataPath(), fileName, pool) {}
    BinaryFileManager(const std::filesystem::path& folder, const std::string& fileName,
                      Engine::WorkerPool& pool = Engine::WorkerPool::Shared())
        : filePath((folder / fileName).string()), store(filePath, LockObject(), pool) {}
    virtual ~BinaryFileManager() = default;

    // The stored record; null when there is no file or its root is of another class. A file that
    // does not decode raises a RecordDecodingError, one that can't be read a std::runtime_error.
    // Not virtual: a derived store's Load hides it (see SettingsManager).
    std::shared_ptr<TData> Load() {
        const auto bytes = store.Read();
        if (!bytes) return nullptr;
        return Serialization::RecordFormat<TData>::Read(*bytes);
    }

    // Returns at once; the file is written later on a worker.
    void Save(const TData& data) {
        std::vector<std::uint8_t> snapshot;
        snapshot.reserve(lastSize);
        Serialization::RecordFormat<TData>::Write(data, snapshot);
        lastSize = snapshot.size();
        store.Write(std::move(snapshot));
    }

    void RemoveSaveFile() { store.Remove(); }

    // Blocks until every save started so far has reached the disk or failed.
    void Flush() { store.Flush(); }

    // Moves an unreadable file out of the way (renamed, not deleted) and returns where it went.
    std::filesystem::path KeepUnreadableFileAside() { return store.KeepAside(); }

protected:
    const std::string filePath;

private:
    static std::shared_ptr<RecordTypeLock> LockObject() {
        static const std::shared_ptr<RecordTypeLock> lockObject = std::make_shared<RecordTypeLock>();
        return lockObject;
    }

    RecordFileStore store;
    std::size_t lastSize = 1024;
};

} // namespace Assets::Common::Scripts::Managers
