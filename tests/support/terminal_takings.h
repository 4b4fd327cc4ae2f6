#pragma once
// What the terminal stand-ins kept of the customer's money (read from their
// state folder) and what the simulated back-end booked as paid, in kuruş, so
// that a test can tell a payment taken twice or taken and booked nowhere.

#include <QFile>
#include <QString>
#include <cmath>
#include <nlohmann/json.hpp>

#include "testing/backend/sim_sales_ledger.h"

namespace oklavo::testing {

inline long long kurusOf(const nlohmann::ordered_json& amount) {
  return amount.is_number() ? std::llround(amount.get<double>() * 100.0) : 0;
}

inline nlohmann::ordered_json terminalState(const QString& folder) {
  QFile f(folder + QStringLiteral("/state.json"));
  if (!f.open(QIODevice::ReadOnly)) return nlohmann::ordered_json::object();
  auto state = nlohmann::ordered_json::parse(f.readAll().toStdString(), nullptr, false);
  return state.is_object() ? state : nlohmann::ordered_json::object();
}

// KPay: the approved sales that no approved cancel voided.
inline long long kpayKeptKurus(const QString& folder) {
  long long kept = 0;
  const auto state = terminalState(folder);
  if (!state.contains("sales")) return 0;
  for (const auto& sale : state["sales"]) {
    if (sale.value("method", std::string()) != "startSale" || sale.value("outcome", std::string()) != "approved") continue;
    if (sale.value("voided", false)) continue;
    kept += kurusOf(sale.value("amount", nlohmann::ordered_json()));
  }
  return kept;
}

// PAVO: the completed payments (2, 10) of every sale it holds.
inline long long pavoKeptKurus(const QString& folder) {
  long long kept = 0;
  const auto state = terminalState(folder);
  if (!state.contains("sales") || !state["sales"].is_object()) return 0;
  for (const auto& [orderNo, sale] : state["sales"].items()) {
    if (!sale.contains("AddedPayments")) continue;
    for (const auto& p : sale["AddedPayments"]) {
      const long long status = p.value("StatusId", 0LL);
      if (status == 2 || status == 10) kept += kurusOf(p.value("PaymentAmount", nlohmann::ordered_json()));
    }
  }
  return kept;
}

// The completed payments of the sales the back-end booked as paid.
inline long long bookedPaidKurus(const sim::SimSalesLedger& ledger) {
  long long booked = 0;
  for (const sim::SimSaleCommit& commit : ledger.commits()) {
    if (!commit.isSuccessPayment || !commit.body.contains("addedPayments")) continue;
    for (const auto& p : commit.body["addedPayments"]) {
      const long long status = p.value("statusId", 0LL);
      if (status == 2 || status == 10) booked += kurusOf(p.value("paymentAmount", nlohmann::ordered_json()));
    }
  }
  return booked;
}

}  // namespace oklavo::testing
