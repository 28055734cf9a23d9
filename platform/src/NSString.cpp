/*
 * Holds UTF-16 text for NSString and NSMutableString and converts it to and from UTF-8, ASCII,
 * Latin-1 and Mac OS Roman bytes. Every buffer that held text is cleansed with OPENSSL_cleanse
 * before it is let go. Conversion temporaries are held alongside an NSWipeOnExit, the destructor
 * wipes both members, and every mutation goes through splice, which builds the new text in a
 * separate buffer and wipes the old one whole. UTF8String keeps a cached UTF-8 copy in utf8_.
 * Splice wipes that copy and marks it stale, so the next call rebuilds it.
 */
#include "Foundation/NSString.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Mac OS Roman bytes 0x80..0xFF as Unicode code points.
const char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by its size: 0xE9 takes the two-byte branch
// and gives C3 A9. Callers pass at most 0x10FFFF and no surrogate.
void appendUTF8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

template <typename Char>
void wipeWhole(std::basic_string<Char>& text) {
  // Growing to capacity makes the cleanse cover the whole allocation, including bytes left past
  // the old size by earlier, longer contents; the clear then keeps the buffer but reports it
  // empty.
  text.resize(text.capacity());  // never reallocates
  OPENSSL_cleanse(&text[0], text.size() * sizeof(Char));
  text.clear();
}

}  // namespace

void NSWipeString(std::u16string& text) { wipeWhole(text); }
void NSWipeString(std::string& text) { wipeWhole(text); }

bool NSConvertFromUTF8(const char* bytes, size_t length, std::u16string* out) {
  // Any earlier contents of out are wiped first; on a false return out keeps the units decoded
  // before the bad byte.
  NSWipeString(*out);
  out->reserve(length);  // a UTF-8 sequence of n bytes gives at most n units
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  while (i < length) {
    unsigned char b = p[i];
    char32_t cp;
    size_t extra;
    char32_t min;
    // The lead byte picks the sequence length, its payload bits and the smallest code point that
    // length may carry: E2 82 AC gives 0x2, then 0x82, then 0x20AC, which passes the 0x800
    // minimum.
    if (b < 0x80) {
      cp = b, extra = 0, min = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, extra = 1, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, extra = 2, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, extra = 3, min = 0x10000;
    } else {
      return false;
    }
    // With extra continuation bytes the sequence ends at index i + extra, which must still be
    // below length.
    if (i + extra >= length && extra > 0) return false;  // truncated sequence
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char c = p[i + k];
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects overlong forms such as C0 80 (0 is below 0x80), values past the Unicode range, and
    // encoded surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // Code points above the BMP become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose top
    // ten bits give 0xD83D and low ten bits 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(cp));
    }
    i += extra + 1;
  }
  return true;
}

std::string NSConvertToUTF8(const std::u16string& units) {
  std::string out;
  out.reserve(3 * units.size());  // at most 3 bytes per unit
  for (size_t i = 0; i < units.size(); ++i) {
    // A well-formed pair is joined back into one code point, 0xD83D 0xDE00 giving 0x1F600, and
    // both units are consumed; its four bytes stay within the reserved six.
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    appendUTF8(&out, cp);
  }
  return out;
}

// Returns nullptr for a null pointer or bytes that are not UTF-8; otherwise a new string the
// caller owns, read up to the first zero byte.
NSString* NSString::initWithUTF8String(const char* text) {
  if (!text) return nullptr;
  std::u16string units;
  NSWipeOnExit scrub(units);
  if (!NSConvertFromUTF8(text, std::strlen(text), &units)) return nullptr;
  return new NSString(std::move(units));
}

// The bytes are read as Mac OS Roman, not UTF-8, for exactly length bytes.
NSString* NSString::initWithCString(const char* bytes, NSUInteger length) {
  return initWithBytes(bytes, length, NSMacOSRomanStringEncoding);
}

// A null pointer is accepted only with length zero, giving an empty string. ASCII rejects any byte
// of 0x80 or above, Latin-1 maps each byte to the unit of equal value, Mac OS Roman looks bytes
// from 0x80 up in kMacRomanHigh, and any other encoding gives nullptr.
NSString* NSString::initWithBytes(const void* bytes, NSUInteger length, NSStringEncoding encoding) {
  if (!bytes && length) return nullptr;
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::u16string units;
  NSWipeOnExit scrub(units);
  units.reserve(length);  // one unit per byte at most
  switch (encoding) {
    case NSUTF8StringEncoding:
      if (!NSConvertFromUTF8(static_cast<const char*>(bytes), length, &units)) return nullptr;
      break;
    case NSASCIIStringEncoding:
      for (NSUInteger i = 0; i < length; ++i) {
        if (p[i] >= 0x80) return nullptr;
        units.push_back(p[i]);
      }
      break;
    case NSISOLatin1StringEncoding:
      for (NSUInteger i = 0; i < length; ++i) units.push_back(p[i]);
      break;
    case NSMacOSRomanStringEncoding:
      for (NSUInteger i = 0; i < length; ++i)
        units.push_back(p[i] < 0x80 ? char16_t(p[i]) : kMacRomanHigh[p[i] - 0x80]);
      break;
    default:
      return nullptr;
  }
  return new NSString(std::move(units));
}

