/*
 * Answers what interface objects lie under a screen point by raycasting through the event system
 * and filtering the hits. The queries on one thread share a single result buffer, which avoids a
 * new vector per call; its contents hold only until the next query. The typed lookup in the header
 * needs a second buffer, because it walks the object list that the untyped lookup fills from the
 * results.
 */
#include "common/input/UiHelper.h"

#include "engine/input/Input.h"

namespace Assets::Common::Scripts::Helpers {

std::vector<Engine::GameObject*>& UiHelper::Scratch() {
    thread_local std::vector<Engine::GameObject*> objects;
    return objects;
}

std::vector<Engine::UiRaycastResult>& UiHelper::Results() {
    thread_local std::vector<Engine::UiRaycastResult> results;
    return results;
}

void UiHelper::GetCurrentlyHoverdObjects(std::vector<Engine::GameObject*>& out) {
    // Cleared before the touch check, so a caller that reuses its vector gets an empty list, not
    // the previous frame's objects, once the finger lifts.
    out.clear();
    const Engine::Input& input = Engine::Input::Current();
    if (input.TouchCount() == 0) return;
    std::vector<Engine::UiRaycastResult>& results = Results();
    Engine::EventSystem::RaycastAll(input.GetTouch(0).position, results);
    for (const Engine::UiRaycastResult& r : results) {
        Engine::GameObject* object = r.gameObject;
        if (object == nullptr || !object->ActiveSelf() || !object->ActiveInHierarchy()) continue;
        out.push_back(object);
    }
}

std::vector<Engine::GameObject*> UiHelper::GetCurrentlyHoverdObjects() {
    std::vector<Engine::GameObject*> out;
    GetCurrentlyHoverdObjects(out);
    return out;
}

// Takes the position from the caller and not from the first touch, so it works for any finger and
// without a current touch.
bool UiHelper::IsOverInterface(Engine::Vector2 screenPosition) {
    std::vector<Engine::UiRaycastResult>& results = Results();
    Engine::EventSystem::RaycastAll(screenPosition, results);
    for (const Engine::UiRaycastResult& r : results)
        if (r.gameObject != nullptr && r.gameObject->ActiveInHierarchy()) return true;
    return false;
}

bool UiHelper::IsPointerOverUIObject(const Engine::GameObject* target) {
    const Engine::Input& input = Engine::Input::Current();
    if (input.TouchCount() == 0) return false;
    std::vector<Engine::UiRaycastResult>& results = Results();
    Engine::EventSystem::RaycastAll(input.GetTouch(0).position, results);
    for (const Engine::UiRaycastResult& r : results)
        if (r.gameObject == target) return true;
    return false;
}

} // namespace Assets::Common::Scripts::Helpers
