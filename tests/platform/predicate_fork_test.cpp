// A child made by fork() answers as its parent does, also when other threads
// of the parent were evaluating patterns (and building ICU's property sets,
// under ICU's own locks, for the first time) at the moment of fork(), and so
// does the child's own child.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "predicate_support.h"
#include "tests/support/hostile_patterns.h"

namespace {

using namespace predicatetest;

class PredicateFork : public hostile::CountedStops<::testing::Test> {};

// The address sanitizer's runtime (as GCC 12 ships it) keeps its allocator's
// locks out of fork(): a child forked while another thread allocates can find
// one held and hang at its first allocation. The C library's own allocator
// takes its locks around fork().
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kForkWhileOthersAllocate = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kForkWhileOthersAllocate = false;
#else
constexpr bool kForkWhileOthersAllocate = true;
#endif
#else
constexpr bool kForkWhileOthersAllocate = true;
#endif

// Patterns whose compiling builds ICU's property sets (binary properties
// among them, each built once per process under ICU's locks) and the answers
// they give.
const Ordinary kProperties[] = {
    {"[[:alpha:]]+", "abc", YES},        {"[[:alpha:]]+", "ab1", NO},
    {"[[:upper:]]+", "AB", YES},         {"[\\p{White_Space}a]+", "a a", YES},
    {"[[:xdigit:]]+", "0fA", YES},       {"[[:xdigit:]]+", "g", NO},
    {"\\p{Segment_Starter}+", "a", YES}, {"[\\p{Dash}]+", "-", YES},
    {"[\\p{Cn}\\p{Lu}]+", "A", YES},     {kAllClasses, "aZ9!", YES},
    {"(?i)[\\p{Lu}]+", "ab", YES},       {"\\p{Hyphen}", "-", YES},
    {"\\p{NFKC_Inert}+", "1", YES},      {"\\p{Grapheme_Base}+", "a", YES},
};

// Failures counted in a child: every ordinary case and every property case,
// and a backtracking pattern still stopped at the same place.
int childFailures() {
  int failures = 0;
  for (const Ordinary& o : kOrdinary)
    if (matches(o.pattern, o.text) != o.matches) ++failures;
  for (const Ordinary& o : kProperties)
    if (matches(o.pattern, o.text) != o.matches) ++failures;
  PredicateResetStopsForTesting();
  if (raisedReason(hostile::kBacktracking[0], std::string(17, 'a')).empty()) ++failures;
  if (PredicateStopsForTesting(PredicateStop::kWorkLimit) != 1) ++failures;
  return failures;
}

// Forks; the child runs the check, and forks once more for a grandchild that
// runs it too. The child's exit status adds up both.
int forkAndCheck() {
  const pid_t child = fork();
  if (child == -1) return -1;
  if (child == 0) {
    const int failures = childFailures();
    const pid_t grandchild = fork();
    if (grandchild == -1) _exit(100);
    if (grandchild == 0) _exit(childFailures());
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
  EXPECT_EQ(0, forkAndCheck());
  expectOrdinaryAnswers();
}

// fork() while other threads evaluate: one backtracking to its work limit
// and one refused by the cost rule over and over, others evaluating property
// classes. Wherever fork() falls, child and grandchild answer rightly.
TEST_F(PredicateFork, ForkWhileInsideIcu) {
  if (!kForkWhileOthersAllocate) GTEST_SKIP() << "the sanitizer's allocator does not follow it";
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    while (!stop.load())
      if (raisedReason(hostile::kBacktracking[1], std::string(20, 'a')).empty()) ++wrong;
  });
  threads.emplace_back([&] {
    while (!stop.load())
      if (raisedReason(hostile::kOverBudget, "a").empty()) ++wrong;
  });
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      try {
        while (!stop.load()) {
          for (const Ordinary& o : kProperties)
            if (matches(o.pattern, o.text) != o.matches) ++wrong;
        }
      } catch (...) {
        ++wrong;
      }
    });
  }
  for (int round = 0; round < 8; ++round) EXPECT_EQ(0, forkAndCheck()) << round;
  stop = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
}

}  // namespace
