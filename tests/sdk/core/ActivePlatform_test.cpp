/*
 * Checks the holder that gives each platform type one active backend. Activate stores a shared
 * pointer, Active and Shared return the backend or throw when there is none, and Deactivate lets
 * go of it. The state belongs to the type and not to an object, so it would carry over from test
 * to test if it were not cleared.
 */
#include "sdk/core/ActivePlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string_view>

namespace {

struct Backend {
    int id = 0;
};

// Passing itself as the template argument gives this type a slot separate from SecondPlatform's,
// though both use the same Backend. BackendKind supplies the word in the error message.
struct FirstPlatform : Sdk::ActivePlatform<FirstPlatform, Backend> {
    static constexpr std::string_view BackendKind = "first";
};

struct SecondPlatform : Sdk::ActivePlatform<SecondPlatform, Backend> {
    static constexpr std::string_view BackendKind = "second";
};

class ActivePlatformTest : public ::testing::Test {
protected:
    // Runs after failed tests as well, and deactivates both platforms whether or not they were
    // active.
    void TearDown() override {
        FirstPlatform::Deactivate();
        SecondPlatform::Deactivate();
    }
};

TEST_F(ActivePlatformTest, RefusesAnEmptyBackendAndNamesItsKindWhenNoneIsActive) {
    EXPECT_THROW(FirstPlatform::Activate(nullptr), std::invalid_argument);
    EXPECT_FALSE(FirstPlatform::IsActive());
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

    // The shared pointer keeps the backend alive past Deactivate, so code still using it is not
    // cut off; only new lookups fail.
    const auto held = FirstPlatform::Shared();
    FirstPlatform::Deactivate();
    EXPECT_FALSE(FirstPlatform::IsActive());
    EXPECT_TRUE(SecondPlatform::IsActive());
    EXPECT_EQ(held->id, 1);
}

} // namespace
