/*
 * Conversions of single field values behind the record templates of route_args.h: to text, to a
 * hash, and to and from QVariant. Overload resolution picks one by the field's type, and the
 * optional templates forward to them for the value they hold. A fromVariant that returns false
 * leaves its output untouched.
 */
#include "core/router/route_args.h"

namespace oklavo::route_args_detail {

QString valueText(const QString& value) { return value; }
QString valueText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString valueText(int value) { return QString::number(value); }
QString valueText(const QDateTime& value) { return value.toString(Qt::ISODateWithMs); }
QString valueText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QStringLiteral("null");
  const QString text = value.toString();
  // A value without a text form, such as a map, shows its type name; an empty string therefore
  // shows as QString.
  return text.isEmpty() ? QString::fromLatin1(value.typeName()) : text;
}

size_t valueHash(const QString& value) { return ::qHash(value); }
size_t valueHash(bool value) { return ::qHash(value); }
size_t valueHash(int value) { return ::qHash(value); }
size_t valueHash(const QDateTime& value) { return ::qHash(value); }
// Equal variants have the same type; the type is the one part every value can hash.
size_t valueHash(const QVariant& value) { return ::qHash(value.typeId()); }

QVariant toVariant(const QString& value) { return value; }
QVariant toVariant(bool value) { return value; }
QVariant toVariant(int value) { return value; }
QVariant toVariant(const QDateTime& value) { return value; }
QVariant toVariant(const QVariant& value) { return value; }

bool fromVariant(const QVariant& in, QString& out) {
  if (!in.canConvert<QString>()) return false;
  out = in.toString();
  return true;
}

// Strict on type, since toBool() would turn the number 2 into true without reporting a failure.
bool fromVariant(const QVariant& in, bool& out) {
  if (in.typeId() != QMetaType::Bool) return false;
  out = in.toBool();
  return true;
}

// Text converts too: "12" gives 12, while "abc" clears ok and is refused.
bool fromVariant(const QVariant& in, int& out) {
  bool ok = false;
  const int value = in.toInt(&ok);
  if (!ok) return false;
  out = value;
  return true;
}

bool fromVariant(const QVariant& in, QDateTime& out) {
  // Text is parsed in the format valueText writes.
  const QDateTime value = in.typeId() == QMetaType::QString
                              ? QDateTime::fromString(in.toString(), Qt::ISODateWithMs)
                              : in.toDateTime();
  if (!value.isValid()) return false;
  out = value;
  return true;
}

bool fromVariant(const QVariant& in, QVariant& out) {
  out = in;
  return true;
}

}  // namespace oklavo::route_args_detail
