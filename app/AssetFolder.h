#pragma once

#include <filesystem>

namespace App {

// The game's asset folder: $BREVANTOLMIRADE_ASSETS, else assets/ beside the build tree the
// executable came from, else the source tree's assets/ it was built from.
std::filesystem::path AssetFolder();

} // namespace App
