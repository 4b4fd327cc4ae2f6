#pragma once
// The partner payment app's return link:
//   https://<product web host>/tesvo_gateway?result=<text>&reason=<text>&basketReferenceCode=<code>
// The reference code is the one this till gave the app: a sale id, or "c-"
// followed by a collection id. Only these three parameters are taken, each
// at most once; a link with another parameter, a repeated one or a control
// character in a value is refused as a whole (the caller logs it and changes
// nothing).

#include <QString>
#include <QUrl>
#include <optional>
#include <variant>
#include <vector>
#include <QDateTime>

#include "core/utils/json_fwd.h"

namespace oklavo {

class PartnerReturnLink {
 public:
  // The link, or the reason it was refused.
  static std::variant<PartnerReturnLink, QString> parse(const QUrl& link, const QString& source,
                                                        const QDateTime& receivedAt);

  // Trimmed; the empty text and "null" in any letter case are none.
  static std::optional<QString> normalizeNullable(const QString& text);
  // https, the product's web host, path exactly "/tesvo_gateway".
  static bool isReturnLink(const QUrl& link, const QString& webHost);
  // A PAVO terminal answer that reached the link listener.
  static bool isPavoResultIntent(const QString& link);

  const QString& result() const { return result_; }
  const QString& reason() const { return reason_; }
  const std::optional<QString>& referenceCode() const { return referenceCode_; }
  const QString& fullUrl() const { return fullUrl_; }
  bool isSuccess() const { return result_.toLower() == QLatin1String("true"); }
  // The reason, or "Bilinmeyen hata".
  QString reasonOrDefault() const;
  bool isCollectionReference() const {
    return referenceCode_ && referenceCode_->startsWith(QLatin1String("c-"));
  }

  // For the log and the result report.
  Json payload() const;

 private:
  PartnerReturnLink() = default;

  QString result_;
  QString reason_;
  std::optional<QString> referenceCode_;
  QString rawReferenceCode_;
  QString fullUrl_;
  QString source_;
  QString receivedAt_;
  std::vector<std::pair<QString, QString>> query_;
};

}  // namespace oklavo
