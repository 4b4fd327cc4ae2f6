/*
 * Checks which addresses the shared link opener lets through, and how a refusal or failure reaches
 * the user. The platform's opener and the error toast are replaced by recorders, so nothing is
 * launched. An accepted address lands in the opened list and the faked platform answer decides the
 * result; a refused one leaves only a toast and a log line. The helper is one instance that
 * outlives each case, so the recorders go in before a case and come out after it.
 */
#include "core/utils/url_launcher_helper.h"

#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <stdexcept>

#include "tests/support/error_line_capture.h"

namespace oklavo {
namespace {

class UrlLauncherHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // platformAnswer is read at the time of the call, so a case can swap it after SetUp. The
    // address is recorded first, even if the answer is false or throws.
    helper.setPlatformOpener([this](const QUrl& url) {
      opened.append(url.toString());
      return platformAnswer();
    });
    helper.setErrorToast([this](const QString& message) { toasts.append(message); });
  }
  void TearDown() override {
    // The recorders capture this fixture, which is destroyed after its case; left in the helper,
    // they would point at freed memory.
    helper.setPlatformOpener([](const QUrl&) { return false; });
    helper.setErrorToast({});
  }

  UrlLauncherHelper& helper = UrlLauncherHelper::instance();
  std::function<bool()> platformAnswer = [] { return true; };
  QStringList opened;
  QStringList toasts;
  QObject screen;
};

TEST_F(UrlLauncherHelperTest, OpensWebAddressesAndReportsSuccess) {
  EXPECT_TRUE(helper.openUrl(QStringLiteral("https://e-fatura.example.test/f/123?t=a"), &screen,
                             QStringLiteral("Fatura URL'si bulunamadı")));
  EXPECT_TRUE(helper.openUrl(QStringLiteral("http://127.0.0.1:8080/x"), &screen, QStringLiteral("e")));
  EXPECT_TRUE(helper.openUrl(QStringLiteral("http://localhost/x"), &screen, QStringLiteral("e")));
  EXPECT_TRUE(helper.openUrl(QStringLiteral("http://[::1]/x"), &screen, QStringLiteral("e")));
  EXPECT_TRUE(helper.openUrl(QStringLiteral("http://destek.example.test/sss"), &screen, QStringLiteral("e")));
  // The support contacts' links.
  EXPECT_TRUE(helper.openUrl(QStringLiteral("mailto:destek@example.test"), &screen, QStringLiteral("Bağlantı açılamadı")));
  EXPECT_TRUE(helper.openUrl(QStringLiteral("tel:+908501234567"), &screen, QStringLiteral("Bağlantı açılamadı")));
  EXPECT_EQ(opened.size(), 7);
  EXPECT_EQ(opened.back(), QStringLiteral("tel:+908501234567"));
  EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(UrlLauncherHelperTest, RefusesOtherAddressesWithToastAndLogLine) {
  testing::ErrorLineCapture capture;
  // Five foreign schemes, then three accepted ones with no host, recipient or number: eight
  // refusals, so eight toasts and eight log lines.
  const char* refused[] = {"ftp://example.test/fatura", "file:///etc/passwd", "javascript:alert(1)",
                           "smb://server/share", "sms:+905551112233", "https:///nohost", "mailto:", "tel:"};
  for (const char* url : refused) {
    EXPECT_FALSE(helper.openUrl(QString::fromUtf8(url), &screen, QStringLiteral("Bağlantı açılamadı"))) << url;
  }
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(toasts.size(), std::size(refused));
  EXPECT_EQ(capture.captured().size(), std::size(refused));
  EXPECT_TRUE(capture.captured().front().contains(QStringLiteral("example.test")));
}

TEST_F(UrlLauncherHelperTest, UnreadableAddressShowsTheToast) {
  EXPECT_FALSE(helper.openUrl(QStringLiteral("http://[::1"), &screen, QStringLiteral("Fatura URL'si bulunamadı")));
  EXPECT_FALSE(helper.openUrl(QString(), &screen, QStringLiteral("Fatura URL'si bulunamadı")));
  EXPECT_EQ(toasts, (QStringList{QStringLiteral("Fatura URL'si bulunamadı"), QStringLiteral("Fatura URL'si bulunamadı")}));
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UrlLauncherHelperTest, PlatformFailureCountsAsNotOpened) {
  platformAnswer = [] { return false; };
  EXPECT_FALSE(helper.openUrl(QStringLiteral("https://a.example.test/"), &screen, QStringLiteral("Bağlantı açılamadı")));
  // The return type is spelled out because a lambda that only throws deduces void, which does not
  // fit std::function<bool()>.
  platformAnswer = []() -> bool { throw std::runtime_error("no handler"); };
  EXPECT_FALSE(helper.openUrl(QStringLiteral("https://a.example.test/"), &screen, QStringLiteral("Bağlantı açılamadı")));
  EXPECT_EQ(toasts.size(), 2);
  // Anything that is no ordinary exception is passed on.
  platformAnswer = []() -> bool { throw 7; };
  EXPECT_THROW(helper.openUrl(QStringLiteral("https://a.example.test/"), &screen, QStringLiteral("x")), int);
}

TEST_F(UrlLauncherHelperTest, NoToastForAClosedScreen) {
  platformAnswer = [] { return false; };
  EXPECT_FALSE(helper.openUrl(QStringLiteral("https://a.example.test/"), nullptr, QStringLiteral("x")));
  // The screen closes while the platform is busy opening.
  auto closing = std::make_unique<QObject>();
  platformAnswer = [&] {
    // The screen was alive when openUrl was entered and is gone before the answer returns, so a
    // null check at entry alone would not keep the toast away.
    closing.reset();
    return false;
  };
  EXPECT_FALSE(helper.openUrl(QStringLiteral("https://a.example.test/"), closing.get(), QStringLiteral("x")));
  EXPECT_TRUE(toasts.isEmpty());
}

}  // namespace
}  // namespace oklavo
