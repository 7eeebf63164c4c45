/*
 * Checks where Sdk::ActivePlatform keeps a platform's backend and how long it lives. Two small
 * platform types share one backend type, which shows that the slot belongs to the platform. The
 * fixture supplies a runtime for the first tests; the later ones open and close runtimes
 * themselves, because Activate needs one and the backend is released with it.
 */
#include "support/EngineHarness.h"

#include "sdk/core/ActivePlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

struct Backend {
    int id = 0;
};

// Passing itself as the template argument gives each platform its own base class and so its own
// slot. BackendKind supplies the word in the error message, as in "No first backend is active".
struct FirstPlatform : Sdk::ActivePlatform<FirstPlatform, Backend> {
    static constexpr std::string_view BackendKind = "first";
};

struct SecondPlatform : Sdk::ActivePlatform<SecondPlatform, Backend> {
    static constexpr std::string_view BackendKind = "second";
};

class ActivePlatformTest : public ::testing::Test {
protected:
    TestSupport::EngineHarness h; // the backends are the runtime's
};

TEST_F(ActivePlatformTest, RefusesAnEmptyBackendAndNamesItsKindWhenNoneIsActive) {
    EXPECT_THROW(FirstPlatform::Activate(nullptr), std::invalid_argument);
    EXPECT_FALSE(FirstPlatform::IsActive());
    // Caught by hand because the text is checked too; FAIL covers the case where nothing is
    // thrown.
    try {
        FirstPlatform::Active();
        FAIL() << "Active() returned without a backend";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "No first backend is active");
    }
    EXPECT_THROW(FirstPlatform::Shared(), std::logic_error);
}

TEST_F(ActivePlatformTest, EachPlatformHoldsItsOwnBackendAndAHolderOutlivesDeactivation) {
    FirstPlatform::Activate(std::make_shared<Backend>(Backend{1}));
    EXPECT_FALSE(SecondPlatform::IsActive());
    SecondPlatform::Activate(std::make_shared<Backend>(Backend{2}));
    EXPECT_EQ(FirstPlatform::Active().id, 1);
    EXPECT_EQ(SecondPlatform::Active().id, 2);

    // Shared returns a shared owner, so the backend stays alive after Deactivate empties the slot.
    const auto held = FirstPlatform::Shared();
    FirstPlatform::Deactivate();
    EXPECT_FALSE(FirstPlatform::IsActive());
    EXPECT_TRUE(SecondPlatform::IsActive());
    EXPECT_EQ(held->id, 1);
}

TEST(ActivePlatform, ABackendBelongsToTheRuntimeItWasActivatedInAndGoesWithIt) {
    auto first = std::make_shared<Backend>(Backend{1});
    // Watches the backend without owning it, so expired() tells when the last owner let go.
    const std::weak_ptr<Backend> watched = first;
    {
        TestSupport::EngineHarness session;
        // Moved, not copied: a reference left in this scope would keep the backend alive past the
        // session and the expiry check below would fail.
        FirstPlatform::Activate(std::move(first));
        {
            TestSupport::EngineHarness second; // a second session in the same process
            EXPECT_FALSE(FirstPlatform::IsActive()) << "a new runtime starts without the first one's backend";
            FirstPlatform::Activate(std::make_shared<Backend>(Backend{2}));
            EXPECT_EQ(FirstPlatform::Active().id, 2);
        }
        EXPECT_EQ(FirstPlatform::Active().id, 1) << "the first runtime's backend is its own again";
        EXPECT_FALSE(watched.expired());
    }
    EXPECT_TRUE(watched.expired()) << "the runtime released the backend when it went";
    EXPECT_FALSE(FirstPlatform::IsActive());
}

TEST(ActivePlatform, WithoutARuntimeNoneIsActiveAndNoneCanBeActivated) {
    EXPECT_FALSE(FirstPlatform::IsActive());
    // Deactivating with no runtime is harmless, whereas activating throws, since there is nowhere
    // to keep the backend.
    EXPECT_NO_THROW(FirstPlatform::Deactivate());
    EXPECT_THROW(FirstPlatform::Activate(std::make_shared<Backend>()), std::logic_error);
}

} // namespace
