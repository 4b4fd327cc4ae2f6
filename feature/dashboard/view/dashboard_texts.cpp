#include "feature/dashboard/view/dashboard_texts.h"

#include "l10n/home_texts_tr.h"

namespace oklavo {

namespace {

const KeyedTextTable& dashboardTexts() {
  // The app bar's sections carry the names of home's module buttons.
  static const KeyedTextTable table(KeyedTextTable::Unknown::givesKey, {
      {"dashboardSection", &home_texts::dashboardModule},
      {"transactionsSection", &home_texts::transactionsModule},
      {"customersSection", &home_texts::customersModule},
  });
  return table;
}

}  // namespace

DashboardTexts::DashboardTexts(QObject* parent) : KeyedTexts(dashboardTexts(), parent) {}

}  // namespace oklavo

#include "moc_dashboard_texts.cpp"
