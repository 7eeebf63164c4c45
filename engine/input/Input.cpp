/*
 * Fetches the frame's input from the current Runtime.
 */
#include "engine/input/Input.h"

#include "engine/core/Runtime.h"

namespace Engine {

const Input& Input::Current() { return Runtime::Current().GetInput(); }

} // namespace Engine
