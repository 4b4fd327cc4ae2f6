#pragma once
// The till sign-in form's state holder: signs the till in with its sales
// point number and password and stores the till token, the sales point type
// and the POS integration type.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/http/http_types.h"
#include "core/utils/base_cubit.h"
#include "feature/point_of_sale_login/model/point_of_sale_login_models.h"
#include "feature/point_of_sale_login/public/sign_in_error_reports.h"

namespace oklavo {

class PointOfSaleRepository;
class TokenCache;

// Every state is a new value, even when it repeats the previous one, so two
// failures in a row with the same message are both published.
struct PointOfSaleLoginState {
  enum class Kind { initial, loading, success, error };

  Kind kind = Kind::initial;
  std::optional<PointOfSaleLoginResponse> response;  // success
  QString message;                                   // error

  static PointOfSaleLoginState initial() { return PointOfSaleLoginState(Kind::initial); }
  static PointOfSaleLoginState loading() { return PointOfSaleLoginState(Kind::loading); }
  static PointOfSaleLoginState success(PointOfSaleLoginResponse response);
  static PointOfSaleLoginState error(QString message);

  bool isLoading() const { return kind == Kind::loading; }
  bool operator==(const PointOfSaleLoginState& other) const { return serial_ == other.serial_; }

 private:
  explicit PointOfSaleLoginState(Kind k);
  quint64 serial_ = 0;
};

class PointOfSaleLoginCubit : public BaseCubit<PointOfSaleLoginState> {
 public:
  PointOfSaleLoginCubit(std::shared_ptr<PointOfSaleRepository> repository, std::shared_ptr<TokenCache> tokenCache,
                        SignInErrorReports errorReports = {}, QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("PointOfSaleLoginCubit"); }

  // Both texts as the form gives them (trimmed). Ends in success or error;
  // never throws.
  QCoro::Task<void> loginWithPinCode(QString pinCode, QString salesPointId);

 private:
  QCoro::Task<void> attempt(QString pinCode, QString salesPointId);
  void emitError(const QString& message, const std::optional<QString>& serverMessage,
                 const std::optional<QString>& errorCode, const std::optional<QString>& correlationId,
                 std::optional<int> statusCode, const std::optional<QString>& exceptionType);

  std::shared_ptr<PointOfSaleRepository> repository_;
  std::shared_ptr<TokenCache> tokenCache_;
  SignInErrorReports errorReports_;
};

}  // namespace oklavo
