#pragma once

#include <memory>
#include <string>
#include <string_view>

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
  // True when the whole subject matches.
  bool FullMatch(std::string_view subject) const;
  const std::string& Pattern() const { return pattern_; }

 private:
  struct Impl;
  std::string pattern_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vod
