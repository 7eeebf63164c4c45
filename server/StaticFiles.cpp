/*
 * Answers GET and HEAD for files below one root folder, choosing between a file and its
 * precompressed neighbours. Serve reduces the request path to a relative one, opens it through the
 * root descriptor, weighs the client's codings, and ends in a 304, a bare length, cached bytes or
 * a JSON refusal. An open descriptor travels with its fstat result, so size, ETag and cache lookup
 * describe the file that was opened.
 */
#include "server/StaticFiles.h"

#include "server/HttpHead.h"
#include "server/ServerLog.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <tuple>
#include <stdexcept>
#include <string>
#include <utility>

namespace Gamed {

namespace {

// WebAssembly compiles under 'wasm-unsafe-eval' alone; everything else comes from this origin.
constexpr const char* ContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; "
    "media-src 'self' blob:; connect-src 'self'; worker-src 'self'; manifest-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The count must match the rows: a larger one would leave empty pairs at the end, and an empty
// extension matches every non-empty path in TypeOf.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> Types{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".css", "text/css; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".ttf", "font/ttf"},
    {".ogg", "audio/ogg"},
    {".wav", "audio/wav"},
    {".mp3", "audio/mpeg"},
    {".data", "application/octet-stream"},
    {".gz", "application/gzip"},
}};

std::string_view TypeOf(std::string_view path) {
    for (const auto& [extension, type] : Types)
        if (path.size() > extension.size() && path.substr(path.size() - extension.size()) == extension) return type;
    return "application/octet-stream";
}

// The path below the root, or nothing for one that must not be served: dot-files and the . and ..
// segments, backslashes and NUL bytes.
std::optional<std::string> RelativePath(std::string_view path) {
    std::string out;
    // Noted before the loop uses the path up: "/docs/" leads to docs/index.html, "/docs" stays
    // docs.
    bool folder = path.empty() || path.back() == '/';
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Dropping empty segments makes "//a///b.js" into "a/b.js", so the result never starts
        // with a slash. The front() below also relies on it.
        if (segment.empty()) continue;
        if (segment.front() == '.' || segment.find('\\') != std::string_view::npos ||
            segment.find('\0') != std::string_view::npos)
            return std::nullopt;
        if (!out.empty()) out += '/';
        out += segment;
    }
    if (folder) out += out.empty() ? "index.html" : "/index.html";
    return out;
}

// How much the client wants each coding the page keeps copies in, in thousandths (q=0.5: 500); -1
// where it names none. Codings are matched in any case.
struct Weights {
    // -1 and 0 differ: an unnamed coding falls back to the weight of "*", while one named with q=0
    // stays refused whatever "*" says.
    int Brotli = -1, Gzip = -1, Identity = -1, Any = -1;
};

// A q-value: 0, 1, or up to three decimals; nothing when malformed.
std::optional<int> Weight(std::string_view text) {
    if (text.empty() || (text[0] != '0' && text[0] != '1')) return std::nullopt;
    int whole = text[0] - '0', thousandths = 0, digits = 0;
    if (text.size() > 1) {
        if (text[1] != '.' || text.size() > 5) return std::nullopt;
        for (char c : text.substr(2)) {
            if (c < '0' || c > '9') return std::nullopt;
            thousandths = thousandths * 10 + (c - '0');
            ++digits;
        }
    }
    // Pads the missing decimals: "0.5" has read 5 with one digit and becomes 500. Without this it
    // would rank below "0.25", read as 25.
    for (; digits < 3; ++digits) thousandths *= 10;
    int weight = whole * 1000 + thousandths;
    // Only a leading 1 with non-zero decimals gets past 1000, as in "1.001".
    return weight > 1000 ? std::nullopt : std::optional<int>(weight);
}

