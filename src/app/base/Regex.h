#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vod {

// A PCRE2 regular expression (UTF mode), compiled once and matched many times.
class TRegex {
 public:
  enum Options : unsigned { None = 0, CaseInsensitive = 1 };
  explicit TRegex(const std::string& pattern, unsigned options = None);
  ~TRegex();
  TRegex(TRegex&&) noexcept;
  TRegex& operator=(TRegex&&) noexcept;

  struct Match {
    bool found = false;
    std::size_t offset = 0;  // bytes
    std::size_t length = 0;  // bytes
  };
  Match Find(std::string_view subject, std::size_t startOffset = 0) const;
  bool IsMatch(std::string_view subject) const { return Find(subject).found; }
  // Finds the first match and fills groups with (offset, length) of every capture group in order;
  // a group that took no part has offset npos. False when the subject does not match.
  bool MatchGroups(std::string_view subject,
                   std::vector<std::pair<std::size_t, std::size_t>>& groups) const;
  int GroupCount() const;
  // True when the whole subject matches.
  bool FullMatch(std::string_view subject) const;
  const std::string& Pattern() const { return pattern_; }

 private:
  struct Impl;
  std::string pattern_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vod
