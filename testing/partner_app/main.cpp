// oklavo_partner_app_sim: a stand-in for the partner payment app, on loopback.
//   oklavo_partner_app_sim <partner link>
// The till opens it with the partner link (base address + reference code).
// It asks the simulated back-end (OKLAVO_PARTNER_SIM_URL, an http address on
// 127.0.0.1) what to do for the code: the back-end records the outcome as the
// partner service would report it, and answers with the outcome (success,
// failure, cancel, never), a delay and the product web host. After the delay
// the app hands the return link to the till of this user profile over the
// till's hand-over socket, as a second start of the till would; a till that
// is not running does not get it (the app keeps trying for "deliverForMs").
// It tells the back-end whether the link was delivered, then ends.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>

#include "core/utils/link_hand_over.h"

namespace {

QJsonObject post(QNetworkAccessManager& network, const QUrl& base, const QString& path, const QJsonObject& body) {
  QNetworkRequest request(base.resolved(QUrl(path)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setTransferTimeout(60000);
  QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const QByteArray data = reply->readAll();
  reply->deleteLater();
  return QJsonDocument::fromJson(data).object().value(QStringLiteral("result")).toObject();
}

void wait(int ms) {
  if (ms <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The till's name: its profile folder names the hand-over socket.
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: oklavo_partner_app_sim <partner link>\n");
    return 2;
  }
  const QUrl sim(qEnvironmentVariable("OKLAVO_PARTNER_SIM_URL"));
  if (!sim.isValid() || sim.scheme() != QLatin1String("http") || sim.host() != QLatin1String("127.0.0.1")) {
    std::fprintf(stderr, "OKLAVO_PARTNER_SIM_URL must be an http address on 127.0.0.1\n");
    return 2;
  }
  const QUrl link(args.at(1));
  const QString reference = link.path().section(QLatin1Char('/'), -1);
  if (reference.isEmpty()) {
    std::fprintf(stderr, "no reference code in the link\n");
    return 2;
  }

  QNetworkAccessManager network;
  const QJsonObject script = post(network, sim, QStringLiteral("/Partner/Launch"), {{QStringLiteral("referenceCode"), reference}});
  const QString outcome = script.value(QStringLiteral("outcome")).toString();
  if (outcome.isEmpty() || outcome == QLatin1String("never")) return 0;
  wait(script.value(QStringLiteral("delayMs")).toInt());

  QUrl back;
  back.setScheme(QStringLiteral("https"));
  back.setHost(script.value(QStringLiteral("webHost")).toString());
  back.setPath(QStringLiteral("/tesvo_gateway"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("result"), outcome == QLatin1String("success") ? QStringLiteral("true") : QStringLiteral("false"));
  query.addQueryItem(QStringLiteral("reason"), script.value(QStringLiteral("reason")).toString());
  const QString returned = script.value(QStringLiteral("returnReference")).toString();
  query.addQueryItem(QStringLiteral("basketReferenceCode"), returned.isEmpty() ? reference : returned);
  back.setQuery(query);

  const int deliverFor = script.value(QStringLiteral("deliverForMs")).toInt();
  QElapsedTimer spent;
  spent.start();
  bool delivered = oklavo::LinkHandOverServer::sendToRunningInstance({back.toString(QUrl::FullyEncoded)});
  while (!delivered && spent.elapsed() < deliverFor) {
    wait(50);
    delivered = oklavo::LinkHandOverServer::sendToRunningInstance({back.toString(QUrl::FullyEncoded)});
  }
  if (!delivered) {
    std::fprintf(stderr, "oklavo_partner_app_sim: no till listens on %s\n",
                 qPrintable(oklavo::LinkHandOverServer::serverName()));
  }
  post(network, sim, QStringLiteral("/Partner/Delivered"),
       {{QStringLiteral("referenceCode"), reference}, {QStringLiteral("delivered"), delivered}});
  return delivered ? 0 : 1;
}