// Takes the header apart at commas; a coding named twice keeps its last valid weight. "br;q=0.8,
// gzip, *;q=0" gives Brotli 800, Gzip 1000 and Any 0, and leaves Identity at -1.
Weights ReadAcceptEncoding(std::string_view header) {
    Weights weights;
    while (!header.empty()) {
        std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        std::size_t semicolon = item.find(';');
        std::string_view coding = Trim(item.substr(0, semicolon));
        std::optional<int> weight = 1000;
        if (semicolon != std::string_view::npos) {
            std::string_view parameter = Trim(item.substr(semicolon + 1));
            // An item with another parameter or a malformed weight is skipped whole, as if its
            // coding had not been named.
            if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=') continue;
            weight = Weight(Trim(parameter.substr(2)));
        }
        if (!weight) continue;
        if (EqualsNoCase(coding, "br")) weights.Brotli = *weight;
        else if (EqualsNoCase(coding, "gzip") || EqualsNoCase(coding, "x-gzip")) weights.Gzip = *weight;
        else if (EqualsNoCase(coding, "identity")) weights.Identity = *weight;
        else if (coding == "*") weights.Any = *weight;
    }
    return weights;
}

bool MatchesTag(std::string_view header, std::string_view tag) {
    while (!header.empty()) {
        std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // The weak mark is dropped, so W/"x" matches "x". The quotes are part of the comparison,
        // as Tag writes them.
        if (item.substr(0, 2) == "W/") item.remove_prefix(2);
        if (item == "*" || item == tag) return true;
    }
    return false;
}

// Owns one descriptor and keeps its fstat result beside it. The declared moves rule out copying,
// so each descriptor has one owner to close it; a negative fd is the empty state.
class File {
public:
    File() = default;
    explicit File(int fd) : fd(fd) {}
    ~File() {
        if (fd >= 0) close(fd);
    }
    File(File&& other) noexcept : Stat(other.Stat), fd(std::exchange(other.fd, -1)) {}
    File& operator=(File&& other) noexcept {
        // The old descriptor goes to other, whose destructor closes it. Stat is only copied, so do
        // not use other's afterwards.
        std::swap(fd, other.fd);
        Stat = other.Stat;
        return *this;
    }
    int Fd() const { return fd; }
    explicit operator bool() const { return fd >= 0; }

    struct stat Stat {};

private:
    int fd = -1;
};

// Opens a regular file below the root; RESOLVE_BENEATH refuses any step (a symlink, an absolute
// target) that would leave it.
File OpenBeneath(int root, const std::string& relative) {
    open_how how{};
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG test then
    // turns it away.
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, root, relative.c_str(), &how, sizeof(how));
    if (fd < 0) return {};
    File file(static_cast<int>(fd));
    if (fstat(file.Fd(), &file.Stat) != 0 || !S_ISREG(file.Stat.st_mode)) return {};
    return file;
}

// Size and modification time in nanoseconds, both in hex, then the coding: 16 bytes changed at
// second 1 give "10-3b9aca00", or "10-3b9aca00-gz" for a gzip copy with the same values. The
// precision in %.*s is needed because a string_view need not end in a zero byte.
std::string Tag(const struct stat& info, std::string_view coding) {
    char text[80];
    std::snprintf(text, sizeof(text), "\"%llx-%llx%s%.*s\"", static_cast<unsigned long long>(info.st_size),
                  static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1'000'000'000ull +
                      static_cast<unsigned long long>(info.st_mtim.tv_nsec),
                  coding.empty() ? "" : "-", static_cast<int>(coding.size()), coding.data());
    return text;
}

bool Newer(const struct stat& a, const struct stat& b) {
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// The message goes into the JSON as it is, so it must hold no quotes or backslashes; the callers
// here pass fixed texts.
void Refuse(HttpResponse& response, int status, std::string_view message) {
    response.Status = status;
    response.ContentType = "application/json";
    response.Body = std::string(R"({"error":")") + std::string(message) + "\"}";
}

void SecurityHeaders(HttpResponse& response) {
    response.Headers.clear();
    response.Headers.emplace_back("Content-Security-Policy", ContentSecurityPolicy);
    response.Headers.emplace_back("Referrer-Policy", "no-referrer");
    response.Headers.emplace_back("X-Frame-Options", "DENY");
}

void RefuseMethod(HttpResponse& response) {
    response.Headers.emplace_back("Allow", "GET, HEAD");
    Refuse(response, 405, "only GET and HEAD are served here");
}

} // namespace

StaticFiles::StaticFiles(const std::filesystem::path& root, std::size_t cacheBytes) : cache(cacheBytes) {
    // The folder is held open, so later lookups stay with it even when its path is renamed or
    // replaced.
    rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) throw std::runtime_error("web root " + root.string() + " is not a folder that can be opened");
}

StaticFiles::~StaticFiles() {
    if (rootFd >= 0) close(rootFd);
}

