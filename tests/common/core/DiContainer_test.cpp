/*
 * Checks the service container's rules: one instance per type, kept in registration order, with
 * replacement in place and errors that name the type. The registry belongs to the current runtime,
 * so nearly all the tests create a harness first, and the last one shows what happens without it.
 * Two tests let runtimes overlap and write teardown events to a shared log, whose order proves
 * which registry was current at each step.
 */
#include "support/EngineHarness.h"

#include "common/core/DiContainer.h"
#include "common/core/TickSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Assets::Common::Scripts::Systems::DiContainer;

struct ServiceA {};
struct ServiceC {};
// The counter lives outside the object, so the count can still be read after the container has let
// go of the instance.
struct DisposableB : Assets::Common::Scripts::Contracts::IDisposable {
    int* disposals;
    explicit DisposableB(int* counter) : disposals(counter) {}
    void Dispose() override { ++*disposals; }
};
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

// Compares by address, so two instances of the same type count as different and the order of the
// entries is checked too.
std::vector<void*> Instances() {
    std::vector<void*> out;
    for (auto& r : DiContainer::GetRegistrations()) out.push_back(r.instance);
    return out;
}

TEST(DiContainer, KeepsRegistrationOrderAndReplacementDisposesInPlace) {
    TestSupport::EngineHarness h; // the registry is the runtime's
    int replacedDisposals = 0, replacementDisposals = 0;
    auto& a = DiContainer::RegisterInstance(std::make_shared<ServiceA>());
    auto& b = DiContainer::RegisterInstance(std::make_shared<DisposableB>(&replacedDisposals));
    auto& c = DiContainer::RegisterInstance(std::make_shared<ServiceC>());
    EXPECT_EQ(Instances(), (std::vector<void*>{&a, &b, &c}));

    // The middle entry is replaced on purpose: removing it and adding the new one at the end would
    // give a, c, b2, which the order check below would catch. The old instance is disposed once,
    // the new one not at all.
    auto& b2 = DiContainer::RegisterInstance(std::make_shared<DisposableB>(&replacementDisposals), true);
    EXPECT_EQ(replacedDisposals, 1);
    EXPECT_EQ(replacementDisposals, 0);
    EXPECT_EQ(Instances(), (std::vector<void*>{&a, &b2, &c}));
    EXPECT_EQ(&DiContainer::Resolve<DisposableB>(), &b2);
}

TEST(DiContainer, ErrorsNameTheQualifiedTypeAndLeaveTheTableUnchanged) {
    TestSupport::EngineHarness h; // the registry is the runtime's
    using Assets::Common::Scripts::Systems::TickSystem;
    auto& first = DiContainer::RegisterInstance(std::make_shared<TickSystem>());
    try {
        DiContainer::RegisterInstance(std::make_shared<TickSystem>());
        // FAIL records a failure and returns; it doesn't throw, so the catch below can't swallow
        // it.
        FAIL() << "a second registration must fail";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Assets.Common.Scripts.Systems.TickSystem is already registered");
    }
    EXPECT_EQ(&DiContainer::Resolve<TickSystem>(), &first);
    try {
        DiContainer::Resolve<ServiceA>();
        FAIL() << "resolving an unregistered type must fail";
    } catch (const std::logic_error& e) {
        // ServiceA sits in an unnamed namespace, whose printed name differs between compilers, so
        // only the end of the message is matched.
        EXPECT_NE(std::string(e.what()).find("ServiceA is not registered"), std::string::npos);
    }
}

TEST(DiContainer, ReplaceOfAnUnregisteredTypeAddsItAndOneInstanceMayStandUnderTwoTypes) {
    TestSupport::EngineHarness h; // the registry is the runtime's
    auto derived = std::make_shared<Derived>();
    DiContainer::RegisterInstance<Derived>(derived, true);
    // The explicit type argument makes Base the key. Left to deduction it would be Derived again,
    // which is already registered.
    DiContainer::RegisterInstance<Base>(derived);
    EXPECT_EQ(DiContainer::GetRegistrations().size(), 2u);
    EXPECT_EQ(&DiContainer::Resolve<Base>(), static_cast<Base*>(derived.get()));
}

