/*
 * Tests the look of the application from its fonts to the object that reports the current theme.
 * The font test adds the shipped faces and then asks the kernel how much of their data is still
 * mapped. The theme tests compare colours, text styles and scrollbar values of LightTheme and
 * DarkTheme with fixed expectations, with colours going through argb() as text. The last test
 * drives two ThemeObjects from one AppThemeCubit, which starts from a mode written to its store.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QResource>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "kit/cubit/app_theme_cubit.h"
#include "kit/theme/app_scroll_behavior.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/brand_fonts.h"
#include "kit/theme/theme_object.h"

namespace oklavo {
namespace {

// Gives "#AARRGGBB" in capitals, so alpha is compared along with the colour and a failed check
// prints readable hex. QColor(0x4C, 0x13, 0xD8) becomes "#FF4C13D8".
QString argb(const QColor& c) { return c.name(QColor::HexArgb).toUpper(); }

// Of the whole pages of [data, data + size), how many this process has
// mapped in (/proc/self/pagemap); {pages, mapped}.
std::pair<qint64, qint64> mappedPagesOf(const uchar* data, qint64 size) {
  QFile pagemap(QStringLiteral("/proc/self/pagemap"));
  // Any failure to open or read gives {0, 0}. If that happens for all files, the caller's total
  // stays 0 and its check for more than 300 pages fails, rather than the test passing on nothing
  // measured.
  if (!pagemap.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {0, 0};
  constexpr quintptr kPage = 4096;
  // The start is rounded up and the end down, which leaves out pages shared with neighbouring
  // data. For data at 0x1800 and size 0x3000, first is 2 and last is 4, so pages 2 and 3 are
  // counted.
  const quintptr first = (reinterpret_cast<quintptr>(data) + kPage - 1) / kPage;
  const quintptr last = (reinterpret_cast<quintptr>(data) + quintptr(size)) / kPage;
  qint64 mapped = 0;
  for (quintptr page = first; page < last; ++page) {
    quint64 entry = 0;
    // The pagemap holds one 64-bit entry per virtual page, in page order, so the entry of page 2
    // starts at byte 16.
    if (!pagemap.seek(qint64(page * sizeof entry)) || pagemap.read(reinterpret_cast<char*>(&entry), sizeof entry) != sizeof entry) {
      return {0, 0};
    }
    // Bit 63 is the flag for a page present in memory; the shift drops all the other bits.
    if (entry >> 63) ++mapped;
  }
  // A range lying inside one page gives last below first: data at 0x1100 with size 0x100 gives
  // first 2 and last 1. The unsigned difference would wrap to a huge number, so it becomes 0.
  return {qint64(last > first ? last - first : 0), mapped};
}

// Adding the shipped faces reads most of their files, which the library holds;
// what is read again afterwards is only what is drawn, so the pages go back
// once the faces are added (they come back from the file when read).
TEST(BrandFonts, TheShippedFilesPagesGoBackOnceTheirFacesAreAdded) {
  std::vector<std::pair<const uchar*, qint64>> files;
  const QDir folder(QStringLiteral(":/assets/fonts"));
  for (const QString& name : folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
    const QResource file(folder.filePath(name));
    // The receipt preview's face is added with that screen.
    if (!name.startsWith(QStringLiteral("DejaVuSansMono")) && file.compressionAlgorithm() == QResource::NoCompression) {
      files.emplace_back(file.data(), file.size());
    }
  }
  ASSERT_TRUE(BrandFonts::load().contains(QStringLiteral("DM Sans")));
  qint64 pages = 0;
  qint64 mapped = 0;
  for (const auto& [data, size] : files) {
    const auto [filePages, fileMapped] = mappedPagesOf(data, size);
    pages += filePages;
    mapped += fileMapped;
  }
  ASSERT_GT(pages, 300) << "the shipped faces are kept in place in the library";
  // Before, about 70 % stayed mapped for the process's life.
  EXPECT_LT(mapped * 4, pages) << mapped << " of " << pages << " pages still mapped";
}

TEST(AppTheme, ColourRolesOfBothThemes) {
  const AppColorScheme& l = LightTheme::appTheme().colorScheme;
  const AppColorScheme& d = DarkTheme::appTheme().colorScheme;
  // Light and dark sit in one row because some roles trade colours between the themes.
  // surfaceContainerHigh is E7E2F3 in light and F4F4F4 in dark, surfaceContainerHighest the
  // reverse, so mixing up the two roles or the two themes is caught.
  struct Case {
    const char* role;
    QColor light, dark;
    const char* wantLight;
    const char* wantDark;
  };
  const std::vector<Case> cases{
      {"primary", l.primary, d.primary, "#FF4C13D8", "#FF724BF0"},
      {"primaryContainer", l.primaryContainer, d.primaryContainer, "#FF6E6FD4", "#FF4C13D8"},
      {"secondary", l.secondary, d.secondary, "#FF6555CD", "#FF6E6FD4"},
      {"onSecondaryContainer", l.onSecondaryContainer, d.onSecondaryContainer, "#FF5A3DC6", "#FF9B8BEA"},
      {"onSecondaryFixed", l.onSecondaryFixed, d.onSecondaryFixed, "#FF5A3DC6", "#FFFFFFFF"},
      {"tertiary", l.tertiary, d.tertiary, "#FF5AF262", "#FF5AF262"},
      {"tertiaryContainer", l.tertiaryContainer, d.tertiaryContainer, "#FFFFB900", "#FFFFB900"},
      {"error", l.error, d.error, "#FFFF0004", "#FFFF0004"},
      {"errorContainer", l.errorContainer, d.errorContainer, "#FFFFD9E4", "#FFD4145A"},
      {"surface", l.surface, d.surface, "#FFF4F4F4", "#FF6C7278"},
      {"onSurface", l.onSurface, d.onSurface, "#FF6C7278", "#FFFFFFFF"},
      {"surfaceBright", l.surfaceBright, d.surfaceBright, "#FFF1F1F1", "#FFF4F4F4"},
      {"surfaceContainerLowest", l.surfaceContainerLowest, d.surfaceContainerLowest, "#FFFFFFFF", "#FF000000"},
      {"surfaceContainerHigh", l.surfaceContainerHigh, d.surfaceContainerHigh, "#FFE7E2F3", "#FFF4F4F4"},
      {"surfaceContainerHighest", l.surfaceContainerHighest, d.surfaceContainerHighest, "#FFF4F4F4", "#FFE7E2F3"},
      {"outline", l.outline, d.outline, "#FF6C7278", "#FFF4F4F4"},
      {"inversePrimary", l.inversePrimary, d.inversePrimary, "#FF6E6FD4", "#FF4C13D8"},
      {"surfaceTint", l.surfaceTint, d.surfaceTint, "#FF724BF0", "#FF6E6FD4"},
  };
  for (const Case& c : cases) {
    // The comparisons print only two hex texts, so the trace adds which role they belong to.
    SCOPED_TRACE(c.role);
    EXPECT_EQ(argb(c.light), QLatin1String(c.wantLight));
    EXPECT_EQ(argb(c.dark), QLatin1String(c.wantDark));
  }
  EXPECT_FALSE(l.dark);
  EXPECT_TRUE(d.dark);
}

TEST(AppTheme, SubThemes) {
  const AppThemeData& l = LightTheme::appTheme();
  const AppThemeData& d = DarkTheme::appTheme();
  EXPECT_EQ(argb(l.scaffoldBackground), QStringLiteral("#FFF4F4F4"));
  EXPECT_EQ(argb(d.scaffoldBackground), QStringLiteral("#FF6C7278"));
  EXPECT_EQ(argb(d.appBarTheme.actionIconColor), QStringLiteral("#FFE7E2F3"));
  EXPECT_EQ(argb(l.appBarTheme.actionIconColor), QStringLiteral("#FF6C7278"));
  EXPECT_DOUBLE_EQ(l.appBarTheme.toolbarHeight, 64);
  EXPECT_DOUBLE_EQ(l.appBarTheme.titleTextStyle.pixelSize, 24);  // headline small
  EXPECT_EQ(l.appBarTheme.titleTextStyle.weight, 600);
  EXPECT_TRUE(l.appBarTheme.titleTextStyle.family.isEmpty());  // not the DM Sans text theme
  // 0.3 of 255 is 76.5, so the alpha has to be rounded somewhere. Building the wanted colour with
  // withOpacity as well avoids writing that rounding into the test.
  EXPECT_EQ(argb(l.cardTheme.borderColor), argb(withOpacity(QColor(0xE7, 0xE2, 0xF3), 0.3)));
  EXPECT_EQ(argb(l.floatingActionButtonTheme.background), QStringLiteral("#FF6E6FD4"));
  EXPECT_EQ(argb(d.floatingActionButtonTheme.splashColor), argb(withOpacity(QColor(0x72, 0x4B, 0xF0), 0.16)));
  EXPECT_EQ(l.textTheme.bodyMedium.family, QStringLiteral("DM Sans"));
  EXPECT_DOUBLE_EQ(l.textTheme.bodyMedium.pixelSize, 14);
}

TEST(AppTheme, ScrollbarFollowsDraggedOverHoveredOverIdle) {
  // Thickness follows hovering alone, while opacity looks at dragging first. A light bar that is
  // dragged but not hovered is 8 thick at 0.7; hovering as well makes it 12 thick and leaves the
  // opacity at 0.7.
  struct Case {
    bool dark, dragged, hovered;
    double thickness;
    QColor base;
    double opacity;
  };
  const QColor grey(0x6C, 0x72, 0x78), white(255, 255, 255);
  const std::vector<Case> cases{
      {false, false, false, 8, grey, 0.3}, {false, false, true, 12, grey, 0.5},
      {false, true, false, 8, grey, 0.7},  {false, true, true, 12, grey, 0.7},
      {true, false, false, 8, white, 0.4}, {true, false, true, 12, white, 0.6},
      {true, true, true, 12, white, 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dark << c.dragged << c.hovered);
    const ScrollbarThemeData& bar = (c.dark ? DarkTheme::appTheme() : LightTheme::appTheme()).scrollbarTheme;
    EXPECT_DOUBLE_EQ(bar.thickness(c.hovered), c.thickness);
    EXPECT_EQ(argb(bar.thumbColor(c.dragged, c.hovered)), argb(withOpacity(c.base, c.opacity)));
  }
  EXPECT_EQ(argb(LightTheme::appTheme().scrollbarTheme.trackColor), argb(withOpacity(grey, 0.05)));
  EXPECT_EQ(argb(DarkTheme::appTheme().scrollbarTheme.trackBorderColor), argb(withOpacity(white, 0.2)));
}

TEST(AppScrollBehavior, TouchMouseStylusAndTrackpadScrollByDragging) {
  using T = QInputDevice::DeviceType;
  // The device type is passed as a plain int. An unknown device belongs to those that must not
  // scroll by dragging.
  for (T type : {T::TouchScreen, T::Mouse, T::Stylus, T::TouchPad}) EXPECT_TRUE(AppScrollBehavior::scrollsByDrag(int(type)));
  for (T type : {T::Airbrush, T::Puck, T::Keyboard, T::Unknown}) EXPECT_FALSE(AppScrollBehavior::scrollsByDrag(int(type)));
}

TEST(ThemeObject, ForcedLightWinsOverTheStoredModeAndTheHolderSwitchesOtherwise) {
  QTemporaryDir dir;
  auto store = std::make_shared<PersistedStateStore>(dir.filePath(QStringLiteral("s")));
  // Written before the cubit is built, so that the cubit starts from dark and not from its own
  // default.
  store->write(QStringLiteral("AppThemeCubit"), Json{{"themeMode", "dark"}});
  AppThemeCubit cubit(store);

  ThemeObject app(&cubit);  // the application's default: light forced
  // mode() reports what the cubit holds even when another mode is forced, while dark() and the
  // colours report what is shown. That is why "dark" and a light primary colour go together here.
  EXPECT_EQ(app.mode(), QStringLiteral("dark"));
  EXPECT_FALSE(app.dark());
  EXPECT_EQ(argb(app.primary()), QStringLiteral("#FF4C13D8"));

  // nullopt means that no mode is forced, so this object takes its look from the cubit.
  ThemeObject following(&cubit, std::nullopt);
  EXPECT_TRUE(following.dark());
  EXPECT_EQ(argb(following.primary()), QStringLiteral("#FF724BF0"));
  EXPECT_EQ(argb(following.scaffoldBackground()), QStringLiteral("#FF6C7278"));
  QSignalSpy changed(&following, &ThemeObject::themeChanged);
  QSignalSpy appChanged(&app, &ThemeObject::themeChanged);
  // One change of the cubit must give exactly one signal on the following object. The forced one
  // stays silent because its look is the same, although its mode() text now reads "light".
  cubit.emit(ThemeState{ThemeMode::light});
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(following.dark());
  EXPECT_EQ(argb(following.onSurface()), QStringLiteral("#FF6C7278"));
  EXPECT_EQ(appChanged.count(), 0);
  EXPECT_EQ(app.mode(), QStringLiteral("light"));

  // The cubit holds light by now, so a dark result can only come from the forced mode.
  following.setForcedMode(ThemeMode::dark);
  EXPECT_TRUE(following.dark());
  // The line height is a factor of the font size, not pixels: 20 px lines for 14 px text give
  // about 1.43.
  EXPECT_DOUBLE_EQ(following.lineHeight(QStringLiteral("bodyMedium")), 20.0 / 14.0);
}

}  // namespace
}  // namespace oklavo