// The string... forms pass their new object to NSAutorelease, while the init... forms return it to
// the caller.
NSString* NSString::string() { return NSAutorelease(new NSString()); }

NSString* NSString::stringWithUTF8String(const char* text) {
  return NSAutorelease(initWithUTF8String(text));
}

NSString* NSString::stringWithFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass, on a copy of the list, only measures: vsnprintf consumes a va_list, so the
  // second pass needs the untouched one. A negative result from a bad format leaves the buffer
  // empty.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string buffer(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  NSWipeOnExit scrubBuffer(buffer);
  // The size plus one lets vsnprintf write its terminating zero into the string's own trailing
  // null.
  if (n > 0) std::vsnprintf(&buffer[0], buffer.size() + 1, format, args);
  va_end(args);
  std::u16string units;
  NSWipeOnExit scrub(units);
  if (!NSConvertFromUTF8(buffer.data(), buffer.size(), &units)) {
    // Bytes that are not UTF-8 come through one unit per byte.
    NSWipeString(units);
    units.reserve(buffer.size());
    for (char c : buffer) units.push_back(static_cast<unsigned char>(c));
  }
  return NSAutorelease(new NSString(std::move(units)));
}

NSString::~NSString() {
  NSWipeString(units_);
  NSWipeString(utf8_);
}

// The returned pointer belongs to utf8_ and stays valid until the string is changed through splice
// or destroyed. Lone surrogates come out as U+FFFD.
const char* NSString::UTF8String() const {
  if (!utf8Valid_) {
    NSWipeString(utf8_);
    utf8_ = NSConvertToUTF8(units_);  // moved in: the result's buffer becomes utf8_'s
    utf8Valid_ = true;
  }
  return utf8_.c_str();
}

// For UTF-8 the count is the length of the cached conversion; every other encoding, including ones
// initWithBytes rejects, reports the number of UTF-16 units.
NSUInteger NSString::lengthOfBytesUsingEncoding(NSStringEncoding encoding) const {
  switch (encoding) {
    case NSUTF8StringEncoding:
      UTF8String();
      return utf8_.size();
    default:
      return units_.size();
  }
}

// Compares UTF-16 units exactly, with no normalization; a null other is never equal.
bool NSString::isEqualToString(const NSString* other) const {
  return other && units_ == other->units_;
}

// substr clamps the count, so an index past the end returns the whole text.
NSString* NSString::substringToIndex(NSUInteger index) const {
  return NSAutorelease(new NSString(units_.substr(0, index)));
}

// An index past the end gives an empty string instead of the out_of_range that substr would throw.
NSString* NSString::substringFromIndex(NSUInteger index) const {
  return NSAutorelease(new NSString(index <= units_.size() ? units_.substr(index) : u""));
}

// A location at the end gives an empty string, and the length is clamped to the units left, so {2,
// 100} on "abcd" gives "cd".
NSString* NSString::substringWithRange(NSRange range) const {
  if (range.location > units_.size()) return NSAutorelease(new NSString());
  return NSAutorelease(new NSString(units_.substr(range.location, range.length)));
}

NSMutableString* NSMutableString::string() { return NSAutorelease(new NSMutableString()); }

namespace {
// The text of a nil string. Named, so that `other ? other->units() : kNoUnits`
// refers to the other string's units instead of making an unwiped copy.
const std::u16string kNoUnits;
}  // namespace

// Clamps first: on "abcd", location 10 becomes 4 and the length 0, so the call appends, while
// splice(1, 2, u"X") gives "a" + "X" + "d". The result is assembled in fresh before units_ is
// touched. That lets with be units_ itself, as when a string appends itself. It also lets the old
// buffer be wiped whole, where growing it in place could reallocate and free it unwiped.
void NSMutableString::splice(NSUInteger location, NSUInteger length, const std::u16string& with) {
  const std::u16string& old = units_;
  location = std::min<NSUInteger>(location, old.size());
  length = std::min<NSUInteger>(length, old.size() - location);
  std::u16string fresh;
  fresh.reserve(old.size() - length + with.size());
  fresh.append(old, 0, location).append(with).append(old, location + length, std::u16string::npos);
  NSWipeString(units_);
  units_.swap(fresh);  // fresh leaves with the cleared buffer
  // The cached UTF-8 no longer matches, so it is wiped and the next UTF8String rebuilds it.
  NSWipeString(utf8_);
  utf8Valid_ = false;
}

void NSMutableString::setString(const NSString* other) {
  splice(0, units_.size(), other ? other->units() : kNoUnits);
}

void NSMutableString::appendString(const NSString* other) {
  if (other) splice(units_.size(), 0, other->units());
}

void NSMutableString::insertString(const NSString* other, NSUInteger index) {
  // Unlike the range methods, an index past the end is ignored rather than clamped, and a null
  // string changes nothing.
  if (!other || index > units_.size()) return;
  splice(index, 0, other->units());
}

// A location past the end changes nothing; a length reaching past the end is cut at the end by
// splice.
void NSMutableString::deleteCharactersInRange(NSRange range) {
  if (range.location > units_.size()) return;
  splice(range.location, range.length, kNoUnits);
}

void NSMutableString::replaceCharactersInRange(NSRange range, const NSString* other) {
  if (range.location > units_.size()) return;
  splice(range.location, range.length, other ? other->units() : kNoUnits);
}
