/*
 * Finds the asset folder by trying, in order, a non-empty environment setting taken as it stands,
 * the nearest ancestor of the running executable whose assets folder holds a Localization
 * directory, and a path fixed at compile time.
 */
#include "app/AssetFolder.h"

#include <cstdlib>
#include <system_error>

namespace App {

std::filesystem::path AssetFolder() {
    if (const char* configured = std::getenv("BREVANTOLMIRADE_ASSETS"); configured && *configured) return configured;
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // build/bin/brevantolmirade → <repository>/assets
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            std::filesystem::path candidate = dir / "assets";
            if (std::filesystem::is_directory(candidate / "Localization", error)) return candidate;
        }
    }
    return BREVANTOLMIRADE_SOURCE_ASSETS;
}

} // namespace App
