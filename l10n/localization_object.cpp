/*
 * Lets QML fetch texts by key: a key is turned into an id, which the localization current at that
 * moment turns into text.
 */
#include "l10n/localization_object.h"

#include "l10n/app_localizations.h"

namespace oklavo {

LocalizationObject::LocalizationObject(QObject* parent) : QObject(parent) {}

QString LocalizationObject::localeName() const {
  return AppLocalizationsProvider::current().localeName();
}

QString LocalizationObject::text(const QString& key) const {
  auto id = AppLocalizations::textIdForKey(key);
  return id ? AppLocalizationsProvider::current().text(*id) : key;
}

QString LocalizationObject::message(const QString& key, const QVariantList& args) const {
  auto id = AppLocalizations::messageIdForKey(key);
  // Leaves before `id` is dereferenced; `args` are then ignored.
  if (!id) return key;
  QStringList texts;
  texts.reserve(args.size());
  // Each argument becomes text here, so the number 5 goes on as "5".
  for (const QVariant& arg : args) texts.append(arg.toString());
  return AppLocalizationsProvider::current().message(*id, texts);
}

}  // namespace oklavo

#include "moc_localization_object.cpp"
