#include "LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

namespace Tools::Layers {

namespace fs = std::filesystem;

const std::vector<Layer>& HouseLayers() {
    static const std::vector<Layer> layers = {
        {"engine", {}},
        {"engine/backend/null", {"engine"}},
        // The renderer half speaks OpenGL ES only; the platform half on SDL drives it.
        {"engine/backend/gles", {"engine"}},
        {"engine/backend/sdl", {"engine", "engine/backend/gles"}},
        {"sdk", {"engine"}},
        // The common library's core needs no SDK; its services half links it.
        {"common", {"engine"}},
        {"common/services", {"common", "sdk", "engine"}},
        {"game", {"common/services", "common", "sdk", "engine"}},
        // The web platform half draws with the same renderer.
        {"engine/backend/web", {"engine", "engine/backend/gles"}},
        {"app", {"game", "common/services", "common", "sdk", "engine", "engine/backend/*"}},
        {"tools", {"app", "game", "common/services", "common", "sdk", "engine", "engine/backend/*"}},
        {"server", {}},
        // The gamed's load benchmark builds the gamed's own Redis calls for its floor.
        {"bench",
         {"app", "game", "common/services", "common", "sdk", "engine", "engine/backend/*", "server", "tests/support"}},
        // Shared by the tests of every layer below app and by the benchmarks.
        {"tests/support", {"game", "common/services", "common", "sdk", "engine", "engine/backend/null"}},
        // The server's tests drive the game's network backend against it.
        {"tests/server", {"server", "sdk", "engine", "engine/backend/null", "tests/sdk", "tests/support"}},
        {"tests/fuzz", {"game", "common/services", "common", "sdk", "engine"}},
        // A second game takes the engine and the common core only, as an outside project would.
        {"examples", {"common", "engine", "engine/backend/*"}},
        // The renderer's tests draw into a GL context that SDL makes.
        {"tests/engine/backend/gles",
         {"engine/backend/gles", "engine/backend/sdl", "engine", "engine/backend/null", "tests/engine",
          "tests/support"}},
    };
    return layers;
}

namespace {

const std::string TestsFolder = "tests";
const std::string SupportFolder = "tests/support";
const std::string NullBackend = "engine/backend/null"; // every test program runs on it

// True for paths strictly inside the folder, not for the folder itself. The slash test keeps
// "engineer/a.h" out of "engine", and the size test comes first so that the index after the prefix
// is in range.
bool IsUnder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The comparison is exact, so an ending in capitals does not count as source.
bool IsSource(const fs::path& file) {
    static const std::set<std::string> endings = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};
    return endings.count(file.extension().string()) > 0;
}

// The name in an include directive ("# include <a/b.h>" too), and whether it was quoted.
std::optional<std::string> IncludedName(std::string_view line, bool& quoted) {
    // Captures the view by reference and shortens it, so each call moves the shared reading
    // position forward.
    auto skipBlanks = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skipBlanks();
    if (line.empty() || line.front() != '#') return std::nullopt;
    line.remove_prefix(1);
    skipBlanks();
    // A longer word such as "include_next" passes here but fails at the quote test below, because
    // an underscore follows instead of a quote or bracket. An include whose name comes from a
    // macro is dropped there too.
    if (line.substr(0, 7) != "include") return std::nullopt;
    line.remove_prefix(7);
    skipBlanks();
    if (line.empty() || (line.front() != '"' && line.front() != '<')) return std::nullopt;
    quoted = line.front() == '"';
    const auto end = line.find(quoted ? '"' : '>', 1);
    // With the opening mark at 0, an end of 1 means an empty name. A missing closing mark also
    // makes the line no include.
    if (end == std::string_view::npos || end == 1) return std::nullopt;
    return std::string(line.substr(1, end - 1));
}

struct Include {
    // Counted from 1, as editors show it.
    int line = 0;
    std::string written;  // as it stands between the quotes or brackets
    std::string resolved; // the tree's file it names, relative to the root; empty outside the tree
};

// Holds the completed layer table and the caches for one run over one root. File names inside it
// are relative to that root with forward slashes, which is what lets them be compared with layer
// folders.
class Tree {
public:
    Tree(const fs::path& rootFolder, const std::vector<Layer>& given) : root(rootFolder) {
        // The given entries go in first, so that an explicit tests/ entry wins over a derived one
        // wherever it stands in the list.
        for (const auto& layer : given) may[layer.folder] = {layer.may.begin(), layer.may.end()};
        // tests/<folder> of every layer that has no entry of its own.
        for (const auto& layer : given) {
            if (layer.folder == TestsFolder || IsUnder(layer.folder, TestsFolder)) continue;
            const std::string tests = TestsFolder + "/" + layer.folder;
            if (may.count(tests)) continue;
            std::set<std::string> allowed{layer.folder, SupportFolder, NullBackend};
            for (const auto& below : layer.may) {
                allowed.insert(below);
                allowed.insert(TestsFolder + "/" + below);
            }
            may[tests] = allowed;
        }
    }

