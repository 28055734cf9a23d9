#include "bounded_match.h"

#include <pthread.h>
#include <unicode/uchar.h>
#include <unicode/uregex.h>
#include <unicode/uset.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "Foundation/NSString.h"
#include "Foundation/PredicateTesting.h"
#include "pattern_cost.h"

namespace bounded_match {
namespace {

// The estimate of creating the regular expression and its matcher.
constexpr int64_t kFixedNs = 50'000;
// ICU's backtracking stack, in bytes: some thousands of saved states of the
// largest frames a pattern of kLongestPattern units makes.
constexpr int32_t kStackLimit = 1 << 20;

std::atomic<long> stops[5];

void count(PredicateStop reason) { stops[static_cast<int>(reason)].fetch_add(1); }

// Every use of ICU, and fork().
std::mutex icuLock;

struct RegexCloser {
  void operator()(URegularExpression* re) const { uregex_close(re); }
};
using RegexPtr = std::unique_ptr<URegularExpression, RegexCloser>;

// ICU loads its data and builds a property's set or its source's inclusions
// on first use, and keeps them: up to several ms for some (normalization
// properties, character names, break rules), once per process. Done when the
// library loads, so that no evaluation pays for what an earlier one did not.
void loadIcuData() {
  UErrorCode status = U_ZERO_ERROR;
  USet* set = uset_openEmpty();
  for (int p = UCHAR_BINARY_START; p < UCHAR_BINARY_LIMIT; ++p) {
    if (p >= UCHAR_BASIC_EMOJI && p <= UCHAR_RGI_EMOJI) continue;  // strings: built every time
    status = U_ZERO_ERROR;
    uset_applyIntPropertyValue(set, static_cast<UProperty>(p), 1, &status);
  }
  for (int p = UCHAR_INT_START; p < UCHAR_INT_LIMIT; ++p) {
    status = U_ZERO_ERROR;
    uset_applyIntPropertyValue(set, static_cast<UProperty>(p),
                               u_getIntPropertyMinValue(static_cast<UProperty>(p)), &status);
  }
  uset_close(set);
  status = U_ZERO_ERROR;
  u_charFromName(U_UNICODE_CHAR_NAME, "DIGIT ONE", &status);
  // The matcher's own sets, case folding, and the grapheme and word break rules.
  const char16_t pattern[] = u"(?i)\\X(?w)\\b\\w+\\b[\\p{Age=3.0}\\p{Nv=5}\\p{scx=Latn}]?";
  const char16_t text[] = u"a b";
  status = U_ZERO_ERROR;
  UParseError where;
  RegexPtr re(uregex_open(pattern, -1, 0, &where, &status));
  uregex_setText(re.get(), text, -1, &status);
  uregex_matches(re.get(), 0, &status);
}

[[maybe_unused]] const bool installed = [] {
  {
    std::lock_guard<std::mutex> lock(icuLock);
    loadIcuData();
  }
  pthread_atfork([] { icuLock.lock(); }, [] { icuLock.unlock(); }, [] { icuLock.unlock(); });
  return true;
}();

Plan planUnlocked(const std::u16string& pattern, const std::u16string& text) {
  const pattern_cost::Cost cost = pattern_cost::estimate(pattern, text);
  const int64_t left = kBudgetNs - kFixedNs - cost.compileNs;
  const int64_t perUnit = std::max<int64_t>(1, cost.stepNs) * kStepsPerWorkUnit;
  const int64_t units = left > 0 ? std::min<int64_t>(kMostWorkUnits, left / perUnit) : 0;
  return {cost.compileNs, cost.stepNs, static_cast<int32_t>(units), cost.readWhole};
}

Result compileAndMatch(const std::u16string& pattern, const std::u16string& text,
                       int32_t workUnits) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  RegexPtr re(
      uregex_open(pattern.data(), static_cast<int32_t>(pattern.size()), 0, &parseError, &status));
  if (U_FAILURE(status)) return {Result::kOpenFailed, status};
  uregex_setTimeLimit(re.get(), workUnits, &status);
  uregex_setStackLimit(re.get(), kStackLimit, &status);
  uregex_setText(re.get(), text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return {Result::kMatchFailed, status};
  const UBool matched = uregex_matches(re.get(), 0, &status);
  if (status == U_REGEX_TIME_OUT) count(PredicateStop::kWorkLimit);
  if (status == U_REGEX_STACK_OVERFLOW) count(PredicateStop::kStackLimit);
  if (U_FAILURE(status)) return {Result::kMatchFailed, status};
  return {matched ? Result::kMatch : Result::kNoMatch, U_ZERO_ERROR};
}

}  // namespace

Plan plan(const std::u16string& pattern, const std::u16string& text) {
  std::lock_guard<std::mutex> lock(icuLock);
  return planUnlocked(pattern, text);
}

Result matchWholeText(const std::u16string& pattern, const std::u16string& text) {
  if (pattern.size() > kLongestPattern) {
    count(PredicateStop::kPatternTooLong);
    return {Result::kOpenFailed, U_REGEX_PATTERN_TOO_BIG};
  }
  if (text.size() > kLongestText) {
    count(PredicateStop::kTextTooLong);
    return {Result::kMatchFailed, U_REGEX_TIME_OUT};
  }
  std::lock_guard<std::mutex> lock(icuLock);
  const Plan granted = planUnlocked(pattern, text);
  if (granted.workUnits < 1) {
    count(PredicateStop::kCostRule);
    return {Result::kMatchFailed, U_REGEX_TIME_OUT};
  }
  return compileAndMatch(pattern, text, granted.workUnits);
}

}  // namespace bounded_match

long PredicateStopsForTesting(PredicateStop reason) {
  return bounded_match::stops[static_cast<int>(reason)].load();
}

void PredicateResetStopsForTesting() {
  for (auto& s : bounded_match::stops) s.store(0);
}

PredicateCost PredicateCostForTesting(const std::string& pattern, const std::string& text) {
  std::u16string p;
  std::u16string t;
  NSConvertFromUTF8(pattern.data(), pattern.size(), &p);
  NSConvertFromUTF8(text.data(), text.size(), &t);
  const bounded_match::Plan granted = bounded_match::plan(p, t);
  return {granted.compileNs, granted.stepNs, granted.workUnits, granted.readWhole};
}
