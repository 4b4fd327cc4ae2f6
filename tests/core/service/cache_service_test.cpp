/*
 * Exercises CacheService over a real file in a temporary folder and over in-memory stores handed
 * in by a loader coroutine. The cases run from loading (reads before it, shared loads, failed
 * loads) through the JSON readers and writers to writes the store refuses. A gate timer in the
 * fixture can hold a load open, so that calls pile up behind it and show whether they share it.
 * Several cases reopen the same path with a fresh store or cache, because the first cache's own
 * answer would not prove that the file was written.
 */
#include "core/service/cache_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <limits>
#include <stdexcept>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

struct Item {
  int id = 0;
  bool operator==(const Item&) const = default;
};

// Throws when "id" is missing or is no number, as in {"id":"three"}; the readers under test have
// to turn that throw into an empty answer.
Item readItem(const Json& json) { return Item{json.at("id").get<int>()}; }

const std::function<Item(const Json&)> kReader = readItem;

class CacheServiceTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no case runs on an invalid folder.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString path() const { return dir_.filePath(QStringLiteral("settings.json")); }

  // A service whose store loads only once the gate fires.
  CacheService gatedService(std::shared_ptr<KeyValueStore> store) {
    // The loader captures the fixture for its counter and gate, so a load must not outlast the
    // test. The store is captured by value and shared with the caller, who can look into it while
    // the load is still held.
    return CacheService([this, store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
      // Counted before the first suspension, so a load shows up as soon as it starts, not when it
      // ends.
      ++loads_;
      co_await qCoro(&gate_, &QTimer::timeout);
      co_return store;
    });
  }

  QTemporaryDir dir_;
  // The fixture does not start it, so a gated load stays suspended until the case calls start().
  QTimer gate_;
  int loads_ = 0;
};

TEST_F(CacheServiceTest, ReadsAnswerNothingUntilInitEvenForValuesOnDisk) {
  {
    // The seed store has its own scope, so it is gone before the cache opens the same file.
    FileKeyValueStore seed(path());
    seed.setString(QStringLiteral("token"), QStringLiteral("abc"));
    seed.setInt(QStringLiteral("n"), 42);
    // An object is kept as plain JSON text under its key, which is why a string write can prepare
    // what getObject later parses.
    seed.setString(QStringLiteral("item"), QStringLiteral(R"({"id":7})"));
  }
  CacheService cache(path());
  // Constructing the cache does not load the file. Until init() the getters give an empty
  // optional, not a default such as 0.
  EXPECT_FALSE(cache.isInitialized());
  EXPECT_FALSE(cache.getString(QStringLiteral("token")));
  EXPECT_FALSE(cache.getInt(QStringLiteral("n")));
  EXPECT_FALSE(cache.getObject(QStringLiteral("item"), kReader));

  awaitTask(cache.init(), 5s);
  EXPECT_TRUE(cache.isInitialized());
  EXPECT_EQ(cache.getString(QStringLiteral("token")), QStringLiteral("abc"));
  EXPECT_EQ(cache.getInt(QStringLiteral("n")), 42);
  EXPECT_EQ(cache.getObject(QStringLiteral("item"), kReader), Item{7});
  EXPECT_FALSE(cache.getString(QStringLiteral("missing")));
  awaitTask(cache.init(), 5s);  // idempotent
}

TEST_F(CacheServiceTest, ConcurrentInitsShareOneLoadAndEarlyWritesWaitForIt) {
  auto store = std::make_shared<InMemoryKeyValueStore>();
  CacheService cache = gatedService(store);

  // A QCoro task runs from the moment it is called, not from when it is awaited, so this load is
  // already held at the gate when the next two calls arrive.
  QCoro::Task<void> first = cache.init();
  QCoro::Task<void> second = cache.init();
  QCoro::Task<bool> write = cache.cacheString(QStringLiteral("k"), QStringLiteral("v"));
  testing::drainEvents();
  EXPECT_EQ(loads_, 1);
  EXPECT_FALSE(cache.isInitialized());
  EXPECT_FALSE(store->contains(QStringLiteral("k")));  // the write is still waiting

  // Interval 0 fires on the next pass of the event loop, which lets the one load finish and
  // releases all three calls.
  gate_.start(0);
  awaitTask(std::move(first), 5s);
  awaitTask(std::move(second), 5s);
  EXPECT_TRUE(awaitTask(std::move(write), 5s));
  // An init() after the load has finished must not start another one; the count below is still 1.
  awaitTask(cache.init(), 5s);
  EXPECT_EQ(loads_, 1);
  EXPECT_EQ(store->getString(QStringLiteral("k")), QStringLiteral("v"));
  EXPECT_EQ(cache.getString(QStringLiteral("k")), QStringLiteral("v"));
}

