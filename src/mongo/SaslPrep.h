#pragma once

#include <string>
#include <string_view>

namespace vod {

// SASLprep (RFC 4013, the stringprep profile of RFC 3454 on Unicode 3.2) of a UTF-8 text, as
// SCRAM-SHA-256 requires for passwords: non-ASCII spaces become U+0020, characters that are
// "commonly mapped to nothing" are dropped, the text is normalised (NFKC), and prohibited
// characters or a bidirectional mix that the profile forbids raise Exception naming the
// character. Unassigned code points are let through (the profile's rule for queries).
std::string SaslPrep(std::string_view text);

}  // namespace vod
