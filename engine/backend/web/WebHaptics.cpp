#include "engine/backend/web/WebHaptics.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, brev_haptics_present, (), { return typeof navigator.vibrate === 'function' ? 1 : 0; });

// A browser refuses a buzz before the page's first gesture: that is its answer, not a failure.
EM_JS(void, brev_haptics_vibrate, (int milliseconds), {
    try { navigator.vibrate(milliseconds); } catch (e) {}
});
// clang-format on

namespace Engine {

std::unique_ptr<WebHaptics> WebHaptics::Open() {
    if (!brev_haptics_present()) return nullptr;
    return std::unique_ptr<WebHaptics>(new WebHaptics());
}

void WebHaptics::Vibrate(int milliseconds) { brev_haptics_vibrate(milliseconds); }

} // namespace Engine
