// MATCHES bounds a page pattern's work before and while it runs: the lengths
// of pattern and text, the cost rule, and ICU's work limit (counted steps)
// and stack limit. Each refusal or stop raises as an expression that cannot
// be evaluated does; the seam's counts say which one it was.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "predicate_support.h"
#include "tests/support/hostile_patterns.h"

namespace {

using namespace predicatetest;

const char kTimeOut[] = "Can't do regex matching, reason: U_REGEX_TIME_OUT";

class PredicateLimits : public hostile::CountedStops<::testing::Test> {};

TEST_F(PredicateLimits, BacktrackingStopsAtTheWorkLimit) {
  const std::string text(hostile::kTypedBefore + 1, 'a');
  for (const char* pattern : hostile::kBacktracking)
    EXPECT_EQ(kTimeOut, raisedReason(pattern, text)) << pattern;
  EXPECT_EQ(static_cast<long>(hostile::kBacktrackingCount), stops(PredicateStop::kWorkLimit));
  EXPECT_EQ(0, stops(PredicateStop::kCostRule));
  // A stop is held against nothing: on a text it can finish the same pattern
  // answers, and ordinary matching answers as before.
  EXPECT_EQ(NO, matches("((a*)*)*b", "A"));
  EXPECT_EQ(YES, matches("[a-z]*", text));
  expectOrdinaryAnswers();
}

// The limits leave room for the backtracking of ordinary rules, on the
// longest text evaluated.
TEST_F(PredicateLimits, OrdinaryBacktrackingIsNotCut) {
  const std::string rule = "(?=.*[A-Z])(?=.*[a-z])(?=.*[0-9]).{8,256}";
  EXPECT_EQ(YES, matches(rule, "Passw0rdPassw0rd"));
  EXPECT_EQ(NO, matches(rule, "passw0rdpassw0rd"));
  EXPECT_EQ(NO, matches(rule, std::string(255, 'a') + "B"));
  EXPECT_EQ(YES, matches(rule, std::string(254, 'a') + "B1"));
  EXPECT_EQ(YES, matches("^(?=(?:.*\\d){2})(?=(?:.*[a-z]){2}).{8,}$", mixedText(256)));
  EXPECT_EQ(YES, matches(kAllClasses, mixedText(256)));
  EXPECT_EQ(NO, matches(kAllClasses, mixedText(255) + "\xC3\xA9"));
  EXPECT_EQ(YES, matches("(a|aa)*", std::string(256, 'a')));
  for (PredicateStop reason :
       {PredicateStop::kWorkLimit, PredicateStop::kStackLimit, PredicateStop::kCostRule,
        PredicateStop::kPatternTooLong, PredicateStop::kTextTooLong})
    EXPECT_EQ(0, stops(reason));
}

// A counted loop whose body saves a frame of fifty groups at every pass, at
// the same place, fills ICU's stack long before its work limit.
TEST_F(PredicateLimits, DeepBacktrackingStopsAtTheStackLimit) {
  std::string groups;
  for (int i = 0; i < 50; ++i) groups += "()";
  EXPECT_EQ("Can't do regex matching, reason: U_REGEX_STACK_OVERFLOW",
            raisedReason("(?:" + groups + "){0,1000000}x", "a"));
  EXPECT_EQ(1, stops(PredicateStop::kStackLimit));
  EXPECT_EQ(0, stops(PredicateStop::kWorkLimit));
  EXPECT_EQ(YES, matches("(?:" + groups + "){0,3}x", "x"));
}

// Lengths count UTF-16 units: 128 for the pattern, 256 for the text.
TEST_F(PredicateLimits, LongPatternIsNotCompiled) {
  const std::string longest(128, 'a');
  EXPECT_EQ(YES, matches(longest, longest));
  const std::string reason = raisedReason(longest + "a", longest + "a");
  EXPECT_EQ(0u, reason.find("Can't do regex matching, reason: Can't open pattern "
                            "U_REGEX_PATTERN_TOO_BIG"))
      << reason;
  EXPECT_EQ(1, stops(PredicateStop::kPatternTooLong));
  std::string astral;  // 65 characters outside the BMP: 130 units
  for (int i = 0; i < 65; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_NE("", raisedReason(astral, astral));
  EXPECT_EQ(YES, matches(astral.substr(4), astral.substr(4)));
  EXPECT_EQ(2, stops(PredicateStop::kPatternTooLong));
}

TEST_F(PredicateLimits, LongTextIsRefused) {
  EXPECT_EQ(YES, matches("[a-z]*", std::string(256, 'a')));
  EXPECT_EQ(kTimeOut, raisedReason("[a-z]*", std::string(257, 'a')));
  std::string astral;  // 129 characters outside the BMP: 258 units
  for (int i = 0; i < 129; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_EQ(kTimeOut, raisedReason(".*", astral));
  EXPECT_EQ(YES, matches(".*", astral.substr(4)));
  EXPECT_EQ(2, stops(PredicateStop::kTextTooLong));
}

// A pattern the cost rule refuses is never compiled: one that ICU would
// refuse as invalid raises the same refusal.
TEST_F(PredicateLimits, OverBudgetIsNotCompiled) {
  EXPECT_EQ(kTimeOut, raisedReason(hostile::kOverBudget, "a"));
  EXPECT_EQ(kTimeOut, raisedReason(std::string(hostile::kOverBudget) + "(", "a"));
  EXPECT_EQ(2, stops(PredicateStop::kCostRule));
  EXPECT_EQ(0u, raisedReason("(?i)[\\p{Cn}](", "a")
                    .find("Can't do regex matching, reason: "
                          "Can't open pattern"));
  EXPECT_EQ(2, stops(PredicateStop::kCostRule));
}

// Evaluations from several threads each get their own answer.
TEST_F(PredicateLimits, ThreadsTakeTurns) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      try {
        const std::string text(static_cast<size_t>(t + 1), static_cast<char>('a' + t));
        for (int i = 0; i < 100; ++i) {
          if (matches("[a-z]*", text) != YES) ++wrong[t];
          if (matches("[0-9]+", text) != NO) ++wrong[t];
          if (matches("(?i)[A-Z]*", text) != YES) ++wrong[t];
          if (matches("\\p{Ll}+", text) != YES) ++wrong[t];
        }
      } catch (...) {
        ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(0, wrong[t]) << t;
}

}  // namespace
