#include "kit/keyboard/onscreen_keyboard_rules.h"

#include <gtest/gtest.h>

namespace oklavo {
namespace {

using Kind = KeyboardType::Kind;

TEST(OnscreenKeyboardRulesTest, ModeByKeyboardType) {
  EXPECT_EQ(keyboardModeFor(std::nullopt), QStringLiteral("default"));
  EXPECT_EQ(keyboardModeFor(KeyboardType{Kind::Number, true}), QStringLiteral("decimal"));
  EXPECT_EQ(keyboardModeFor(KeyboardType{Kind::Number, false}), QStringLiteral("numeric"));
  EXPECT_EQ(keyboardModeFor(KeyboardType{Kind::Phone}), QStringLiteral("numeric"));
  EXPECT_EQ(keyboardModeFor(KeyboardType{Kind::EmailAddress}), QStringLiteral("email"));
  for (Kind other : {Kind::Text, Kind::Multiline, Kind::Url, Kind::VisiblePassword, Kind::None})
    EXPECT_EQ(keyboardModeFor(KeyboardType{other}), QStringLiteral("default"));
  // Every chosen mode exists in the layout.
  const auto modes = TurkishDesktopKeyboardLayout().modes();
  for (Kind kind : {Kind::Text, Kind::Number, Kind::Phone, Kind::EmailAddress})
    for (bool decimal : {false, true}) EXPECT_TRUE(modes.count(keyboardModeFor(KeyboardType{kind, decimal})));
}

TEST(OnscreenKeyboardRulesTest, WhenTheKeyboardIsUsed) {
  const std::optional<KeyboardType> text = KeyboardType{Kind::Text};
  EXPECT_TRUE(onscreenKeyboardEnabledOf(true, false, text, std::nullopt));
  EXPECT_TRUE(onscreenKeyboardEnabledOf(true, false, std::nullopt, true));
  EXPECT_FALSE(onscreenKeyboardEnabledOf(false, false, text, std::nullopt));
  EXPECT_FALSE(onscreenKeyboardEnabledOf(true, true, text, std::nullopt));
  EXPECT_FALSE(onscreenKeyboardEnabledOf(true, false, KeyboardType{Kind::None}, std::nullopt));
  EXPECT_FALSE(onscreenKeyboardEnabledOf(true, false, text, false));
}

TEST(OnscreenKeyboardRulesTest, PlacementAndWidth) {
  EXPECT_EQ(keyboardAlignmentFor(400, 800), KeyboardAlignment::BottomCenter);  // exactly half
  EXPECT_EQ(keyboardAlignmentFor(401, 800), KeyboardAlignment::TopCenter);
  EXPECT_EQ(keyboardAlignmentFor(10, 800), KeyboardAlignment::BottomCenter);
  EXPECT_DOUBLE_EQ(onscreenKeyboardWidthFor(1000), 500);
  EXPECT_DOUBLE_EQ(onscreenKeyboardWidthFor(1920), 600);
  // A phone's keyboard takes the screen's whole width.
  EXPECT_DOUBLE_EQ(onscreenKeyboardWidthFor(400), 400);
  EXPECT_DOUBLE_EQ(onscreenKeyboardWidthFor(600), 600);
  EXPECT_DOUBLE_EQ(onscreenKeyboardWidthFor(601), 300.5);
}

// In a dialog the keyboard leaves the dialog's header in view where the
// field stays uncovered below, or its body scrolls it up there; otherwise
// the field's centre decides.
TEST(OnscreenKeyboardRulesTest, PlacementInADialogKeepsItsHeader) {
  struct Case {
    double centre, bottom, dialogTop, keyboard;
    bool scrolls;
    KeyboardAlignment expected;
  };
  const std::vector<Case> cases{
      {450, 470, 150, 300, false, KeyboardAlignment::BottomCenter},  // header under a top keyboard; field clear below
      {450, 470, 350, 300, false, KeyboardAlignment::TopCenter},     // the header is below the top keyboard
      {600, 620, 150, 300, false, KeyboardAlignment::TopCenter},     // a bottom keyboard would cover the field
      {600, 620, 150, 300, true, KeyboardAlignment::BottomCenter},   // ... but the body scrolls it up above one
      {600, 620, 350, 300, true, KeyboardAlignment::TopCenter},      // the header is below the top keyboard
      {300, 320, 150, 300, false, KeyboardAlignment::BottomCenter},  // upper half: bottom as ever
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyboardAlignmentInDialog(c.centre, c.bottom, c.dialogTop, c.keyboard, 800, c.scrolls), c.expected)
        << c.centre << " " << c.dialogTop << " " << c.scrolls;
  }
}

// Keys are never lower than 44 px: on a 400 x 800 phone the text keyboard's
// five rows are 44 px each; a wide keyboard keeps its 2.5 : 1 keys; never more
// than half the screen.
TEST(OnscreenKeyboardRulesTest, HeightKeepsKeysFingerHigh) {
  struct Case {
    double width;
    int rows;
    double screenHeight;
    double height;
  };
  const Case cases[] = {
      {400, 5, 800, 5 * 44 + 6 * 4 + 36},   // phone, text
      {400, 4, 800, 4 * 44 + 5 * 4 + 36},   // phone, numeric pad
      {1000, 5, 2000, 400 + 36},            // the layout's own ratio
      {400, 5, 300, 150},                   // a very low screen: half of it
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(onscreenKeyboardHeightFor(c.width, c.rows, c.screenHeight), c.height) << c.width << " " << c.rows;
    const double keys = onscreenKeyboardHeightFor(c.width, c.rows, c.screenHeight) - kKeyboardStrip;
    if (c.screenHeight >= 800) {
      EXPECT_GE((keys - (c.rows + 1) * kKeyboardGap) / c.rows, 40.0);
    }
  }
  EXPECT_FALSE(outsideTapCloses(true, false, 5000));
  EXPECT_FALSE(outsideTapCloses(false, true, 5000));
  EXPECT_FALSE(outsideTapCloses(false, false, 349));
  EXPECT_TRUE(outsideTapCloses(false, false, 350));
}

TEST(OnscreenKeyboardRulesTest, EnterSubmitsOnlyFocusedSingleLineFields) {
  const auto modes = TurkishDesktopKeyboardLayout().modes();
  const KeyboardKey& enter = modes.at(QStringLiteral("default"))[2][13];
  const KeyboardKey& backspace = modes.at(QStringLiteral("default"))[0][13];
  const KeyboardKey& a = modes.at(QStringLiteral("default"))[2][1];
  EXPECT_TRUE(keyboardEnterSubmits(enter, true, 1));
  EXPECT_FALSE(keyboardEnterSubmits(enter, false, 1));
  EXPECT_FALSE(keyboardEnterSubmits(enter, true, 3));
  EXPECT_FALSE(keyboardEnterSubmits(enter, true, std::nullopt));
  EXPECT_FALSE(keyboardEnterSubmits(backspace, true, 1));
  EXPECT_FALSE(keyboardEnterSubmits(a, true, 1));
}

}  // namespace
}  // namespace oklavo
