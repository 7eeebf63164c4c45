#pragma once

#include <string_view>

namespace Gamed {

// Plain lines on stderr at the three levels; callers never pass secrets or tokens.
class ServerLog {
public:
    static void Information(std::string_view text);
    static void Warning(std::string_view text);
    static void Exception(std::string_view text);
};

} // namespace Gamed
