#include "core/model/phone.h"

#include <nlohmann/json.hpp>

#include "core/model/text_form.h"

namespace oklavo {

Phone Phone::fromJson(const Json& json) {
  jsonread::requireObject(json, "Phone");
  return Phone{jsonread::requiredText(json, "phoneNumber"), jsonread::optText(json, {"phoneNumberPrefix"})};
}

Json Phone::toJson() const {
  Json out = Json::object();
  out["phoneNumber"] = phoneNumber.toStdString();
  out["phoneNumberPrefix"] = jsonwrite::orNull(phoneNumberPrefix);
  return out;
}

QString Phone::toString() const {
  return RecordTextForm("Phone").field("phoneNumber", phoneNumber).field("phoneNumberPrefix", phoneNumberPrefix).str();
}

QString Phone::formattedPhoneNumber() const {
  const QString prefix = phoneNumberPrefix.value_or(QString());
  QString digits;
  for (const QChar c : phoneNumber) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  }
  const QString grouped = digits.size() == 10
                              ? QStringLiteral("%1 %2 %3 %4")
                                    .arg(digits.mid(0, 3), digits.mid(3, 3), digits.mid(6, 2), digits.mid(8, 2))
                              : phoneNumber;
  const QString separator = !prefix.isEmpty() && !grouped.isEmpty() ? QStringLiteral(" ") : QString();
  const QString joined = (prefix + separator + grouped).trimmed();
  return joined.isEmpty() ? QStringLiteral("-") : joined;
}

}  // namespace oklavo
