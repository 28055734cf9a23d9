// A child made by fork() has none of its parent's threads: it starts its own
// and answers as the parent does, also when the parent had a thread inside
// ICU at the moment of fork(), and so does the child's own child.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "predicate_support.h"
#include "tests/support/hostile_patterns.h"

namespace {

using namespace predicatetest;

class PredicateFork : public hostile::IdleMatcher<::testing::Test> {};

// The address sanitizer's runtime (as GCC 12 ships it) takes a lock of its own
// while a thread starts or ends, and a child forked at that moment hangs in
// its first new thread (2 children in 200 with a thread started and joined
// over and over beside fork()); the C library's own fork() has no such gap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kForkWhileThreadsComeAndGo = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kForkWhileThreadsComeAndGo = false;
#else
constexpr bool kForkWhileThreadsComeAndGo = true;
#endif
#else
constexpr bool kForkWhileThreadsComeAndGo = true;
#endif

// Patterns whose compiling builds ICU's property sets (under ICU's own locks,
// the first time) and the answers they give.
const Ordinary kProperties[] = {
    {"[[:alpha:]]+", "abc", YES},        {"[[:alpha:]]+", "ab1", NO},
    {"[[:upper:]]+", "AB", YES},         {"[\\p{White_Space}a]+", "a a", YES},
    {"[[:xdigit:]]+", "0fA", YES},       {"[[:xdigit:]]+", "g", NO},
    {"\\p{Segment_Starter}+", "a", YES}, {"[\\p{Dash}]+", "-", YES},
    {"[\\p{Cn}\\p{Lu}]+", "A", YES},     {kAllClasses, "aZ9!", YES},
};

// Failures counted in a child: every ordinary case and every property case,
// each evaluated under ICU's limits alone.
int childFailures() {
  hostile::ScopedLimits only(hostile::onlyIcuLimits());
  int failures = 0;
  for (const Ordinary& o : kOrdinary)
    if (matches(o.pattern, o.text) != o.matches) ++failures;
  for (const Ordinary& o : kProperties)
    if (matches(o.pattern, o.text) != o.matches) ++failures;
  return failures;
}

// Forks; the child runs check, and forks once more for a grandchild that
// runs it too. The child's exit status adds up both.
int forkAndCheck(int (*check)()) {
  const pid_t child = fork();
  if (child == -1) return -1;
  if (child == 0) {
    int failures = check();
    const pid_t grandchild = fork();
    if (grandchild == -1) _exit(100);
    if (grandchild == 0) _exit(check());
    int status = 0;
    if (waitpid(grandchild, &status, 0) != grandchild || !WIFEXITED(status)) _exit(101);
    _exit(failures + WEXITSTATUS(status));
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

TEST_F(PredicateFork, ChildOfForkEvaluates) {
  expectOrdinaryAnswers();
  const std::string hostilePattern = "(x+x+)+y";
  PredicateHoldPatternForTesting(hostilePattern);
  EXPECT_NE("", raisedReason(hostilePattern, "xx"));
  // Its thread has started (no fork() while a thread starts, for the sake of
  // the address sanitizer's runtime) and waits on the hold.
  ASSERT_TRUE(PredicateWaitUntilParkedForTesting(1, std::chrono::seconds(30)));
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    int failures = 0;
    for (const Ordinary& o : kOrdinary)
      if (matches(o.pattern, o.text) != o.matches) ++failures;
    if (matches("[k-m]+", "klm") != YES) ++failures;             // a new pattern, compiled here
    if (raisedReason(hostilePattern, "xx").empty()) ++failures;  // still given up on
    {
      hostile::ScopedLimits only(hostile::onlyIcuLimits());
      if (raisedReason("((a*)*)*b", std::string(17, 'a')).empty()) ++failures;
      if (matches("(?i)[K-M]+", "klm") != YES) ++failures;  // on a thread of the child's
    }
    if (PredicateStopsForTesting(PredicateStop::kWorkLimit) != 1) ++failures;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  expectOrdinaryAnswers();
}

// fork() while threads of the parent are inside ICU: one compiling a pattern
// that takes far longer than the budget, others evaluating property classes
// over and over. Whenever fork() falls, child and grandchild answer rightly.
TEST_F(PredicateFork, ForkWhileInsideIcu) {
  if (!kForkWhileThreadsComeAndGo) GTEST_SKIP() << "the sanitizer's runtime does not follow it";
  EXPECT_NE("", raisedReason(hostile::slowToCompile(), "a"));  // its thread goes on compiling
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread busy([&] {
    hostile::ScopedLimits only(hostile::onlyIcuLimits());
    try {
      while (!stop.load()) {
        for (const Ordinary& o : kProperties)
          if (matches(o.pattern, o.text) != o.matches) ++wrong;
      }
    } catch (...) {
      ++wrong;
    }
  });
  for (int round = 0; round < 8; ++round) EXPECT_EQ(0, forkAndCheck(childFailures)) << round;
  stop = true;
  busy.join();
  EXPECT_EQ(0, wrong.load());
}

}  // namespace
