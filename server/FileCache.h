#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Gamed {

// Read-only copies of files, shared by every event loop and every answer that sends them: a file is
// read once for each change of it (size, time or inode), not once per request. At most CapacityBytes
// are kept; the least recently used that no answer still holds go first, and a file that does not
// fit is not kept at all.
// A copy handed out stays valid for as long as its holder keeps it, whatever the cache does meanwhile.
class FileCache {
public:
    explicit FileCache(std::size_t capacityBytes) : capacity(capacityBytes) {}

    struct Copy {
        std::shared_ptr<const std::string> Bytes; // null when the file could not be read whole
        bool Kept = false;                        // in the cache; false: this caller's alone
    };
    // The bytes of the open file `fd` named `key`, whose fstat is `info`.
    Copy Get(const std::string& key, int fd, const struct stat& info);

    std::size_t HeldBytes() const;

private:
    struct Entry {
        dev_t Device = 0;
        ino_t Inode = 0;
        off_t Size = 0;
        timespec Modified{};
        std::shared_ptr<const std::string> Bytes;
        std::uint64_t LastUse = 0;
    };
    static bool Same(const Entry& entry, const struct stat& info);

    const std::size_t capacity;
    mutable std::mutex lock;
    std::unordered_map<std::string, Entry> entries; // guarded by lock
    std::size_t held = 0;                           // guarded by lock
    std::uint64_t uses = 0;                         // guarded by lock
};

} // namespace Gamed
