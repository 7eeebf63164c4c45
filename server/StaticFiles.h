#pragma once

#include "server/HttpServer.h"

#include <cstddef>
#include <filesystem>

namespace Gamed {

// The game's page from one folder, beside the API on the same origin: GET and HEAD only, nothing
// outside the folder (symlinks leading out of it and dot-files included), each file read whole up to a
// size cap, a precompressed NAME.gz beside a file sent instead when the client takes gzip and the copy
// is not older. Every answer is revalidated by ETag; a service worker keeps the page for offline starts.
class StaticFiles {
public:
    static constexpr std::size_t MaxFileBytes = 32 * 1024 * 1024;

    // Throws when root is not a folder that can be opened.
    explicit StaticFiles(const std::filesystem::path& root);
    ~StaticFiles();
    StaticFiles(const StaticFiles&) = delete;
    StaticFiles& operator=(const StaticFiles&) = delete;

    void Serve(const HttpRequest& request, HttpResponse& response) const;
    // The answer to a request for a file that comes with a body: no file needs one, so it is not read.
    void RefuseBody(const HttpRequest& head, HttpResponse& refusal) const;

private:
    int rootFd = -1;
};

} // namespace Gamed
