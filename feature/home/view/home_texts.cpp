#include "feature/home/view/home_texts.h"

#include <QHash>

#include "l10n/home_texts_tr.h"

namespace oklavo {

QString HomeTexts::text(const QString& key) const {
  using Producer = QString (*)();
  static const QHash<QString, Producer> table{
      {QStringLiteral("salesModule"), &home_texts::salesModule},
      {QStringLiteral("dashboardModule"), &home_texts::dashboardModule},
      {QStringLiteral("transactionsModule"), &home_texts::transactionsModule},
      {QStringLiteral("customersModule"), &home_texts::customersModule},
      {QStringLiteral("productName"), &home_texts::productName},
  };
  const auto it = table.constFind(key);
  return it == table.constEnd() ? key : (*it)();
}

}  // namespace oklavo

#include "moc_home_texts.cpp"
