/*
 * Runs BackButtonSystem through scripted frames and checks which listeners get asked about a
 * press. Each listener appends its name to a shared log and returns a fixed answer, so the log
 * shows both the order of asking and where it stopped.
 */
#include "support/UiScene.h"

#include "common/input/BackButtonSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Assets::Common::Scripts;

class Listener : public Contracts::IBackButtonListener {
public:
    Listener(std::vector<std::string>& log, std::string name, bool consumes)
        : log(&log), name(std::move(name)), consumes(consumes) {}
    bool ProcessBackButton() override {
        log->push_back(name);
        return consumes;
    }

private:
    std::vector<std::string>* log;
    std::string name;
    bool consumes;
};

TEST(BackButtonSystem, AsksListenersInOrderUntilOneConsumesOnlyInTheFrameTheKeyGoesDown) {
    TestSupport::UiScene scene;
    Systems::BackButtonSystem system;
    scene.ticks.push_back([&] { system.TickWithInterval(); });
    std::vector<std::string> log;
    Listener first(log, "first", false), second(log, "second", true), third(log, "third", true);
    EXPECT_EQ(system.Interval(), 0.0f);

    // The list is still empty here, and the frames that follow show that the press is not kept for
    // listeners added later.
    scene.Next().BackKey();
    scene.Frames(2);
    system.Listeners = {&first, &second, &third};
    scene.Frames(2);
    EXPECT_TRUE(log.empty()) << "a press with no listeners reached the ones that came later";
    // "first" declines and "second" consumes, so "third" is not reached.
    scene.Next().BackKey();
    scene.Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));

    log.clear();
    system.Listeners = {&first};
    scene.Next().BackKey();
    scene.Frames(1);
    EXPECT_EQ(log, std::vector<std::string>{"first"});
}

} // namespace
