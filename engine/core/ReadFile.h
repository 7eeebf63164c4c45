#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Engine {

// A whole file's bytes, read through C stdio: the browser build carries no iostreams (they bring
// the C++ locale machinery, tens of kilobytes of the page's code, for nothing the game does).
// Empty when the file cannot be opened or is not a regular file (missing, a folder, no
// permission); throws std::runtime_error when reading fails part way.
std::optional<std::string> ReadFile(const std::filesystem::path& file);

} // namespace Engine
