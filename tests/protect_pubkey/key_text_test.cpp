// classifyKeyText over every form a page may give as the server's RSA key.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Foundation/NSException.h"
#include "Foundation/NSPredicate.h"
#include "protect/pubkey.h"
#include "tests/support/hostile_patterns.h"

namespace {

// A whole PEM certificate with LF line breaks that ends exactly at the END marker; the cases below
// append a line break, a blank or a second END marker to it to show that any trailing byte turns
// it into a certificate body.
const std::string kPem =
    "-----BEGIN CERTIFICATE-----\nMIIBszCCARygAwIBAgIBATANBgkqhkiG9w0BAQsFADAU\n"
    "-----END CERTIFICATE-----";

// One parameter: name becomes the suffix of the generated test's name, what is printed on failure
// and by PrintTo, text is the input, and kind is the classification expected from classifyKeyText.
struct Case {
  const char* name;  // the test's name
  const char* what;
  std::string text;
  int kind;
};

// googletest finds this by argument-dependent lookup on Case, so a failing parameter shows its
// description instead of a raw dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class ClassifyKeyText : public ::testing::TestWithParam<Case> {};

TEST_P(ClassifyKeyText, TellsTheFormsApart) {
  EXPECT_EQ(classifyKeyText(GetParam().text), GetParam().kind) << GetParam().what;
}

// By these expectations, hex needs every byte before the first zero byte to be a hex digit, at
// least one such byte, and an even total length counting the zero bytes: "AB\0C" is hex, while
// "AB\0", "\0ABC" and "\0\0" are bodies. Only the empty text is kNone.
INSTANTIATE_TEST_SUITE_P(
    Forms, ClassifyKeyText,
    ::testing::Values(
        Case{"Empty", "empty", "", keytext::kNone},
        Case{"Pem", "whole PEM certificate", kPem, keytext::kPemCertificate},
        Case{"PemAndLineBreak", "PEM followed by a line break", kPem + "\n",
             keytext::kCertificateBody},
        Case{"PemAndBlank", "PEM followed by a blank", kPem + " ", keytext::kCertificateBody},
        Case{"PemCrlf", "PEM with CRLF lines",
             "-----BEGIN CERTIFICATE-----\r\nQUJD\r\n-----END CERTIFICATE-----",
             keytext::kPemCertificate},
        Case{"EndMarkerTwice", "END marker twice, text ends with the second",
             kPem + "\n-----END CERTIFICATE-----", keytext::kCertificateBody},
        Case{"EndWithoutBegin", "END marker without BEGIN", "QUJD\n-----END CERTIFICATE-----",
             keytext::kCertificateBody},
        Case{"HexUpper", "even hex, upper case", "30818902818100C0FFEE", keytext::kHexDerKey},
        Case{"HexLower", "even hex, lower case", "30818902818100c0ffee", keytext::kHexDerKey},
        Case{"HexMixed", "even hex, mixed case", "aBcD", keytext::kHexDerKey},
        Case{"HexOdd", "odd hex", "30818", keytext::kCertificateBody},
        Case{"HexWithBlank", "hex with a blank", "3081 902", keytext::kCertificateBody},
        Case{"HexThenLineBreak", "even length, hex then a line break", "30818\n",
             keytext::kCertificateBody},
        Case{"DigitsOnly", "digits only", "0123456789", keytext::kHexDerKey},
        Case{"NoHexDigit", "no hex digit at all", "MIIB", keytext::kCertificateBody},
        Case{"OneBlank", "a single blank", " ", keytext::kCertificateBody},
        Case{"NonAscii", "non-ASCII bytes", "\xc3\xa9\xc3\xa9", keytext::kCertificateBody},
        Case{"FullWidthDigits", "full-width digits", "\xef\xbc\x90\xef\xbc\x91",
             keytext::kCertificateBody},
        // A text is read up to its first zero byte; the length counts every byte.
        Case{"HexThenZero", "even length, hex up to a zero byte", std::string("AB\0C", 4),
             keytext::kHexDerKey},
        Case{"HexThenZeroOdd", "odd length, hex up to a zero byte", std::string("AB\0", 3),
             keytext::kCertificateBody},
        Case{"ZeroFirst", "a zero byte first", std::string("\0ABC", 4), keytext::kCertificateBody},
        Case{"ZeroOnly", "two zero bytes", std::string("\0\0", 2), keytext::kCertificateBody}),
    [](const ::testing::TestParamInfo<Case>& caseInfo) {
      // googletest accepts only letters, digits and underscores here and needs every name to be
      // distinct, so name, not what, is used.
      return std::string(caseInfo.param.name);
    });

// The control's own check runs no page pattern: hex texts far longer than
// the matcher evaluates come apart as above.
TEST(ClassifyWithoutMatcher, NeedsNoPatternMatcher) {
  // 602 even hex characters, far over the 256 UTF-16 units the matcher accepts as text.
  const std::string longHex = std::string(600, 'a') + "0F";
  {
    NSAutoreleasePool pool;
    NSPredicate* p = NSPredicate::predicateWithFormat(
        "SELF MATCHES %@", NSString::stringWithUTF8String("^[A-Fa-f0-9][A-Fa-f0-9]*$"));
    // The matcher refuses this text, so a MATCHES check could not classify it.
    EXPECT_THROW(p->evaluateWithObject(NSString::stringWithUTF8String(longHex.c_str())),
                 NSException);
  }
  // The refused evaluation above counted a text-too-long stop; resetting lets the loop below see
  // only what classifyKeyText itself does.
  PredicateResetStopsForTesting();
  EXPECT_EQ(keytext::kHexDerKey, classifyKeyText("30818902818100C0FFEE"));
  EXPECT_EQ(keytext::kHexDerKey, classifyKeyText(longHex));
  // Adding "F" gives 603 characters, an odd length, so the text is a body.
  EXPECT_EQ(keytext::kCertificateBody, classifyKeyText(longHex + "F"));
  // Adding "G0" gives an even 604 characters, but G is not hex.
  EXPECT_EQ(keytext::kCertificateBody, classifyKeyText(longHex + "G0"));
  EXPECT_EQ(keytext::kHexDerKey, classifyKeyText("aBcD"));
  EXPECT_EQ(keytext::kCertificateBody, classifyKeyText("30818"));
  EXPECT_EQ(keytext::kCertificateBody, classifyKeyText("MIIB"));
  // All counts stay zero, so none of the calls above ran a MATCHES evaluation.
  for (PredicateStop reason :
       {PredicateStop::kWorkLimit, PredicateStop::kStackLimit, PredicateStop::kCostRule,
        PredicateStop::kPatternTooLong, PredicateStop::kTextTooLong})
    EXPECT_EQ(0, PredicateStopsForTesting(reason));
}

// A body becomes PEM text with a CRLF after the BEGIN marker and the END
// marker straight after the body's last byte.
TEST(PemFromCertificateBody, WrapsTheBodyUnchanged) {
  // The body's own LF breaks are kept as they are; only the break after BEGIN is CRLF.
  EXPECT_EQ(pemFromCertificateBody("QUJD\nREVG\n"),
            "-----BEGIN CERTIFICATE-----\r\nQUJD\nREVG\n-----END CERTIFICATE-----");
  // No break is inserted before END, so it follows "QUJD" directly.
  EXPECT_EQ(pemFromCertificateBody("QUJD"),
            "-----BEGIN CERTIFICATE-----\r\nQUJD-----END CERTIFICATE-----");
}

}  // namespace