    std::vector<std::string> Check() {
        std::set<std::string> tops;
        // Nested layers share a top folder, so "engine" and "engine/backend/gles" both give
        // "engine" and the set has it walked once. Without a slash, find returns npos and the
        // whole name is kept.
        for (const auto& [folder, allowed] : may) tops.insert(folder.substr(0, folder.find('/')));
        std::vector<std::string> problems;
        for (const auto& top : tops) {
            // A layer whose top folder does not exist in this tree is no problem.
            if (!fs::is_directory(root / top)) continue;
            std::vector<std::string> files;
            for (auto entry = fs::recursive_directory_iterator(root / top); entry != fs::recursive_directory_iterator();
                 ++entry) {
                // Stops the walk from descending into installed packages, whose sources belong to
                // no layer of the tree.
                if (entry->is_directory() && entry->path().filename() == "node_modules")
                    entry.disable_recursion_pending();
                else if (entry->is_regular_file() && IsSource(entry->path()))
                    files.push_back(entry->path().lexically_relative(root).generic_string());
            }
            // Directory iteration has no fixed order; sorting makes the report the same from run
            // to run.
            std::sort(files.begin(), files.end());
            for (const auto& file : files) CheckFile(file, problems);
        }
        return problems;
    }

private:
    fs::path root;
    // Layer folder to the folders it may include. Complete once the constructor ends and unchanged
    // after that.
    std::map<std::string, std::set<std::string>> may;
    // Parsed includes by file, so a header reached from many places is read once.
    std::map<std::string, std::vector<Include>> includes;
    // Layers brought in, by support header.
    std::map<std::string, std::set<std::string>> reach;

    // Picks the longest matching folder: engine/backend/gles/PngImage.h lies under both "engine"
    // and "engine/backend/gles" and belongs to the latter. Returns an empty string when no folder
    // matches.
    std::string LayerOf(const std::string& file) const {
        std::string best;
        for (const auto& [folder, allowed] : may)
            if (IsUnder(file, folder) && folder.size() > best.size()) best = folder;
        return best;
    }

    // "folder/*" allows every layer under folder.
    bool Allowed(const std::string& from, const std::string& to) const {
        if (from == to) return true;
        // The layer must be a key of the table, or at() throws. CheckFile guarantees this by
        // turning away files with an empty layer first.
        for (const auto& allowed : may.at(from)) {
            if (allowed == to) return true;
            if (allowed.ends_with("/*") && IsUnder(to, allowed.substr(0, allowed.size() - 2))) return true;
        }
        return false;
    }

    // Searched as the build searches: beside the file (quoted only), then tests/ for the tests
    // and the benchmarks, then the root.
    std::string Resolve(const std::string& file, const std::string& written, bool quoted) const {
        std::vector<fs::path> candidates;
        if (quoted) candidates.push_back(root / fs::path(file).parent_path() / written);
        if (IsUnder(file, TestsFolder) || IsUnder(file, "bench")) candidates.push_back(root / TestsFolder / written);
        candidates.push_back(root / written);
        // The first candidate that exists decides, so the order of the list is the search order.
        for (const auto& candidate : candidates) {
            const fs::path normal = candidate.lexically_normal();
            // The overload with an error code makes an unreadable or odd path count as absent
            // instead of throwing.
            std::error_code error;
            if (!fs::is_regular_file(normal, error)) continue;
            const std::string relative = normal.lexically_relative(root).generic_string();
            // A path such as "../../other/a.h" can name a real file outside the root; it is
            // treated like a system header and gets no layer.
            if (relative.empty() || relative.rfind("..", 0) == 0) return {};
            return relative;
        }
        return {};
    }