TEST_F(CacheServiceTest, WriteBeforeAnyInitLoadsTheStoreItself) {
  CacheService cache(path());
  EXPECT_TRUE(awaitTask(cache.cacheInt(QStringLiteral("n"), -3), 5s));
  EXPECT_TRUE(cache.isInitialized());
  EXPECT_EQ(cache.getInt(QStringLiteral("n")), -3);
  // Read through a separate store, which shows that the value was in the file when the write's
  // task finished.
  EXPECT_EQ(FileKeyValueStore(path()).getInt(QStringLiteral("n")), -3);
}

TEST_F(CacheServiceTest, FailedLoadIsRememberedByEveryLaterCall) {
  int loads = 0;
  CacheService cache([&loads]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
    ++loads;
    throw std::runtime_error("disk gone");
    // Not reached, but the co_return makes this lambda a coroutine. Without it the throw would
    // leave the loader call itself instead of travelling in the returned task.
    co_return std::shared_ptr<KeyValueStore>{};
  });
  // Generic, because init() gives a Task<void> and the writers a Task<bool>. A task that ends
  // without throwing, or throws another message, counts as false.
  auto failsWithDiskGone = [](auto task) {
    try {
      awaitTask(std::move(task), 5s);
    } catch (const std::runtime_error& error) {
      return std::string(error.what()) == "disk gone";
    }
    return false;
  };
  EXPECT_TRUE(failsWithDiskGone(cache.init()));
  EXPECT_TRUE(failsWithDiskGone(cache.init()));
  EXPECT_TRUE(failsWithDiskGone(cache.cacheString(QStringLiteral("k"), QStringLiteral("v"))));
  EXPECT_TRUE(failsWithDiskGone(cache.cacheInt(QStringLiteral("k"), 1)));
  EXPECT_TRUE(failsWithDiskGone(cache.remove(QStringLiteral("k"))));
  // The JSON writers report the failed load as false, whereas init() and the plain writers above
  // rethrow it.
  EXPECT_FALSE(awaitTask(cache.cacheObject(QStringLiteral("k"), Json{{"id", 1}}), 5s));
  EXPECT_FALSE(awaitTask(cache.cacheObjectList(QStringLiteral("k"), {Json{{"id", 1}}}), 5s));
  EXPECT_FALSE(cache.getString(QStringLiteral("k")));
  // Seven calls needed the store and the loader ran once, so a failed load is not tried again.
  EXPECT_EQ(loads, 1);
}

TEST_F(CacheServiceTest, FailedLoadIsSharedByConcurrentWaiters) {
  CacheService cache([this]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
    ++loads_;
    co_await qCoro(&gate_, &QTimer::timeout);
    throw std::runtime_error("unreadable");
  });
  QCoro::Task<void> first = cache.init();
  QCoro::Task<void> second = cache.init();
  // Opened after both calls are waiting, so the single failure has two tasks to reach.
  gate_.start(0);
  EXPECT_THROW(awaitTask(std::move(first), 5s), std::runtime_error);
  EXPECT_THROW(awaitTask(std::move(second), 5s), std::runtime_error);
  EXPECT_EQ(loads_, 1);
}

// A folder where the settings file belongs does not stop the till: it is set
// aside, the cache starts empty and what is cached afterwards is kept.
TEST_F(CacheServiceTest, AFolderInPlaceOfTheSettingsFileIsSetAsideAndTheCacheWorks) {
  // Makes settings.json itself a folder, with a child in it. Finding the child under the .corrupt
  // name later shows that the folder was moved with its content, not deleted.
  ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral("/inner")));
  {
    CacheService cache(path());
    awaitTask(cache.init(), 5s);
    EXPECT_FALSE(cache.getString(QStringLiteral("k")));
    ASSERT_TRUE(awaitTask(cache.cacheString(QStringLiteral("k"), QStringLiteral("v")), 5s));
  }
  EXPECT_TRUE(QFileInfo(path() + QStringLiteral(".corrupt/inner")).isDir());
  CacheService again(path());
  awaitTask(again.init(), 5s);
  EXPECT_EQ(again.getString(QStringLiteral("k")), QStringLiteral("v"));
}

