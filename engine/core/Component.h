#pragma once

#include "engine/routines/RoutineHandle.h"

#include <memory>

namespace Engine {

class GameObject;
class Transform;
class ObjectMap;
class Routine; // engine/routines/Routine.h, for whoever writes one

// A behaviour attached to a scene object. The runtime calls its handlers; each runs on the frame
// thread and an exception escaping one is logged and ends only that handler's work.
class Component {
public:
    virtual ~Component() = default;

    GameObject& GetGameObject() const { return *owner; }
    Transform& GetTransform() const;
    bool IsCreated() const { return created; }
    bool IsStarted() const { return started; }

    // Routines run on this component as host and end when it is destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // A copy for a template instance, or null when this component cannot be copied.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    // After a tree is copied: point references into the original tree at the copy instead.
    virtual void RemapReferences(const ObjectMap&) {}

protected:
    Component() = default;
    // A copy belongs to no object until the runtime attaches it.
    Component(const Component&) {}
    Component& operator=(const Component&) { return *this; }

    // Once, when the object is in a live scene and its scene (or template copy) is fully built,
    // active or not. Other objects of that scene exist; services registered later may not.
    virtual void OnCreate() {}
    // Once, in step 2 of the first frame in which the object is active in the hierarchy, before
    // the first OnUpdate. Registered services exist here.
    virtual void OnStart() {}
    // Every frame (step 3) while the object is active and OnStart has run.
    virtual void OnUpdate() {}
    // Every frame (step 5, after the routine pass) while the object is active and started.
    virtual void OnLateUpdate() {}
    // In step 1 of the frame in which the platform reports that the application went away (true)
    // or came back (false), while the object is active and started; with true right after OnStart
    // when the component starts while the application is away. Frames go on meanwhile.
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    // Once, when its object's destruction takes effect (end of frame, or the scene unloads);
    // only for components whose OnCreate ran. Its routines are stopped right after.
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Runtime;

    GameObject* owner = nullptr;
    bool created = false;
    bool started = false;
};

// Implements Clone by copy construction: `class Foo : public Engine::Cloneable<Foo> {...}`.
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

} // namespace Engine
