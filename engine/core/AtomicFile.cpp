/*
 * Writes a file in two stages, so the visible path changes only through one rename. WriteTemporary
 * creates the neighbouring temporary file, writes and flushes it, and Commit then moves it into
 * place, flushes the folder and tells the observer. Up to the rename, each failed step removes the
 * temporary file where one was made and throws through Fail.
 */
#include "engine/core/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace Engine {

namespace {

// The error code comes in as a value because the close and unlink calls made during cleanup may
// overwrite errno before the message is built.
[[noreturn]] void Fail(const std::filesystem::path& path, const char* step, int error) {
    throw std::runtime_error("cannot " + std::string(step) + " " + path.string() + ": " + std::strerror(error));
}

} // namespace

std::filesystem::path AtomicFile::TemporaryPath(const std::filesystem::path& path) {
    std::filesystem::path temporary = path;
    // Appends to the whole file name, so save.json becomes save.json.tmp in the same folder. That
    // keeps the rename within one directory, and a leftover from a crash is truncated by the next
    // write to the same path.
    temporary += ".tmp";
    return temporary;
}

std::filesystem::path AtomicFile::WriteTemporary(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                                 std::filesystem::perms permissions) {
    const std::filesystem::path temporary = TemporaryPath(path);
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(permissions));
    if (fd < 0) Fail(temporary, "create", errno);
    std::size_t done = 0;
    // write may accept fewer bytes than asked: of 10000 bytes, a first result of 4096 leaves 5904
    // for the next turn. An empty span skips the loop and yields an empty file.
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A result of zero sets no errno, so it is reported as a full disk instead of looping
            // forever.
            const int error = wrote < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temporary.c_str());
            Fail(temporary, "write", error);
        }
        done += static_cast<std::size_t>(wrote);
    }
    // The data must reach the device before the rename, or a crash could leave the new name
    // pointing at incomplete content.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        Fail(temporary, "flush", error);
    }
    // close can still report a delayed write error, so it counts as a failed write too.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail(temporary, "close", error);
    }
    return temporary;
}

void AtomicFile::Commit(const std::filesystem::path& temporary, const std::filesystem::path& path) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail(path, "replace", error);
    }
    // The rename itself is durable once the folder is flushed; a failure here loses nothing.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (commitObserver) commitObserver(path);
}

void AtomicFile::SetCommitObserver(CommitObserver observer) { commitObserver = std::move(observer); }

void AtomicFile::Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       std::filesystem::perms permissions) {
    // If WriteTemporary throws, Commit never runs and the old file stays as it was.
    Commit(WriteTemporary(path, bytes, permissions), path);
}

} // namespace Engine
