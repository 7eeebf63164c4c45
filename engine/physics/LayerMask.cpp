/*
 * Keeps one process-wide table of layer names, where an empty string marks an unnamed layer.
 * Lookups scan it from layer 0, so the lowest layer wins when names repeat.
 */
#include "engine/physics/LayerMask.h"

#include <array>
#include <stdexcept>

namespace Engine {

namespace {
std::array<std::string, LayerMask::LayerCount>& Names() {
    static std::array<std::string, LayerMask::LayerCount> names = [] {
        std::array<std::string, LayerMask::LayerCount> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}
} // namespace

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= LayerCount) throw std::out_of_range("Layer " + std::to_string(layer) + " does not exist");
    if (name.empty()) throw std::invalid_argument("A layer name cannot be empty");
    Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

int LayerMask::NameToLayer(std::string_view name) {
    // Without this check an empty name would match the first unnamed layer.
    if (name.empty()) return -1;
    for (int i = 0; i < LayerCount; ++i)
        if (Names()[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        // Layers 0 and 5 give 1 | 32 = 33; the unsigned shift also covers bit 31.
        if (layer >= 0) mask |= 1u << static_cast<unsigned>(layer);
    }
    return static_cast<int>(mask);
}

void LayerMask::ResetNames() {
    for (auto& n : Names()) n.clear();
    Names()[0] = "Default";
}

} // namespace Engine
