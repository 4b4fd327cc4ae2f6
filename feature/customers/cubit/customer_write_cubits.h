#pragma once
// The state holders the customer form saves through: `AddCustomerCubit`
// (create) and `UpdateCustomerCubit` (update), one new instance per form or
// dialog. Each publishes initial, loading, then success or an error with one
// Turkish message built from the reply, its body or the failure.
// `CitySearchCubit` and `DistrictSearchCubit` serve the two pick sheets.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/base_cubit.h"
#include "feature/customers/model/customer_requests.h"

namespace oklavo {

class AddCustomerApiService;
class UpdateCustomerApiService;
class GeoLocationApiService;

template <typename Model>
struct CustomerWriteState {
  enum class Kind { initial, loading, success, error };
  Kind kind = Kind::initial;
  Model response;
  QString message;
  static CustomerWriteState loading() { return {Kind::loading, {}, {}}; }
  static CustomerWriteState success(Model m) { return {Kind::success, std::move(m), {}}; }
  static CustomerWriteState error(QString m) { return {Kind::error, {}, std::move(m)}; }
  bool operator==(const CustomerWriteState&) const = default;
};
using AddCustomerState = CustomerWriteState<AddCustomerResponseModel>;
using UpdateCustomerState = CustomerWriteState<UpdateCustomerResponseModel>;

// The body message of a failed create or update: the error code's text, the
// first message of "meta.messages" (else "Meta.Messages"), none otherwise.
// `unknownCodeTag` names the fallback logged for a code without a text.
std::optional<QString> customerBodyMessage(const QByteArray& body, const QString& unknownCodeTag,
                                           bool withBodyMessage);

class AddCustomerCubit : public BaseCubit<AddCustomerState> {
 public:
  explicit AddCustomerCubit(std::shared_ptr<AddCustomerApiService> service, QObject* parent = nullptr);
  QString cubitName() const override { return QStringLiteral("AddCustomerCubit"); }
  QCoro::Task<void> addCustomer(AddCustomerRequestModel request);

 private:
  std::shared_ptr<AddCustomerApiService> service_;
};

class UpdateCustomerCubit : public BaseCubit<UpdateCustomerState> {
 public:
  explicit UpdateCustomerCubit(std::shared_ptr<UpdateCustomerApiService> service, QObject* parent = nullptr);
  QString cubitName() const override { return QStringLiteral("UpdateCustomerCubit"); }
  QCoro::Task<void> updateCustomer(UpdateCustomerRequestModel request);

 private:
  std::shared_ptr<UpdateCustomerApiService> service_;
};

template <typename Row>
struct GeoSearchState {
  enum class Kind { initial, loading, success, error };
  Kind kind = Kind::initial;
  std::vector<Row> rows;
  QString message;
  bool operator==(const GeoSearchState&) const = default;
};
using CitySearchState = GeoSearchState<City>;
using DistrictSearchState = GeoSearchState<District>;

class CitySearchCubit : public BaseCubit<CitySearchState> {
 public:
  explicit CitySearchCubit(std::shared_ptr<GeoLocationApiService> service, QObject* parent = nullptr);
  QString cubitName() const override { return QStringLiteral("CitySearchCubit"); }
  QCoro::Task<void> searchCity(std::optional<QString> searchKey);

 private:
  std::shared_ptr<GeoLocationApiService> service_;
  // The newest search: an older answer that arrives after it is dropped.
  int generation_ = 0;
};

class DistrictSearchCubit : public BaseCubit<DistrictSearchState> {
 public:
  explicit DistrictSearchCubit(std::shared_ptr<GeoLocationApiService> service, QObject* parent = nullptr);
  QString cubitName() const override { return QStringLiteral("DistrictSearchCubit"); }
  QCoro::Task<void> searchDistrict(int cityId, std::optional<QString> searchKey);

 private:
  std::shared_ptr<GeoLocationApiService> service_;
  // The newest search: an older answer that arrives after it is dropped.
  int generation_ = 0;
};

}  // namespace oklavo
