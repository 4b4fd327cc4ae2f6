/*
 * Converts a draft invoice into the active basket through one POST and reports progress as a
 * series of states. Conversion first needs a user authorization header, then a non-empty invoice
 * id, then an empty active basket; a basket with lines stops it at needsConflictResolution until
 * resolveConflict brings the user's choice. Both entry points end in send, which does the request
 * and reads the reply's meta and result. Outcomes are published as states, with failures of the
 * basket check and the request also logged after scrubbing.
 */
#include "feature/history/cubit/convert_draft_invoice_cubit.h"

#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/config/error_message_config.h"
#include "core/http/http_client.h"
#include "core/http/path_segment.h"
#include "core/model/reply_body.h"
#include "core/utils/project_logger.h"
#include "feature/basket/public/basket_engine.h"
#include "feature/history/model/transaction_model.h"
#include "l10n/history_texts_tr.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kDraftInvoiceCalls{
    {QStringLiteral("POST"), QStringLiteral("/App/Invoice/ConvertToBasket/{invoiceId}")},
};
}  // namespace

namespace {
using Kind = ConvertDraftInvoiceToBasketState::Kind;

// One lambda fills both fallback slots, so whichever the lookup picks gives operationFailed; the
// localizations argument goes unused.
QString friendly(const std::exception& e) {
  const auto fallback = [](const AppLocalizations&) { return texts::history::operationFailed(); };
  return ErrorMessageConfig::getUserFriendlyErrorMessage(QString::fromUtf8(e.what()), fallback, fallback);
}
}  // namespace

ConvertDraftInvoiceToBasketCubit::ConvertDraftInvoiceToBasketCubit(std::shared_ptr<http::HttpClient> client,
                                                                   std::shared_ptr<TransactionService> baskets,
                                                                   std::shared_ptr<TokenCache> tokens,
                                                                   std::shared_ptr<BasketCubit> basket)
    : BaseCubit(ConvertDraftInvoiceToBasketState{}),
      client_(std::move(client)),
      baskets_(std::move(baskets)),
      tokens_(std::move(tokens)),
      basket_(std::move(basket)) {}

// Starts from a fresh state each time, so an id or message of an earlier outcome never lingers.
// The kind decides which field takes the text; for idle, loading and retryRequired it is dropped.
void ConvertDraftInvoiceToBasketCubit::publish(Kind kind, QString text) {
  ConvertDraftInvoiceToBasketState next;
  next.kind = kind;
  if (kind == Kind::needsConflictResolution) next.invoiceId = text;
  if (kind == Kind::success) next.basketId = text;
  if (kind == Kind::error) next.message = text;
  emit(next);
}

void ConvertDraftInvoiceToBasketCubit::reset() { publish(Kind::idle); }

QCoro::Task<void> ConvertDraftInvoiceToBasketCubit::convertDraftInvoiceToBasket(QString invoiceId) {
  publish(Kind::loading);
  const std::optional<QString> authorization = tokens_->userAuthorizationHeader();
  if (!authorization) {
    publish(Kind::error, texts::history::noAuthorization());
    co_return;
  }
  // Checked after the authorization, so with both missing the user sees the authorization text.
  if (invoiceId.isEmpty()) {
    publish(Kind::error, texts::history::invoiceIdMissing());
    co_return;
  }
  bool empty = false;
  // A failed check ends the conversion: without knowing that the basket is empty, no request may
  // go out with ConflictResolution::none.
  try {
    empty = co_await isActiveBasketEmpty(*authorization);
  } catch (const std::exception& e) {
    ProjectLogger::error(QStringLiteral("Aktif sepet kontrolü yapılırken hata oluştu"),
                         ProjectLogger::scrub(QString::fromUtf8(e.what())));
    publish(Kind::error, friendly(e));
    co_return;
  }
  // Nothing has been sent yet. The id travels in the state so that the caller can hand it back to
  // resolveConflict.
  if (!empty) {
    publish(Kind::needsConflictResolution, invoiceId);
    co_return;
  }
  co_await send(*authorization, std::move(invoiceId), ConflictResolution::none);
}

// Skips the basket check, since the user has already chosen what happens to the lines. The header
// is read anew because the choice may come long after the first call.
QCoro::Task<void> ConvertDraftInvoiceToBasketCubit::resolveConflict(QString invoiceId, ConflictResolution resolution) {
  publish(Kind::loading);
  const std::optional<QString> authorization = tokens_->userAuthorizationHeader();
  if (!authorization) {
    publish(Kind::error, texts::history::noAuthorization());
    co_return;
  }
  co_await send(*authorization, std::move(invoiceId), resolution);
}

