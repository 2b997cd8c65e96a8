/*
 * Wraps PCRE2 in 8-bit UTF mode. The constructor compiles the pattern once, also JIT-compiles it,
 * and raises with the error offset when the pattern is invalid. The const matching methods share
 * one match-data block per thread instead of allocating one per call. Every offset and length
 * returned is in bytes of the subject.
 */
#include "app/base/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "app/base/Exception.h"

namespace vod {

struct TRegex::Impl {
  pcre2_code* code = nullptr;
  ~Impl() {
    if (code) pcre2_code_free(code);
  }
};

namespace {

// Match data is per thread and reused: matching allocates nothing after the first call.
struct MatchData {
  // Room for 32 offset pairs: the whole match plus 31 groups. MatchGroups reports any group beyond
  // those pairs as not taking part.
  pcre2_match_data* data = pcre2_match_data_create(32, nullptr);
  ~MatchData() { pcre2_match_data_free(data); }
};

pcre2_match_data* ThreadMatchData() {
  thread_local MatchData matchData;
  return matchData.data;
}

}  // namespace

TRegex::TRegex(const std::string& pattern, unsigned options)
    : pattern_(pattern), impl_(std::make_unique<Impl>()) {
  // PCRE2_MATCH_INVALID_UTF lets subjects with invalid UTF-8 be searched instead of making the
  // match call fail.
  uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (options & CaseInsensitive) flags |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                              &error, &errorOffset, nullptr);
  if (!impl_->code) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error, buffer, sizeof buffer);
    throw Exception("Invalid regular expression \"" + pattern + "\" at " +
                    std::to_string(errorOffset) + ": " + reinterpret_cast<const char*>(buffer));
  }
  // The result is ignored; without JIT, pcre2_match uses the interpreter.
  pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);
}

TRegex::~TRegex() = default;
TRegex::TRegex(TRegex&&) noexcept = default;
TRegex& TRegex::operator=(TRegex&&) noexcept = default;

TRegex::Match TRegex::Find(std::string_view subject, std::size_t startOffset) const {
  pcre2_match_data* data = ThreadMatchData();
  const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), startOffset, 0, data, nullptr);
  Match match;
  // Any negative code, whether no match or a matching error, gives found false.
  if (rc < 0) return match;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  match.found = true;
  match.offset = ovector[0];
  // An empty match is found with length 0.
  match.length = ovector[1] - ovector[0];
  return match;
}

int TRegex::GroupCount() const {
  uint32_t count = 0;
  pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &count);
  return static_cast<int>(count);
}

bool TRegex::MatchGroups(std::string_view subject,
                         std::vector<std::pair<std::size_t, std::size_t>>& groups) const {
  pcre2_match_data* data = ThreadMatchData();
  const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), 0, 0, data, nullptr);
  groups.clear();
  if (rc < 0) return false;
  const uint32_t pairs = pcre2_get_ovector_count(data);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  const int count = GroupCount();
  for (int i = 1; i <= count; ++i) {
    const auto index = static_cast<uint32_t>(i);
    // A group that did not take part gets offset npos and length 0, so callers can tell it from an
    // empty capture at offset 0.
    if (index >= pairs || ovector[2 * index] == PCRE2_UNSET) {
      groups.emplace_back(std::string::npos, 0);
    } else {
      groups.emplace_back(ovector[2 * index], ovector[2 * index + 1] - ovector[2 * index]);
    }
  }
  return true;
}

bool TRegex::FullMatch(std::string_view subject) const {
  pcre2_match_data* data = ThreadMatchData();
  const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, data, nullptr);
  return rc >= 0;
}

}  // namespace vod
