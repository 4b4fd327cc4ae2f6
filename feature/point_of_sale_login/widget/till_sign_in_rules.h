#pragma once
// What the till sign-in screen decides in code: the two ways in, the input
// filters and validation of the password form, what "Giriş Yap" does, the
// notices of the linked-till entry and the retry delays of that entry.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

#include "feature/point_of_sale_login/public/linked_till_side.h"

namespace oklavo {

class PointOfSaleLoginCubit;

// The QR way (a linked till) is chosen when the screen opens.
enum class LoginMethod { qr = 0, password = 1 };

class TillSignInForm {
 public:
  static constexpr int kNumberLength = 7;
  static constexpr int kPasswordLength = 4;

  // The fields' input filters: digits only, at most 7 and 4 characters.
  static QString filterNumber(const QString& typed);
  static QString filterPassword(const QString& typed);

  // The first failing rule of the trimmed text, or none.
  static std::optional<QString> validateSalesPointNumber(const QString& text);
  static std::optional<QString> validatePassword(const QString& text);

  // "Giriş Yap": false when a field is invalid (nothing is sent); otherwise
  // signs in with the trimmed password and number.
  static QCoro::Task<bool> submit(PointOfSaleLoginCubit& cubit, QString salesPointNumber, QString password);
};

struct SlaveSessionNotice {
  QString text;
  bool offersRetry = false;  // "Tekrar Dene"
};

// None without an issue and for a revoked pairing.
std::optional<SlaveSessionNotice> slaveSessionNotice(const std::optional<SlaveApiSessionIssue>& issue);

// The wait before the next automatic entry attempt, or none when only the
// notice's retry (or the link reconnecting) may try again:
// no issue, unavailable, server unavailable: 3 s doubled per attempt (attempts
// taken between 0 and 10), at most 60 s; rate limited: the Retry-After wait,
// 30 s without one, at most 300 s.
std::optional<std::chrono::seconds> slaveEntryRetryDelay(const std::optional<SlaveApiSessionIssue>& issue,
                                                         int attempts);

}  // namespace oklavo
