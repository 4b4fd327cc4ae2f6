#pragma once
// The scriptable partner payment app in a test: where its program is, and
// the hand-over socket it reaches (the one of the profile it computes as the
// till, outside the test mode of the standard paths), served by the test in
// place of a running till.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/config/locator.h"
#include "core/service/cache_service.h"
#include "core/utils/deep_link_source.h"
#include "core/utils/link_hand_over.h"
#include "tests/support/async.h"

namespace oklavo::testing {

inline QString partnerAppProgram() {
  return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../testing/partner_app/oklavo_partner_app_sim"))
      .absoluteFilePath();
}

inline QString partnerAppHandOverName() {
  const QString name = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  QStandardPaths::setTestModeEnabled(false);
  const QString socket = LinkHandOverServer::serverName();
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setApplicationName(name);
  return socket;
}

// Points the registry's URL launcher at the partner app, tells the app the
// back-end, and takes its return links in as a running till does.
struct PartnerAppLink {
  void install(const QString& simUrl) {
    ASSERT_TRUE(QFileInfo(partnerAppProgram()).isExecutable()) << partnerAppProgram().toStdString();
    qputenv("OKLAVO_PARTNER_SIM_URL", simUrl.toUtf8());
    ASSERT_TRUE(handOver.start(partnerAppHandOverName()));
    QObject::connect(&handOver, &LinkHandOverServer::argumentsReceived, &handOver,
                     [](const QStringList& arguments) { DeepLinkSource::instance().deliverArguments(arguments); });
    // The run's environment names the stand-in; the settings never do.
    qputenv("OKLAVO_PARTNER_APP_PROGRAM", partnerAppProgram().toUtf8());
  }
  LinkHandOverServer handOver;
};

}  // namespace oklavo::testing
