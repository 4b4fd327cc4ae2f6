#include "core/model/product.h"

#include <nlohmann/json.hpp>

#include "core/model/wire_values.h"

#include "core/model/basket_json.h"
#include "core/utils/full_image_url.h"

namespace oklavo {

using namespace basketjson;

ProductImage ProductImage::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductImage");
  return ProductImage{text(json, "url"), text(json, "name")};
}

Json ProductImage::toJson() const {
  Json out = Json::object();
  out["url"] = orNull(url);
  out["name"] = orNull(name);
  return out;
}

QString ProductImage::toString() const { return TextForm("ProductImage").field("url", url).field("name", name).str(); }

Product Product::fromJson(const Json& json) {
  jsonread::requireObject(json, "Product");
  Product out;
  out.id = text(json, "id");
  out.name = displayName(json, "name");
  out.salesPrice = amount(json, "salesPrice");
  out.stockQuantity = integer(json, "stockQuantity");
  out.unitName = displayName(json, "unitName");
  out.unitShortName = displayName(json, "unitShortName");
  out.image = text(json, "image");
  out.images = records<ProductImage>(json, "images", &ProductImage::fromJson).value_or(ReadOnlyList<ProductImage>{});
  out.description = text(json, "description");
  out.isSoldOut = boolean(json, "isSoldOut");
  out.isFavorite = boolean(json, "isFavorite");
  out.requiresStockControl = boolean(json, "requiresStockControl");
  return out;
}

Json Product::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["name"] = orNull(name);
  out["salesPrice"] = orNull(salesPrice);
  out["stockQuantity"] = orNull(stockQuantity);
  out["unitName"] = orNull(unitName);
  out["unitShortName"] = orNull(unitShortName);
  out["image"] = orNull(image);
  out["images"] = recordList(images);
  out["description"] = orNull(description);
  out["isSoldOut"] = orNull(isSoldOut);
  out["isFavorite"] = orNull(isFavorite);
  out["requiresStockControl"] = orNull(requiresStockControl);
  return out;
}

QString Product::fullImageUrl() const {
  const std::optional<QString> path = images.empty() ? image : images.front().url;
  return FullImageUrl::get(path.value_or(QString())).value_or(QString());
}

QString Product::toString() const {
  return TextForm("Product")
      .field("id", id)
      .field("name", name)
      .field("salesPrice", salesPrice)
      .field("stockQuantity", stockQuantity)
      .field("unitName", unitName)
      .field("unitShortName", unitShortName)
      .field("image", image)
      .field("images", images)
      .field("description", description)
      .field("isSoldOut", isSoldOut)
      .field("isFavorite", isFavorite)
      .field("requiresStockControl", requiresStockControl)
      .str();
}

}  // namespace oklavo
