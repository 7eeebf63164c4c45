#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Tools::Layers {

// A folder of the tree and the other layers its files may include ("folder/*": every layer under
// it; a layer may always include itself). A file belongs to the layer of the longest folder that
// holds it.
struct Layer {
    std::string folder;
    std::vector<std::string> may;
};

// The house layers: app -> game -> common -> engine, sdk; the server and the tools on their own.
// A test under tests/<folder> may include what that folder may, those layers' own tests, the null
// backend and tests/support; a support header counts as every layer it reaches.
const std::vector<Layer>& HouseLayers();

// Every include under root that points where its file's layer may not, one line each
// ("engine/core/Runtime.cpp:12: ..."); empty when the layers hold. Throws when root is no folder.
std::vector<std::string> Check(const std::filesystem::path& root, const std::vector<Layer>& layers = HouseLayers());

} // namespace Tools::Layers
