/*
 * Builds a one-page PDF in memory from a list of text lines. The text operators are assembled
 * first because the page's content object must state their byte length. The numbered objects are
 * then written one after another while their offsets are noted, and the cross-reference table at
 * the end is made from those offsets.
 */
#include "testing/backend/sim_receipt_document.h"

#include <vector>

namespace oklavo::sim {

namespace {

// Latin-1 text for a PDF string: Turkish letters the standard encoding lacks
// become their base letter; ( ) and \ are escaped; anything else unknown is "?".
QByteArray pdfText(const QString& text) {
  QByteArray out;
  for (const QChar c : text) {
    char16_t u = c.unicode();
    switch (u) {
      case u'ş': u = 's'; break;
      case u'Ş': u = 'S'; break;
      case u'ğ': u = 'g'; break;
      case u'Ğ': u = 'G'; break;
      case u'ı': u = 'i'; break;
      case u'İ': u = 'I'; break;
      case u'₺': u = 'L'; break;
      default: break;
    }
    if (u == '(' || u == ')' || u == '\\') out += '\\';
    out += (u >= 0x20 && u <= 0xFF && u != 0x7F) ? char(u) : '?';
  }
  return out;
}

}  // namespace

QByteArray receiptPdf(const QStringList& lines) {
  constexpr int kWidth = 226;  // 80 mm receipt paper
  constexpr int kLineHeight = 18;
  // The page grows with the text: 3 lines give 60 + 54 = 114 points, the first baseline at 114 -
  // 36 = 78 and the last at 42.
  const int height = 60 + kLineHeight * int(lines.size());

  QByteArray content = "BT\n/F1 11 Tf\n";
  content += "24 " + QByteArray::number(height - 36) + " Td\n";
  for (int i = 0; i < lines.size(); ++i) {
    if (i > 0) content += "0 -" + QByteArray::number(kLineHeight) + " Td\n";
    content += "(" + pdfText(lines[i]) + ") Tj\n";
  }
  content += "ET\n";

  // The position decides the object number (index 0 is object 1), so reordering these breaks the
  // "n 0 R" references.
  const std::vector<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(kWidth) + " " + QByteArray::number(height) +
          "] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
  };

  QByteArray pdf = "%PDF-1.4\n";
  std::vector<qsizetype> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) + "\n";
  pdf += "0000000000 65535 f \n";
  // A cross-reference entry must be exactly 20 bytes, hence the zero padding to ten digits and the
  // space before the newline.
  for (const qsizetype offset : offsets) pdf += QByteArray::number(qlonglong(offset)).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) + " /Root 1 0 R >>\n";
  pdf += "startxref\n" + QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
  return pdf;
}

}  // namespace oklavo::sim
