// A second evaluation of a page pattern, with nothing of the control's
// matcher: ICU's own regular expressions, no work or stack limit, the whole
// text against the pattern as MATCHES takes it.
#pragma once

#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <memory>
#include <string>

namespace icuoracle {

enum class Answer { kMatch, kNoMatch, kInvalid };

inline std::u16string units(const std::string& utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(&out[0]), static_cast<int32_t>(out.size()), &length,
                utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
  return out;
}

inline Answer matches(const std::string& pattern, const std::string& text) {
  const std::u16string p = units(pattern);
  const std::u16string t = units(text);
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  std::unique_ptr<URegularExpression, void (*)(URegularExpression*)> re(
      uregex_open(reinterpret_cast<const UChar*>(p.data()), static_cast<int32_t>(p.size()), 0,
                  &where, &status),
      uregex_close);
  if (U_FAILURE(status)) return Answer::kInvalid;
  uregex_setText(re.get(), reinterpret_cast<const UChar*>(t.data()), static_cast<int32_t>(t.size()),
                 &status);
  const UBool matched = uregex_matches(re.get(), 0, &status);
  if (U_FAILURE(status)) return Answer::kInvalid;
  return matched ? Answer::kMatch : Answer::kNoMatch;
}

}  // namespace icuoracle
