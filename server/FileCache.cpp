#include "server/FileCache.h"

#include <unistd.h>

#include <cerrno>

namespace Gamed {

namespace {

// The whole file, or nothing when it shrank or changed while being read.
std::shared_ptr<const std::string> ReadWhole(int fd, const struct stat& info) {
    auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes->size()) {
        ssize_t got = pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return nullptr;
        done += static_cast<std::size_t>(got);
    }
    struct stat after {};
    if (fstat(fd, &after) != 0 || after.st_size != info.st_size || after.st_mtim.tv_sec != info.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != info.st_mtim.tv_nsec)
        return nullptr;
    return bytes;
}

} // namespace

bool FileCache::Same(const Entry& entry, const struct stat& info) {
    return entry.Device == info.st_dev && entry.Inode == info.st_ino && entry.Size == info.st_size &&
           entry.Modified.tv_sec == info.st_mtim.tv_sec && entry.Modified.tv_nsec == info.st_mtim.tv_nsec;
}

FileCache::Copy FileCache::Get(const std::string& key, int fd, const struct stat& info) {
    {
        std::lock_guard guard(lock);
        auto it = entries.find(key);
        if (it != entries.end() && Same(it->second, info)) {
            it->second.LastUse = ++uses;
            return {it->second.Bytes, true};
        }
    }
    // Read without the lock: another loop may read the same file meanwhile, and one of the copies is kept.
    auto bytes = ReadWhole(fd, info);
    if (!bytes) return {};
    auto size = static_cast<std::size_t>(info.st_size);
    std::lock_guard guard(lock);
    auto it = entries.find(key);
    if (it != entries.end()) {
        if (Same(it->second, info)) {
            it->second.LastUse = ++uses;
            return {it->second.Bytes, true};
        }
        held -= it->second.Bytes->size();
        entries.erase(it);
    }
    // Only copies that no answer holds any more make room: one still being sent stays counted here,
    // and when the rest cannot make room this copy is the caller's alone (counted by its answer).
    std::size_t freeable = 0;
    for (const auto& [name, entry] : entries)
        if (entry.Bytes.use_count() == 1) freeable += entry.Bytes->size();
    if (size > capacity || held - freeable + size > capacity) return {std::move(bytes), false};
    while (held + size > capacity) {
        auto oldest = entries.end();
        for (auto at = entries.begin(); at != entries.end(); ++at)
            if (at->second.Bytes.use_count() == 1 &&
                (oldest == entries.end() || at->second.LastUse < oldest->second.LastUse))
                oldest = at;
        held -= oldest->second.Bytes->size();
        entries.erase(oldest);
    }
    held += size;
    entries.emplace(key, Entry{info.st_dev, info.st_ino, info.st_size, info.st_mtim, bytes, ++uses});
    return {std::move(bytes), true};
}

std::size_t FileCache::HeldBytes() const {
    std::lock_guard guard(lock);
    return held;
}

} // namespace Gamed
