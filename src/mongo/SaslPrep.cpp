/*
 * Prepares a text for SASL authentication and returns it as UTF-8, raising on invalid UTF-8,
 * prohibited characters or mixed text direction. Texts of printable ASCII come back unchanged. Any
 * other text is decoded, cleaned of dropped characters and unusual spaces, then put through NFKC:
 * Decompose, then a canonical reordering, then recomposition with Compose. All character tables
 * come from the included table file and are searched by binary search, so each must stay sorted.
 */
#include "mongo/SaslPrep.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "app/base/Exception.h"
#include "app/base/Utf8.h"

namespace vod {
namespace {

// Inclusive range; InRanges needs a table sorted by First with no overlaps.
struct TRange {
  char32_t First;
  char32_t Last;
};
struct TClassRange {
  char32_t First;
  char32_t Last;
  int Class;
};
// Code expands to Length code points starting at Offset in kDecompositionPool; sorted by Code for
// lower_bound.
struct TDecomposition {
  char32_t Code;
  std::uint16_t Offset;
  std::uint8_t Length;
};
// Sorted by First, then Second, to match the pair search in Compose.
struct TComposition {
  char32_t First;
  char32_t Second;
  char32_t Composite;
};

#include "mongo/SaslPrepTables.inc"

template <std::size_t N>
bool InRanges(const TRange (&table)[N], char32_t c) {
  const auto* end = table + N;
  // The last range starting at or below c is the only one that can hold it.
  const auto* it =
      std::upper_bound(table, end, c, [](char32_t v, const TRange& r) { return v < r.First; });
  if (it == table) return false;
  --it;
  return c <= it->Last;
}

int CombiningClass(char32_t c) {
  const auto* begin = std::begin(kCombiningClass);
  const auto* end = std::end(kCombiningClass);
  const auto* it =
      std::upper_bound(begin, end, c, [](char32_t v, const TClassRange& r) { return v < r.First; });
  // Code points outside every range are starters (class 0).
  if (it == begin) return 0;
  --it;
  return c <= it->Last ? it->Class : 0;
}

constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount,
                   kSCount = kLCount * kNCount;

void Decompose(char32_t c, std::u32string& out) {
  // Hangul syllables decompose by arithmetic, e.g. s = 0 gives kLBase, kVBase and no trailing part
  // since 0 % kTCount is 0.
  if (c >= kSBase && c < kSBase + kSCount) {
    const char32_t s = c - kSBase;
    out += kLBase + s / kNCount;
    out += kVBase + (s % kNCount) / kTCount;
    if (s % kTCount != 0) out += kTBase + s % kTCount;
    return;
  }
  const auto* begin = std::begin(kDecompositions);
  const auto* end = std::end(kDecompositions);
  const auto* it = std::lower_bound(begin, end, c,
                                    [](const TDecomposition& d, char32_t v) { return d.Code < v; });
  if (it != end && it->Code == c) {
    out.append(kDecompositionPool + it->Offset, it->Length);
    return;
  }
  out += c;
}

// The primary composite of a pair, or 0.
char32_t Compose(char32_t a, char32_t b) {
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount)
    return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  // Only a syllable without a trailing part takes one; b equal to kTBase would add nothing, so it
  // is excluded.
  if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase &&
      b < kTBase + kTCount)
    return a + (b - kTBase);
  const auto* begin = std::begin(kCompositions);
  const auto* end = std::end(kCompositions);
  const auto* it =
      std::lower_bound(begin, end, std::make_pair(a, b),
                       [](const TComposition& c, const std::pair<char32_t, char32_t>& v) {
                         return c.First < v.first || (c.First == v.first && c.Second < v.second);
                       });
  return it != end && it->First == a && it->Second == b ? it->Composite : 0;
}

std::u32string Nfkc(const std::u32string& text) {
  std::u32string d;
  for (char32_t c : text) Decompose(c, d);
  // Canonical ordering: stable sort of each run of non-starters by combining class.
  for (std::size_t i = 0; i < d.size();) {
    if (CombiningClass(d[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < d.size() && CombiningClass(d[j]) != 0) ++j;
    std::stable_sort(d.begin() + static_cast<std::ptrdiff_t>(i),
                     d.begin() + static_cast<std::ptrdiff_t>(j),
                     [](char32_t a, char32_t b) { return CombiningClass(a) < CombiningClass(b); });
    i = j;
  }
  // An empty input stays empty, which keeps d[0] below valid.
  if (d.empty()) return d;
  std::u32string out;
  out += d[0];
  std::size_t starterPos = 0;
  // A leading non-starter gets 256, so no later mark composes onto it.
  int lastClass = CombiningClass(d[0]) == 0 ? 0 : 256;
  for (std::size_t i = 1; i < d.size(); ++i) {
    const char32_t c = d[i];
    const int cc = CombiningClass(c);
    const char32_t composite = Compose(out[starterPos], c);
    // A mark composes only when no kept mark since the starter has an equal or higher class;
    // lastClass 0 means it directly follows the starter.
    if (composite != 0 && (lastClass < cc || lastClass == 0)) {
      out[starterPos] = composite;
      continue;
    }
    // A starter that did not compose becomes the target for the characters after it.
    if (cc == 0) starterPos = out.size();
    lastClass = cc;
    out += c;
  }
  return out;
}

std::string CodeText(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

}  // namespace

std::string SaslPrep(std::string_view text) {
  // An empty text also passes this test and is returned empty.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return std::string(text);
  if (!utf8::IsValid(text)) throw Exception("SASLprep: the text is not valid UTF-8");
  std::u32string mapped;
  for (char32_t c : utf8::ToU32(text)) {
    if (InRanges(kMappedToNothing, c)) continue;
    // Characters are dropped or turned into spaces before normalization, so NFKC sees the mapped
    // text.
    mapped += InRanges(kNonAsciiSpace, c) ? U' ' : c;
  }
  const std::u32string normal = Nfkc(mapped);
  bool hasRandAL = false;
  bool hasL = false;
  for (char32_t c : normal) {
    if (InRanges(kProhibited, c)) throw Exception("SASLprep: prohibited character " + CodeText(c));
    hasRandAL = hasRandAL || InRanges(kRandAL, c);
    hasL = hasL || InRanges(kL, c);
  }
  // Any right-to-left character forbids left-to-right ones and requires both ends to be
  // right-to-left; normal cannot be empty here.
  if (hasRandAL &&
      (hasL || !InRanges(kRandAL, normal.front()) || !InRanges(kRandAL, normal.back())))
    throw Exception("SASLprep: the text mixes right-to-left and left-to-right characters");
  return utf8::FromU32(normal);
}

}  // namespace vod
