// MATCHES stops a page's pattern that would take too long, and raises as for
// an expression it cannot evaluate; the testing seam says which limit stopped it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "predicate_support.h"
#include "tests/support/flag_patterns.h"
#include "tests/support/hostile_patterns.h"

namespace {

using namespace predicatetest;

class PredicateLimits : public hostile::IdleMatcher<::testing::Test> {
 protected:
  static long stops(PredicateStop reason) { return PredicateStopsForTesting(reason); }
};

TEST_F(PredicateLimits, BacktrackingStopsAtTheWorkLimit) {
  hostile::ScopedLimits only(hostile::onlyIcuLimits());
  const std::string text(hostile::kTypedBefore + 1, 'a');
  for (const char* pattern : hostile::kBacktracking) {
    EXPECT_EQ("Can't do regex matching, reason: U_REGEX_TIME_OUT", raisedReason(pattern, text))
        << pattern;
  }
  EXPECT_EQ(static_cast<long>(hostile::kBacktrackingCount), stops(PredicateStop::kWorkLimit));
  EXPECT_EQ(0, stops(PredicateStop::kTimeBudget));
  // A stop at the work limit is not held against the pattern: on a text it
  // can finish it answers, and ordinary matching answers as before.
  EXPECT_EQ(NO, matches("((a*)*)*b", "A"));
  EXPECT_EQ(YES, matches("[a-z]*", text));
  EXPECT_EQ(0, stops(PredicateStop::kKnownSlow));
}

// ICU's limits leave room for ordinary backtracking (the processor-time
// budget is out of reach here: its margin depends on the machine).
TEST_F(PredicateLimits, OrdinaryBacktrackingIsNotCut) {
  hostile::ScopedLimits only(hostile::onlyIcuLimits());
  EXPECT_EQ(YES, matches("(?=.*[A-Z])(?=.*[a-z])(?=.*[0-9]).{8,20}", "Passw0rdPassw0rd"));
  EXPECT_EQ(NO, matches("(?=.*[A-Z])(?=.*[a-z])(?=.*[0-9]).{8,20}", "passw0rdpassw0rd"));
  EXPECT_EQ(YES, matches(kAllClasses, mixedText(100)));
  EXPECT_EQ(NO, matches(kAllClasses, mixedText(100) + "\xC3\xA9"));
  EXPECT_EQ(YES, matches(kAllClasses, mixedText(4000)));
  EXPECT_EQ(YES, matches("(a|aa)*", std::string(100, 'a')));
  for (PredicateStop reason :
       {PredicateStop::kWorkLimit, PredicateStop::kStackLimit, PredicateStop::kTimeBudget,
        PredicateStop::kPatternTooLong, PredicateStop::kKnownSlow})
    EXPECT_EQ(0, stops(reason));
}

TEST_F(PredicateLimits, DeepBacktrackingStopsAtTheStackLimit) {
  hostile::ScopedLimits only(hostile::onlyIcuLimits());
  EXPECT_EQ("Can't do regex matching, reason: U_REGEX_STACK_OVERFLOW",
            raisedReason(kAllClasses, mixedText(20000)));
  EXPECT_EQ(1, stops(PredicateStop::kStackLimit));
  EXPECT_EQ(0, stops(PredicateStop::kWorkLimit));
  EXPECT_EQ(YES, matches(kAllClasses, mixedText(100)));
}

// Compiling cannot be stopped by ICU's work limit: the caller is answered once
// the evaluation's time budget is spent. Other patterns are answered as on an
// idle machine, and the same pattern again is answered at once.
TEST_F(PredicateLimits, SlowCompilingGoesOverTheBudget) {
  hostile::ScopedLimits only(hostile::onlyBudget());
  EXPECT_EQ("Can't do regex matching, reason: U_REGEX_TIME_OUT",
            raisedReason(hostile::slowToCompile(), "a"));
  EXPECT_EQ(1, stops(PredicateStop::kTimeBudget));
  expectOrdinaryAnswers();
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ("Can't do regex matching, reason: U_REGEX_TIME_OUT",
              raisedReason(hostile::slowToCompile(), "a"));
  EXPECT_EQ(20, stops(PredicateStop::kKnownSlow));
  EXPECT_EQ(1, stops(PredicateStop::kTimeBudget));
  EXPECT_EQ(0, stops(PredicateStop::kWorkLimit));
  // Its compiling, finished at last, took more than the budget: still slow.
  ASSERT_TRUE(PredicateWaitUntilIdleForTesting(std::chrono::seconds(30)));
  EXPECT_NE("", raisedReason(hostile::slowToCompile(), "a"));
  EXPECT_EQ(21, stops(PredicateStop::kKnownSlow));
}

// A pattern given up on is given up on for good: once its thread has stopped,
// it is still refused at once and gets no thread again, whatever the text.
TEST_F(PredicateLimits, GivenUpForGood) {
  const std::string pattern = "(?i)[p-r]+";
  PredicateHoldPatternForTesting(pattern);
  EXPECT_NE("", raisedReason(pattern, "pq"));
  EXPECT_EQ(1, stops(PredicateStop::kTimeBudget));
  PredicateReleaseHeldForTesting();
  ASSERT_TRUE(PredicateWaitUntilIdleForTesting(std::chrono::seconds(30)));
  for (const char* text : {"pq", "", "x"}) {
    EXPECT_EQ("Can't do regex matching, reason: U_REGEX_TIME_OUT", raisedReason(pattern, text));
    EXPECT_EQ(0u, PredicateThreadsForTesting());
  }
  EXPECT_EQ(3, stops(PredicateStop::kKnownSlow));
  EXPECT_EQ(1, stops(PredicateStop::kTimeBudget));
  PredicateForgetPatternsForTesting();
  hostile::ScopedLimits only(hostile::onlyIcuLimits());
  EXPECT_EQ(YES, matches(pattern, "PQ"));
}

// Which way an evaluation takes depends on the pattern and the text's length
// alone. Every pattern the control builds and the page patterns of a password
// box run on the caller's thread; costly constructs, long patterns and long
// texts on a thread of their own.
struct Way {
  const char* pattern;
  size_t textLength;
  bool callersThread;
};
const Way kWays[] = {
    {"[0-9]{6}", 6, true},
    {"[0-9]*", 100, true},
    {"[0-9]", 1, true},
    {"^[A-Fa-f0-9][A-Fa-f0-9]*$", 256, true},
    {"(?=.*[A-Z])(?=.*[a-z])(?=.*[0-9]).{8,20}", 20, true},
    {"(?:[a-z]|\\d)+(?<=[0-9])(?<!x)(?<name>a)?(?>b)?\\x{41}\\u0041\\cA\\.\\[\\w\\s]", 10, true},
    {"((a*)*)*b", 17, true},
    {"[0-9]*", 257, false},
    {"(?i)[a-z]+", 3, false},
    {"(?x) a", 1, false},
    {"(?#c)a", 1, false},
    {"[[:alpha:]]+", 3, false},
    {"\\p{L}+", 3, false},
    {"[\\P{L}]", 3, false},
    {"\\N{LATIN SMALL LETTER A}", 1, false},
    {"\\ba", 1, false},
    {"\\X", 1, false},
    {"(a)\\1", 2, false},
    {"(?<n>a)\\k<n>", 2, false},
    {"\\Qa\\E", 1, false},
    {"\\c\\\\p{L}", 2, false},
};

TEST_F(PredicateLimits, WhichThread) {
  for (const flagpatterns::Case& c : flagpatterns::kCases)
    EXPECT_TRUE(PredicateRunsOnCallersThreadForTesting(c.pattern, 100)) << c.flags;
  for (const Way& w : kWays)
    EXPECT_EQ(w.callersThread, PredicateRunsOnCallersThreadForTesting(w.pattern, w.textLength))
        << w.pattern << " on " << w.textLength;
  EXPECT_TRUE(PredicateRunsOnCallersThreadForTesting(std::string(128, 'a'), 256));
  EXPECT_FALSE(PredicateRunsOnCallersThreadForTesting(std::string(129, 'a'), 1));
}

class NoBudget : public hostile::NoBudget<::testing::Test> {};

// No clock decides an evaluation on the caller's thread: with no budget at
// all, where anything on a thread of its own is given up on at once, every
// pattern the control builds and the ordinary page patterns answer as before,
// and no thread is started for them.
TEST_F(NoBudget, OrdinaryPatternsNeedNoClock) {
  expectOrdinaryAnswers();
  for (const flagpatterns::Case& c : flagpatterns::kCases) {
    EXPECT_EQ(YES, matches(c.pattern, "")) << c.flags;
    EXPECT_EQ(NO, matches(c.pattern, "\xC3\xA9")) << c.flags;
  }
  EXPECT_EQ(YES, matches(kAllClasses, mixedText(100)));
  EXPECT_EQ(0, PredicateStopsForTesting(PredicateStop::kTimeBudget));
  EXPECT_EQ(0u, PredicateThreadsForTesting());
  EXPECT_NE("", raisedReason("(?i)a", "a"));  // while this one is given up on at once
  EXPECT_EQ(1, PredicateStopsForTesting(PredicateStop::kTimeBudget));
}

// While a pattern's evaluation is being stopped (held on its thread here, so
// that it stays so for as long as the test needs), every other evaluation is
// answered as on an idle machine, however often the pattern comes again.
TEST_F(PredicateLimits, StoppingHarmsOnlyItsOwnPattern) {
  const std::string hostilePattern = "(x+x+)+y";
  PredicateHoldPatternForTesting(hostilePattern);
  EXPECT_NE("", raisedReason(hostilePattern, "xxxx"));
  EXPECT_EQ(1, stops(PredicateStop::kTimeBudget));
  EXPECT_EQ(1u, PredicateStoppingForTesting());
  for (int i = 0; i < 50; ++i) {
    EXPECT_NE("", raisedReason(hostilePattern, "xy"));
    expectOrdinaryAnswers();
  }
  EXPECT_EQ(50, stops(PredicateStop::kKnownSlow));
  EXPECT_EQ(1, stops(PredicateStop::kTimeBudget));
  EXPECT_EQ(1u, PredicateThreadsForTesting());

  PredicateReleaseHeldForTesting();
  ASSERT_TRUE(PredicateWaitUntilIdleForTesting(std::chrono::seconds(30)));
  EXPECT_EQ(0u, PredicateStoppingForTesting());
  EXPECT_NE("", raisedReason(hostilePattern, "xy"));  // still given up on
  expectOrdinaryAnswers();
}

// Any number of patterns being stopped at once costs a thread each and
// touches nothing else: new patterns, on the caller's thread or on a thread
// of their own, are answered as on an idle machine. (The budget is out of
// reach for them, so only the held ones are given up on.)
TEST_F(PredicateLimits, ManyStoppingHarmNoOther) {
  const std::vector<std::string> held = [] {
    std::vector<std::string> out;
    for (int i = 0; i < 24; ++i) out.push_back("(x+x+)+y" + std::string(i + 1, 'z'));
    return out;
  }();
  for (const std::string& p : held) PredicateHoldPatternForTesting(p);
  for (const std::string& p : held) EXPECT_NE("", raisedReason(p, "xx"));
  EXPECT_EQ(held.size(), PredicateStoppingForTesting());
  EXPECT_EQ(held.size(), PredicateThreadsForTesting());
  {
    hostile::ScopedLimits only(hostile::onlyIcuLimits());
    expectOrdinaryAnswers();
    EXPECT_EQ(YES, matches("[q]+", "qq"));
    EXPECT_EQ(YES, matches("(?i)[q]+", "qQ"));
    EXPECT_EQ(NO, matches("[[:xdigit:]]+", "xyz"));
  }
  EXPECT_EQ(static_cast<long>(held.size()), stops(PredicateStop::kTimeBudget));
  EXPECT_EQ(0, stops(PredicateStop::kKnownSlow));
  EXPECT_EQ(held.size(), PredicateThreadsForTesting());

  PredicateReleaseHeldForTesting();
  ASSERT_TRUE(PredicateWaitUntilIdleForTesting(std::chrono::seconds(30)));
  EXPECT_EQ(0u, PredicateThreadsForTesting());
}

TEST_F(PredicateLimits, LongPatternIsNotCompiled) {
  hostile::ScopedLimits only(hostile::onlyIcuLimits());  // the longest takes a thread
  const std::string longest(2048, 'a');
  EXPECT_EQ(YES, matches(longest, longest));
  const std::string reason = raisedReason(longest + "a", longest + "a");
  EXPECT_EQ(0u, reason.find("Can't do regex matching, reason: Can't open pattern "
                            "U_REGEX_PATTERN_TOO_BIG"))
      << reason;
  EXPECT_EQ(1, stops(PredicateStop::kPatternTooLong));
  // The length counts UTF-16 units: 2048 characters outside the BMP are too many.
  std::string astral;
  for (int i = 0; i < 1025; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_NE("", raisedReason(astral, astral));
  EXPECT_EQ(2, stops(PredicateStop::kPatternTooLong));
}

// Evaluations from several threads each get their own answer, on their own
// threads and on threads of their own (ICU's limits alone decide here).
TEST_F(PredicateLimits, ThreadsTakeTurns) {
  hostile::ScopedLimits only(hostile::onlyIcuLimits());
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
