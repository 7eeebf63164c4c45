#pragma once

#include "engine/core/Math.h"
#include "engine/render/Color.h"

#include <vector>

namespace Engine {

struct DebugLine {
    Vector3 start;
    Vector3 end;
    Color color;
    double expiresAt = 0; // real time; drawn at least once
};

// Lines for the renderer's debug overlay. Only the newest MaxLines are kept.
class Debug {
public:
    static constexpr std::size_t MaxLines = 256;

    static void DrawLine(Vector3 start, Vector3 end, Color color = Color::White(), float duration = 0);
    static void DrawRay(Vector3 start, Vector3 direction, Color color = Color::White(), float duration = 0);
    static const std::vector<DebugLine>& Lines();
    // Drops lines whose time has passed; the renderer calls it after drawing.
    static void Prune(double realTimeNow);
    static void Clear();
};

} // namespace Engine
