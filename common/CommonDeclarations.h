#pragma once

// The common services that components and managers hold by pointer or reference, declared so
// that a header which only points at them needs none of their definitions.

namespace Assets::Common::Scripts::Coroutines {
class CoroutineFactory;
}
namespace Assets::Common::Scripts::Managers {
class AudioManager;
class LeaderboardManager;
class LocalizationManager;
} // namespace Assets::Common::Scripts::Managers
namespace Assets::Common::Scripts::Messaging {
class MessagingHub;
}
namespace Assets::Common::Scripts::Models {
class BaseGameSettings;
class LeaderboardPlayerInfo;
} // namespace Assets::Common::Scripts::Models
namespace Assets::Common::Scripts::Systems {
class BackButtonSystem;
class InputSystem;
class TickSystem;
} // namespace Assets::Common::Scripts::Systems
namespace Tolvenark::Integration::IronSources {
class IronSourceManager;
}
