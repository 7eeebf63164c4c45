/*
 * Runs the frame loop over trees of objects that the two scenes own, and answers the static Time
 * and Application calls from the newest live runtime. Handlers are called through raw pointers in
 * `walk`, so destruction and scene loads asked for inside a frame are queued and applied only
 * after the last handler step. Whatever changes a tree must call GameObject::StructureChanged,
 * because the cached walk is rebuilt only when that count moves. Each component carries a
 * `created` and a `started` flag, which keep OnCreate and OnStart from being repeated.
 */
#include "engine/core/Runtime.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectMap.h"
#include "engine/routines/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace Engine {

namespace {
// Live runtimes in construction order; the last one is current.
std::vector<Runtime*>& LiveRuntimes() {
    static std::vector<Runtime*> live;
    return live;
}
} // namespace

// The platform and renderer are kept as plain pointers and must outlive the runtime; the renderer
// may be null. Both first scenes have build index -1, as neither comes from the scene table.
Runtime::Runtime(IPlatform& platformBackend, IRenderer* rendererBackend)
    : platform(&platformBackend), renderer(rendererBackend), routines(std::make_unique<RoutineScheduler>()),
      persistentScene(std::make_unique<Scene>(*this, "Persistent", -1)),
      activeScene(std::make_unique<Scene>(*this, "Empty", -1)) {
    LiveRuntimes().push_back(this);
    Time::current = &clock;
}

Runtime::~Runtime() {
    // Torn down as the current runtime, even while a newer one lives: what its objects and
    // attachments look up on the way out is this runtime's own. The others keep their order.
    auto& live = LiveRuntimes();
    std::erase(live, this);
    live.push_back(this);
    Time::current = &clock;
    // Objects go first (their OnDestroy may still use the clock), routines with the scheduler.
    DestroyAllObjects();
    // Released while this runtime is still current: what an attachment releases may look itself up.
    while (!attachments.empty()) {
        // Newest first, and taken off the list before its object is released at the closing brace,
        // so the list is whole while that runs. Anything attached meanwhile is picked up by a
        // later turn of the loop.
        Attachment last = std::move(attachments.back());
        attachments.pop_back();
    }
    std::erase(LiveRuntimes(), this);
    // The newest of the remaining runtimes becomes current again, with its own clock.
    Time::current = LiveRuntimes().empty() ? nullptr : &LiveRuntimes().back()->clock;
}

void Runtime::DestroyAllObjects() {
    // Chains would otherwise go on as their steps are stopped one owner at a time.
    routines->EndAllQuietly();
    pendingDestroy.clear();
    // The active scene goes first, so its OnDestroy handlers can still reach persistent objects.
    // Within a scene all handlers run before any root is freed.
    for (Scene* scene : {activeScene.get(), persistentScene.get()}) {
        for (auto& root : scene->roots) CallDestroyHandlers(*root);
        scene->roots.clear();
    }
    GameObject::StructureChanged();
}

// With a null `make` this is a pure lookup. The pointer returned is to the object, not to its slot
// in the vector, so it stays good when later attachments make the vector grow.
void* Runtime::FindAttached(std::type_index type, Detail::MakeAttached make) {
    for (const Attachment& a : attachments)
        if (a.type == type) return a.object.get();
    if (!make) return nullptr;
    attachments.push_back({type, make()});
    return attachments.back().object.get();
}

void* Detail::CurrentAttached(std::type_index type, MakeAttached make) {
    Runtime* runtime = Runtime::TryCurrent();
    return runtime ? runtime->FindAttached(type, make) : nullptr;
}

Runtime& Runtime::Current() {
    if (LiveRuntimes().empty()) throw std::logic_error("No engine runtime is running");
    return *LiveRuntimes().back();
}

Runtime* Runtime::TryCurrent() { return LiveRuntimes().empty() ? nullptr : LiveRuntimes().back(); }

void Runtime::RegisterScene(int buildIndex, std::string name, SceneBuilder build) {
    sceneTable[buildIndex] = SceneEntry{std::move(name), std::move(build)};
}

void Runtime::LoadScene(int buildIndex) {
    if (!sceneTable.count(buildIndex))
        throw std::out_of_range("Scene with build index " + std::to_string(buildIndex) + " is not registered");
    // There is one slot, so the last request in a frame wins: after LoadScene(2) and LoadScene(3)
    // only 3 is loaded. The value -1 means that none is waiting.
    if (inFrame) pendingSceneLoad = buildIndex;
    else ApplySceneLoad(buildIndex);
}

