#include "core/payment_device/kpay/kpay_payment_gateway.h"

#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/diagnostics/log_categories.h"
#include "core/hub/hub_timeout.h"
#include "core/utils/method_channel.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

QString orNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

QCoro::Task<Json> withCallerPackageName(Json payload) {
  std::optional<QString> name;
  try {
    const QVariant answer = co_await MethodChannel(KPayIntentClient::kChannel).invokeMethod(QStringLiteral("getCallerPackageName"));
    if (answer.isValid() && !answer.isNull()) name = answer.toString();
  } catch (...) {
    name.reset();
  }
  if (name && !name->isEmpty() && payload.is_object()) payload["packageName"] = name->toStdString();
  co_return payload;
}

}  // namespace

QCoro::Task<KPayPaymentResponse> KPayIntentClient::startSale(Json payload) const {
  co_return co_await invoke(QStringLiteral("startSale"), std::move(payload));
}

QCoro::Task<KPayPaymentResponse> KPayIntentClient::cancelSale(Json payload) const {
  co_return co_await invoke(QStringLiteral("cancelSale"), std::move(payload));
}

QCoro::Task<bool> KPayIntentClient::isAvailable() const {
  bool available = false;
  try {
    const QVariant answer = co_await MethodChannel(kChannel).invokeMethod(QStringLiteral("canResolveIntent"));
    available = answer.isValid() && !answer.isNull() && answer.toBool();
  } catch (...) {
    available = false;
  }
  co_return available;
}

QCoro::Task<KPayPaymentResponse> KPayIntentClient::invoke(QString method, Json payload) const {
  TimerSource& timers = timersOr(timers_);
  const Json sent = co_await withCallerPackageName(std::move(payload));
  const QString json = QString::fromStdString(sent.dump());
  ProjectLogger::info(lcPaymentDevice(), QStringLiteral("KPay intent launch: method=%1, json=%2").arg(method, json));
  QVariantMap args;
  args.insert(QStringLiteral("jsonData"), json);
  QVariant reply;
  std::optional<KPayPaymentResponse> failed;
  try {
    reply = co_await hub::withTimeout<QVariant>(MethodChannel(kChannel).invokeMethod(method, args), kCallTimeout, timers,
                                                method);
  } catch (const hub::HubTimeout&) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("KPay intent zaman aşımı (till tarafı): method=") + method);
    failed = KPayPaymentResponse::error(QStringLiteral("Ödeme cihazından zamanında yanıt alınamadı."));
  } catch (const PlatformException& error) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("KPay intent platform hatası: method=%1, code=%2, message=%3, details=%4")
                                                .arg(method, error.code(), error.message(), error.details().toString()));
    failed = KPayPaymentResponse::error(error.message().isEmpty() ? QStringLiteral("KPay ödeme cihazı hatası.")
                                                                  : error.message());
  } catch (const MissingPluginException& error) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("KPay intent platform hatası: method=%1, %2").arg(method, error.message()));
    failed = KPayPaymentResponse::error(QStringLiteral("KPay ödeme cihazı hatası."));
  }
  if (failed) co_return *failed;
  const QString text = reply.isValid() && !reply.isNull() ? reply.toString() : QStringLiteral("{}");
  ProjectLogger::info(lcPaymentDevice(), QStringLiteral("KPay intent raw result: method=%1, result=%2").arg(method, text.left(16 * 1024)));
  const Json decoded = Json::parse(text.toStdString(), nullptr, false);
  if (decoded.is_discarded()) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("KPay intent yanıtı geçerli JSON değil: method=") + method);
    co_return KPayPaymentResponse::error(QStringLiteral("KPay yanıtı JSON formatında değil."));
  }
  if (!decoded.is_object()) {
    ProjectLogger::info(lcPaymentDevice(), QStringLiteral("KPay intent invalid decoded result: method=%1, decodedType=%2")
                                               .arg(method, QString::fromLatin1(decoded.type_name())));
    co_return KPayPaymentResponse::error(QStringLiteral("KPay yanıtı geçersiz formatta geldi."));
  }
  const KPayPaymentResponse answer = KPayPaymentResponse::fromJson(decoded);
  ProjectLogger::info(lcPaymentDevice(),
                      QStringLiteral("KPay intent parsed result: method=%1, isSuccessfull=%2, isCancelled=%3, errorCode=%4, "
                                     "message=%5, tranNo=%6, rrn=%7")
                          .arg(method, boolText(answer.isSuccessfull), boolText(answer.isCancelled), orNull(answer.errorCode),
                               orNull(answer.message), orNull(answer.tranNo), orNull(answer.rrn)));
  co_return answer;
}

