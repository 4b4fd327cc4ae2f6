#pragma once
// The JSON request the till hands to the PAVO terminal app with each intent:
// how a started sale (its back-end sale export, its payment parts and its
// customer) becomes a PAVO sale, and the payloads of the collection, look-up,
// cancel, completion and suspended-sale intents. Static and side-effect free;
// the only input besides the request is the local time of the clock given.

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/payment_device/payment_device_requests.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class Clock;

enum class PavoPaymentMediator { cash = 1, card = 2, multinet = 4, bankTransfer = 28, currentAccount = 29 };

class PavoSalePayloadMapper {
 public:
  static PavoPaymentMediator mediatorFor(PaymentType type);

  static Json completeSale(const PaymentDeviceSaleRequest& request, const QDateTime& now);
  static Json currentSale(const PaymentDeviceCollectionRequest& request, const QDateTime& now);
  static Json getSaleResult(const PaymentDeviceSaleLookupRequest& request, const QDateTime& now);
  static Json cancelSale(const PaymentDeviceCancelRequest& request, const QDateTime& now);
  static Json completeUncompletedSale(const PaymentDeviceSaleLookupRequest& request, const QDateTime& now);
  static Json addPaymentAndFinalizeSale(const std::optional<QString>& orderNo, const std::optional<QString>& saleNumber,
                                        double amount, const QDateTime& now);
  static Json abandonSuspendedSale(const std::optional<QString>& orderNo, const QDateTime& now);
  static Json listPendingSaleWithDetail(const QDateTime& now);

  // ISO 8601 local time without a zone: milliseconds always.
  static QString requestTime(const QDateTime& now);
  // year-MM-dd.
  static QString dateOnly(const QDateTime& time);

  // The sale object of `completeSale` alone (no envelope).
  static Json saleObject(const PaymentDeviceSaleRequest& request);
  // A customer map as a PAVO party, or none.
  static std::optional<Json> customerParty(const Json& customer);
};

}  // namespace oklavo
