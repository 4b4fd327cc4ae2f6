/*
 * Checks what was typed, turns it into creation input and runs the creation call as a series of
 * states. quickProductInputFromForm needs no cubit and touches no shared state. createQuickProduct
 * emits loading, awaits the repository, then emits success or error from the reply or from the
 * exception it caught.
 */
#include "feature/quick_product/cubit/quick_product_cubit.h"

#include <QPointer>
#include <cmath>

#include "core/utils/api_error_handler.h"
#include "l10n/sales_texts_tr.h"

namespace oklavo {

std::optional<QuickProductInput> quickProductInputFromForm(const QString& name, const QString& grossPrice,
                                                           const std::optional<QString>& vatId,
                                                           std::optional<qint64> vatRate, const QString& barcode,
                                                           const QString& stockQuantity, const QString& minStockLevel,
                                                           const std::optional<QString>& unitId) {
  // Only the name and price are trimmed for the emptiness check, so a name of spaces counts as
  // empty.
  const QString trimmedName = name.trimmed();
  const QString price = grossPrice.trimmed();
  if (trimmedName.isEmpty() || price.isEmpty() || !vatId) return std::nullopt;
  bool ok = false;
  const double gross = price.toDouble(&ok);
  // Written as !(gross > 0) so that NaN is refused along with zero and negative numbers; isfinite
  // then refuses infinity.
  if (!ok || !(gross > 0) || !std::isfinite(gross)) return std::nullopt;
  auto integer = [](const QString& text) {
    bool isInt = false;
    const qint64 v = text.trimmed().toLongLong(&isInt);
    // Text that is empty or not a whole number becomes 0 and does not stop the form: "5" gives 5,
    // "2.5" gives 0.
    return isInt ? v : 0;
  };
  QuickProductInput input;
  input.name = trimmedName;
  input.vatId = *vatId;
  // A gross price of 120 at rate 20 gives 120 / 1.2 = 100. Without a rate the divisor is 1 and the
  // price stays as typed.
  input.salesPriceExcludingTax = gross / (1.0 + double(vatRate.value_or(0)) / 100.0);
  const QString code = barcode.trimmed();
  if (!code.isEmpty()) input.barcode = code;
  input.stockQuantity = integer(stockQuantity);
  input.minStockLevel = integer(minStockLevel);
  if (unitId) input.unitIds = QStringList{*unitId};
  return input;
}

QCoro::Task<void> QuickProductCubit::createQuickProduct(std::optional<QString> barcode, qint64 minStockLevel,
                                                        QString name, QString vatId, qint64 stockQuantity,
                                                        double salesPriceExcludingTax,
                                                        std::optional<QStringList> unitIds) {
  // The cubit may be destroyed while the request is awaited. Every emit after the await must first
  // check this pointer, in the catch blocks too.
  QPointer<QuickProductCubit> self(this);
  emit(QuickProductState::loading());
  try {
    const ApiResult<QuickProductResult> reply = co_await repository_->createQuickProduct(
        barcode, minStockLevel, name, vatId, stockQuantity, salesPriceExcludingTax, unitIds);
    if (!self) co_return;
    // This status comes from the reply's own meta record. A reply without meta, or with another
    // code, falls through to the error state below.
    if (reply.meta && reply.meta->statusCode == 200) {
      QuickProductResponse response;
      response.meta.responseDateTime = reply.meta->responseDateTime;
      response.meta.elapsedTime = reply.meta->elapsedTime;
      response.meta.statusCode = *reply.meta->statusCode;
      std::vector<QuickProductMessage> messages;
      for (const ApiMessage& m : reply.meta->messages) {
        std::optional<qint64> type;
        if (m.type) {
          bool ok = false;
          const qint64 v = m.type->toLongLong(&ok);
          // A message whose type is not a whole number is kept, only without a type: "2" gives 2,
          // "info" gives none.
          if (ok) type = v;
        }
        messages.push_back(QuickProductMessage{type, m.message});
      }
      response.meta.messages = std::move(messages);
      response.result = reply.result;
      emit(QuickProductState::success(std::move(response)));
      co_return;
    }
    emit(QuickProductState::error(ApiErrorHandler::getErrorMessage(reply)));
  } catch (const http::HttpFailure& failure) {
    // The result parser is passed along as the error handler needs the reply type to work on the
    // failure.
    if (self) emit(QuickProductState::error(ApiErrorHandler::handleHttpError<QuickProductResult>(failure, &QuickProductResult::fromJson)));
  } catch (const std::exception& e) {
    // A reply of unexpected JSON types ends here too, so the form always
    // leaves its loading state.
    if (self) emit(QuickProductState::error(sales_texts::unexpectedErrorPrefix() + QString::fromUtf8(e.what())));
  }
}

}  // namespace oklavo
