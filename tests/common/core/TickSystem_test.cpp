/*
 * Checks which ticks a TickSystem calls its listeners on, and what happens to late, duplicate and
 * failing ones. A listener goes into DiContainer, UpdateRegistrations collects it, and each Tick
 * after that may call it, so a test must keep that order. The fixture numbers the ticks from 1 and
 * each CountingListener stores the number current at its call, which turns timing into lists of
 * integers that can be compared.
 */
#include "support/EngineHarness.h"

#include "common/core/DiContainer.h"
#include "common/core/TickSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using Assets::Common::Scripts::Systems::DiContainer;
using Assets::Common::Scripts::Systems::ITickSystemListener;
using Assets::Common::Scripts::Systems::TickSystem;

class CountingListener : public ITickSystemListener {
public:
    explicit CountingListener(std::optional<float> interval) : interval(interval) {}
    std::optional<float> Interval() const override { return interval; }
    void TickWithInterval() override {
        // Recorded before the throw, so a failed call still counts in calls.
        calls.push_back(tick);
        if (fail) throw std::runtime_error("tick failed");
    }
    std::optional<float> interval;
    std::vector<int> calls;
    int tick = 0;
    bool fail = false;
};

struct OtherName {};

class TickSystemTest : public ::testing::Test {
protected:
    // Advances one frame and one Tick; listeners learn the tick number first.
    void Tick(TickSystem& system, std::initializer_list<CountingListener*> listeners) {
        // A listener left out of the list is still ticked by the system but would record a stale
        // number. The frame advances before Tick, which takes no delta of its own.
        ++tickNumber;
        for (auto* l : listeners) l->tick = tickNumber;
        h->runtime.Frame();
        system.Tick();
    }
    std::unique_ptr<TestSupport::EngineHarness> h;
    int tickNumber = 0;
};

struct IntervalCase {
    float delta;
    std::optional<float> interval;
    std::vector<int> expectedTicks; // within 12 ticks
};

// At 0.3 s a frame the sums are 0.3, 0.6, 0.9 and 1.2, so tick 4 calls and the count restarts from
// 0. Carrying the 0.2 s over would bring the second call forward to tick 7 (2.1 s in total)
// instead of 8. An interval of 0 calls on each tick, and nullopt on none.
TEST_F(TickSystemTest, CallsEachListenerWhenItsIntervalHasElapsedAndDropsTheRemainder) {
    const std::vector<IntervalCase> cases = {
        {0.25f, 1.0f, {4, 8, 12}},
        {0.3f, 1.0f, {4, 8, 12}}, // 1.2 s reached, the extra 0.2 s is lost
        {0.25f, 0.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {0.25f, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // Drops the previous case's listener, so that the new TickSystem collects just this one.
        DiContainer::Clear();
        h = std::make_unique<TestSupport::EngineHarness>(c.delta);
        tickNumber = 0;
        auto& listener = DiContainer::RegisterInstance(std::make_shared<CountingListener>(c.interval));
        TickSystem system;
        system.UpdateRegistrations();
        for (int i = 0; i < 12; ++i) Tick(system, {&listener});
        EXPECT_EQ(listener.calls, c.expectedTicks) << "delta " << c.delta;
    }
}

TEST_F(TickSystemTest, LateRegistrationsWaitForUpdateRegistrationsWhichResetsEveryone) {
    h = std::make_unique<TestSupport::EngineHarness>(0.5f);
    auto& early = DiContainer::RegisterInstance(std::make_shared<CountingListener>(1.0f));
    TickSystem system;
    system.UpdateRegistrations();
    Tick(system, {&early});
    auto& late = DiContainer::RegisterInstance<ITickSystemListener>(std::make_shared<CountingListener>(0.0f));
    // Registering under the interface returns an interface reference; the cast gets calls and tick
    // back.
    auto& lateListener = static_cast<CountingListener&>(late);
    Tick(system, {&early, &lateListener});
    EXPECT_TRUE(lateListener.calls.empty());
    EXPECT_EQ(early.calls, (std::vector<int>{2}));

    // Tick 3 leaves early with 0.5 s. Had UpdateRegistrations kept that, early would be called at
    // tick 4; restarted from 0 it reaches 1.0 s at tick 5.
    Tick(system, {&early, &lateListener});
    system.UpdateRegistrations();
    Tick(system, {&early, &lateListener}); // early restarted from 0 after tick 3's half second
    Tick(system, {&early, &lateListener});
    EXPECT_EQ(early.calls, (std::vector<int>{2, 5}));
    EXPECT_EQ(lateListener.calls, (std::vector<int>{4, 5}));
}

// The container holds two entries for one object, so listeners have to be told apart by instance
// and not by registered type.
TEST_F(TickSystemTest, OneInstanceUnderTwoTypesIsTickedOnce) {
    h = std::make_unique<TestSupport::EngineHarness>(0.5f);
    auto listener = std::make_shared<CountingListener>(0.0f);
    DiContainer::RegisterInstance<CountingListener>(listener);
    DiContainer::RegisterInstance<ITickSystemListener>(listener);
    TickSystem system;
    system.UpdateRegistrations();
    Tick(system, {listener.get()});
    EXPECT_EQ(listener->calls, (std::vector<int>{1}));
    EXPECT_EQ(system.Listeners().size(), 1u);
}

// With 0.5 s frames the failing listener is first due at tick 2. The exception leaves Tick before
// the other listener's turn, so that one has only tick 1. Its elapsed time is not reset by the
// failed call: after a reset it would hold just 0.5 s at tick 3 and stay silent, yet it is called
// again there.
TEST_F(TickSystemTest, AFailingListenerEndsTheTickAndIsCalledAgainNextFrame) {
    h = std::make_unique<TestSupport::EngineHarness>(0.5f);
    auto& failing = DiContainer::RegisterInstance(std::make_shared<CountingListener>(1.0f));
    auto other = std::make_shared<CountingListener>(0.0f);
    DiContainer::RegisterInstance<ITickSystemListener>(other);
    TickSystem system;
    system.UpdateRegistrations();
    failing.fail = true;
    Tick(system, {&failing, other.get()});
    EXPECT_THROW(Tick(system, {&failing, other.get()}), std::runtime_error);
    EXPECT_THROW(Tick(system, {&failing, other.get()}), std::runtime_error);
    EXPECT_EQ(failing.calls, (std::vector<int>{2, 3}));
    EXPECT_EQ(other->calls, (std::vector<int>{1}));
}

} // namespace
