#pragma once
// What the catalogue and detail state holders call: thin layers over
// `ProductService` with the failure wording of each call.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "feature/sales/service/product_service.h"

namespace oklavo {

// A repository's own failure; its text keeps the cause's text, so a
// back-end error code inside it still reaches the error-message table.
class ProductRepositoryError : public std::runtime_error {
 public:
  explicit ProductRepositoryError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

class ProductRepository {
 public:
  explicit ProductRepository(std::shared_ptr<ProductService> service);
  virtual ~ProductRepository() = default;

  // The envelope unchanged; any failure becomes ProductRepositoryError
  // "Failed to fetch products: " + the cause's text.
  virtual QCoro::Task<ApiResult<ProductListResult>> getProductsByCategory(std::optional<QString> categoryId, int page,
                                                                          int pageSize);
  // The envelope unchanged, status not looked at; any failure becomes
  // ProductRepositoryError "Failed to fetch product detail: " + the cause.
  virtual QCoro::Task<ApiResult<ProductDetailResult>> getProductDetailByCategory(QString productId);
  // Returns when the back-end took the toggle; a refusal throws
  // ProductRepositoryError with its message or "Favori güncellenemedi";
  // failures of the request pass through unchanged.
  virtual QCoro::Task<void> toggleFavoriteProduct(QString productId);

 private:
  std::shared_ptr<ProductService> service_;
};

class ProductSearchRepository {
 public:
  explicit ProductSearchRepository(std::shared_ptr<ProductService> service);
  virtual ~ProductSearchRepository() = default;

  // Failures pass through unchanged.
  virtual QCoro::Task<ApiResult<ProductSearchResult>> searchProduct(QString searchText);

 private:
  std::shared_ptr<ProductService> service_;
};

}  // namespace oklavo
