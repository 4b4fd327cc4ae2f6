#pragma once
// Quick product creation over the shared HTTP client: POST
// /App/Product/QuickCreateProduct with the request as body. Failures of the
// request and of reading the reply reach the caller unchanged.

#include <QCoroTask>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "core/model/api_result.h"
#include "feature/quick_product/model/quick_product_models.h"

namespace oklavo {

class QuickProductService {
 public:
  explicit QuickProductService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~QuickProductService() = default;
  virtual QCoro::Task<ApiResult<QuickProductResult>> createQuickProduct(QuickProductRequest request);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

class QuickProductRepository {
 public:
  explicit QuickProductRepository(std::shared_ptr<QuickProductService> service) : service_(std::move(service)) {}
  virtual ~QuickProductRepository() = default;

  // Builds the request: the barcode as a one-element list when given and not
  // empty, the unit ids or an empty list, one pricing with the net price,
  // the VAT id for sale and purchase.
  static QuickProductRequest buildRequest(const std::optional<QString>& barcode, qint64 minStockLevel,
                                          const QString& name, const QString& vatId, qint64 stockQuantity,
                                          double salesPriceExcludingTax, const std::optional<QStringList>& unitIds);
  virtual QCoro::Task<ApiResult<QuickProductResult>> createQuickProduct(std::optional<QString> barcode,
                                                                        qint64 minStockLevel, QString name,
                                                                        QString vatId, qint64 stockQuantity,
                                                                        double salesPriceExcludingTax,
                                                                        std::optional<QStringList> unitIds);

 private:
  std::shared_ptr<QuickProductService> service_;
};

}  // namespace oklavo
