#pragma once

#include "support/EngineHarness.h"
#include "support/RegistryReset.h"

#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/coroutines/CoroutineFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace SceneTests {

// A null-platform scene with the routine factory (bound to the host) and the hub registered.
class SceneFixture : public ::testing::Test {
protected:
    explicit SceneFixture(float deltaTime = 0.05f) : h(deltaTime) {
        using namespace Assets::Common::Scripts;
        factory = &Systems::DiContainer::RegisterInstance(std::make_shared<Coroutines::CoroutineFactory>(*h.host));
        hub = &Systems::DiContainer::RegisterInstance(std::make_shared<Messaging::MessagingHub>());
    }

    // Builds a scene in one go, so every OnCreate sees its fields set; the host survives the load.
    void BuildScene(std::function<void(Engine::Scene&)> build) {
        h.runtime.DontDestroyOnLoad(h.host->GetGameObject());
        h.runtime.RegisterScene(1, "Scene", std::move(build));
        h.runtime.LoadScene(1);
    }
    // Runs frames until `done` holds, at most `maxFrames`; true when it held.
    template <class F>
    bool RunUntil(F done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            h.runtime.Frame();
        }
        return done();
    }

    Engine::GameObject& Object(const std::string& name, Engine::Transform* parent = nullptr) {
        return h.runtime.ActiveScene().CreateObject(name, parent);
    }
    // Runs `action` in the next frame's per-frame step, then that frame and `more` after it.
    template <class F>
    void InFrame(F action, int more = 0) {
        h.host->onUpdate = [action, once = true]() mutable {
            if (!once) return;
            once = false;
            action();
        };
        h.Frames(1 + more);
        h.host->onUpdate = nullptr;
    }

    TestSupport::RegistryReset reset;
    TestSupport::LogCapture logs;
    TestSupport::EngineHarness h;
    Assets::Common::Scripts::Coroutines::CoroutineFactory* factory = nullptr;
    Assets::Common::Scripts::Messaging::MessagingHub* hub = nullptr;
};

} // namespace SceneTests
