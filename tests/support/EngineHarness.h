#pragma once

#include "engine/backend/null/NullPlatform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Runs a callback from one of its handlers; the frame it runs in is Engine::Time::FrameCount().
class Probe : public Engine::Component {
public:
    std::function<void()> onCreate, onStart, onUpdate, onLateUpdate, onDestroy;

protected:
    void OnCreate() override {
        if (onCreate) onCreate();
    }
    void OnStart() override {
        if (onStart) onStart();
    }
    void OnUpdate() override {
        if (onUpdate) onUpdate();
    }
    void OnLateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
    void OnDestroy() override {
        if (onDestroy) onDestroy();
    }
};

// Collects log lines while alive and keeps them off stderr.
class LogCapture {
public:
    LogCapture() {
        Engine::Log::SetStderrEnabled(false);
        id = Engine::Log::AddObserver(
            [this](Engine::LogLevel level, std::string_view text) { lines.emplace_back(level, std::string(text)); });
    }
    ~LogCapture() {
        Engine::Log::RemoveObserver(id);
        Engine::Log::SetStderrEnabled(true);
    }
    std::vector<std::string> Texts(Engine::LogLevel level) const {
        std::vector<std::string> out;
        for (auto& [l, t] : lines)
            if (l == level) out.push_back(t);
        return out;
    }
    std::vector<std::pair<Engine::LogLevel, std::string>> lines;

private:
    int id;
};

// A null-platform runtime with an empty active scene and one host object.
class EngineHarness {
public:
    explicit EngineHarness(float deltaTime = 1.0f / 60.0f) : platform(deltaTime), runtime(platform) {
        runtime.RegisterScene(0, "Test", [](Engine::Scene&) {});
        runtime.LoadScene(0);
        host = &runtime.ActiveScene().CreateObject("Host").AddComponent<Probe>();
    }

    // Runs `count` frames; a frame-driven test can never run unbounded.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) runtime.Frame();
    }
    std::uint64_t Frame() const { return runtime.GetClock().frameIndex; }

    Engine::NullPlatform platform;
    Engine::Runtime runtime;
    Probe* host;
};

} // namespace TestSupport
