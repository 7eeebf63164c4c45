#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Gamed {

// The request line and the headers the server acts on, parsed from one header block. The views point
// into the block.
struct HttpHead {
    std::string_view Method, Target, Authorization, IfNoneMatch, AcceptEncoding, RealIp, RequestId;
    std::size_t ContentLength = 0;
    bool Http10 = false;
    bool KeepAlive = true;
    bool Expect100 = false;
    bool Chunked = false;
};

// Where a header block ends, searched for in `data` from `from` on (where an earlier search with
// fewer bytes stopped). Lines end in CRLF only: a bare LF, or a CR not before an LF, is malformed.
struct HeadEnd {
    enum Kind { Incomplete, Found, Malformed } What = Incomplete;
    std::size_t End = 0; // with Found: the offset just after the blank line
};
HeadEnd FindHeadEnd(std::string_view data, std::size_t from);

// Parses a header block without its final blank line; false when it is malformed: a bad request line,
// a header line without a name, folded lines, control characters (NUL included) in a value, two
// differing lengths, or an HTTP/1.1 request with no Host or with two.
bool ParseHead(std::string_view block, HttpHead& head);

bool EqualsNoCase(std::string_view a, std::string_view b);
// Without the spaces and tabs at either end.
std::string_view Trim(std::string_view text);
// Whether a comma-separated header value lists the token, in any case.
bool HasToken(std::string_view value, std::string_view token);
// False for a malformed escape; plusIsSpace for query strings.
bool PercentDecode(std::string_view text, std::string& out, bool plusIsSpace);

} // namespace Gamed