void StaticFiles::RefuseBody(const HttpRequest& head, HttpResponse& refusal) const {
    SecurityHeaders(refusal);
    if (head.Method != "GET" && head.Method != "HEAD") return RefuseMethod(refusal);
    Refuse(refusal, 400, "a request for a file has no body");
}

void StaticFiles::Serve(const HttpRequest& request, HttpResponse& response) {
    SecurityHeaders(response);
    response.Route = "page";
    if (request.Method != "HEAD" && request.Method != "GET") return RefuseMethod(response);
    auto relative = RelativePath(request.Path);
    File file;
    if (relative) file = OpenBeneath(rootFd, *relative);
    if (!file) return Refuse(response, 404, "not found");

    // The copy the client wants most among those that are current; on a tie the smaller one.
    Weights weights = ReadAcceptEncoding(request.AcceptEncoding);
    // A coding's own weight counts first, even 0, then that of "*". With neither it is 0, so a
    // client that sends no Accept-Encoding gets the original.
    auto wanted = [&](int named) { return named >= 0 ? named : std::max(weights.Any, 0); };
    // An original the client does not name starts at 1, the lowest weight above none, or at 0
    // under "*;q=0". It is still what gets sent when no copy qualifies.
    int best = weights.Identity >= 0 ? weights.Identity : weights.Any == 0 ? 0 : 1;
    std::string_view coding;
    // Copied because file may become the brotli copy in the first round, while gzip must still be
    // compared with the original's time.
    const struct stat original = file.Stat;
    for (auto [name, suffix, weight] :
         {std::tuple{"br", ".br", wanted(weights.Brotli)}, std::tuple{"gzip", ".gz", wanted(weights.Gzip)}}) {
        // An equal weight beats the original but not a copy already chosen, so brotli, tried
        // first, wins a tie. With "br;q=0.5, gzip" brotli is taken at 500, then gzip replaces it
        // at 1000.
        if (weight <= 0 || weight < best || (!coding.empty() && weight <= best)) continue;
        File packed = OpenBeneath(rootFd, *relative + suffix);
        if (!packed || Newer(original, packed.Stat)) continue;
        file = std::move(packed);
        coding = name;
        best = weight;
    }
    std::string key = coding.empty() ? *relative : *relative + (coding == "br" ? ".br" : ".gz");
    // The cap is for the copy chosen, so an original above it can still go out packed.
    if (static_cast<std::size_t>(file.Stat.st_size) > MaxFileBytes) {
        ServerLog::Warning("web root: " + key + " is over the size cap of " + std::to_string(MaxFileBytes) + " bytes");
        return Refuse(response, 500, "file too large to serve");
    }

    std::string tag = Tag(file.Stat, coding == "gzip" ? "gz" : coding);
    // Compared before tag is moved into the headers below.
    bool unchanged = !request.IfNoneMatch.empty() && MatchesTag(request.IfNoneMatch, tag);
    response.Headers.emplace_back("Cache-Control", "no-cache");
    response.Headers.emplace_back("Vary", "Accept-Encoding");
    response.Headers.emplace_back("ETag", std::move(tag));
    if (!coding.empty()) response.Headers.emplace_back("Content-Encoding", std::string(coding));
    if (unchanged) {
        response.Status = 304;
        return;
    }
    response.Status = 200;
    // Taken from the requested name: app.js sent as app.js.gz stays text/javascript, and
    // Content-Encoding tells the packing.
    response.ContentType = TypeOf(*relative);
    // HEAD reads nothing: its length is the file's.
    if (response.HeadOnly) {
        response.HeadLength = static_cast<std::size_t>(file.Stat.st_size);
        return;
    }
    FileCache::Copy copy = cache.Get(key, file.Fd(), file.Stat);
    if (!copy.Bytes) {
        ServerLog::Warning("web root: cannot read " + key);
        // The ETag and Content-Encoding set above describe the file, not the JSON error that now
        // replaces it.
        response.Headers.clear();
        SecurityHeaders(response);
        return Refuse(response, 503, "file cannot be read now");
    }
    // A file the cache could not keep is this answer's alone, and counts against the answer budget.
    if (copy.Kept) response.SharedBody = std::move(copy.Bytes);
    else response.Body = *copy.Bytes;
}

} // namespace Gamed
