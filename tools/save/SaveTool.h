#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace Tools::Save {

// Bad input to the tool: one line for stderr, exit status 2.
class BadInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The record in a stored file as one JSON object (game state or settings).
std::string Dump(const std::filesystem::path& file);
// Writes the record a JSON object of Dump's form describes.
void Encode(const std::filesystem::path& jsonFile, const std::filesystem::path& outFile);

} // namespace Tools::Save
