/*
 * Turns the raw bytes of an HTTP/1.x request head into an HttpHead in two steps. FindHeadEnd looks
 * for the blank line as bytes arrive and reports where the block stops; ParseHead then splits that
 * block into the request line and the headers, comparing names through EqualsNoCase. What it keeps
 * are views, so the buffer must stay unchanged while the head is in use. PercentDecode stands
 * apart and writes to a string of its caller.
 */
#include "server/HttpHead.h"

#include <charconv>

namespace Gamed {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Tabs are the one control character a value may hold.
bool CleanValue(std::string_view value) {
    for (char c : value) {
        // Unsigned, because a plain char may be signed: byte 0xC3 would then be -61 and count as a
        // control character.
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
    }
    return true;
}

} // namespace

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool HasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        std::size_t comma = value.find(',');
        // Without a comma, substr takes the whole rest. In "keep-alive, Close" the comma is at 10,
        // and the second round trims " Close" before comparing.
        if (EqualsNoCase(Trim(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// out is cleared first, so text must not view into it; after a failure it holds what was decoded
// before the bad escape.
bool PercentDecode(std::string_view text, std::string& out, bool plusIsSpace) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return false;
            int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) return false;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(plusIsSpace && c == '+' ? ' ' : c);
        }
    }
    return true;
}

// data must still hold the bytes before from, since an LF is judged by the one or two bytes ahead
// of it.
HeadEnd FindHeadEnd(std::string_view data, std::size_t from) {
    for (std::size_t i = from; i < data.size(); ++i) {
        char c = data[i];
        if (c == '\r') {
            // A CR that is the last byte so far passes, as its LF may still be on the way.
            if (i + 1 < data.size() && data[i + 1] != '\n') return {HeadEnd::Malformed};
        } else if (c == '\n') {
            if (i == 0 || data[i - 1] != '\r') return {HeadEnd::Malformed};
            // The byte before is a CR here, so an LF two back means an empty line: in "G\r\n\r\n"
            // the LF at 4 finds the one at 2, and End is 5.
            if (i >= 3 && data[i - 2] == '\n') return {HeadEnd::Found, i + 1};
        }
    }
    return {HeadEnd::Incomplete};
}

// head must come in freshly constructed: a field is set only when its header turns up, and a false
// return can leave it half filled.
bool ParseHead(std::string_view block, HttpHead& head) {
    std::size_t lineEnd = block.find("\r\n");
    std::string_view line = block.substr(0, lineEnd);
    std::size_t firstSpace = line.find(' ');
    std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) return false;
    head.Method = line.substr(0, firstSpace);
    head.Target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    std::string_view version = line.substr(lastSpace + 1);
    if (head.Method.empty() || head.Target.empty() || head.Target.front() != '/') return false;
    for (char c : line)
        if (static_cast<unsigned char>(c) <= 0x20 && c != ' ') return false;
    if (version == "HTTP/1.1") head.KeepAlive = true;
    else if (version == "HTTP/1.0") head.Http10 = true, head.KeepAlive = false;
    else return false;

    bool haveLength = false;
    int hosts = 0;
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : block.substr(lineEnd + 2);
    while (!rest.empty()) {
        std::size_t end = rest.find("\r\n");
        std::string_view header = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        std::size_t colon = header.find(':');
        // A missing colon is tested before front(), since an empty line has no first character;
        // refusing colon 0 keeps name.back() below valid.
        if (colon == 0 || colon == std::string_view::npos || header.front() == ' ' || header.front() == '\t')
            return false;
        std::string_view name = header.substr(0, colon);
        // "Host " would match none of the names below and be passed over, so the line is refused
        // instead.
        if (name.back() == ' ' || name.back() == '\t') return false;
        std::string_view value = Trim(header.substr(colon + 1));
        if (!CleanValue(value)) return false;
        if (EqualsNoCase(name, "content-length")) {
            std::size_t length = 0;
            auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            // from_chars stops at the first non-digit, so "5, 5" leaves ptr short of the end; a
            // number too large for size_t comes back as an error.
            if (value.empty() || error != std::errc() || ptr != value.data() + value.size()) return false;
            // haveLength keeps the first length from being compared with the default 0; a repeat
            // of the same length passes.
            if (haveLength && length != head.ContentLength) return false;
            head.ContentLength = length;
            haveLength = true;
        } else if (EqualsNoCase(name, "host")) {
            ++hosts;
        } else if (EqualsNoCase(name, "transfer-encoding")) {
            head.Chunked = true;
        } else if (EqualsNoCase(name, "authorization")) {
            if (head.Authorization.empty()) head.Authorization = value;
        } else if (EqualsNoCase(name, "if-none-match")) {
            if (head.IfNoneMatch.empty()) head.IfNoneMatch = value;
        } else if (EqualsNoCase(name, "accept-encoding")) {
            if (head.AcceptEncoding.empty()) head.AcceptEncoding = value;
        } else if (EqualsNoCase(name, "x-real-ip")) {
            if (head.RealIp.empty()) head.RealIp = value;
        } else if (EqualsNoCase(name, "x-request-id")) {
            if (head.RequestId.empty()) head.RequestId = value;
        } else if (EqualsNoCase(name, "connection")) {
            // Overrides the default the version set above; close wins when one header lists both
            // tokens.
            if (HasToken(value, "close")) head.KeepAlive = false;
            else if (HasToken(value, "keep-alive")) head.KeepAlive = true;
        } else if (EqualsNoCase(name, "expect")) {
            head.Expect100 = EqualsNoCase(value, "100-continue");
        }
    }
    // A request names one host; two leave it open which one a proxy and this server each took.
    return head.Http10 ? hosts <= 1 : hosts == 1;
}

} // namespace Gamed
