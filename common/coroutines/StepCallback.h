#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Assets::Common::Scripts::Coroutines {

template <class Signature>
class StepCallback;

// The callable a step captures, copied into every routine the step makes. A small, trivially
// copyable callable (a lambda capturing a few pointers or numbers) lives inside and is copied as
// bytes; any other is made once in a shared block that the copies refer to. So a run copies no heap
// closure, and a routine keeps what it calls alive however long it outlives its builder.
template <class R, class... Args>
class StepCallback<R(Args...)> {
public:
    static constexpr std::size_t kInlineSize = 16;
    static constexpr std::size_t kInlineAlign = alignof(void*);

    StepCallback() = default;

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, StepCallback> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
        // Implicit, so that a lambda converts where a std::function was taken.
        StepCallback(F&& f) {
        using Fn = std::decay_t<F>;
        if constexpr (std::is_trivially_copyable_v<Fn> && sizeof(Fn) <= kInlineSize && alignof(Fn) <= kInlineAlign) {
            ::new (static_cast<void*>(bytes)) Fn(std::forward<F>(f));
            call = [](const StepCallback& self, Args... args) -> R {
                return std::invoke(*std::launder(reinterpret_cast<Fn*>(self.bytes)), std::forward<Args>(args)...);
            };
        } else {
            shared = std::make_shared<Fn>(std::forward<F>(f));
            call = [](const StepCallback& self, Args... args) -> R {
                return std::invoke(*static_cast<Fn*>(self.shared.get()), std::forward<Args>(args)...);
            };
        }
    }

    explicit operator bool() const { return call != nullptr; }

    R operator()(Args... args) const {
        if (call == nullptr) throw std::bad_function_call();
        return call(*this, std::forward<Args>(args)...);
    }

private:
    alignas(kInlineAlign) mutable unsigned char bytes[kInlineSize] = {};
    R (*call)(const StepCallback&, Args...) = nullptr;
    std::shared_ptr<void> shared;
};

} // namespace Assets::Common::Scripts::Coroutines
