// Evaluating MATCHES in the predicate tests: answers, raised reasons, and
// the ordinary cases that must come out as on an idle machine.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Foundation/NSException.h"
#include "Foundation/NSPredicate.h"

namespace predicatetest {

// The pattern input6 builds for the flags 1111.
inline constexpr char kAllClasses[] =
    "(([\\x20-\\x2F\\x3A-\\x40\\x5B-\\x60\\x7B-\\x7E])|([0-9])|([a-z])|([A-Z]))*";

inline NSString* S(const std::string& utf8) { return NSString::stringWithUTF8String(utf8.c_str()); }

// The reason of the exception the evaluation raises, or "" when it does not.
inline std::string raisedReason(const std::string& pattern, const std::string& text) {
  NSAutoreleasePool pool;
  try {
    NSPredicate::predicateWithFormat("SELF MATCHES %@", S(pattern))->evaluateWithObject(S(text));
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), NSInvalidArgumentException);
    return e.reason();
  }
  return "";
}

inline BOOL matches(const std::string& pattern, const std::string& text) {
  NSAutoreleasePool pool;
  return NSPredicate::predicateWithFormat("SELF MATCHES %@", S(pattern))
      ->evaluateWithObject(S(text));
}

// A text of n characters that the pattern kAllClasses accepts.
inline std::string mixedText(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text.push_back("aZ9!"[i % 4]);
  return text;
}

// Cases an idle machine answers: checked while other patterns are being
// stopped, they must come out the same.
struct Ordinary {
  const char* pattern;
  const char* text;
  BOOL matches;
};
inline constexpr Ordinary kOrdinary[] = {
    {"[a-z]*", "abc", YES},      {"[0-9]{6}", "abcdef", NO},
    {"[0-9]{6}", "123456", YES}, {"^[A-Fa-f0-9][A-Fa-f0-9]*$", "00ff", YES},
    {kAllClasses, "aZ9!", YES},  {kAllClasses, "caf\xC3\xA9", NO},
};

inline void expectOrdinaryAnswers() {
  for (const Ordinary& o : kOrdinary)
    EXPECT_EQ(o.matches, matches(o.pattern, o.text)) << o.pattern << " on " << o.text;
}

}  // namespace predicatetest
