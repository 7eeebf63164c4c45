#pragma once

#include "common/persistence/BaseGameSettings.h"

namespace TestSupport {

// A settings record with the common fields alone, for the tests below the game.
struct TestSettings : Assets::Common::Scripts::Models::BaseGameSettings {};

} // namespace TestSupport
