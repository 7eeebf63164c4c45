#pragma once

// Moved to the shared test support folder.
#include "support/SceneFixture.h"
