/*
 * Sends customer creates and updates and the city and district look-ups to their services, and
 * publishes each outcome as a state. Each operation publishes loading, awaits its service, builds
 * the final state in a local variable and publishes it only if the cubit still exists. A thrown
 * HTTP failure takes its text from the first source that has one: the gateway look-up, the JSON
 * body, the status code, then the kind of failure or a fixed text. The two searches also number
 * their calls, so that only the newest one publishes a result.
 */
#include "feature/customers/cubit/customer_write_cubits.h"

#include <QPointer>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/config/error_message_config.h"
#include "core/enum/http_status_code.h"
#include "core/http/http_types.h"
#include "feature/customers/service/customer_api_services.h"
#include "l10n/customer_texts_tr.h"

namespace oklavo {

namespace texts = customer_texts;

namespace {

// A missing key, a JSON null and a parent that is not an object all give nullptr, so look-ups can
// be chained without a type check at each level. The pointer refers into `object` and must not
// outlive it.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<Json> jsonObject(const QByteArray& body) {
  if (body.trimmed().isEmpty()) return std::nullopt;
  // The last argument switches exceptions off: malformed text gives a discarded value, which is
  // not an object, so the next check rejects it along with arrays and plain values.
  Json parsed = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

// The first element of the messages list: a text unchanged (empty included),
// an object's non-empty "message"; none otherwise.
std::optional<QString> firstListedMessage(const Json& body) {
  const Json* list = nullptr;
  if (const Json* meta = member(body, "meta")) list = member(*meta, "messages");
  // The capitalised path is tried only when the lower-case one gave nothing. An empty lower-case
  // list still counts as found and ends the search without a message.
  if (!list) {
    if (const Json* meta = member(body, "Meta")) list = member(*meta, "Messages");
  }
  if (!list || !list->is_array() || list->empty()) return std::nullopt;
  const Json& first = list->front();
  if (first.is_string()) return QString::fromStdString(first.get<std::string>());
  // member() returns nullptr for a first element that is neither text nor object, such as a
  // number, so the result is none. Later elements are not consulted.
  if (const Json* message = member(first, "message"); message && message->is_string()) {
    const QString text = QString::fromStdString(message->get<std::string>());
    if (!text.isEmpty()) return text;
  }
  return std::nullopt;
}

// An error code outranks the listed messages: once a non-empty text code is found, the function
// returns from that branch. A code "X1" without a text of its own, next to messages ["Hata"],
// gives the generic text and not "Hata".
std::optional<QString> bodySources(const Json& body, const QString& unknownCodeTag, const ErrorValue& logged,
                                   bool withBodyMessage) {
  // The capitalised spelling is preferred here, the reverse of firstListedMessage. The case of the
  // code's key is tried separately, so "errorCode" inside "Meta" is found too.
  const Json* meta = member(body, "Meta");
  if (!meta) meta = member(body, "meta");
  if (meta && meta->is_object()) {
    const Json* code = member(*meta, "ErrorCode");
    if (!code) code = member(*meta, "errorCode");
    if (code && code->is_string() && !code->get<std::string>().empty()) {
      const QString text = QString::fromStdString(code->get<std::string>());
      if (auto message = ErrorMessageConfig::getErrorCodeMessage(text)) return message;
      // When the caller has no error of its own to hand over, the code's text takes its place, so
      // the unknown code is still passed on.
      return ErrorMessageConfig::resolveGeneric(unknownCodeTag, logged.isNone() ? ErrorValue(text) : logged);
    }
  }
  if (auto listed = firstListedMessage(body)) return listed;
  if (withBodyMessage) {
    if (const Json* message = member(body, "message"); message && message->is_string()) {
      const QString text = QString::fromStdString(message->get<std::string>());
      if (!text.isEmpty()) return text;
    }
  }
  return std::nullopt;
}

// D: any error or text by its lower-cased text form.
QString genericMessage(const ErrorValue& error, const QString& lastFallback) {
  if (auto gateway = ErrorMessageConfig::getApiGatewayMessage(error)) return *gateway;
  // QString::toLower does not depend on the system locale, so "TIMEOUT" becomes "timeout" on a
  // Turkish system too. The order of the checks matters: "Connection timeout" matches two of them
  // and gives the timeout text.
  const QString lower = error.textForm().toLower();
  if (lower.contains(QLatin1String("timeout"))) return texts::operationTimedOut();
  if (lower.contains(QLatin1String("network")) || lower.contains(QLatin1String("connection")))
    return texts::checkInternet();
  if (lower.contains(QLatin1String("format")) || lower.contains(QLatin1String("parse"))) return texts::unexpected();
  return lastFallback;
}

QString statusMessage(HttpStatusCode code) {
  return ErrorMessageConfig::getStatusCodeMessage(code).value_or(texts::genericShort());
}

bool isTimeout(http::FailureKind kind) {
  return kind == http::FailureKind::ConnectionTimeout || kind == http::FailureKind::SendTimeout ||
         kind == http::FailureKind::ReceiveTimeout;
}

// C and F: a failure of the shared HTTP client.
QString requestErrorMessage(const http::HttpFailure& failure, bool update) {
  if (auto gateway = ErrorMessageConfig::getApiGatewayMessage(ErrorValue(failure))) return *gateway;
  const std::optional<int> status = failure.statusCode();
  // The body is read before the status, so a specific text from the back-end wins over the fixed
  // one for 409, for example. An empty or non-object body falls through to the switch.
  if (failure.response()) {
    if (auto body = jsonObject(failure.response()->body)) {
      const QString tag = update ? QStringLiteral("updateCustomer.unknownErrorCode")
                                 : QStringLiteral("addCustomer.unknownErrorCode");
      if (auto message = bodySources(*body, tag, ErrorValue(failure), true)) return *message;
    }
  }
  if (status) {
    switch (*status) {
      case 400: return statusMessage(HttpStatusCode::BadRequest);
      case 401: return statusMessage(HttpStatusCode::Unauthorized);
      case 403: return statusMessage(HttpStatusCode::Forbidden);
      case 500: return statusMessage(HttpStatusCode::InternalServerError);
      case 404: return update ? texts::userRecordMissing() : texts::resourceNotFound();
      case 409: return update ? texts::otherCustomerHasData() : texts::customerExists();
      case 422: return texts::invalidInput();
      case 503: return texts::serviceUnavailable();
      // Other statuses, such as 502, return here. The checks on the kind of failure below are
      // therefore reached only when there is no status at all.
      default:
        return ErrorMessageConfig::resolveGeneric(
            update ? QStringLiteral("updateCustomer.unmappedStatusCode") : QStringLiteral("addCustomer.unmappedStatusCode"),
            ErrorValue(failure));
    }
  }
  if (isTimeout(failure.kind())) return texts::connectionTimedOut();
  if (failure.kind() == http::FailureKind::ConnectionError) return texts::checkInternet();
  return update ? texts::updateFailed() : texts::addFailed();
}

}  // namespace

std::optional<QString> customerBodyMessage(const QByteArray& body, const QString& unknownCodeTag, bool withBodyMessage) {
  // An empty body, broken JSON and a top-level array all count as a body without a message.
  auto object = jsonObject(body);
  if (!object) return std::nullopt;
  return bodySources(*object, unknownCodeTag, {}, withBodyMessage);
}

AddCustomerCubit::AddCustomerCubit(std::shared_ptr<AddCustomerApiService> service, QObject* parent)
    : BaseCubit(AddCustomerState{}, parent), service_(std::move(service)) {}

QCoro::Task<void> AddCustomerCubit::addCustomer(AddCustomerRequestModel request) {
  // The cubit may be destroyed while the request is pending. The guarded pointer then becomes null
  // and the result is dropped, while the local copy of the service pointer keeps the service alive
  // until the call is done.
  QPointer<AddCustomerCubit> self(this);
  std::shared_ptr<AddCustomerApiService> service = service_;
  emit(AddCustomerState::loading());
  AddCustomerState next;
  try {
    const AddCustomerApiService::Reply reply = co_await service->addCustomer(std::move(request));
    // A reply without a status becomes 0, which matches no success code and so ends in the error
    // branch.
    const int status = reply.raw.statusCode.value_or(0);
    if (status == 200 || status == 201 || status == 204) {
      // A success status without a model still counts as saved; the state then holds a default
      // response.
      if (!reply.model) {
        next = AddCustomerState::success({});
      } else {
        const auto& meta = reply.model->meta;
        // The body can carry a status of its own that overrules the HTTP one: 400 inside an HTTP
        // 200 reply becomes an error. Without meta, or without a status in it, the HTTP status
        // decides.
        if (!meta || !meta->statusCode || *meta->statusCode == 200) {
          next = AddCustomerState::success(*reply.model);
        } else if (meta->messages && !meta->messages->empty()) {
          const QString first = meta->messages->front();
          next = AddCustomerState::error(first.isEmpty() ? texts::operationFailed() : first);
        } else {
          // The typed model has no messages at this point, so the raw body is searched, which also
          // covers an error code.
          next = AddCustomerState::error(
              customerBodyMessage(reply.raw.body, QStringLiteral("addCustomer.bodyUnknownErrorCode"), false)
                  .value_or(texts::operationFailed()));
        }
      }
    } else {
      std::optional<QString> message =
          customerBodyMessage(reply.raw.body, QStringLiteral("addCustomer.bodyUnknownErrorCode"), false);
      // A text such as "HTTP 404" holds none of the words genericMessage looks for, so unless the
      // gateway look-up knows it, the result is the addFailed text.
      next = AddCustomerState::error(
          message ? *message : genericMessage(ErrorValue(QStringLiteral("HTTP %1").arg(status)), texts::addFailed()));
    }
  } catch (const http::HttpFailure& failure) {
    // A thrown failure can still carry a status. With 200 or 201 the customer counts as added,
    // with a default response.
    const std::optional<int> status = failure.statusCode();
    if (status == 200 || status == 201)
      next = AddCustomerState::success({});
    else
      next = AddCustomerState::error(requestErrorMessage(failure, false));
  } catch (const std::exception& error) {
    next = AddCustomerState::error(genericMessage(ErrorValue(error), texts::addFailed()));
  }
  if (self) self->emit(std::move(next));
}

UpdateCustomerCubit::UpdateCustomerCubit(std::shared_ptr<UpdateCustomerApiService> service, QObject* parent)
    : BaseCubit(UpdateCustomerState{}, parent), service_(std::move(service)) {}

QCoro::Task<void> UpdateCustomerCubit::updateCustomer(UpdateCustomerRequestModel request) {
  QPointer<UpdateCustomerCubit> self(this);
  std::shared_ptr<UpdateCustomerApiService> service = service_;
  emit(UpdateCustomerState::loading());
  UpdateCustomerState next;
  try {
    UpdateCustomerResponseModel model = co_await service->updateCustomer(std::move(request));
    // The service hands back only the model, so a refusal has to be read from the status inside
    // it. A missing status counts as success.
    const std::optional<int> status = model.meta ? model.meta->statusCode : std::nullopt;
    if (status && (*status < 200 || *status > 299)) {
      // The back-end refused the change inside a 2xx reply: not a success.
      std::optional<QString> message = customerBodyMessage(QByteArray::fromStdString(model.toJson().dump()),
                                                           QStringLiteral("updateCustomer.unknownErrorCode"), false);
      // firstListedMessage can return an empty text as found, so emptiness is tested here as well
      // as absence.
      next = UpdateCustomerState::error(message && !message->isEmpty() ? *message : texts::updateFailed());
    } else {
      next = UpdateCustomerState::success(std::move(model));
    }
  } catch (const http::HttpFailure& failure) {
    if (auto gateway = ErrorMessageConfig::getApiGatewayMessage(ErrorValue(failure))) {
      next = UpdateCustomerState::error(*gateway);
    } else {
      const QString text = QString::fromUtf8(failure.what());
      // A failure whose own text already contains one of these two messages is shown as it stands;
      // requestErrorMessage could replace it with the text of a status code.
      if (text.contains(texts::badRequest()) || text.contains(texts::updateFailed()))
        next = UpdateCustomerState::error(text);
      else
        next = UpdateCustomerState::error(requestErrorMessage(failure, true));
    }
  } catch (const std::exception& error) {
    // The same pass-through for other exceptions, whose text genericMessage would otherwise
    // replace with one of its fixed texts.
    const QString text = QString::fromUtf8(error.what());
    if (text.contains(texts::badRequest()) || text.contains(texts::updateFailed()))
      next = UpdateCustomerState::error(text);
    else
      next = UpdateCustomerState::error(genericMessage(ErrorValue(error), texts::updateFailed()));
  }
  if (self) self->emit(std::move(next));
}

CitySearchCubit::CitySearchCubit(std::shared_ptr<GeoLocationApiService> service, QObject* parent)
    : BaseCubit(CitySearchState{}, parent), service_(std::move(service)) {}

QCoro::Task<void> CitySearchCubit::searchCity(std::optional<QString> searchKey) {
  QPointer<CitySearchCubit> self(this);
  std::shared_ptr<GeoLocationApiService> service = service_;
  // Of two overlapping calls the first holds 1 and the second 2. generation_ is then 2, so the
  // first call's rows or error are dropped, even if they arrive before the second answer.
  const int mine = ++generation_;
  emit(CitySearchState{CitySearchState::Kind::loading, {}, {}});
  CitySearchState next;
  try {
    std::vector<City> rows = co_await service->listCities(std::move(searchKey));
    next.kind = CitySearchState::Kind::success;
    next.rows = std::move(rows);
  } catch (const std::exception& error) {
    next = CitySearchState{CitySearchState::Kind::error, {}, QString::fromUtf8(error.what())};
  }
  // `self` has to be tested first, because generation_ is read through it.
  if (self && self->generation_ == mine) self->emit(std::move(next));
}

namespace {

// Whether `a` comes before `b` in the Turkish alphabet (a b c ç d e f g ğ h
// ı i j k l m n o ö p r s ş t u ü v y z), ignoring case the Turkish way
// (I is ı, İ is i); other characters follow the letters by code point, and
// of two names equal so far the shorter comes first.
int turkishRank(QChar c) {
  // The position in this string is the rank: ç has 3, between c with 2 and d with 4. The 29
  // letters take 0 to 28, so q, with code 113, ranks 29 + 113 = 142, after z.
  static const QString alphabet = QStringLiteral("abcçdefgğhıijklmnoöprsştuüvyz");
  if (c == QChar(u'I'))
    c = QChar(u'ı');
  else if (c == QChar(u'İ'))
    c = QChar(u'i');
  else
    c = c.toLower();
  const qsizetype at = alphabet.indexOf(c);
  return at >= 0 ? int(at) : int(alphabet.size()) + int(c.unicode());
}

bool turkishLess(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const int ra = turkishRank(a.at(i));
    const int rb = turkishRank(b.at(i));
    if (ra != rb) return ra < rb;
  }
  // Names that differ only in case compare as equal, so the stable sort leaves them in the order
  // received.
  return a.size() < b.size();
}

}  // namespace

