/*
 * Sends a new product to the server and reads the reply. The repository shapes loose form values
 * into a QuickProductRequest, and the service turns that into JSON, posts it and parses the body.
 * Neither catches anything, so exceptions travel through both co_awaits to the caller.
 */
#include "feature/quick_product/service/quick_product_service.h"

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kQuickProductCalls{
    {QStringLiteral("POST"), QStringLiteral("/App/Product/QuickCreateProduct")},
};
}  // namespace

QCoro::Task<ApiResult<QuickProductResult>> QuickProductService::createQuickProduct(QuickProductRequest request) {
  std::optional<Json> body = request.toJson();
  // The path is also written in kQuickProductCalls above; change both together.
  const http::Response response = co_await client_->post(QStringLiteral("/App/Product/QuickCreateProduct"), std::move(body));
  co_return ApiResult<QuickProductResult>::fromJson(replyBody(response), &QuickProductResult::fromJson);
}

QuickProductRequest QuickProductRepository::buildRequest(const std::optional<QString>& barcode, qint64 minStockLevel,
                                                         const QString& name, const QString& vatId,
                                                         qint64 stockQuantity, double salesPriceExcludingTax,
                                                         const std::optional<QStringList>& unitIds) {
  QuickProductRequest r;
  r.name = name;
  r.salesVatId = vatId;
  r.purchaseVatId = vatId;
  // The one pricing carries the net sales price and a purchase price of 0, as the form asks for no
  // purchase price.
  r.pricings = ReadOnlyList<ProductPricing>{ProductPricing{salesPriceExcludingTax, 0.0}};
  r.unitIds = unitIds.value_or(QStringList{});
  r.stockQuantity = stockQuantity;
  r.minStockLevel = minStockLevel;
  // An empty barcode is treated like a missing one, so barcodes is either unset or holds exactly
  // one non-empty text.
  if (barcode && !barcode->isEmpty()) r.barcodes = QStringList{*barcode};
  return r;
}

// The parameters are taken by value so that they live in the coroutine's own frame; references
// could dangle once the caller has moved on.
QCoro::Task<ApiResult<QuickProductResult>> QuickProductRepository::createQuickProduct(
    std::optional<QString> barcode, qint64 minStockLevel, QString name, QString vatId, qint64 stockQuantity,
    double salesPriceExcludingTax, std::optional<QStringList> unitIds) {
  QuickProductRequest request =
      buildRequest(barcode, minStockLevel, name, vatId, stockQuantity, salesPriceExcludingTax, unitIds);
  co_return co_await service_->createQuickProduct(std::move(request));
}

}  // namespace oklavo
