// Whole-text matching of a page's ICU regular expression, behind the
// predicate's MATCHES. Controls of several pages share the process, so every
// answer is a function of the pattern and the text alone: the evaluation runs
// on the caller's thread, no clock takes part, and nothing is kept from one
// evaluation to the next. Work is bounded before ICU sees the pattern:
//   - a pattern longer than kLongestPattern or a text longer than
//     kLongestText is refused;
//   - the cost rule (pattern_cost.h) estimates compiling and the work
//     between two of ICU's counted steps; a pattern whose compiling and one
//     unit of ICU's work limit do not fit the budget is refused uncompiled;
//   - the match runs under ICU's work limit, as many units as fit the budget
//     (at most kMostWorkUnits), and its stack limit: steps are counted, so
//     the same pattern stops at the same place on every machine.
// The estimates are of the machine the weights were measured on; a busy or
// stalled machine makes an answer late, never different.
//
// ICU is used only under one lock, which fork() takes first: the child finds
// ICU's own locks and caches whole, and fork() waits at most for the one
// evaluation in progress.
#pragma once

#include <unicode/utypes.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace bounded_match {

// Longest pattern and text evaluated, in UTF-16 units.
constexpr size_t kLongestPattern = 128;
constexpr size_t kLongestText = 256;
// Estimated work one evaluation may take, compiling and matching.
constexpr int64_t kBudgetNs = 8'000'000;
// ICU's work limit counts units of this many steps.
constexpr int64_t kStepsPerWorkUnit = 10'000;
constexpr int32_t kMostWorkUnits = 16;

struct Result {
  enum Kind {
    kMatch,
    kNoMatch,
    kOpenFailed,   // the pattern was not compiled: status says why
    kMatchFailed,  // the match did not finish or was refused: status says why
  } kind;
  UErrorCode status;
};

// What the cost rule grants an evaluation.
struct Plan {
  int64_t compileNs;
  int64_t stepNs;
  int32_t workUnits;  // of ICU's work limit; 0: refused
  bool readWhole;     // the cost rule read the whole pattern by ICU's grammar
};
Plan plan(const std::u16string& pattern, const std::u16string& text);

// Whether the whole text matches the pattern. A pattern longer than
// kLongestPattern gives kOpenFailed with U_REGEX_PATTERN_TOO_BIG; a longer
// text, a pattern the cost rule refuses, and a match stopped at the work
// limit give kMatchFailed with U_REGEX_TIME_OUT; one stopped at the stack
// limit U_REGEX_STACK_OVERFLOW. ICU matches the caller's text in place.
Result matchWholeText(const std::u16string& pattern, const std::u16string& text);

}  // namespace bounded_match
