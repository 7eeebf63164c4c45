/*
 * Builds text in one pass over the format: literal characters are copied, and each placeholder is
 * parsed, checked against the argument list, written by AppendPlain and then padded in place.
 * Errors are thrown from the middle of the pass, so the output may already hold the text before
 * the faulty spot.
 */
#include "common/localization/CompositeFormat.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace Assets::Common::Scripts::Helpers {

namespace {

[[noreturn]] void Malformed(std::string_view format) {
    throw std::invalid_argument("Format string '" + std::string(format) + "' is malformed");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The shortest text that reads back as the same double.
std::to_chars_result FormatShortest(char* first, char* last, double value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    // The browser toolchain's libc++ 13 has no floating-point to_chars.
    for (int precision = 1;; ++precision) {
        // Tries one more significant digit each round until the text reads back equal: 0.1 stops
        // at precision 1, one third at 16. Seventeen digits are enough for every double, and that
        // cap also ends the loop for NaN, which never equals itself.
        const int length = std::snprintf(first, static_cast<std::size_t>(last - first), "%.*g", precision, value);
        if (length < 0 || length >= last - first) return {last, std::errc::value_too_large};
        if (precision >= 17 || std::strtod(first, nullptr) == value) return {first + length, std::errc()};
    }
#else
    return std::to_chars(first, last, value);
#endif
}

} // namespace

void CompositeFormat::AppendPlain(std::string& out, const FormatArgument& argument) {
    // Room for the longest case, a double such as -1.7976931348623157e+308 with 24 characters;
    // 64-bit integers need at most 20.
    char buffer[32];
    std::to_chars_result result{};
    switch (argument.index()) {
    case 0: result = std::to_chars(buffer, buffer + sizeof buffer, std::get<0>(argument)); break;
    case 1: result = std::to_chars(buffer, buffer + sizeof buffer, std::get<1>(argument)); break;
    case 2: result = FormatShortest(buffer, buffer + sizeof buffer, std::get<2>(argument)); break;
    default: out += std::get<3>(argument); return;
    }
    // to_chars writes no terminating zero, so the end of the text comes from result.ptr.
    out.append(buffer, result.ptr);
}

void CompositeFormat::FormatTo(std::string& out, std::string_view format, std::span<const FormatArgument> arguments) {
    // The output is emptied before the format is read, so format must not be a view into out.
    out.clear();
    std::size_t i = 0;
    const std::size_t n = format.size();
    while (i < n) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            Malformed(format);
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        if (i >= n || !IsDigit(format[i])) Malformed(format);
        std::size_t index = 0;
        while (i < n && IsDigit(format[i])) {
            index = index * 10 + static_cast<std::size_t>(format[i] - '0');
            // Checked after every digit, so the number is stopped long before it could overflow.
            if (index > 1000000) Malformed(format);
            ++i;
        }
        long width = 0;
        bool leftAlign = false;
        while (i < n && format[i] == ' ') ++i;
        if (i < n && format[i] == ',') {
            ++i;
            while (i < n && format[i] == ' ') ++i;
            if (i < n && format[i] == '-') {
                leftAlign = true;
                ++i;
            }
            if (i >= n || !IsDigit(format[i])) Malformed(format);
            while (i < n && IsDigit(format[i])) {
                width = width * 10 + (format[i] - '0');
                if (width > 1000000) Malformed(format);
                ++i;
            }
            while (i < n && format[i] == ' ') ++i;
        }
        // Skips to the first closing brace, so {0:N2} gives the same text as {0}.
        if (i < n && format[i] == ':')
            while (i < n && format[i] != '}') ++i;
        if (i >= n || format[i] != '}') Malformed(format);
        ++i;
        if (index >= arguments.size())
            throw std::out_of_range("Format string '" + std::string(format) + "' refers to argument " +
                                    std::to_string(index) + " of " + std::to_string(arguments.size()));
        const std::size_t start = out.size();
        AppendPlain(out, arguments[index]);
        const std::size_t written = out.size() - start;
        // With 42 and a width of 6, two characters are written and four spaces added, after them
        // when left-aligned and otherwise before them. Longer text is never cut, and the width
        // counts chars, so a multi-byte UTF-8 letter uses up more than one column.
        if (static_cast<std::size_t>(width) > written) {
            const std::size_t pad = static_cast<std::size_t>(width) - written;
            if (leftAlign) out.append(pad, ' ');
            else out.insert(start, pad, ' ');
        }
    }
}

std::string CompositeFormat::Format(std::string_view format, std::span<const FormatArgument> arguments) {
    std::string out;
    FormatTo(out, format, arguments);
    return out;
}

} // namespace Assets::Common::Scripts::Helpers