// Records its release; one type per number.
template <int N>
struct Released {
    explicit Released(std::vector<std::string>* log) : events(log) {}
    ~Released() { events->push_back(std::to_string(N) + " released"); }
    std::vector<std::string>* events;
};

TEST(DiContainer, EachRuntimeHasItsOwnRegistryReleasedNewestFirstAfterItsObjects) {
    // Declared outside the block so that it outlives both sessions and can take what they write
    // while being torn down.
    std::vector<std::string> events;
    {
        TestSupport::EngineHarness session;
        DiContainer::RegisterInstance(std::make_shared<Released<1>>(&events));
        DiContainer::RegisterInstance(std::make_shared<Released<2>>(&events));
        // Runs while the session's objects are being destroyed. The expected log puts it ahead of
        // both releases, so objects can still use their services at that point, and then 2 goes
        // before 1.
        session.host->onDestroy = [&] {
            events.push_back(DiContainer::IsRegistered<Released<1>>() ? "object sees its services" : "services gone");
        };
        {
            TestSupport::EngineHarness second; // a second session in the same process
            EXPECT_TRUE(DiContainer::GetRegistrations().empty());
            EXPECT_FALSE(DiContainer::IsRegistered<Released<1>>());
            DiContainer::RegisterInstance(std::make_shared<Released<3>>(&events));
        }
        EXPECT_TRUE(DiContainer::IsRegistered<Released<2>>()) << "the first runtime's registry is current again";
        EXPECT_FALSE(DiContainer::IsRegistered<Released<3>>());
    }
    EXPECT_EQ(events, (std::vector<std::string>{"3 released", "object sees its services", "2 released", "1 released"}));
}

TEST(DiContainer, AnOlderRuntimeEndedWhileANewerOneLivesTearsDownAgainstItsOwnRegistryAndClock) {
    std::vector<std::string> events;
    // An optional lets the older harness end first, against the order in which scopes would
    // destroy them.
    std::optional<TestSupport::EngineHarness> older;
    older.emplace(1.0f);
    older->Frames(3);
    const std::string olderFrame = "frame " + std::to_string(older->Frame());
    DiContainer::RegisterInstance(std::make_shared<Released<1>>(&events));
    older->host->onDestroy = [&] {
        events.push_back(DiContainer::IsRegistered<Released<1>>() ? "object sees its services" : "services gone");
        events.push_back("frame " + std::to_string(Engine::Time::FrameCount()));
    };
    TestSupport::EngineHarness newer;
    DiContainer::RegisterInstance(std::make_shared<Released<2>>(&events));
    // The newer runtime is current here. For the teardown the older one has to become current
    // again, so its object finds its own service and reads frame 3 on its own clock, not the newer
    // one's 0. Afterwards the newer runtime is current, with its service unreleased.
    older.reset();
    EXPECT_EQ(events, (std::vector<std::string>{"object sees its services", olderFrame, "1 released"}));
    EXPECT_TRUE(DiContainer::IsRegistered<Released<2>>()) << "the newer runtime is current again";
    EXPECT_EQ(&Engine::Runtime::Current(), &newer.runtime);
    EXPECT_EQ(Engine::Time::FrameCount(), 0u);
}

// No harness is created here. Queries answer as for an empty registry and Clear does nothing, but
// registering throws, since there is no runtime to own the instance.
TEST(DiContainer, WithoutARuntimeNothingIsRegisteredAndNothingCanBe) {
    EXPECT_TRUE(DiContainer::GetRegistrations().empty());
    EXPECT_FALSE(DiContainer::IsRegistered<ServiceA>());
    EXPECT_THROW(DiContainer::RegisterInstance(std::make_shared<ServiceA>()), std::logic_error);
    EXPECT_NO_THROW(DiContainer::Clear());
}

} // namespace