Json kpaySalePayload(const PaymentDeviceSaleRequest& request) {
  if (request.paymentType != PaymentType::creditCard) {
    throw std::invalid_argument(("KPay bu ödeme tipini desteklemiyor: " + toString(request.paymentType)).toStdString());
  }
  Json payload = Json::object();
  payload["paymentType"] = 2;
  payload["amount"] = double(request.amount);
  payload["numberOfInstallments"] = 1;
  payload["entryMode"] = 1;
  return payload;
}

Json kpayCancelPayload(const PaymentDeviceCancelRequest& request) {
  Json payload = Json::object();
  payload["paymentType"] = 14;
  if (request.rrn) payload["rrn"] = request.rrn->toStdString();
  const QVariant tranNo = request.extraData.value(QStringLiteral("tranNo"));
  if (tranNo.isValid()) {
    bool ok = false;
    const qlonglong value = tranNo.typeId() == QMetaType::QString ? tranNo.toString().trimmed().toLongLong(&ok, 10)
                                                                  : tranNo.toLongLong(&ok);
    if (ok) payload["tranNo"] = value;
  }
  return payload;
}

PaymentDeviceCapabilities KPayPaymentGateway::capabilities() const {
  PaymentDeviceCapabilities c;
  c.supportedPaymentTypes = std::set<PaymentType>{PaymentType::creditCard, PaymentType::cash, PaymentType::currentAccount};
  c.deviceFreePaymentTypes = std::set<PaymentType>{PaymentType::cash, PaymentType::currentAccount};
  return c;
}

PaymentDeviceResult KPayPaymentGateway::toResult(const KPayPaymentResponse& a, std::optional<QString> orderNo,
                                                 std::optional<QString> saleId, PaymentDeviceOperation operation) {
  PaymentDeviceCommitData data;
  data.addedPayments = kpayCommitAddedPayments(a);
  const CommitSaleStatus status = a.isSuccessfull ? CommitSaleStatus::completed
                                  : a.isCancelled ? CommitSaleStatus::cancelled
                                                  : CommitSaleStatus::documentFailed;
  if (a.isSuccessfull) {
    return PaymentDeviceResult::success(operation, std::move(orderNo), std::move(saleId), a.message,
                                        {.transactionId = a.rrn ? a.rrn : a.tranNo,
                                         .rawCode = a.errorCode,
                                         .commitData = data,
                                         .commitStatusCode = status});
  }
  if (a.isCancelled) {
    return PaymentDeviceResult::cancelled(a.message.value_or(QStringLiteral("KPay işlemi iptal edildi.")), operation,
                                          {.rawCode = a.errorCode, .commitData = data, .commitStatusCode = status});
  }
  return PaymentDeviceResult::failed(a.message.value_or(QStringLiteral("KPay işlemi başarısız.")), operation,
                                     {.rawCode = a.errorCode, .commitData = data, .commitStatusCode = status});
}

QCoro::Task<PaymentDeviceResult> KPayPaymentGateway::startSale(PaymentDeviceSaleRequest request) const {
  const auto client = client_;
  const Json payload = kpaySalePayload(request);
  const bool available = co_await client->isAvailable();
  if (!available) {
    co_return PaymentDeviceResult::failed(QStringLiteral("KPay uygulaması bu cihazda bulunamadı."), PaymentDeviceOperation::sale,
                                          {.rawCode = QStringLiteral("KPAY_NOT_FOUND")});
  }
  const KPayPaymentResponse answer = co_await client->startSale(payload);
  co_return toResult(answer, request.orderNo, request.saleId, PaymentDeviceOperation::sale);
}

QCoro::Task<PaymentDeviceResult> KPayPaymentGateway::cancelSale(PaymentDeviceCancelRequest request) const {
  const auto client = client_;
  const bool available = co_await client->isAvailable();
  if (!available) {
    co_return PaymentDeviceResult::failed(QStringLiteral("KPay uygulaması bu cihazda bulunamadı."),
                                          PaymentDeviceOperation::cancelSale, {.rawCode = QStringLiteral("KPAY_NOT_FOUND")});
  }
  const Json payload = kpayCancelPayload(request);
  const KPayPaymentResponse answer = co_await client->cancelSale(payload);
  co_return toResult(answer, request.orderNo ? request.orderNo : request.rrn, request.saleId,
                     PaymentDeviceOperation::cancelSale);
}

}  // namespace oklavo
