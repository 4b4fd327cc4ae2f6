#pragma once
// The receipt document the simulated back-end serves for a printable account
// transaction: a real one-page PDF, written here byte by byte (a receipt-wide
// page, Helvetica, one line of text per entry).

#include <QByteArray>
#include <QStringList>

namespace oklavo::sim {

// A one-page PDF showing `lines` top to bottom. Letters outside Latin-1 that
// the standard font cannot show (ş, ğ, ı, ...) are written as their plain
// Latin letter.
QByteArray receiptPdf(const QStringList& lines);

}  // namespace oklavo::sim
