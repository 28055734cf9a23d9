// Patterns a hostile page may hand the control. The backtracking ones send
// ICU's matcher into far more work than a key stroke may take once the text
// holds kTypedBefore + 1 letters 'a' (the last one for (.*){1,32000}[bc]
// alone), and stop at ICU's work limit, which counts steps. kOverBudget
// would take longer to compile than an evaluation may, and is refused
// before ICU compiles it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "Foundation/PredicateTesting.h"

namespace hostile {

inline constexpr const char* kBacktracking[] = {
    "((a*)*)*b",
    "(.*.*)*b",
    "(?:(?:a|a?)+)+b",
    "((((a+)+)+)+)+b",
    "(.{0,16}){0,16}(.{0,16}){0,16}z",
    "(.*){1,32000}[bc]",
};
inline constexpr size_t kBacktrackingCount = sizeof(kBacktracking) / sizeof(kBacktracking[0]);

// The one that also stops at ICU's work limit on a single character.
inline constexpr const char* kOnOneCharacter = "(.*){1,32000}[bc]";

// Letters typed before the pattern is set.
inline constexpr size_t kTypedBefore = 16;

// Two case-insensitive sets of all unassigned code points: closing them over
// case walks 1.6 million code points twice.
inline constexpr const char* kOverBudget = "(?i)[\\p{Cn}](?i)[\\p{Cn}]";

// A short name for a parameterised test: the pattern's index.
inline std::string patternName(size_t index) { return "Pattern" + std::to_string(index); }
inline std::string patternParamName(const ::testing::TestParamInfo<size_t>& info) {
  return patternName(info.param);
}

// A test fixture whose stop counts start at zero.
template <typename Base>
class CountedStops : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    PredicateResetStopsForTesting();
  }
  static long stops(PredicateStop reason) { return PredicateStopsForTesting(reason); }
};

}  // namespace hostile
