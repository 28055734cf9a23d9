// Test seam of the predicate stand-in: how many evaluations of MATCHES were
// stopped or refused, and why, and what the cost rule grants a pattern on a
// text. Every stopped or refused evaluation raises NSInvalidArgumentException
// as an expression that cannot be evaluated does; the counts tell the cases
// apart.
#pragma once

#include <cstdint>
#include <string>

enum class PredicateStop {
  kWorkLimit,       // ICU's work limit, in counted steps (U_REGEX_TIME_OUT)
  kStackLimit,      // ICU's backtracking stack limit (U_REGEX_STACK_OVERFLOW)
  kCostRule,        // refused before compiling: the cost rule puts it over the budget
  kPatternTooLong,  // refused: a pattern of more than 128 UTF-16 units
  kTextTooLong,     // refused: a text of more than 256 UTF-16 units
};

// Evaluations stopped for that reason since the last reset.
long PredicateStopsForTesting(PredicateStop reason);
// Sets every count to zero.
void PredicateResetStopsForTesting();

// What the cost rule says of an evaluation of the pattern on the text (both
// UTF-8): its estimates, and the units of ICU's work limit (10,000 counted
// steps each) it grants; none for a pattern it refuses. readWhole: its scan,
// which follows ICU's grammar, reached the end of the pattern (every pattern
// ICU compiles must be read whole).
struct PredicateCost {
  int64_t compileNs;
  int64_t stepNs;
  int32_t workUnits;
  bool readWhole;
};
PredicateCost PredicateCostForTesting(const std::string& pattern, const std::string& text);
