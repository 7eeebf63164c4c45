#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

// The project's 32 named physics layers and bit masks over them. Layer 0 is "Default"; the game
// names the others when it sets up its scenes.
class LayerMask {
public:
    static constexpr int AllLayers = ~0;
    static constexpr int LayerCount = 32;

    // Throws std::out_of_range for a layer outside 0..31 and std::invalid_argument for an empty name.
    static void SetLayerName(int layer, std::string name);
    // -1 for a name no layer has.
    static int NameToLayer(std::string_view name);
    // The bits of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    // Forgets every name but "Default"; for tests.
    static void ResetNames();
};

} // namespace Engine
