#include "feature/dashboard/view/dashboard_texts.h"

#include <QHash>

#include "l10n/home_texts_tr.h"

namespace oklavo {

QString DashboardTexts::text(const QString& key) const {
  using Producer = QString (*)();
  // The app bar's sections carry the names of home's module buttons.
  static const QHash<QString, Producer> table{
      {QStringLiteral("dashboardSection"), &home_texts::dashboardModule},
      {QStringLiteral("transactionsSection"), &home_texts::transactionsModule},
      {QStringLiteral("customersSection"), &home_texts::customersModule},
  };
  const auto it = table.constFind(key);
  return it == table.constEnd() ? key : (*it)();
}

}  // namespace oklavo

#include "moc_dashboard_texts.cpp"