    // Parses a file on first request and answers from the cache later. The reference stays valid
    // while further files are added, because inserting into a std::map does not move its elements;
    // Reach relies on this when it recurses inside its loop.
    const std::vector<Include>& IncludesOf(const std::string& file) {
        auto found = includes.find(file);
        if (found != includes.end()) return found->second;
        std::ifstream in(root / file);
        if (!in) throw std::runtime_error("cannot read " + file);
        std::vector<Include> list;
        std::string text;
        // Lines are read without preprocessing, so an include in an inactive #if branch counts
        // too.
        for (int line = 1; std::getline(in, text); ++line) {
            bool quoted = false;
            if (auto written = IncludedName(text, quoted))
                list.push_back({line, *written, Resolve(file, *written, quoted)});
        }
        return includes[file] = std::move(list);
    }

    // The layers a support header brings in, through the support headers it includes too.
    const std::set<std::string>& Reach(const std::string& file) {
        auto found = reach.find(file);
        if (found != reach.end()) return found->second;
        reach[file]; // an include cycle ends here
        std::set<std::string> layers;
        for (const auto& include : IncludesOf(file)) {
            if (include.resolved.empty()) continue;
            const std::string layer = LayerOf(include.resolved);
            // A support header is replaced by what it reaches and is not listed as a layer itself.
            // If one includes game and another support header that includes sdk, the result is
            // game and sdk.
            if (layer == SupportFolder) {
                const auto& further = Reach(include.resolved);
                layers.insert(further.begin(), further.end());
            } else if (!layer.empty()) {
                layers.insert(layer);
            }
        }
        return reach[file] = std::move(layers);
    }

    void CheckFile(const std::string& file, std::vector<std::string>& problems) {
        const std::string layer = LayerOf(file);
        // With the house layers this happens to a file lying directly in tests/, since only
        // folders below it have entries.
        if (layer.empty()) {
            problems.push_back(file + ": in no layer");
            return;
        }
        for (const auto& include : IncludesOf(file)) {
            // Headers such as <vector> resolve to nothing in the tree and are not judged.
            if (include.resolved.empty()) continue;
            const std::string where = file + ":" + std::to_string(include.line) + ": ";
            const std::string target = LayerOf(include.resolved);
            if (target.empty()) {
                problems.push_back(where + "\"" + include.written + "\" is in no layer");
                continue;
            }
            if (!Allowed(layer, target)) {
                problems.push_back(where + layer + " may not include " + target + ": \"" + include.written + "\"");
                continue;
            }
            // Being allowed to use tests/support does not open what its headers pull in. A test in
            // tests/sdk that includes a support header reaching game is reported here. Support
            // files themselves skip this step, as their direct includes are checked when their own
            // turn comes.
            if (target != SupportFolder || layer == SupportFolder) continue;
            for (const auto& reached : Reach(include.resolved))
                if (!Allowed(layer, reached))
                    problems.push_back(where + layer + " may not include " + reached + ": \"" + include.written +
                                       "\" brings it in");
        }
    }
};

} // namespace

std::vector<std::string> Check(const fs::path& root, const std::vector<Layer>& layers) {
    fs::path folder = fs::absolute(root).lexically_normal();
    // A root given as "src/" or "." ends in a slash after normalising, which leaves an empty last
    // part; it is cut so that the root has one form.
    if (folder.filename().empty()) folder = folder.parent_path();
    if (!fs::is_directory(folder)) throw std::runtime_error(root.string() + " is not a folder");
    return Tree(folder, layers).Check();
}

} // namespace Tools::Layers
