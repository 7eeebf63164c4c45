#pragma once

#include "engine/core/Runtime.h"

namespace Engine {

// Root objects of the persistent scene, then of the active scene, in order: the walk order of
// every scene-wide query (cameras, colliders, canvases).
template <class F>
void ForEachLiveRoot(Runtime& runtime, F&& visit) {
    for (Scene* scene : {&runtime.PersistentScene(), &runtime.ActiveScene()})
        for (auto& root : scene->Roots())
            if (!root->IsPendingDestroy()) visit(*root);
}

} // namespace Engine