TEST_F(CacheServiceTest, GetObjectAnswersNothingForAnythingButAReadableObject) {
  CacheService cache(path());
  awaitTask(cache.init(), 5s);
  const std::function<Item(const Json&)> throwing = [](const Json&) -> Item {
    throw std::runtime_error("bad item");
  };
  struct Case {
    const char* stored;
    std::optional<Item> expected;
  };
  // The first case shows that keys the reader does not ask for do no harm. The text case is valid
  // JSON, so being parseable is not enough: the top level has to be an object.
  const Case cases[] = {
      {R"({"id":3,"extra":true})", Item{3}},
      {R"([{"id":3}])", std::nullopt},  // a list
      {"not json {", std::nullopt},
      {R"("text")", std::nullopt},
      {R"({"id":"three"})", std::nullopt},  // reader fails on the value
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // cacheString stores the text without checking it, so broken JSON can be put in front of
    // getObject.
    ASSERT_TRUE(awaitTask(cache.cacheString(QStringLiteral("k"), QString::fromUtf8(c.stored)), 5s));
    EXPECT_EQ(cache.getObject(QStringLiteral("k"), kReader), c.expected);
  }
  ASSERT_TRUE(awaitTask(cache.cacheObject(QStringLiteral("k"), Json{{"id", 1}}), 5s));
  // The stored text is a good object here, so the empty answer comes from the reader's exception,
  // which must not pass through getObject.
  EXPECT_FALSE(cache.getObject(QStringLiteral("k"), throwing));
  EXPECT_FALSE(cache.getObject(QStringLiteral("absent"), kReader));

  // An integer under the key is no JSON text either.
  ASSERT_TRUE(awaitTask(cache.cacheInt(QStringLiteral("k"), 5), 5s));
  // The integer has replaced the object under the same key, and getString does not turn 5 into
  // "5".
  EXPECT_FALSE(cache.getObject(QStringLiteral("k"), kReader));
  EXPECT_FALSE(cache.getString(QStringLiteral("k")));
}

