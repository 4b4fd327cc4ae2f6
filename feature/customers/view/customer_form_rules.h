#pragma once
// The checks and input rules of the customer form, free of any screen.

#include <QDateTime>
#include <QString>
#include <optional>

namespace oklavo::customer_form {

// Absent or empty: none; 10 or 11 characters: none when all are digits, else
// "Sadece rakam girilmelidir"; any other length: the length message.
std::optional<QString> validateTaxOrIdentityNumber(const std::optional<QString>& text);
std::optional<QString> validateName(const QString& text);
std::optional<QString> validatePhone(const QString& number, const QString& prefix);
std::optional<QString> validateEmail(const QString& text);
std::optional<QString> validateTaxOffice(const QString& text, bool required);
std::optional<QString> validateBillingAddress(const QString& text, bool required);

// Typing filters: the name keeps letters (Latin and Turkish) and white space,
// at most 30 characters; the phone keeps digits, at most 10.
QString filterName(const QString& text);
QString filterDigits(const QString& text, int maxLength);

// The amount field: typed digits fill the amount from the right in
// hundredths ("123456" -> "1.234,56"); everything else is dropped. Empty for
// no digits. More than 15 digits are refused (`previous` is kept).
QString formatAmount(const QString& typed, const QString& previous = {});
// The amount text as a number ("1.234,56" -> 1234.56); 0 for none.
double amountValue(const QString& text);
// A stored amount as the field shows it (1234.5 -> "1.234,50").
QString amountText(double amount);

// The street part of a stored address, without the district and city names
// that the form appends when saving.
QString streetOf(const QString& address, const QString& district, const QString& city);

// "yyyy-MM-ddTHH:mm:ss.zzz", with "Z" for a UTC time.
QString isoWithMillis(const QDateTime& when);
// "dd MMMM yyyy" in Turkish.
QString turkishDate(const QDateTime& when);

}  // namespace oklavo::customer_form
