/*
 * Holds the active ads backend in one function-local static shared pointer. Activate has to come
 * before Active or Shared, which throw while the slot is empty; a pointer from Shared keeps its
 * backend alive after Deactivate.
 */
#include "sdk/ads/AdsPlatform.h"

#include <stdexcept>
#include <utility>

namespace Sdk::Ads {

namespace {
std::shared_ptr<IAdsSdk>& Slot() {
    static std::shared_ptr<IAdsSdk> active;
    return active;
}
} // namespace

void AdsPlatform::Activate(std::shared_ptr<IAdsSdk> sdk) {
    if (!sdk) throw std::invalid_argument("Cannot activate an empty ads backend");
    Slot() = std::move(sdk);
}

void AdsPlatform::Deactivate() { Slot().reset(); }

bool AdsPlatform::IsActive() { return Slot() != nullptr; }

IAdsSdk& AdsPlatform::Active() {
    if (!Slot()) throw std::logic_error("No ads backend is active");
    return *Slot();
}

std::shared_ptr<IAdsSdk> AdsPlatform::Shared() {
    Active();
    return Slot();
}

} // namespace Sdk::Ads