SceneLoad Runtime::LoadSceneAsync(int buildIndex) {
    if (!sceneTable.count(buildIndex))
        throw std::out_of_range("Scene with build index " + std::to_string(buildIndex) + " is not registered");
    SceneLoad load;
    load.state = std::make_shared<bool>(false);
    pendingLoadStates.push_back(load.state);
    pendingSceneLoad = buildIndex;
    // Outside a frame the load completes here, and the handle returned already reads as done.
    if (!inFrame) ApplySceneLoad(buildIndex);
    return load;
}

void Runtime::ApplySceneLoad(int buildIndex) {
    // Cleared before any handler or builder runs: a load they request inside a frame is then kept
    // for the next one, and a load that throws is not tried again each frame.
    pendingSceneLoad = -1;
    // Outside a frame, objects may still be queued from earlier Destroy calls; they must go before
    // the scene that owns them is freed.
    ApplyDestroys();
    // Unload: every object of the old active scene is destroyed; persistent ones stay.
    for (auto& root : activeScene->roots) CallDestroyHandlers(*root);
    activeScene->roots.clear();
    GameObject::StructureChanged();
    const SceneEntry& entry = sceneTable.at(buildIndex);
    activeScene = std::make_unique<Scene>(*this, entry.name, buildIndex);
    Scene& scene = *activeScene;
    // While this is set, InstantiateInto leaves OnCreate out, so no OnCreate runs until the
    // builder has finished the whole scene.
    scene.building = true;
    try {
        entry.build(scene);
    } catch (...) {
        // The flag must drop on failure too, or later copies put into this scene would never get
        // OnCreate.
        scene.building = false;
        throw;
    }
    scene.building = false;
    // OnCreate may move roots to the persistent scene or add objects: walk a snapshot.
    std::vector<GameObject*> roots;
    for (auto& root : scene.roots) roots.push_back(root.get());
    for (GameObject* root : roots) CreateAll(*root);
    // Reached only when the builder succeeded; after a failed load the handles stay unfinished
    // until a later load completes.
    for (auto& state : pendingLoadStates) *state = true;
    pendingLoadStates.clear();
}

// Moves the whole tree, since only roots are owned by a scene: called on a child, it keeps the
// parents and siblings as well. The objects keep their addresses. A tree in no scene, or already
// persistent, is left alone.
void Runtime::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent) root = root->parent;
    if (root->scene == persistentScene.get() || root->scene == nullptr) return;
    std::unique_ptr<GameObject> owned = root->Detach();
    root->SetSceneRecursive(persistentScene.get());
    persistentScene->roots.push_back(std::move(owned));
    GameObject::StructureChanged();
}

// Copies objects and components depth-first and records each pair in `map`. References inside the
// clones are not remapped here, because one may point to an object that is copied later;
// InstantiateInto does that once the tree is complete.
std::unique_ptr<GameObject> Runtime::CopyTree(const GameObject& original, ObjectMap& map) {
    auto copy = std::make_unique<GameObject>(original.name);
    copy->activeSelf = original.activeSelf;
    copy->transform.SetLocalPosition(original.transform.LocalPosition());
    copy->transform.SetLocalRotation(original.transform.LocalRotation());
    copy->transform.SetLocalScale(original.transform.LocalScale());
    map.Add(&original, copy.get());
    for (auto& component : original.components) {
        std::unique_ptr<Component> clone = component->Clone();
        if (!clone) {
            // Through a reference to the base, typeid names the component's actual class.
            const Component& uncopied = *component;
            throw std::logic_error(std::string("Component ") + typeid(uncopied).name() + " on '" + original.name +
                                   "' cannot be copied");
        }
        clone->owner = copy.get();
        map.Add(component.get(), clone.get());
        copy->components.push_back(std::move(clone));
    }
    for (auto& child : original.children) {
        auto childCopy = CopyTree(*child, map);
        childCopy->parent = copy.get();
        copy->children.push_back(std::move(childCopy));
    }
    return copy;
}

GameObject& Runtime::Instantiate(const GameObject& original, Transform* parent) {
    ObjectMap map;
    InstantiateInto(original, parent, map);
    return *map.Find(&original);
}

void Runtime::InstantiateInto(const GameObject& original, Transform* parent, ObjectMap& map) {
    std::unique_ptr<GameObject> copy = CopyTree(original, map);
    std::vector<Component*> copied;
    copy->GetComponentsInChildren<Component>(copied, true);
    // Must come before CreateAll, so that OnCreate finds references to the copies and not to the
    // template's own objects.
    for (Component* c : copied) c->RemapReferences(map);
    GameObject& ref = *copy;
    if (parent) {
        GameObject& p = parent->GetGameObject();
        copy->parent = &p;
        copy->SetSceneRecursive(p.scene);
        p.children.push_back(std::move(copy));
    } else {
        copy->SetSceneRecursive(activeScene.get());
        activeScene->roots.push_back(std::move(copy));
    }
    GameObject::StructureChanged();
    // In a scene under construction ApplySceneLoad calls OnCreate later; under a parent that
    // belongs to no scene it is not called here at all.
    if (ref.scene && !ref.scene->building) CreateAll(ref);
}

