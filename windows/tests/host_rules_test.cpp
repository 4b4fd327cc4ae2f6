// Rules of the host program that need no window: UTF-8 entry arguments, the
// hand-over message, DPI scaling and the theme setting.
#include <gtest/gtest.h>

#include <windows.h>

#include "host/windows/entry_arguments.h"
#include "host/windows/system_theme.h"
#include "host/windows/text_conversion.h"
#include "host/windows/win32_window.h"

namespace oklavo::win {
namespace {

// Null, empty text and text that cannot be converted all give "", so a caller cannot tell them
// apart by the result.
TEST(WideToUtf8, ConvertsValidTextAndEmptiesEverythingElse) {
  struct Case {
    const wchar_t* input;
    std::string expected;
  };
  const wchar_t loneSurrogate[] = {0xD800, L'a', 0};
  const Case cases[] = {
      {nullptr, ""},
      {L"", ""},
      {L"a", "a"},
      {L"\u00fc", "\xc3\xbc"},
      {L"\u015e\u0131\u015fl\u0131 \u00dcr\u00fcn \u20ba", "\xc5\x9e\xc4\xb1\xc5\x9fl\xc4\xb1 \xc3\x9cr\xc3\xbcn \xe2\x82\xba"},
      {L"\U0001F600", "\xf0\x9f\x98\x80"},
      {loneSurrogate, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUtf8(c.input), c.expected) << (c.input ? WideToUtf8(c.input) : "null");
  }
}

TEST(EntryArguments, AreTheArgumentsAfterTheProgramNameAsUtf8) {
  struct Case {
    std::wstring commandLine;
    EntryArguments expected;
  };
  const wchar_t loneSurrogate[] = {0xDC00, 0};
  const Case cases[] = {
      {L"Oklavo.exe", {}},
      {L"\"C:\\Program Files\\Oklavo\\Oklavo.exe\"", {}},
      {L"Oklavo.exe a \u00fc", {"a", "\xc3\xbc"}},
      {L"Oklavo.exe \"iki kelime\" \"t\u0131rnak \\\"i\u00e7inde\\\"\"",
       {"iki kelime", "t\xc4\xb1rnak \"i\xc3\xa7inde\""}},
      {L"Oklavo.exe C:\\yol\\ \"C:\\son kla\u00f6r\\\\\" oklavo://sat\u0131\u015f?id=5",
       {"C:\\yol\\", "C:\\son kla\xc3\xb6r\\", "oklavo://sat\xc4\xb1\xc5\x9f?id=5"}},
      {L"Oklavo.exe a " + std::wstring(loneSurrogate) + L" b", {"a", "", "b"}},
      {L"Oklavo.exe \"\"", {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryArgumentsFromCommandLine(c.commandLine.c_str()), c.expected)
        << WideToUtf8(c.commandLine);
  }
  EXPECT_TRUE(EntryArgumentsFromCommandLine(nullptr).empty());
}

// The last case holds exactly kHandoverMaxArguments entries, so the limit itself is still allowed.
TEST(Handover, RoundTripsArgumentsIncludingEmptyAndTurkishOnes) {
  const EntryArguments cases[] = {
      {},
      {"oklavo://odeme?sonuc=basarili"},
      {"a", "", "\xc3\x9cr\xc3\xbcn \"t\xc4\xb1rnakl\xc4\xb1\""},
      EntryArguments(kHandoverMaxArguments, "x"),
  };
  for (const EntryArguments& arguments : cases) {
    const std::optional<std::string> body = EncodeHandover(arguments);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(DecodeHandover(*body), arguments);
  }
}

TEST(Handover, RefusesBodiesThatDoNotFollowTheFormat) {
  struct Case {
    const char* name;
    std::string body;
  };
  // Bodies with a NUL inside are built with an explicit length, since a plain literal would be cut
  // at the first NUL. Each argument ends with its own NUL, so kHandoverMaxArguments + 1 NULs are
  // that many empty arguments, one over the limit.
  const Case cases[] = {
      {"no terminating NUL", std::string("abc")},
      {"last argument unterminated", std::string("a\0b", 3)},
      {"not UTF-8", std::string("\xff\xfe\0", 3)},
      {"truncated UTF-8", std::string("\xc3\0", 2)},
      {"too many arguments", std::string(kHandoverMaxArguments + 1, '\0')},
      {"too large", std::string(kHandoverMaxBytes, 'a') + std::string(1, '\0')},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeHandover(c.body).has_value()) << c.name;

  // The encoder has to refuse a NUL inside an argument, because the decoder would read "a\0b" as
  // two arguments. In the last check the text alone fills kHandoverMaxBytes, and its terminator
  // takes it one byte over.
  EXPECT_FALSE(EncodeHandover({std::string("a\0b", 3)}).has_value());
  EXPECT_FALSE(EncodeHandover(EntryArguments(kHandoverMaxArguments + 1, "x")).has_value());
  EXPECT_FALSE(EncodeHandover({std::string(kHandoverMaxBytes, 'a')}).has_value());
}

TEST(ScaleForDpi, TruncatesTheScaledLengthTowardZero) {
  struct Case {
    unsigned dpi;
    int logical;
    int expected;
  };
  // Lengths scale by dpi / 96. The cases that tell truncating from rounding are 10 at 120 (12.5
  // gives 12), 10 at 168 (17.5 gives 17) and 10 at 72 (7.5 gives 7).
  const Case cases[] = {
      {96, 10, 10},    {96, 1280, 1280}, {144, 10, 15},   {144, 1280, 1920}, {144, 720, 1080},
      {120, 10, 12},   {120, 1280, 1600}, {120, 720, 900}, {168, 10, 17},     {168, 720, 1260},
      {72, 10, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleForDpi(c.logical, c.dpi), c.expected) << c.dpi << " " << c.logical;
  }
}

// Works on the real value under HKEY_CURRENT_USER. It is deleted before each test, so the first
// read finds none, and after it, so nothing set here reaches another test.
class AppsUseLightTheme : public ::testing::Test {
 protected:
  static constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  static constexpr wchar_t kValue[] = L"AppsUseLightTheme";
  void SetUp() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue); }
  void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue); }
  void SetDword(DWORD value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &value, sizeof(value)),
              ERROR_SUCCESS);
  }
};

TEST_F(AppsUseLightTheme, IsReadOnlyAsADword) {
  EXPECT_FALSE(ReadAppsUseLightTheme().has_value()) << "missing value";
  SetDword(0);
  EXPECT_EQ(ReadAppsUseLightTheme(), std::optional<DWORD>(0));
  SetDword(1);
  EXPECT_EQ(ReadAppsUseLightTheme(), std::optional<DWORD>(1));
  // With its terminator this text takes 4 bytes, the same as a DWORD, so the size cannot give it
  // away and only the value's type can.
  const wchar_t text[] = L"0";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_SZ, text, sizeof(text)), ERROR_SUCCESS);
  EXPECT_FALSE(ReadAppsUseLightTheme().has_value()) << "a text value is not a DWORD";
}

}  // namespace
}  // namespace oklavo::win
