#pragma once

#include "engine/core/Attached.h"
#include "engine/core/ObjectMap.h"
#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace Engine {

using SceneBuilder = std::function<void(Scene&)>;

class RoutineScheduler;

// Progress of a scene load started with LoadSceneAsync.
class SceneLoad {
public:
    bool IsDone() const { return state && *state; }

private:
    friend class Runtime;
    std::shared_ptr<bool> state;
};

// Owns the scenes, the clock, the input, the routines and the frame loop. The most recently
// constructed live runtime is current; the static accessors of Time and Application read it.
//
// One frame (Frame()), in this order:
//   1. the platform polls input and advances the clock; if the application's pause state changed,
//      OnApplicationPause of every active, started component; frame-start hooks run (SDK completions);
//   2. OnStart of every component that is active in the hierarchy and not yet started, followed at
//      once by OnApplicationPause(true) while the application is away;
//   3. OnUpdate of every active, started component;
//   4. the routine pass;
//   5. OnLateUpdate of every active, started component;
//   6. destruction requested during the frame takes effect, then a requested scene load;
//   7. the renderer draws the scene data.
// Handlers are called persistent scene first, then the active scene: roots in order, each subtree
// depth-first, components in attachment order. Objects created during a step join from the next
// step that walks the scene.
//
// Failures: whatever a handler, a frame-start hook or a deferred scene load throws, of any type, is
// contained in one place (Contain) the same way: logged at exception level (its message, or "unknown
// error in a handler" / "… a frame-start hook" / "… a scene load"), it ends only that piece of work;
// the rest of the frame and the frames after it run. A failed scene load leaves the scene as far as
// its builder got. A load outside a frame (LoadScene before the first Frame) throws to its caller.
class Runtime {
public:
    explicit Runtime(IPlatform& platform, IRenderer* renderer = nullptr);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    static Runtime& Current();
    static Runtime* TryCurrent();

    IPlatform& Platform() const { return *platform; }
    const Clock& GetClock() const { return clock; }
    const Input& GetInput() const { return input; }
    RoutineScheduler& Routines() { return *routines; }
    Resources& GetResources() { return resources; }

    // Scenes by build index, each built by a function.
    void RegisterScene(int buildIndex, std::string name, SceneBuilder build);
    // Replaces the active scene (persistent objects stay). Outside a frame it happens now;
    // inside one, at step 6.
    void LoadScene(int buildIndex);
    SceneLoad LoadSceneAsync(int buildIndex);
    Scene& ActiveScene() const { return *activeScene; }
    Scene& PersistentScene() const { return *persistentScene; }
    void DontDestroyOnLoad(GameObject& object);

    // A copy of a template (or of any object) under `parent`, or a root of the active scene.
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
    // The same, returning the copy of `component`, which sits on `original`'s tree.
    template <class T>
    T& Instantiate(const T& component, const GameObject& original, Transform* parent = nullptr) {
        ObjectMap map;
        InstantiateInto(original, parent, map);
        return static_cast<T&>(*map.Find(static_cast<const Component*>(&component)));
    }
    // Takes effect at step 6 of the current (or next) frame; the object gets no handlers meanwhile.
    void Destroy(GameObject& object);

    // Called once per frame at step 1, after the clock, in the order added.
    void AddFrameStartHook(std::function<void()> hook);

    // What an overlay drawn over the scene (an ad banner) covers along the screen's bottom edge, in
    // screen pixels; Application::ReservedBottomInset combines it with the platform's own.
    void SetOverlayBottomInset(float pixels) { overlayBottomInset = pixels > 0 ? pixels : 0; }
    float OverlayBottomInset() const { return overlayBottomInset; }

    // This runtime's T of the per-runtime state (engine/core/Attached.h), made on first use.
    template <class T>
    T& Attached() {
        return *static_cast<T*>(FindAttached(typeid(T), &Detail::MakeAttachedObject<T>));
    }

    void Frame();
    bool InFrame() const { return inFrame; }
    // Whether the application is away (minimised, hidden, in the background), as step 1 last learnt.
    bool ApplicationPaused() const { return applicationPaused; }
    // Ends every routine quietly, then destroys every object of both scenes now (OnDestroy first);
    // for shutting down while the services that scene objects talk to still exist.
    void DestroyAllObjects();

private:
    friend class GameObject;

    friend void* Detail::CurrentAttached(std::type_index type, Detail::MakeAttached make);
    void* FindAttached(std::type_index type, Detail::MakeAttached make);
    void InstantiateInto(const GameObject& original, Transform* parent, ObjectMap& map);
    std::unique_ptr<GameObject> CopyTree(const GameObject& original, ObjectMap& map);
    void CreateAll(GameObject& root); // OnCreate for every component of the subtree not yet created
    template <class Work>
    static void Contain(Work&& work, const char* what);
    void Call(Component& component, void (Component::*handler)());
    // The components a step walks, kept across steps and frames while nothing they depend on
    // changed (GameObject::StructureChangeCount).
    void RefreshWalk();
    // Created components of active objects not marked for destruction, depth-first; `doomed`
    // carries a mark from above.
    static void CollectEligible(const GameObject& object, bool doomed, std::vector<Component*>& out);
    // Whether `component` may still get handlers in the step under way: true for all of `walk`
    // until something changes during the step, then checked one by one.
    bool Eligible(const Component& component) const;
    void ApplyDestroys();
    void DestroyNow(GameObject& object);
    void CallDestroyHandlers(GameObject& object);
    void ApplySceneLoad(int buildIndex);
    static void CollectObjects(GameObject& object, std::vector<GameObject*>& out);

    struct Attachment {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    struct SceneEntry {
        std::string name;
        SceneBuilder build;
    };

    IPlatform* platform;
    IRenderer* renderer;
    Clock clock;
    Input input;
    std::unique_ptr<RoutineScheduler> routines; // engine/routines/RoutineScheduler.h
    Resources resources;
    std::map<int, SceneEntry> sceneTable;
    std::unique_ptr<Scene> persistentScene;
    std::unique_ptr<Scene> activeScene;
    std::vector<GameObject*> pendingDestroy;
    std::vector<GameObject*> destroyedThisPass;
    int pendingSceneLoad = -1;
    std::vector<std::shared_ptr<bool>> pendingLoadStates;
    std::vector<std::function<void()>> frameStartHooks;
    std::vector<Component*> walk;
    std::uint64_t walkCount = 0; // GameObject::StructureChangeCount when `walk` was collected
    bool walkValid = false;
    bool inFrame = false;
    bool started = false;
    float overlayBottomInset = 0;
    bool applicationPaused = false; // as last reported by the platform
    std::vector<Attachment> attachments;
};

} // namespace Engine