void Runtime::CreateAll(GameObject& root) {
    std::vector<Component*> list;
    root.GetComponentsInChildren<Component>(list, true);
    for (Component* c : list) {
        if (c->created) continue;
        // Set before the call, so a nested CreateAll skips this component and an OnCreate that
        // throws is not repeated. The count must move as well, because the walk takes in created
        // components only.
        c->created = true;
        GameObject::StructureChanged();
        Call(*c, &Component::OnCreate);
    }
}

// Only marks and queues; a second request for the same object does nothing. The changed count
// makes Eligible check each component for the rest of the step, so the object gets no more
// handlers even in the step under way.
void Runtime::Destroy(GameObject& object) {
    if (object.pendingDestroy) return;
    object.pendingDestroy = true;
    GameObject::StructureChanged();
    pendingDestroy.push_back(&object);
}

void Runtime::CallDestroyHandlers(GameObject& object) {
    for (auto& component : object.components) {
        // A component that never got OnCreate gets no OnDestroy. Routines are stopped afterwards,
        // which also ends those that OnDestroy started.
        if (component->created) Call(*component, &Component::OnDestroy);
        routines->StopAllOwnedBy(component.get());
    }
    for (auto& child : object.children) CallDestroyHandlers(*child);
}

void Runtime::DestroyNow(GameObject& object) {
    CallDestroyHandlers(object);
    std::unique_ptr<GameObject> owned = object.Detach();
    // `owned` frees the whole subtree here.
}

void Runtime::ApplyDestroys() {
    // OnDestroy may request more destruction; those join this same pass.
    while (!pendingDestroy.empty()) {
        GameObject* object = pendingDestroy.front();
        // Taken off before the handlers run, since they may append to this queue.
        pendingDestroy.erase(pendingDestroy.begin());
        // A descendant of an object destroyed earlier in this pass is already gone.
        bool alive = true;
        // Compares addresses only, as the object may be freed. With a parent and then its child
        // queued, destroying the parent records both, and the child's entry is skipped here.
        for (GameObject* done : destroyedThisPass)
            if (done == object) alive = false;
        if (!alive) continue;
        std::vector<GameObject*> subtree;
        CollectObjects(*object, subtree);
        destroyedThisPass.insert(destroyedThisPass.end(), subtree.begin(), subtree.end());
        DestroyNow(*object);
    }
    // Must not outlast the pass: a new object could be given the address of a freed one and be
    // taken for dead.
    destroyedThisPass.clear();
}

void Runtime::CollectObjects(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (auto& child : object.children) CollectObjects(*child, out);
}

template <class Work>
void Runtime::Contain(Work&& work, const char* what) {
    try {
        work();
    } catch (const std::exception& e) {
        Log::Exception(e.what());
    } catch (...) {
        Log::Exception(std::string("unknown error in ") + what);
    }
}

void Runtime::Call(Component& component, void (Component::*handler)()) {
    Contain([&] { (component.*handler)(); }, "a handler");
}

// An inactive object ends the descent, so its whole subtree is left out whatever the children's
// own flags say.
void Runtime::CollectEligible(const GameObject& object, bool doomed, std::vector<Component*>& out) {
    if (!object.activeSelf) return;
    doomed = doomed || object.pendingDestroy;
    if (!doomed)
        for (auto& c : object.components)
            if (c->created) out.push_back(c.get());
    for (auto& child : object.children) CollectEligible(*child, doomed, out);
}

void Runtime::RefreshWalk() {
    const std::uint64_t count = GameObject::StructureChangeCount();
    if (walkValid && walkCount == count) return;
    walk.clear();
    for (Scene* scene : {persistentScene.get(), activeScene.get()})
        for (auto& root : scene->roots) CollectEligible(*root, false, walk);
    walkCount = count;
    walkValid = true;
}

bool Runtime::Eligible(const Component& component) const {
    // An unchanged count means the list still holds exactly the eligible components, which spares
    // the climb through the parents for each call.
    if (walkValid && walkCount == GameObject::StructureChangeCount()) return true; // as collected
    const GameObject& object = *component.owner;
    return component.created && object.ActiveInHierarchy() && !object.IsPendingDestroy();
}

