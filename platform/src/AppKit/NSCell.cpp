/*
 * Holds a cell's value as one retained object and its settings as bits of _cFlags. Text set on the
 * cell becomes the value through the formatter when there is one. stringValue turns the value back
 * into text the same way, so a formatter set later changes only how the value is shown.
 */
#include "AppKit/NSCell.h"

namespace {
// Bits of the flag word this stand-in keeps.
constexpr uint32_t kTextCell = 0x01;
constexpr uint32_t kEnabled = 0x02;
constexpr uint32_t kEditable = 0x04;
constexpr uint32_t kBezeled = 0x08;
constexpr uint32_t kScrollable = 0x100;
constexpr uint32_t kAlignmentShift = 12;
// Alignment uses three bits from bit 12: setAlignment(2) stores 0x2000, and 9 keeps only its low
// bits, so it reads back as 1.
constexpr uint32_t kAlignmentMask = 0x7u << kAlignmentShift;

// Returns a new string for the caller to release; null gives an empty one.
NSString* copyOf(const NSString* s) { return s ? new NSString(s->units()) : new NSString(); }
}  // namespace

NSCell* NSCell::initTextCell(NSString* string) {
  // Replaces every flag, so a text cell starts neither editable nor bezeled.
  _cFlags = kTextCell | kEnabled | kScrollable;
  setStringValue(string);
  return this;
}

NSCell::~NSCell() {
  NSRelease(objectValue_);
  NSRelease(formatter_);
}

NSString* NSCell::stringValue() const {
  NSString* shown = nullptr;
  if (formatter_ && objectValue_) shown = formatter_->stringForObjectValue(objectValue_);
  if (!shown) shown = dynamic_cast<NSString*>(objectValue_);
  // A non-string value with no formatter text gives an empty string.
  return NSAutorelease(copyOf(shown));
}

void NSCell::setStringValue(NSString* string) {
  // The formatter turns the text into the object value; without one the text
  // is the value.
  // The cell keeps its own copy: the caller's string may be an editor's
  // mutable text.
  NSString* text = copyOf(string);
  NSObject* value = nullptr;
  if (formatter_) {
    NSObject* converted = nullptr;
    NSString* error = nullptr;
    if (formatter_->getObjectValue(&converted, text, &error)) value = NSRetain(converted);
  }
  // When the formatter refuses or there is none, the copy becomes the value, and its retain keeps
  // it alive past the release.
  if (!value) value = NSRetain(text);
  text->release();
  NSRelease(objectValue_);
  objectValue_ = value;
}

void NSCell::setFormatter(NSFormatter* formatter) {
  // Retaining first keeps a repeated set of the same formatter from freeing it.
  NSRetain(formatter);
  NSRelease(formatter_);
  formatter_ = formatter;
}

NSTextAlignment NSCell::alignment() const { return (_cFlags & kAlignmentMask) >> kAlignmentShift; }

void NSCell::setAlignment(NSTextAlignment alignment) {
  _cFlags = (_cFlags & ~kAlignmentMask) |
            ((static_cast<uint32_t>(alignment) << kAlignmentShift) & kAlignmentMask);
}

BOOL NSCell::isEditable() const { return (_cFlags & kEditable) ? YES : NO; }
void NSCell::setEditable(BOOL flag) {
  _cFlags = flag ? (_cFlags | kEditable) : (_cFlags & ~kEditable);
}
BOOL NSCell::isBezeled() const { return (_cFlags & kBezeled) ? YES : NO; }
void NSCell::setBezeled(BOOL flag) {
  _cFlags = flag ? (_cFlags | kBezeled) : (_cFlags & ~kBezeled);
}