QCoro::Task<bool> ConvertDraftInvoiceToBasketCubit::isActiveBasketEmpty(QString authorization) {
  // The till's basket when it knows one; every line counts.
  if (basket_ && basket_->state().basketId) co_return basket_->state().items.empty();
  // The local copy keeps the service alive while the coroutine is suspended.
  std::shared_ptr<TransactionService> baskets = baskets_;
  const BasketResponse reply = co_await baskets->getActiveBasket(authorization);
  // No result means no active basket, which counts as empty. A positive summary count settles it
  // as not empty; a zero or missing count leaves the decision to the items, so count 0 with two
  // items is still not empty.
  if (!reply.result) co_return true;
  if (reply.result->summary && reply.result->summary->count.value_or(0) > 0) co_return false;
  co_return !reply.result->items || reply.result->items->empty();
}

QCoro::Task<void> ConvertDraftInvoiceToBasketCubit::send(QString authorization, QString invoiceId,
                                                         ConflictResolution resolution) {
  // Held locally for the length of the request, as in isActiveBasketEmpty.
  std::shared_ptr<http::HttpClient> client = client_;
  std::optional<QString> basketId;
  std::optional<TransactionMeta> meta;
  try {
    // The id goes into the path as one encoded segment.
    http::RequestOptions request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/App/Invoice/ConvertToBasket/") + http::pathSegment(invoiceId);
    request.headers.set(QStringLiteral("Authorization"), authorization);
    // The enum's numbers are the wire values, so park is sent as {"conflictResolution": 2}.
    // Renumbering the enum would change the request.
    request.body = Json{{"conflictResolution", int(resolution)}};
    const http::Response response = co_await client->fetch(std::move(request));
    const Json body = replyBody(response);
    if (!body.is_object()) throw JsonReadError("reply body is not a JSON object");
    if (const auto it = body.find("meta"); it != body.end() && !it->is_null()) meta = TransactionMeta::fromJson(*it);
    // A missing or null result leaves basketId unset, which rules out success below even when the
    // status is 200.
    if (const auto it = body.find("result"); it != body.end() && !it->is_null()) {
      jsonread::requireObject(*it, "ConvertDraftInvoiceToBasketResult");
      basketId = jsonread::requiredText(*it, "basketId");
    }
  } catch (const http::HttpFailure& e) {
    // A refusal's envelope says what to do (a basket to empty first).
    const std::optional<Json> body = e.response() ? e.response()->json() : std::nullopt;
    // The placeholder iterator must not be compared with end(); the test below checks the body
    // first and short-circuits before reaching it.
    const auto it = body && body->is_object() ? body->find("meta") : Json::const_iterator();
    if (!body || !body->is_object() || it == body->end() || !it->is_object()) {
      ProjectLogger::error(QStringLiteral("Taslak fatura sepete döndürülürken hata oluştu"),
                           ProjectLogger::scrub(QString::fromUtf8(e.what())));
      publish(Kind::error, friendly(e));
      co_return;
    }
    // A refusal with a meta object carries on below with basketId unset, so it ends as
    // retryRequired or as an error with the back-end's own text.
    meta = TransactionMeta::fromJson(*it);
  } catch (const std::exception& e) {
    ProjectLogger::error(QStringLiteral("Taslak fatura sepete döndürülürken hata oluştu"),
                         ProjectLogger::scrub(QString::fromUtf8(e.what())));
    publish(Kind::error, friendly(e));
    co_return;
  }
  // An absent meta or status code counts as 200; success still needs a non-empty basketId.
  const bool statusOk = !meta || !meta->statusCode || *meta->statusCode == 200;
  if (statusOk && basketId && !basketId->isEmpty()) {
    // The till's basket is reset before success is published. The idle that follows replaces the
    // state, so the basket id is carried by the success state alone.
    if (basket_) basket_->resetAfterDraftInvoiceConversion();
    publish(Kind::success, *basketId);
    publish(Kind::idle);
    co_return;
  }
  if (meta && meta->errorCode == QLatin1String("Error.ActiveBasketNotEmptyRetryRequired")) {
    publish(Kind::retryRequired);
    co_return;
  }
  // Just the first message is shown; without one the general text stands in.
  const QString message = meta && !meta->messages.empty() && meta->messages[0].message ? *meta->messages[0].message
                                                                                        : texts::history::draftNotConverted();
  publish(Kind::error, message);
}

}  // namespace oklavo
