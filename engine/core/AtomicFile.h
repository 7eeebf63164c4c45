#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace Engine {

// Replaces a file's content so that a crash or a full disk at any point leaves either the old
// content or the new one: the bytes go to a temporary file in the same folder, are flushed to
// the device, and the temporary file is renamed over the old one.
class AtomicFile {
public:
    // A new file's permissions; a file holding a secret is its owner's alone.
    static constexpr auto Shared = std::filesystem::perms(0644);
    static constexpr auto OwnerOnly = std::filesystem::perms(0600);

    // Both steps; std::runtime_error with the path and the system's reason on failure, after
    // which the old file is untouched and no temporary file is left.
    static void Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                      std::filesystem::perms permissions = Shared);

    // The first step alone: the written and flushed temporary file, not yet in place.
    static std::filesystem::path WriteTemporary(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                                std::filesystem::perms permissions = Shared);
    // The second step: renames the temporary file over `path` and flushes the folder.
    static void Commit(const std::filesystem::path& temporary, const std::filesystem::path& path);

    static std::filesystem::path TemporaryPath(const std::filesystem::path& path);

    // Told of each file once it is in place, on the thread that committed it: where the folder
    // is only a copy (the browser's IndexedDB), the driver writes the copy back then. Set it
    // before any writes start; an empty function removes it.
    using CommitObserver = std::function<void(const std::filesystem::path& path)>;
    static void SetCommitObserver(CommitObserver observer);

private:
    static inline CommitObserver commitObserver;
};

} // namespace Engine