void Runtime::AddFrameStartHook(std::function<void()> hook) { frameStartHooks.push_back(std::move(hook)); }

void Runtime::Frame() {
    // The first frame keeps the clock's initial index; each later one adds 1.
    if (started) ++clock.frameIndex;
    started = true;
    inFrame = true;

    // 1. Input and clock.
    input.BeginFrame();
    platform->PollInput(input);
    ClockAdvance advance = platform->AdvanceClock();
    clock.deltaTime = advance.deltaTime;
    clock.gameTime += advance.deltaTime;
    clock.realTimeSinceStartup = advance.realTimeSinceStartup;
    // Given before the pause handlers and hooks run, so the scheduler already has this frame's
    // clock ahead of its pass in step 4.
    routines->SetClock(clock.frameIndex, clock.gameTime);
    if (const bool paused = platform->ApplicationPaused(); paused != applicationPaused) {
        // Stored first, so that Application::IsPaused agrees with the argument inside the
        // handlers.
        applicationPaused = paused;
        RefreshWalk();
        for (Component* c : walk)
            if (c->started && Eligible(*c)) Contain([c, paused] { c->OnApplicationPause(paused); }, "a handler");
    }
    for (std::size_t i = 0; i < frameStartHooks.size(); ++i) Contain(frameStartHooks[i], "a frame-start hook");

    // 2. First activation. Pointers in `walk` stay valid: nothing is freed before step 6, and a
    // step starts from a fresh list whenever anything it walks changed (RefreshWalk).
    RefreshWalk();
    for (Component* c : walk) {
        if (c->started || !Eligible(*c)) continue;
        // Set before the call, so an OnStart that throws is not tried again; the component still
        // gets its updates.
        c->started = true;
        Call(*c, &Component::OnStart);
        // One that starts while the application is away learns it as the others did.
        if (applicationPaused && Eligible(*c)) Contain([c] { c->OnApplicationPause(true); }, "a handler");
    }

    // 3. Per-frame handlers.
    RefreshWalk();
    // Components created since step 2 began may be in this list but are not started; their OnStart
    // and first OnUpdate come next frame.
    for (Component* c : walk)
        if (c->started && Eligible(*c)) Call(*c, &Component::OnUpdate);

    // 4. Routines.
    routines->Pass(clock.frameIndex, clock.gameTime);

    // 5. After-update handlers.
    RefreshWalk();
    for (Component* c : walk)
        if (c->started && Eligible(*c)) Call(*c, &Component::OnLateUpdate);

    // 6. Deferred structural change.
    ApplyDestroys();
    if (pendingSceneLoad >= 0) Contain([this] { ApplySceneLoad(pendingSceneLoad); }, "a scene load");
    // Cleared only after the load, so a LoadScene called from OnCreate during it waits for the
    // next frame instead of replacing the scene while its roots are being walked.
    inFrame = false;

    // 7. Drawing.
    if (renderer) renderer->Render(*this);
}

const Clock& Time::Missing() { throw std::logic_error("No engine runtime is running"); }

std::filesystem::path Application::PersistentDataPath() { return Runtime::Current().Platform().PersistentDataPath(); }
int Application::SystemLanguage() { return Runtime::Current().Platform().SystemLanguage(); }
void Application::SetSleepTimeout(int timeout) { Runtime::Current().Platform().SetSleepTimeout(timeout); }
int Application::ScreenWidth() { return Runtime::Current().Platform().ScreenWidth(); }
int Application::ScreenHeight() { return Runtime::Current().Platform().ScreenHeight(); }
bool Application::IsPaused() {
    // Unlike the calls above, this one answers without a runtime: not paused.
    const Runtime* runtime = Runtime::TryCurrent();
    return runtime && runtime->ApplicationPaused();
}
float Application::ReservedBottomInset() { return ReservedInsets().bottom; }
ScreenInsets Application::ReservedInsets() {
    const Runtime& runtime = Runtime::Current();
    ScreenInsets insets = runtime.Platform().SafeAreaInsets();
    // Both cover the same edge, so the larger counts and not the sum: an inset of 34 and a banner
    // of 50 give 50.
    insets.bottom = std::max(insets.bottom, runtime.OverlayBottomInset());
    return insets;
}
float Application::PixelsPerPoint() {
    const Runtime* runtime = Runtime::TryCurrent();
    const float ratio = runtime ? runtime->Platform().PixelsPerPoint() : 1.0f;
    // A ratio of zero, below zero or NaN becomes 1, so callers may divide by the result.
    return ratio > 0 ? ratio : 1.0f;
}
void Application::ReserveBottomInset(float pixels) { Runtime::Current().SetOverlayBottomInset(pixels); }

} // namespace Engine
