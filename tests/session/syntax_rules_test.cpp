// Every syntax of the table as the bank's whole-password rule and as the
// input filter of both drawing models, on texts typed as a user types them:
// each answer is ICU's own (icu_oracle.h), and none of these rules is ever
// stopped or refused by the matcher's limits. Patterns ICU does not compile
// raise: the rule then passes every text, the field takes every key and the
// box none.
#include "syntax_rules.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using syntaxrules::kSyntaxes;
using syntaxrules::Syntax;

class SyntaxRules : public syntaxrules::SyntaxSession,
                    public ::testing::WithParamInterface<Syntax> {
 protected:
  const Syntax& s() const { return GetParam(); }
};

// The table's patterns are what they say: ICU compiles each of them.
TEST_P(SyntaxRules, IcuCompilesThem) {
  for (const char* pattern : {s().rule, s().field, s().box})
    EXPECT_NE(icuoracle::Answer::kInvalid, icuoracle::matches(pattern, "1")) << pattern;
}

// get_output1, get_output2 and get_output5 on every text, in both drawing
// models and both algorithm families.
TEST_P(SyntaxRules, WholePassword) {
  const std::vector<std::string> typed = syntaxrules::texts();
  checkRule(Model::kCoreAnimation, true, s().rule, typed);
  checkRule(Model::kCoreGraphics, false, s().rule, typed);
  expectNoStops();
}

// The field takes a key when the whole proposed text matches.
TEST_P(SyntaxRules, FieldFilter) {
  host::Instance& c = filtered(Model::kCoreAnimation, s().field);
  for (const std::string& text : syntaxrules::texts())
    checkFilter(Model::kCoreAnimation, c, s().field, text);
  expectNoStops();
}

// The box takes a printable ASCII key when that character alone matches.
TEST_P(SyntaxRules, BoxFilter) {
  host::Instance& c = filtered(Model::kCoreGraphics, s().box);
  for (const std::string& text : syntaxrules::texts())
    checkFilter(Model::kCoreGraphics, c, s().box, text);
  expectNoStops();
}

INSTANTIATE_TEST_SUITE_P(Table, SyntaxRules, ::testing::ValuesIn(kSyntaxes),
                         [](const ::testing::TestParamInfo<Syntax>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

// Patterns with a mistake in each place ICU checks. Each is short and cheap:
// it raises because ICU does not compile it, never because of a limit.
struct Unreadable {
  const char* name;
  const char* pattern;
};

void PrintTo(const Unreadable& u, std::ostream* os) { *os << u.name; }

const Unreadable kUnreadable[] = {
    {"OpenComment", "[0-9]{6}(?#n"},       {"UnknownGroupName", "(?<d>[0-9])\\k<e>[0-9]{4}"},
    {"CountReversed", "[[:digit:]]{6,2}"}, {"RangeReversed", "[9-0]{6}"},
    {"UnknownProperty", "\\p{Nope}{6}"},   {"UnboundedLookbehind", "(?<=[0-9]+)[0-9]{6}"},
    {"TrailingBackslash", "[0-9]{6}\\"},   {"UnknownFlag", "(?q)[0-9]{6}"},
};

class UnreadableRules : public syntaxrules::SyntaxSession,
                        public ::testing::WithParamInterface<Unreadable> {
 protected:
  std::string pattern() const { return GetParam().pattern; }
};

TEST_P(UnreadableRules, AsEveryKind) {
  ASSERT_EQ(icuoracle::Answer::kInvalid, icuoracle::matches(pattern(), "123456"));
  const std::vector<std::string> typed = syntaxrules::texts();
  checkRule(Model::kCoreAnimation, true, pattern(), typed);
  checkRule(Model::kCoreGraphics, false, pattern(), typed);
  host::Instance& field = filtered(Model::kCoreAnimation, pattern());
  host::Instance& box = filtered(Model::kCoreGraphics, pattern());
  for (const std::string& text : typed) {
    checkFilter(Model::kCoreAnimation, field, pattern(), text);
    checkFilter(Model::kCoreGraphics, box, pattern(), text);
  }
  expectNoStops();
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableRules, ::testing::ValuesIn(kUnreadable),
                         [](const ::testing::TestParamInfo<Unreadable>& caseInfo) {
                           return std::string(caseInfo.param.name);
                         });

}  // namespace
