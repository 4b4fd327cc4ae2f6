#pragma once
// How text fields use the on-screen keyboard: which mode a field opens, when
// the keyboard is used at all, where it is placed and how wide it is.

#include <QString>
#include <QtGlobal>
#include <optional>

#include "kit/keyboard/keyboard_layout.h"

namespace oklavo {

struct KeyboardType {
  enum class Kind { Text, Multiline, Number, Phone, EmailAddress, Url, VisiblePassword, None };
  Kind kind = Kind::Text;
  // Number only: whether decimals are allowed.
  bool decimal = false;

  bool operator==(const KeyboardType&) const = default;
};

// Decimal number -> "decimal"; other number and phone -> "numeric";
// e-mail -> "email"; anything else, or none -> "default".
QString keyboardModeFor(const std::optional<KeyboardType>& type);

// Whether a field types through the on-screen keyboard: the field allows it
// (`useOnscreenKeyboard`; form fields always do), is not read-only, its
// keyboard type is not "none", and it is enabled or leaves that unset.
bool onscreenKeyboardEnabledOf(bool useOnscreenKeyboard, bool readOnly, const std::optional<KeyboardType>& type,
                               std::optional<bool> enabled);

enum class KeyboardAlignment { TopCenter, BottomCenter };

// The keyboard goes on the half of the screen the focused field does not
// occupy: top when the field's centre is below the middle, else bottom.
KeyboardAlignment keyboardAlignmentFor(double fieldCentreY, double screenHeight);
// The same for a field inside a dialog whose top edge (its header) lies at
// `dialogTop`: a keyboard on top that would cover that edge goes to the
// bottom instead when it leaves the field (down to `fieldBottom`) uncovered
// there, or when the field lies in a body that scrolls it up above a
// keyboard at the bottom (`scrollsAboveBottom`); a field that either side
// would cover keeps the rule above.
KeyboardAlignment keyboardAlignmentInDialog(double fieldCentreY, double fieldBottom, double dialogTop,
                                            double keyboardHeight, double screenHeight,
                                            bool scrollsAboveBottom = false);

// A screen of the phone class: its whole width; a wider one: the smaller of
// half the screen width and 600 logical pixels.
double onscreenKeyboardWidthFor(double screenWidth);

// The keyboard's height for its width, its number of key rows and the
// screen's height: the layout's aspect ratio, but never keys lower than
// `kMinimumKeyHeight` (fingers on a phone), and never more than half the
// screen. `gap` lies around and between the rows; `strip` is the bar above
// the keys that holds the keyboard's close key.
inline constexpr double kMinimumKeyHeight = 44;
inline constexpr double kKeyboardGap = 4;
inline constexpr double kKeyboardStrip = 36;
double onscreenKeyboardHeightFor(double keyboardWidth, int rows, double screenHeight);

// Whether a press at that moment closes the open keyboard: outside the
// keyboard and its field, and not within 350 ms of its opening (the tap
// that opened it still ending).
bool outsideTapCloses(bool insideKeyboard, bool insideField, qint64 msSinceOpened);

// The keyboard's Enter acts as a hardware Enter only on a focused
// single-line field (maximum lines exactly 1; none means unlimited).
bool keyboardEnterSubmits(const KeyboardKey& key, bool fieldHasPrimaryFocus, std::optional<int> maxLines);

}  // namespace oklavo
