#pragma once

#include "common/persistence/RecordFileStore.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

// Ways a record file can be present and still not be read. Each works for root too: a folder
// where the file belongs, a file over the store's size limit (sparse, so it costs no disk), a
// link that leads only to itself.
struct UnreadableFile {
    const char* name;
    void (*make)(const std::filesystem::path& file);
};

inline const UnreadableFile UnreadableFiles[] = {
    {"a folder in its place",
     [](const std::filesystem::path& file) { std::filesystem::create_directories(file / "inside"); }},
    {"over the size limit",
     [](const std::filesystem::path& file) {
         std::ofstream(file, std::ios::binary) << "x";
         std::filesystem::resize_file(file, Assets::Common::Scripts::Managers::RecordFileStore::MaxFileSize + 1);
     }},
    {"a link to itself",
     [](const std::filesystem::path& file) { std::filesystem::create_symlink(file.filename(), file); }},
};

// A file without read permission; root reads it anyway, so callers skip the case as root.
inline bool CanDenyReading() { return ::geteuid() != 0; }
inline void MakeUnreadableByPermission(const std::filesystem::path& file) {
    std::ofstream(file, std::ios::binary) << "settings or state";
    ::chmod(file.c_str(), 0);
}

} // namespace TestSupport
