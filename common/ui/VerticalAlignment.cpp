/*
 * Keeps a vertical stack in step with the active children of its game object. Each late update
 * gathers them afresh and compares their number with that of the stored list. A difference
 * replaces the list and runs the layout, which drops dead entries, resizes the content if asked,
 * applies the optional ordering and places the entries top down.
 */
#include "common/ui/VerticalAlignment.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Assets::Common::Scripts::Components {

VerticalAlignment::VerticalAlignment(const VerticalAlignment& other)
    : Engine::Cloneable<VerticalAlignment>(other), spacing(other.spacing), updateWrapperSize(other.updateWrapperSize),
      orderByFunc(other.orderByFunc) {}

void VerticalAlignment::OnCreate() {
    content = GetGameObject().GetComponent<Engine::RectTransform>();
    GetTransform().SetLocalPosition({0, 0, 0});
    childs.clear();
}

void VerticalAlignment::DropDestroyed() {
    const auto& children = GetGameObject().Children();
    // Compares addresses only: an entry whose object is gone is never dereferenced.
    std::erase_if(childs, [&](Engine::RectTransform* entry) {
        auto it = std::find_if(children.begin(), children.end(), [&](const auto& child) {
            return child->template GetComponent<Engine::RectTransform>() == entry;
        });
        return it == children.end() || (*it)->IsPendingDestroy();
    });
}

void VerticalAlignment::OnLateUpdate() {
    // A rectangle added after this component is taken here.
    if (!content) content = GetGameObject().GetComponent<Engine::RectTransform>();
    if (!content) return;
    // Taken before DropDestroyed shrinks the list: with three entries and one destroyed, 3 differs
    // from 2 and the rest close up; counted afterwards, 2 would equal 2.
    const std::size_t previousCount = childs.size();
    collected.clear();
    for (const auto& child : GetGameObject().Children())
        if (child->ActiveSelf() && !child->IsPendingDestroy())
            if (auto* rect = child->GetComponent<Engine::RectTransform>()) collected.push_back(rect);
    DropDestroyed();
    if (previousCount != collected.size() && !collected.empty()) {
        childs = collected;
        UpdateChildPositions();
    }
}

void VerticalAlignment::UpdateChildPositions() {
    // Callers may come between late updates, when entries may already be gone, and the loops below
    // dereference them.
    DropDestroyed();
    UpdateContentSize();
    // The result replaces the list, so it must hold no nulls; a length other than the active count
    // makes the layout run again each frame.
    if (orderByFunc) childs = orderByFunc(childs);
    float y = 0;
    for (Engine::RectTransform* child : childs) {
        Engine::Transform& transform = child->GetTransform();
        transform.SetLocalPosition({transform.LocalPosition().x, -y, 0});
        y += child->GetRect().height + spacing;
    }
}

void VerticalAlignment::UpdateContentSize() {
    if (!updateWrapperSize || !content) return;
    float total = 0;
    for (Engine::RectTransform* child : childs) total += child->GetRect().height + spacing;
    // Resizing moves children that hang off the content's edges; they keep their world places.
    for (Engine::RectTransform* child : childs) child->GetTransform().SetParent(nullptr, true);
    // The sum holds one spacing too many: heights 30 and 20 with spacing 5 give 60, and the
    // content needs 55.
    content->sizeDelta = {content->sizeDelta.x, total - spacing};
    for (Engine::RectTransform* child : childs) child->GetTransform().SetParent(&GetTransform(), true);
}

} // namespace Assets::Common::Scripts::Components
