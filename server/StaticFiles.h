#pragma once

#include "server/FileCache.h"
#include "server/HttpServer.h"

#include <cstddef>
#include <filesystem>

namespace Gamed {

// The game's page from one folder, beside the API on the same origin: GET and HEAD only, nothing
// outside the folder (symlinks leading out of it and dot-files included), files up to a size cap.
// A precompressed NAME.br or NAME.gz beside a file is sent instead when the client takes that coding
// (Accept-Encoding's q-values weigh, brotli wins a tie) and the copy is not older. Files are read once
// into a cache shared by every loop (GET answers share its copy), HEAD reads nothing. Every answer is
// revalidated by ETag (one per coding); a service worker keeps the page for offline starts.
class StaticFiles {
public:
    static constexpr std::size_t MaxFileBytes = 32 * 1024 * 1024;

    // Throws when root is not a folder that can be opened.
    static constexpr std::size_t DefaultCacheBytes = 64 * 1024 * 1024;

    explicit StaticFiles(const std::filesystem::path& root, std::size_t cacheBytes = DefaultCacheBytes);
    ~StaticFiles();
    StaticFiles(const StaticFiles&) = delete;
    StaticFiles& operator=(const StaticFiles&) = delete;

    // Safe from several threads at once.
    void Serve(const HttpRequest& request, HttpResponse& response);
    // The answer to a request for a file that comes with a body: no file needs one, so it is not read.
    void RefuseBody(const HttpRequest& head, HttpResponse& refusal) const;
    std::size_t CachedBytes() const { return cache.HeldBytes(); }

private:
    int rootFd = -1;
    FileCache cache;
};

} // namespace Gamed