TEST_F(CacheServiceTest, GetObjectListReadsAllElementsOrNothing) {
  CacheService cache(path());
  awaitTask(cache.init(), 5s);
  struct Case {
    const char* stored;
    std::optional<std::vector<Item>> expected;
  };
  // Ids 2 and 1 come back in stored order, not sorted. An empty list is a successful read and
  // gives an empty vector, which differs from nullopt.
  const Case cases[] = {
      {R"([{"id":2},{"id":1}])", std::vector<Item>{{2}, {1}}},
      {R"([])", std::vector<Item>{}},
      {R"([{"id":2},3])", std::nullopt},  // one element is no object
      {R"([{"id":2},{"id":null}])", std::nullopt},  // reader fails on one
      {R"({"id":2})", std::nullopt},
      {"[", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(awaitTask(cache.cacheString(QStringLiteral("k"), QString::fromUtf8(c.stored)), 5s));
    EXPECT_EQ(cache.getObjectList(QStringLiteral("k"), kReader), c.expected);
  }
}

TEST_F(CacheServiceTest, JsonWritersStoreCompactTextAndSurviveReopening) {
  {
    CacheService cache(path());
    EXPECT_TRUE(awaitTask(
        cache.cacheObject(QStringLiteral("obj"),
                          Json{{"id", 4}, {"ad", "Şeker"}, {"fiyat", 5.0}, {"a", nullptr}}),
        5s));
    EXPECT_TRUE(awaitTask(
        cache.cacheObjectList(QStringLiteral("list"), {Json{{"id", 1}}, Json{{"id", 2}}}), 5s));
    // Compared as text to pin the form: keys stay in the order given rather than alphabetical, "Ş"
    // is not escaped, 5.0 keeps its fraction and a null member is written out.
    EXPECT_EQ(cache.getString(QStringLiteral("obj")),
              QStringLiteral(R"({"id":4,"ad":"Şeker","fiyat":5.0,"a":null})"));
  }
  CacheService reopened(path());
  awaitTask(reopened.init(), 5s);
  EXPECT_EQ(reopened.getObject(QStringLiteral("obj"), kReader), Item{4});
  // The parentheses around the vector keep the commas inside its braces from splitting the macro's
  // arguments.
  EXPECT_EQ(reopened.getObjectList(QStringLiteral("list"), kReader),
            (std::vector<Item>{{1}, {2}}));
  EXPECT_TRUE(awaitTask(reopened.remove(QStringLiteral("obj")), 5s));
  EXPECT_FALSE(reopened.getString(QStringLiteral("obj")));
  // A fresh store shows that the removal reached the file as well.
  EXPECT_FALSE(FileKeyValueStore(path()).contains(QStringLiteral("obj")));
}

TEST_F(CacheServiceTest, UnencodableOrWrongKindOfValueIsRefusedAndTheOldValueStays) {
  CacheService cache(path());
  ASSERT_TRUE(awaitTask(cache.cacheObject(QStringLiteral("k"), Json{{"id", 1}}), 5s));
  const QString before = *cache.getString(QStringLiteral("k"));

  // JSON has no notation for NaN or infinity, and nlohmann/json would write them as null, losing
  // the number without an error. The infinity sits inside an array, so the check has to look below
  // the top level.
  const Json badObjects[] = {
      Json{{"id", 2}, {"name", std::string("\xff\xfe")}},  // invalid UTF-8
      Json{{"id", 2}, {"x", std::numeric_limits<double>::quiet_NaN()}},
      Json{{"id", 2}, {"x", Json::array({std::numeric_limits<double>::infinity()})}},
      Json::array({Json{{"id", 2}}}),  // not an object
      Json("text"),
  };
  for (const Json& bad : badObjects) {
    EXPECT_FALSE(awaitTask(cache.cacheObject(QStringLiteral("k"), bad), 5s));
  }
  // One bad element refuses the whole list; here it is a UTF-8 lead byte with nothing after it.
  EXPECT_FALSE(awaitTask(
      cache.cacheObjectList(QStringLiteral("k"),
                            {Json{{"id", 2}}, Json{{"name", std::string("\xc3")}}}),
      5s));
  EXPECT_FALSE(
      awaitTask(cache.cacheObjectList(QStringLiteral("k"), {Json{{"id", 2}}, Json(3)}), 5s));
  EXPECT_EQ(cache.getString(QStringLiteral("k")), before);
  EXPECT_EQ(FileKeyValueStore(path()).getString(QStringLiteral("k")), before);
}

TEST_F(CacheServiceTest, StoreWriteFailuresComeBackAsFalse) {
  auto store = std::make_shared<InMemoryKeyValueStore>();
  CacheService cache([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
  ASSERT_TRUE(awaitTask(cache.cacheString(QStringLiteral("k"), QStringLiteral("old")), 5s));
  // Switched on after the first write, so there is an old value for the refused calls to leave
  // alone.
  store->setFailWrites(true);
  EXPECT_FALSE(awaitTask(cache.cacheString(QStringLiteral("k"), QStringLiteral("new")), 5s));
  EXPECT_FALSE(awaitTask(cache.cacheInt(QStringLiteral("k"), 1), 5s));
  EXPECT_FALSE(awaitTask(cache.cacheObject(QStringLiteral("k"), Json{{"id", 1}}), 5s));
  EXPECT_FALSE(awaitTask(cache.remove(QStringLiteral("k")), 5s));
  EXPECT_EQ(cache.getString(QStringLiteral("k")), QStringLiteral("old"));
}

TEST_F(CacheServiceTest, PendingWriteOutlivesTheService) {
  auto store = std::make_shared<InMemoryKeyValueStore>();
  // The cache is destroyed when this lambda returns, while the write is still held at the gate.
  // What the write needs to finish must therefore not belong to the service object alone.
  QCoro::Task<bool> write = [&] {
    CacheService cache = gatedService(store);
    return cache.cacheString(QStringLiteral("k"), QStringLiteral("v"));
  }();
  gate_.start(0);
  EXPECT_TRUE(awaitTask(std::move(write), 5s));
  EXPECT_EQ(store->getString(QStringLiteral("k")), QStringLiteral("v"));
}

}  // namespace
}  // namespace oklavo
