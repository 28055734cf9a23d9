// The cost rule reads the pattern and the text alone. It grants the rules a
// page writes, in every syntax, and their true answers come out (ICU with no
// limits is the oracle); it refuses what would cost more than an evaluation
// may, each side of its line, the same way every time; and it finds the sets
// and case-insensitive places where ICU finds them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "predicate_support.h"
#include "tests/support/flag_patterns.h"
#include "tests/support/hostile_patterns.h"
#include "tests/support/icu_oracle.h"
#include "tests/support/utf8.h"

namespace {

using namespace predicatetest;

const char kTimeOut[] = "Can't do regex matching, reason: U_REGEX_TIME_OUT";

bool granted(const std::string& pattern, const std::string& text) {
  return PredicateCostForTesting(pattern, text).workUnits > 0;
}

// The matcher's answer, as the oracle spells it.
icuoracle::Answer answer(const std::string& pattern, const std::string& text) {
  NSAutoreleasePool pool;
  try {
    return matches(pattern, text) ? icuoracle::Answer::kMatch : icuoracle::Answer::kNoMatch;
  } catch (const NSException&) {
    return icuoracle::Answer::kInvalid;
  }
}

std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Rules as pages write them: each of the usual syntaxes (with a comment),
// realistic password rules, and texts up to the longest evaluated.
const char* const kRules[] = {
    "[0-9]{6}(?#six digits)",
    "(?i)[0-9]{6}(?#n)",
    "\\p{Nd}{6}(?#n)",
    "[[:digit:]]{6}(?#n)",
    "\\b[0-9]{6}\\b(?#n)",
    "(?<d>[0-9])[0-9]{5}(?#n)",
    "(?x) [0-9] {6} # six digits",
    "\\Q\\E[0-9]{6}(?#n)",
    "([0-9]{6})\\1?(?#n)",
    "(?i)^(?=.*[[:alpha:]])(?=.*[[:digit:]])[[:graph:]]{8,20}$",
    "(?i)^(?=.*\\p{L})(?=.*\\p{N})[\\p{L}\\p{N}\\p{P}\\p{S}]{8,32}$",
    "(?i)^(?!.*password)(?=.*[a-z])(?=.*\\d)[\\w@#$%^&*!?-]{8,}$",
    "^(?=(?:.*\\d){2})(?=(?:.*[a-z]){2})(?=.*[^\\w\\s]).{8,64}$",
    "(?s)^(?>\\s*)(?<pw>\\S+?)\\s*$",
    "(?m)^[\\p{L}\\p{M}\\p{Nd}]+$",
    "(?w)\\b\\w+\\b",
    "\\X{1,16}",
    "(?<a>[a-z])\\k<a>?\\w*",
    "[\\p{Latin}&&[^\\p{Lu}]]+|[\\d--[5-9]]+",
    "(?u)(?d)[^\\n]*+",
    "\\N{LATIN SMALL LETTER A}\\x{62}\\u0063\\0144\\ce?.*",
};

std::vector<std::string> texts() {
  std::string accented;
  for (int i = 0; i < 8; ++i) testsupport::appendUtf8(accented, 0xE9);
  return {"",
          "123456",
          "12345a",
          "abcdef",
          "Passw0rd!",
          "Passw0rdPassw0rd9x",
          "aa11bb22!!",
          accented + "1a",
          mixedText(100),
          mixedText(255) + "1",
          std::string(256, '7')};
}

TEST(PredicateCost, RulesAreGrantedAndAnswerTruly) {
  for (const char* rule : kRules) {
    for (const std::string& text : texts()) {
      EXPECT_TRUE(granted(rule, text)) << rule << " on " << text.size();
      EXPECT_EQ(icuoracle::matches(rule, text), answer(rule, text)) << rule << " on " << text;
    }
  }
  // Without case folding, properties and named characters as dense as the
  // longest pattern allows are granted, and sets of class escapes.
  EXPECT_TRUE(granted(repeated("\\p{Age=3.0}", 11), "a"));
  EXPECT_TRUE(granted(repeated("[\\d\\D]", 10), "a"));
  EXPECT_TRUE(granted(repeated("\\N{DIGIT ONE}?", 9), "1"));
  for (const flagpatterns::Case& c : flagpatterns::kCases) {
    EXPECT_TRUE(granted(c.pattern, mixedText(256))) << c.flags;
    EXPECT_EQ(icuoracle::matches(c.pattern, mixedText(256)), answer(c.pattern, mixedText(256)));
  }
}

// A family of patterns or texts that grows one step at a time: the rule
// refuses from some step on and never again grants; the last granted one
// answers truly and the first refused one raises, counted as the rule's.
struct Line {
  const char* name;
  std::string (*pattern)(size_t step);
  std::string (*text)(size_t step);
  size_t steps;
};

std::string sameText(size_t) { return "Ab1"; }
std::string marks(size_t n) {
  std::string out = "1";
  for (size_t i = 0; i < n; ++i) testsupport::appendUtf8(out, 0x301);
  return out;
}

const Line kLines[] = {
    {"CaseClosures", [](size_t n) { return "(?i)" + repeated("[\\p{Cn}]", n); }, sameText, 4},
    {"CaseClosedAny", [](size_t n) { return "(?i)" + repeated("\\p{Any}", n); }, sameText, 4},
    {"FoldedProperties", [](size_t n) { return "(?i)" + repeated("[\\p{L}]?", n); }, sameText, 16},
    {"BoundaryLookBack", [](size_t) { return std::string("\\b1\\p{M}*\\b"); }, marks, 128},
    {"BackReferenceText", [](size_t) { return std::string("(?i)(a*)\\1"); },
     [](size_t n) { return std::string(2 * n, 'a'); }, 128},
    {"EmojiSequences",
     [](size_t n) {
       const char* props[] = {"Basic_Emoji", "RGI_Emoji_Flag_Sequence",
                              "RGI_Emoji_Modifier_Sequence", "RGI_Emoji_ZWJ_Sequence", "RGI_Emoji"};
       return std::string("\\p{") + props[n] + "}";
     },
     sameText, 5},
};

class RuleLine : public hostile::CountedStops<::testing::TestWithParam<Line>> {};

TEST_P(RuleLine, EachSide) {
  const Line& line = GetParam();
  size_t first = line.steps;
  for (size_t step = 0; step < line.steps; ++step) {
    const bool ok = granted(line.pattern(step), line.text(step));
    if (!ok && first == line.steps) first = step;
    if (first < line.steps) {
      EXPECT_FALSE(ok) << "granted again at " << step;
    }
  }
  ASSERT_LT(first, line.steps) << "never refused";
  ASSERT_GT(first, 0u) << "refused from the start";
  const std::string lastPattern = line.pattern(first - 1);
  const std::string lastText = line.text(first - 1);
  EXPECT_EQ(icuoracle::matches(lastPattern, lastText), answer(lastPattern, lastText));
  EXPECT_EQ(0, stops(PredicateStop::kCostRule));
  EXPECT_EQ(kTimeOut, raisedReason(line.pattern(first), line.text(first)));
  EXPECT_EQ(1, stops(PredicateStop::kCostRule));
  // The same verdicts again, whatever came in between.
  EXPECT_TRUE(granted(lastPattern, lastText));
  EXPECT_FALSE(granted(line.pattern(first), line.text(first)));
}

INSTANTIATE_TEST_SUITE_P(Lines, RuleLine, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<Line>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

// Where ICU matches case-insensitively, the rule weighs the closing of a set
// over case, and nowhere else: ICU's own answer for [k] against "K" in each
// place is the oracle for the rule's weight of [\p{Cn}] there.
struct Place {
  const char* before;  // the pattern before the set
  const char* after;   // and after it
  const char* text;    // what the pattern before it matches
};

const Place kPlaces[] = {
    {"", "", ""},
    {"(?i)", "", ""},
    {"(?i:", ")", ""},
    {"(?i:x)", "", "x"},
    {"((?i)x)", "", "x"},
    {"(?i)(?-i)", "", ""},
    {"(?i)(?-i:", ")", ""},
    {"(?i)(?:(?-i))", "", ""},
    {"(?ii-i)", "", ""},
    {"(?x-i:(?i))", "", ""},
    {"(?xi)", "", ""},
    {"(?x) ( ?i) ", "", ""},
    {"(?x)#(?i)\n", "", ""},
    {"(?#(?i)", "", ""},
    {"\\Q(?i)\\E", "", "(?i)"},
    {"(?i)\\Q[\\E", "", "["},
    {"[(?i)]", "", "i"},
    {"(?i)(?<n>x)", "", "x"},
    {"(?i)(?=x)x", "", "x"},
    {"(?i)(?<=)", "", ""},
    {"(?i)[x", "]", ""},
    {"(?i)[[:alpha:]&&", "]", ""},
    {"(?i)\\x{28}", "", "("},
};

TEST(PredicateCost, ClosesWhereIcuFoldsCase) {
  for (const Place& p : kPlaces) {
    const std::string probe = std::string(p.before) + "[k]" + p.after;
    const icuoracle::Answer folded = icuoracle::matches(probe, std::string(p.text) + "K");
    ASSERT_NE(icuoracle::Answer::kInvalid, folded) << probe;
    const std::string costly = std::string(p.before) + "[\\p{Cn}]" + p.after;
    const int64_t compile = PredicateCostForTesting(costly, "a").compileNs;
    // Closing 825,345 unassigned code points weighs some 2.5 ms.
    EXPECT_EQ(folded == icuoracle::Answer::kMatch, compile > 1'000'000)
        << costly << ": " << compile << " ns";
  }
}

// ICU builds a property from the set expression "[\\p{" name "}]": a name with
// other characters may carry more set syntax in (the [:name:] form can close
// the braces), so only plain names are granted.
TEST(PredicateCost, PropertyNamesArePlain) {
  const char* const kPlain[] = {"\\p{Numeric_Value=1/2}", "\\p{Block=Latin-1 Supplement}",
                                "\\p{Age=3.0}",           "[[:Latin:]]",
                                "(?i)\\p{IsAssigned}",    "\\p{Script=Greek}"};
  for (const char* p : kPlain) EXPECT_TRUE(granted(p, "a")) << p;
  const char* const kCarrying[] = {
      "[:L}\\p{RGI_Emoji:]",        // [\p{L}\p{RGI_Emoji}]: builds thousands of strings
      "(?i)[:L} -:]",               // [\p{L} -}]: a range after the property
      "(?i)\\p{Isa\xC3\x9Figned}",  // "Isassigned" only by full case folding
  };
  for (const char* p : kCarrying) {
    EXPECT_NE(icuoracle::Answer::kInvalid, icuoracle::matches(p, "a")) << p;
    const PredicateCost cost = PredicateCostForTesting(p, "a");
    EXPECT_EQ(0, cost.workUnits) << p;
    EXPECT_TRUE(cost.readWhole) << p;
  }
}

// The rule's verdict is the same from every thread and every time, and the
// evaluations of other patterns between two asks change nothing.
TEST(PredicateCost, SameVerdictEverywhere) {
  const std::string rule = kRules[9];
  const PredicateCost first = PredicateCostForTesting(rule, "Passw0rd");
  std::vector<std::thread> threads;
  std::vector<int> differing(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        NSAutoreleasePool pool;
        try {
          matches(hostile::kBacktracking[i % hostile::kBacktrackingCount], std::string(20, 'a'));
        } catch (const NSException&) {
        }
        const PredicateCost again = PredicateCostForTesting(rule, "Passw0rd");
        if (again.compileNs != first.compileNs || again.stepNs != first.stepNs ||
            again.workUnits != first.workUnits)
          ++differing[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(0, differing[t]) << t;
}

}  // namespace
