/*
 * Keeps the process-wide table behind DiContainer's templates, which turn a type into a
 * Registration and pass it to Store or Find. Entries stay in registration order, and Clear relies
 * on that order to release the newest first.
 */
#include "common/core/DiContainer.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Assets::Common::Scripts::Systems {

namespace {
std::vector<DiContainer::Registration>& Mappings() {
    static std::vector<DiContainer::Registration> mappings;
    return mappings;
}
} // namespace

// Turns the compiler's type name into a dotted one, so A::B::T becomes "A.B.T"; a name that cannot
// be demangled is kept as it is. The demangler allocates its result with malloc, hence the free.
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

const std::vector<DiContainer::Registration>& DiContainer::GetRegistrations() { return Mappings(); }

// Matches the exact type: a service registered as a base class is not found by its derived type.
// The pointer is good only until the table next changes.
DiContainer::Registration* DiContainer::Find(std::type_index type) {
    for (auto& r : Mappings())
        if (r.type == type) return &r;
    return nullptr;
}

void DiContainer::Store(Registration registration, const std::string& name, bool replace) {
    Registration* existing = Find(registration.type);
    if (!existing) {
        // May reallocate the table and so invalidates pointers from Find; a replacement instead
        // keeps its predecessor's place in the order.
        Mappings().push_back(std::move(registration));
        return;
    }
    if (!replace) throw std::logic_error(name + " is already registered");
    // Keep the old instance alive until its Dispose has returned.
    Registration old = std::move(*existing);
    *existing = std::move(registration);
    if (old.disposable) old.disposable->Dispose();
}

void DiContainer::Clear() {
    auto& mappings = Mappings();
    while (!mappings.empty()) {
        Registration last = std::move(mappings.back());
        mappings.pop_back();
        // `last` releases its instance here, after it left the table.
    }
}

} // namespace Assets::Common::Scripts::Systems