DistrictSearchCubit::DistrictSearchCubit(std::shared_ptr<GeoLocationApiService> service, QObject* parent)
    : BaseCubit(DistrictSearchState{}, parent), service_(std::move(service)) {}

QCoro::Task<void> DistrictSearchCubit::searchDistrict(int cityId, std::optional<QString> searchKey) {
  QPointer<DistrictSearchCubit> self(this);
  std::shared_ptr<GeoLocationApiService> service = service_;
  // The number counts calls whatever their city, so a search for another city also makes the
  // pending answer for the previous one stale.
  const int mine = ++generation_;
  // Loading carries no rows, so the districts of an earlier search leave the state as soon as a
  // new one starts.
  emit(DistrictSearchState{DistrictSearchState::Kind::loading, {}, {}});
  DistrictSearchState next;
  try {
    std::vector<District> rows = co_await service->listDistricts(cityId, std::move(searchKey));
    // The picker lists them in Turkish alphabetical order, whatever order
    // the back-end sends.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const District& a, const District& b) { return turkishLess(a.name, b.name); });
    next.kind = DistrictSearchState::Kind::success;
    next.rows = std::move(rows);
  } catch (const std::exception& error) {
    next = DistrictSearchState{DistrictSearchState::Kind::error, {}, QString::fromUtf8(error.what())};
  }
  if (self && self->generation_ == mine) self->emit(std::move(next));
}

}  // namespace oklavo
