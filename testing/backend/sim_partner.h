#pragma once
// The partner payment service as the simulated back-end knows it: what the
// partner app is told to do when it is opened for a reference code (a sale
// id, or "c-" and a collection id), and what it reported back. A test scripts
// the outcome per reference code (or for every code), reads the reports and
// sees whether the app could hand its return link to the till.

#include <QString>
#include <map>
#include <optional>

namespace oklavo::sim {

struct SimPartnerScript {
  enum class Outcome { success, failure, cancel, never };
  Outcome outcome = Outcome::success;
  // How long the app waits before it returns to the till.
  int delayMs = 0;
  QString reason;
  // How long the app keeps trying to reach a till that is not running.
  int deliverForMs = 0;
  // The reference code the app writes into its return link; the code it was
  // opened with when empty (a collection's comes back as "c-" and its id).
  QString returnReference;
};

struct SimPartnerCollection {
  // "paid", "failed", "cancelled", "pending".
  QString status;
  QString reason;
  int launches = 0;
  // Launches that took the money, and those that gave it back.
  int charges = 0;
  int refunds = 0;
  std::optional<bool> delivered;
};

class SimPartnerService {
 public:
  // The product web host the return links carry.
  explicit SimPartnerService(QString webHost) : webHost_(std::move(webHost)) {}

  void script(const QString& referenceCode, SimPartnerScript script) { scripts_[referenceCode] = script; }
  void scriptEvery(SimPartnerScript script) { default_ = script; }

  // The app was opened for `referenceCode`: the script it follows. The
  // outcome is reported to the back-end here, before the app returns. The
  // partner's refund link is the payment's own link: opened for a code
  // already paid, the app refunds it (a success script gives the money
  // back, reported as "cancelled"; any other leaves it paid).
  SimPartnerScript launch(const QString& referenceCode);
  void delivered(const QString& referenceCode, bool delivered);
  // The partner service ends a payment its app never finished (its session
  // ran out, or it was cancelled on the partner's side): the code is then
  // reported as cancelled.
  void endSession(const QString& referenceCode, QString reason = QStringLiteral("Ödeme oturumu sona erdi"));

  // "paid", "failed", "cancelled", "pending" or "unknown".
  QString statusOf(const QString& referenceCode) const;
  QString reasonOf(const QString& referenceCode) const;
  const SimPartnerCollection* collection(const QString& referenceCode) const;
  const QString& webHost() const { return webHost_; }

  static QString outcomeName(SimPartnerScript::Outcome outcome);

 private:
  QString webHost_;
  SimPartnerScript default_;
  std::map<QString, SimPartnerScript> scripts_;
  std::map<QString, SimPartnerCollection> collections_;
};

}  // namespace oklavo::sim
