#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/utils/app_directories.h"
#include "core/utils/hydrated_cubit.h"
#include "core/utils/persisted_state_store.h"

namespace oklavo {
namespace {

TEST(AppDirectories, PersistedStateFolderLivesInTheSupportFolder) {
  const QString support = AppDirectories::applicationSupport();
  EXPECT_EQ(support, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  EXPECT_TRUE(QFileInfo(support).isDir());
  EXPECT_EQ(AppDirectories::persistedStateFolder(),
            support + QStringLiteral("/oklavo_hydrated_storage"));
  EXPECT_FALSE(AppDirectories::persistedStateFolder().contains(QLatin1Char('\\')));
  EXPECT_FALSE(AppDirectories::temporary().isEmpty());
  EXPECT_FALSE(AppDirectories::documents().isEmpty());
}

class PersistedStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString folder() const { return dir_.filePath(QStringLiteral("support/oklavo_hydrated_storage")); }
  std::shared_ptr<PersistedStateStore> open() {
    return std::make_shared<PersistedStateStore>(
        folder(), [this](const QString& message) { reports_.append(message); });
  }

  QTemporaryDir dir_;
  QStringList reports_;
};

TEST_F(PersistedStateTest, OpeningCreatesTheFolderWithItsParentsAndEntriesPersist) {
  ASSERT_FALSE(QFileInfo::exists(folder()));
  {
    auto store = open();
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_TRUE(store->write(QStringLiteral("A"), Json{{"x", 1}}));
    EXPECT_TRUE(store->write(QStringLiteral("B"), Json{{"y", "ğ"}}));
    EXPECT_TRUE(store->write(QStringLiteral("C"), Json(3)));
    EXPECT_TRUE(store->remove(QStringLiteral("C")));
    EXPECT_TRUE(store->remove(QStringLiteral("never")));
  }
  auto store = open();
  EXPECT_EQ(store->read(QStringLiteral("A")), (Json{{"x", 1}}));
  EXPECT_EQ(store->read(QStringLiteral("B")), (Json{{"y", "ğ"}}));
  EXPECT_FALSE(store->read(QStringLiteral("C")));
  EXPECT_TRUE(store->clear());
  EXPECT_FALSE(open()->read(QStringLiteral("A")));
  EXPECT_TRUE(reports_.isEmpty());
}

TEST_F(PersistedStateTest, DamagedFileIsReportedAndTheStoreStartsEmpty) {
  { open()->write(QStringLiteral("A"), Json{{"x", 1}}); }
  {
    QFile file(open()->filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"A":{"x")");
  }
  auto store = open();
  EXPECT_FALSE(store->read(QStringLiteral("A")));
  EXPECT_EQ(reports_.size(), 1);
  EXPECT_TRUE(QFile::exists(store->filePath() + QStringLiteral(".corrupt")));
}

TEST_F(PersistedStateTest, UnencodableValueIsRefusedAndTheOldEntryStays) {
  auto store = open();
  ASSERT_TRUE(store->write(QStringLiteral("A"), Json{{"x", 1}}));
  EXPECT_FALSE(store->write(QStringLiteral("A"), Json{{"x", std::string("\xff")}}));
  EXPECT_EQ(store->read(QStringLiteral("A")), (Json{{"x", 1}}));
  EXPECT_EQ(open()->read(QStringLiteral("A")), (Json{{"x", 1}}));
}

// A holder like the app's theme holder: one mode out of a fixed set.
struct ModeState {
  QString mode;
  bool operator==(const ModeState&) const = default;
};

std::optional<ModeState> modeFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find("mode");
  if (it == json.end() || it->is_null()) return ModeState{QStringLiteral("system")};
  const std::string mode = it->get<std::string>();  // throws for a non-text value
  if (mode != "system" && mode != "light" && mode != "dark") return std::nullopt;
  return ModeState{QString::fromStdString(mode)};
}

std::optional<Json> modeToJson(const ModeState& state) {
  return Json{{"mode", state.mode.toStdString()}};
}

class ModeCubit : public HydratedCubit<ModeState> {
 public:
  explicit ModeCubit(std::shared_ptr<PersistedStateStore> store = PersistedStateStore::global())
      : HydratedCubit(QStringLiteral("ModeCubit"), ModeState{QStringLiteral("system")},
                      modeFromJson, modeToJson, std::move(store)) {}
  void set(const QString& mode) { emit(ModeState{mode}); }
};

TEST_F(PersistedStateTest, HydratedCubitRestoresReadableEntriesAndRewritesTheRest) {
  struct Case {
    const char* name;
    std::optional<Json> stored;
    QString expected;
  };
  const Case cases[] = {
      {"no entry", std::nullopt, QStringLiteral("system")},
      {"readable", Json{{"mode", "dark"}}, QStringLiteral("dark")},
      {"null mode", Json{{"mode", nullptr}}, QStringLiteral("system")},
      {"unknown mode", Json{{"mode", "purple"}}, QStringLiteral("system")},
      {"reader throws", Json{{"mode", 7}}, QStringLiteral("system")},
      {"not an object", Json::array({1}), QStringLiteral("system")},
  };
  auto store = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store->remove(QStringLiteral("ModeCubit"));
    if (c.stored) store->write(QStringLiteral("ModeCubit"), *c.stored);

    ModeCubit cubit(store);
    EXPECT_EQ(cubit.state().mode, c.expected);
    EXPECT_EQ(cubit.storageName(), QStringLiteral("ModeCubit"));
    // The state is written back at once, replacing what could not be read.
    EXPECT_EQ(open()->read(QStringLiteral("ModeCubit")),
              (Json{{"mode", c.expected.toStdString()}}));
  }
}

TEST_F(PersistedStateTest, HydratedCubitWritesEveryChangeAndTheNextOneRestoresIt) {
  PersistedStateStore::setGlobal(open());
  {
    ModeCubit cubit;  // the process-wide store
    cubit.set(QStringLiteral("light"));
    EXPECT_EQ(open()->read(QStringLiteral("ModeCubit")), (Json{{"mode", "light"}}));
    cubit.set(QStringLiteral("dark"));
  }
  PersistedStateStore::setGlobal(open());  // as after a restart
  ModeCubit restored;
  EXPECT_EQ(restored.state().mode, QStringLiteral("dark"));
  PersistedStateStore::setGlobal(nullptr);

  EXPECT_THROW(ModeCubit{}, std::logic_error);
}

TEST_F(PersistedStateTest, NothingIsWrittenWhenTheStateCannotBeEncoded) {
  auto store = open();
  store->write(QStringLiteral("ThrowingCubit"), Json{{"mode", "dark"}});
  struct ThrowingCubit : HydratedCubit<ModeState> {
    explicit ThrowingCubit(std::shared_ptr<PersistedStateStore> s)
        : HydratedCubit(
              QStringLiteral("ThrowingCubit"), ModeState{QStringLiteral("system")}, modeFromJson,
              [](const ModeState&) -> std::optional<Json> { throw std::runtime_error("no"); },
              std::move(s)) {}
    void set(const QString& mode) { emit(ModeState{mode}); }
  };
  ThrowingCubit cubit(store);
  cubit.set(QStringLiteral("light"));
  EXPECT_EQ(cubit.state().mode, QStringLiteral("light"));
  EXPECT_EQ(open()->read(QStringLiteral("ThrowingCubit")), (Json{{"mode", "dark"}}));
}

}  // namespace
}  // namespace oklavo
