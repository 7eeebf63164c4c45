/*
 * Allocates each builder with make_shared, so its barriers can refer to it weakly from the start.
 */
#include "common/coroutines/CoroutineFactory.h"

#include "common/coroutines/CoroutineBuilder.h"

namespace Assets::Common::Scripts::Coroutines {

BuilderPtr CoroutineFactory::Create() const {
    return std::make_shared<CoroutineBuilder>(CoroutineBuilder::Key{}, *host);
}

} // namespace Assets::Common::Scripts::Coroutines
