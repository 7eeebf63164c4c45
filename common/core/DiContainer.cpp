/*
 * Keeps the table behind the header's templates: one list of type-erased registrations attached to
 * the current runtime. Lookups scan it by type and find nothing when no table is attached. Store
 * appends a new type or, when replacement is asked for, swaps the entry in its slot, so a replaced
 * service keeps its place in the order.
 */
#include "common/core/DiContainer.h"

#include "engine/core/Attached.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Assets::Common::Scripts::Systems {

namespace {

// A runtime's registrations (engine/core/Attached.h); released newest first when the runtime goes.
struct Mappings {
    std::vector<DiContainer::Registration> list;

    Mappings() = default;
    Mappings(const Mappings&) = delete;
    Mappings& operator=(const Mappings&) = delete;
    ~Mappings() { Release(); }

    void Release() {
        while (!list.empty()) {
            // Leaves the list before it is destroyed, so a lookup made by the instance's
            // destructor no longer finds it.
            DiContainer::Registration last = std::move(list.back());
            list.pop_back();
            // `last` releases its instance here, after it left the table.
        }
    }
};

} // namespace

// Turns a typeid name into a dotted one: "N1A1BE" demangles to "A::B" and becomes "A.B". A name
// that cannot be demangled is used as it stands.
std::string DiContainer::Demangle(const char* mangled) {
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    std::string dotted;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            dotted += '.';
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}

const std::vector<DiContainer::Registration>& DiContainer::GetRegistrations() {
    static const std::vector<Registration> none;
    const Mappings* mappings = Engine::FindCurrentAttached<Mappings>();
    return mappings ? mappings->list : none;
}

// The result points into the vector, so it is good only until the list next changes.
DiContainer::Registration* DiContainer::Find(std::type_index type) {
    Mappings* mappings = Engine::FindCurrentAttached<Mappings>();
    if (!mappings) return nullptr;
    for (auto& r : mappings->list)
        if (r.type == type) return &r;
    return nullptr;
}

void DiContainer::Store(Registration registration, const std::string& name, bool replace) {
    Registration* existing = Find(registration.type);
    if (!existing) {
        Engine::CurrentAttached<Mappings>().list.push_back(std::move(registration));
        return;
    }
    if (!replace) throw std::logic_error(name + " is already registered");
    // Keep the old instance alive until its Dispose has returned.
    Registration old = std::move(*existing);
    *existing = std::move(registration);
    // The new entry is already in place: a lookup during Dispose gets the replacement.
    if (old.disposable) old.disposable->Dispose();
}

void DiContainer::Clear() {
    if (Mappings* mappings = Engine::FindCurrentAttached<Mappings>()) mappings->Release();
}

} // namespace Assets::Common::Scripts::Systems
