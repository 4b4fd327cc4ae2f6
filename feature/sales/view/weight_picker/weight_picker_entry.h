#pragma once
// The quantity text of the weight picker, built from numpad keys: the raw
// text holds digits and at most one "." as decimal point; the field shows it
// the Turkish way, "." between thousands and "," before the decimals.

#include <QString>
#include <optional>

namespace oklavo::weight_entry {

// "0" to "9", "." and "BACKSPACE". Piece products take whole numbers of at
// most 5 digits; measured products at most 3 decimals and 15 characters.
QString applyKey(const QString& raw, const QString& key, bool piece);

// The field text of a raw quantity ("1234.5" -> "1.234,5", "12345" piece ->
// "12.345", "." -> "0,"), empty for an empty or unusable raw quantity.
QString format(const QString& raw, bool piece);

// A typed or shown quantity as a number. "," is the decimal mark and "."
// groups thousands; without a "," a single "." is taken as the decimal
// point, several "." only as thousand groups of three digits. Blank,
// signed, or otherwise non-numeric text gives none.
std::optional<double> parse(const QString& text);

// "Boş olamaz" unless the raw quantity is a number above 0; none when valid.
std::optional<QString> validate(const QString& raw);

}  // namespace oklavo::weight_entry
