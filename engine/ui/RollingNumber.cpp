#include "engine/ui/RollingNumber.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>

namespace Engine {

namespace {

// Fast at first, settling gently on the new value.
float EaseOut(float t) {
    const float u = 1 - t;
    return 1 - u * u * u;
}

} // namespace

bool RollingNumber::TrailingNumber(std::string_view text, std::size_t& digitsAt, std::uint64_t& value) {
    std::size_t i = text.size();
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') --i;
    // Nineteen digits always fit; a longer number is drawn as it is.
    if (i == text.size() || text.size() - i > 19) return false;
    value = 0;
    for (std::size_t k = i; k < text.size(); ++k) value = value * 10 + static_cast<std::uint64_t>(text[k] - '0');
    digitsAt = i;
    return true;
}

void RollingNumber::OnCreate() { label = GetGameObject().GetComponent<TextLabel>(); }

double RollingNumber::Shown() const {
    if (!rolling) return to;
    return from + (to - from) * static_cast<double>(EaseOut(Progress()));
}

float RollingNumber::Progress() const { return rolling ? std::clamp(elapsed / seconds, 0.0f, 1.0f) : 1.0f; }

void RollingNumber::Follow() {
    if (!label || label->Version() == labelVersion) return;
    labelVersion = label->Version();
    const auto& runs = label->Runs();
    std::size_t at = 0;
    std::uint64_t value = 0;
    if (runs.empty() || runs.back().kind != TextRun::Kind::Text || !TrailingNumber(runs.back().text, at, value)) {
        known = rolling = false;
        return;
    }
    const auto target = static_cast<double>(value);
    if (known && target != to && seconds > 0) {
        from = Shown();
        rolling = true;
        elapsed = 0;
    }
    to = target;
    known = true;
}

void RollingNumber::OnLateUpdate() {
    // After every update, so a text set this frame starts its roll in this frame's drawing.
    if (rolling) {
        elapsed += Time::DeltaTime();
        if (elapsed >= seconds) rolling = false;
    }
    Follow();
}

} // namespace Engine
