#pragma once
// The pure formatting rules of a printed receipt: money, Turkish upper case,
// two-decimal rounding, word wrapping, the QR parameters of a link, the
// masked cashier name and the document label. The payload writer uses them,
// and tests read them directly.

#include <QString>
#include <QStringList>
#include <QDateTime>
#include <optional>

namespace oklavo::receipt_layout {

// "1.234,50"; "-" in front of a negative amount that is not zero in kuruş; a
// value that is not finite counts as 0.
QString money(double value);
// Whole kuruş of a lira amount, half away from zero; not finite gives 0.
qint64 kurusOf(double value);
// x × 100 rounded half away from zero, / 100; not finite gives 0.
double round2(double value);
// The rounded value when above 0.005, else 0 (not finite or not positive: 0).
double kept(double value);
// "i" → "İ", "ı" → "I", then ordinary upper case.
QString upper(const QString& text);
// Greedy filling at single spaces; a longer word stays whole on its own line.
QStringList wrap(const QString& text, int width);
// The text whole when it fits; otherwise `wrap`'s lines cut into pieces of
// the width; never empty (one empty line at least).
QStringList wrapWords(const QString& text, int width);
// Pieces of exactly `width` characters, the last one shorter.
QStringList cut(const QString& text, int width);

struct QrParams {
  int moduleSize = 2;
  int level = 1;
  int version = 1;
};
QrParams qrParams(const QString& data);

std::optional<QString> maskedName(const std::optional<QString>& name);
std::optional<QString> documentTypeLabel(const std::optional<QString>& type);
QString formatDate(const QDateTime& at);
QString formatTime(const QDateTime& at);
QString two(int n);

}  // namespace oklavo::receipt_layout
