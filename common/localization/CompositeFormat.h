#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace Assets::Common::Scripts::Helpers {

// One argument of a composite format; shown in its plain text form.
using FormatArgument = std::variant<std::int64_t, std::uint64_t, double, std::string>;

// Composite formatting: "{0}" is the first argument, "{1,6}" the second right-aligned in six
// columns ("{1,-6}" left-aligned), "{{" and "}}" are literal braces. Anything after a colon in a
// placeholder is accepted and ignored. Malformed text or a missing argument raises an error.
class CompositeFormat {
public:
    static std::string Format(std::string_view format, std::span<const FormatArgument> arguments);
    // Replaces `out`'s contents; reuses its capacity, so a per-frame caller does not allocate.
    static void FormatTo(std::string& out, std::string_view format, std::span<const FormatArgument> arguments);
    static void AppendPlain(std::string& out, const FormatArgument& argument);
};

} // namespace Assets::Common::Scripts::Helpers
