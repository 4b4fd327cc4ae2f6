/*
 * Decides whether the on-screen keyboard serves a field, which layout it opens, where it sits, how
 * wide it is and whether its enter key submits. The functions keep no state and do not call one
 * another, so their results depend on the arguments alone.
 */
#include "app/keyboard/onscreen_keyboard_rules.h"

#include <algorithm>

namespace oklavo {

QString keyboardModeFor(const std::optional<KeyboardType>& type) {
  if (!type) return KeyboardModes::defaultMode;
  switch (type->kind) {
    case KeyboardType::Kind::Number:
      return type->decimal ? KeyboardModes::decimal : KeyboardModes::numeric;
    case KeyboardType::Kind::Phone:
      return KeyboardModes::numeric;
    case KeyboardType::Kind::EmailAddress:
      return KeyboardModes::email;
    default:
      return KeyboardModes::defaultMode;
  }
}

bool onscreenKeyboardEnabledOf(bool useOnscreenKeyboard, bool readOnly, const std::optional<KeyboardType>& type,
                               std::optional<bool> enabled) {
  // The setting, a read-only field and the None type each outrank enabled = true; a missing
  // enabled means yes.
  if (!useOnscreenKeyboard || readOnly) return false;
  if (type && type->kind == KeyboardType::Kind::None) return false;
  return enabled.value_or(true);
}

KeyboardAlignment keyboardAlignmentFor(double fieldCentreY, double screenHeight) {
  // The keyboard goes to the half away from the field: at height 1000 a centre of 700 gives the
  // top, and exactly 500 the bottom.
  return fieldCentreY > screenHeight / 2 ? KeyboardAlignment::TopCenter : KeyboardAlignment::BottomCenter;
}

// A width of 1000 gives 500; from 1200 upwards it stays at 600.
double onscreenKeyboardWidthFor(double screenWidth) { return std::min(screenWidth / 2, 600.0); }

bool keyboardEnterSubmits(const KeyboardKey& key, bool fieldHasPrimaryFocus, std::optional<int> maxLines) {
  // A missing maxLines is not equal to 1, so enter does not submit there.
  return fieldHasPrimaryFocus && key.isAction() && key.action == KeyboardActions::enter && maxLines == 1;
}

}  // namespace oklavo
