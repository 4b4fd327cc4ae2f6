/*
 * Filters incoming texts down to links and either emits them or queues them until someone listens.
 * Command-line arguments pass through linkIn first; the initial link is stored for reading and not
 * emitted. Connecting does not replay the queue, so a listener has to call takeWaiting itself.
 */
#include "core/utils/deep_link_source.h"

#include <QMetaMethod>

#include "core/utils/project_logger.h"

namespace oklavo {

DeepLinkSource& DeepLinkSource::instance() {
  static DeepLinkSource source;
  return source;
}

std::optional<QString> DeepLinkSource::linkIn(const QString& argument) {
  const QString text = argument.trimmed();
  const qsizetype separator = text.indexOf(QLatin1String("://"));
  // Zero is refused as well as -1, since "://" at the very start has no scheme.
  if (separator <= 0) return std::nullopt;
  if (text.size() > kMaxLinkLength) {
    ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Deeplink çok uzun, alınmadı (%1 karakter)").arg(text.size()));
    return std::nullopt;
  }
  return text;
}

void DeepLinkSource::setInitialArguments(const QStringList& arguments) {
  initial_.reset();
  for (const QString& argument : arguments) {
    if (auto link = linkIn(argument)) {
      initial_ = *link;
      return;
    }
  }
}

void DeepLinkSource::deliverArguments(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (auto link = linkIn(argument)) deliver(*link);
  }
}

void DeepLinkSource::deliver(const QString& link) {
  if (link.size() > kMaxLinkLength) {
    ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Deeplink çok uzun, alınmadı (%1 karakter)").arg(link.size()));
    return;
  }
  if (!isSignalConnected(QMetaMethod::fromSignal(&DeepLinkSource::linkReceived))) {
    // A full queue gives up its oldest link, so the 17th arrival pushes out the first.
    if (waiting_.size() >= kMaxWaiting) waiting_.removeFirst();
    waiting_.append(link);
    return;
  }
  Q_EMIT linkReceived(link);
}

QStringList DeepLinkSource::takeWaiting() {
  QStringList links;
  links.swap(waiting_);
  return links;
}

}  // namespace oklavo

#include "moc_deep_link_source.cpp"
