#pragma once

#include "common/CommonDeclarations.h"
#include "common/coroutines/ICoroutineBuilder.h"
#include "common/modals/IModal.h"
#include "engine/core/Component.h"

#include <any>
#include <functional>
#include <vector>

namespace Assets::Common::Scripts::Components {

class PressButton;
class SimpleButton;

// The root component of every modal window: wires its close button and background and carries
// what its manager needs. How the window appears and goes is up to the subclass; its Close() must
// end with CloseCallback(*this, force).
class BaseModalComponent : public Engine::Component, public Contracts::IModal {
public:
    using CloseAction = std::function<void(BaseModalComponent&, bool force)>;

    // Scene settings.
    PressButton* closeButton = nullptr;
    SimpleButton* background = nullptr;
    bool IsPrefab = false;    // true: each opening makes a copy, closing destroys it
    bool IsCloseable = false; // the back key may close it, and a close that is not forced is accepted

    // The running show animation; empty while the window is not appearing.
    Coroutines::BuilderPtr ActiveCoroutine;
    // Set by the manager that opened the window.
    CloseAction CloseCallback;
    // The value given to the opening.
    std::any Argument;

    // Resolves the routine factory and points the close button and the background at
    // CloseControlPressed(), then waits one frame.
    Engine::Routine Initialize() override;

    // Stops the chain when the window is destroyed: chains step on the host, not on the window, and
    // must not outlive it. Chains that have ended are forgotten.
    void BindCoroutine(Coroutines::BuilderPtr builder);

    void RemapReferences(const Engine::ObjectMap& map) override;

protected:
    BaseModalComponent() = default;
    // A copy keeps the scene settings; it belongs to no manager and runs nothing yet.
    BaseModalComponent(const BaseModalComponent& other);

    void OnDestroy() override;
    // What the close button and the background do: Close(). A window that only its own buttons may
    // end overrides it; the background still swallows the touch.
    virtual void CloseControlPressed() { Close(); }
    // The registry's factory, resolved now if initialization has not run yet.
    Coroutines::CoroutineFactory& Factory();

    Coroutines::CoroutineFactory* corotineFactory = nullptr;

private:
    std::vector<Coroutines::BuilderPtr> boundCoroutines;
};

} // namespace Assets::Common::Scripts::Components
