#pragma once
// The PLU file exchange with the back-end: the file formats it can produce
// with the settings each needs, and the sales point's scale products with the
// back-end's verdict on each. The readers are strict: a missing required key,
// or a value of another JSON kind than its field's, fails the whole reply
// (`JsonReadError`).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

// One setting a format needs. Keys starting with "layout." address the layout
// part of the PLU section; "weightFlag" and "pieceFlag" are edited apart.
struct ScalePluSettingField {
  QString key;
  // "int", "integer", "number", "numeric" (any case): an integer; "digits": a
  // digits-only text; anything else: free text.
  std::optional<QString> type;
  bool required = false;
  std::optional<QString> defaultValue;
  std::optional<qint64> minimum;
  std::optional<qint64> maximum;
  std::optional<qint64> length;
  // Absent is not the same as an empty list.
  std::optional<ReadOnlyList<QString>> options;

  bool operator==(const ScalePluSettingField&) const = default;
  static ScalePluSettingField fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ScalePluFormat {
  // The format's code, also its display name.
  QString format;
  std::vector<ScalePluSettingField> fields;

  bool operator==(const ScalePluFormat&) const = default;
  static ScalePluFormat fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

enum class ScalePluProductStatus { ready, conflict, priceMissing, priceOutOfRange };

// Trimmed, any case: "conflict", "pricemissing", "priceoutofrange"; every
// other text (or none) is `ready`.
ScalePluProductStatus parseScalePluProductStatus(const std::optional<QString>& text);

struct ScalePluProduct {
  std::optional<QString> productId;
  std::optional<QString> name;
  std::optional<double> salesPrice;
  std::optional<QString> unitId;
  std::optional<QString> unitName;
  std::optional<QString> barcode;
  std::optional<QString> flag;
  std::optional<QString> plu;
  std::optional<QString> status;

  ScalePluProductStatus statusKind() const { return parseScalePluProductStatus(status); }

  bool operator==(const ScalePluProduct&) const = default;
  static ScalePluProduct fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

// The counts are the back-end's own.
struct ScalePluProductList {
  std::vector<ScalePluProduct> products;
  qint64 totalCount = 0;
  qint64 readyCount = 0;
  qint64 conflictCount = 0;

  bool operator==(const ScalePluProductList&) const = default;
  static ScalePluProductList fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ScalePluGeneratedFile {
  // Products the back-end left out of the file.
  qint64 skippedCount = 0;
  // Where the file was written.
  QString path;
  bool operator==(const ScalePluGeneratedFile&) const = default;
};

}  // namespace oklavo
