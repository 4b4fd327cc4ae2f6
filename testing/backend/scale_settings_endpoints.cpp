/*
 * Keeps one scale settings document per sales point in memory and derives the product list and the
 * PLU file from it. Each handler first resolves the token through caller, and those with an id in
 * the path then check it through knownPoint. A PUT validates its whole body with serialFault and
 * pluFault, which rest on faultOf, before it changes the stored document. The handlers share one
 * Documents object, so a PLU section stored by PUT shapes the next product list and file. The
 * contents of both come from the functions of sim_scale_plu.h.
 */
#include "testing/backend/scale_settings_endpoints.h"

#include <QDateTime>
#include <QRegularExpression>
#include <map>
#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_scale_plu.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::sim {

namespace {

SimResponse settingsUnauthorised() {
  return SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, QStringLiteral("Oturum bulunamadı."));
}

SimResponse invalidSettings(const QString& message) {
  return SimResponse::refusal(QStringLiteral("Error.ValidationFailed"), 400, message);
}

// Accepts whole bytes only, in either letter case: "0D0a" passes, "0D0" fails for its odd digit
// count. An empty string passes as zero bytes.
bool isHex(const Json& value) {
  if (!value.is_string()) return false;
  static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})*$"));
  return hex.match(toQString(value)).hasMatch();
}

// The first fault of a section against its field kinds, empty when none.
struct Field {
  const char* key;
  enum Kind { text, number, boolean, object, hex } kind;
};

// Checks one level of a section and returns a message for the first unknown key or wrong value the
// iteration meets. The name is used as a path prefix, so a nested call with "serial.rawSample"
// reports "serial.rawSample.hexData". Missing fields are no fault, which allows partial sections.
QString faultOf(const Json& section, const char* name, std::initializer_list<Field> fields) {
  if (!section.is_object()) return QStringLiteral("%1 bir nesne olmalı.").arg(QLatin1String(name));
  for (auto it = section.begin(); it != section.end(); ++it) {
    const Field* field = nullptr;
    for (const Field& f : fields)
      if (it.key() == f.key) field = &f;
    const QString where = QStringLiteral("%1.%2").arg(QLatin1String(name), QString::fromStdString(it.key()));
    if (!field) return QStringLiteral("Bilinmeyen alan: %1").arg(where);
    const Json& v = it.value();
    // Null is accepted for a known field of whatever kind. The test comes after the lookup, so an
    // unknown key is refused even when its value is null.
    if (v.is_null()) continue;
    bool ok = true;
    switch (field->kind) {
      case Field::text: ok = v.is_string(); break;
      // Zero passes and -1 is refused; get<double> is reached only for numbers because of the
      // short circuit. Fractions pass as well, since is_number covers them.
      case Field::number: ok = v.is_number() && v.get<double>() >= 0; break;
      case Field::boolean: ok = v.is_boolean(); break;
      case Field::object: ok = v.is_object(); break;
      case Field::hex: ok = isHex(v); break;
    }
    if (!ok) return QStringLiteral("Geçersiz değer: %1").arg(where);
  }
  return {};
}

// The outer table only proves that the nested values are objects. Of these, rawSample alone is
// checked field by field; the contents of device, port, parser and stability are stored as given.
QString serialFault(const Json& serial) {
  QString fault = faultOf(serial, "serial",
                          {{"device", Field::object},
                           {"port", Field::object},
                           {"parser", Field::object},
                           {"stability", Field::object},
                           {"terminatorHex", Field::hex},
                           {"pollCommandHex", Field::hex},
                           {"pollIntervalMs", Field::number},
                           {"maxFrameBytes", Field::number},
                           {"autoReconnect", Field::boolean},
                           {"rawSample", Field::object}});
  if (!fault.isEmpty()) return fault;
  // A null rawSample has passed faultOf, so the type is tested again here; without that, the
  // nested check would refuse the null as not being an object.
  if (serial.contains("rawSample") && serial["rawSample"].is_object()) {
    fault = faultOf(serial["rawSample"], "serial.rawSample",
                    {{"hexData", Field::hex}, {"text", Field::text}, {"byteLength", Field::number},
                     {"capturedAt", Field::text}});
  }
  return fault;
}

// Works like serialFault, with layout as the nested object. Whether format names an offered format
// is not checked here; that shows when the file is generated.
QString pluFault(const Json& plu) {
  QString fault = faultOf(plu, "plu",
                          {{"format", Field::text},
                           {"fileName", Field::text},
                           {"priceDecimals", Field::number},
                           {"constantBlock", Field::text},
                           {"encoding", Field::text},
                           {"weightFlag", Field::text},
                           {"pieceFlag", Field::text},
                           {"layout", Field::object}});
  if (!fault.isEmpty()) return fault;
  if (plu.contains("layout") && plu["layout"].is_object()) {
    fault = faultOf(plu["layout"], "plu.layout",
                    {{"nameLength", Field::number}, {"pluLength", Field::number}, {"priceLength", Field::number},
                     {"paddingLength", Field::number}, {"suffix", Field::text}});
  }
  return fault;
}

// State shared by the handlers. Each one holds the shared_ptr, so it lives as long as the routes
// do and starts empty with each registration.
struct Documents {
  std::map<QString, Json> bySalesPoint;
  std::vector<SimScaleProduct> products = defaultScaleProducts();

  // Returns the stored PLU section, or a null Json when the sales point has no document or the
  // section was not set. Callers therefore test is_object() before they build a file from it.
  Json pluOf(const QString& id) const {
    const auto it = bySalesPoint.find(id);
    if (it == bySalesPoint.end() || !it->second.is_object()) return Json();
    const auto plu = it->second.find("plu");
    return plu == it->second.end() ? Json() : *plu;
  }
};

}  // namespace

void registerScaleSettingsEndpoints(BackendServer& server, std::vector<SimScaleProduct> products) {
  SimSessions& sessions = SimSessions::of(server);
  BackendServer* srv = &server;
  auto documents = std::make_shared<Documents>();
  documents->products = std::move(products);

  // The caller's user (none for a till token); false when the token is neither.
  auto caller = [&sessions](const SimRequest& r, std::optional<QString>& user) {
    const std::optional<QString> bearer = SimSessions::bearer(r);
    if (!bearer) return false;
    // For a till token the user stays unset while the result is true; PUT turns that into a null
    // "updatedBy".
    if (sessions.isTillToken(*bearer)) return true;
    user = sessions.userOfToken(*bearer);
    return user.has_value();
  };
  auto knownPoint = [srv](const SimRequest& r) {
    // Reads the id from the path, so it fits only routes that have the {salesPointId} placeholder.
    return r.pathParams.at(QStringLiteral("salesPointId")) == srv->data().salesPoint.id;
  };
  auto pointNotFound = [] {
    return SimResponse::refusal(QStringLiteral("Error.SalesPointNotFound"), 404, QStringLiteral("Satış noktası yok"));
  };

  server.route("GET", "/App/Product/ScaleSettings/{salesPointId}",
               [documents, caller, knownPoint, pointNotFound](const SimRequest& r) {
                 std::optional<QString> user;
                 if (!caller(r, user)) return settingsUnauthorised();
                 if (!knownPoint(r)) return pointNotFound();
                 const auto it = documents->bySalesPoint.find(r.pathParams.at(QStringLiteral("salesPointId")));
                 return SimResponse::envelope(it == documents->bySalesPoint.end() ? Json(nullptr) : it->second);
               });

  server.route("PUT", "/App/Product/ScaleSettings/{salesPointId}",
               [documents, caller, knownPoint, pointNotFound](const SimRequest& r) {
                 std::optional<QString> user;
                 if (!caller(r, user)) return settingsUnauthorised();
                 if (!knownPoint(r)) return pointNotFound();
                 // An empty object is refused too, so a PUT that changes nothing cannot move
                 // "updatedAt".
                 if (!r.json || !r.json->is_object() || r.json->empty()) {
                   return invalidSettings(QStringLiteral("Gövde bir nesne olmalı."));
                 }
                 const Json& body = *r.json;
                 // All keys are checked before anything is stored. With a valid "brand" and a
                 // faulty "plu" in one body, neither is kept.
                 for (auto it = body.begin(); it != body.end(); ++it) {
                   const std::string& key = it.key();
                   const Json& v = it.value();
                   QString fault;
                   if (key == "serial") {
                     // Null is let through as a way to clear a section: the merge below writes it
                     // over the stored value.
                     if (!v.is_null()) fault = serialFault(v);
                   } else if (key == "plu") {
                     if (!v.is_null()) fault = pluFault(v);
                   } else if (key == "brand" || key == "model") {
                     if (!v.is_null() && !v.is_string()) fault = QStringLiteral("Geçersiz değer: %1").arg(QString::fromStdString(key));
                   } else {
                     fault = QStringLiteral("Bilinmeyen alan: %1").arg(QString::fromStdString(key));
                   }
                   if (!fault.isEmpty()) return invalidSettings(fault);
                 }
                 const QString id = r.pathParams.at(QStringLiteral("salesPointId"));
                 Json& doc = documents->bySalesPoint[id];
                 // operator[] has just made a null entry on the first PUT. It is filled with each
                 // key as null, so later answers have the same shape whichever section was sent
                 // first.
                 if (!doc.is_object()) {
                   doc = Json::object();
                   doc["salesPointId"] = toJson(id);
                   for (const char* key : {"brand", "model", "serial", "plu", "updatedAt", "updatedBy"}) doc[key] = nullptr;
                 }
                 // Replaces whole sections and does not merge inside them: a stored serial with
                 // port and parser, followed by a PUT of a serial with port alone, loses its
                 // parser. Sections absent from the body stay. The checks above keep
                 // "salesPointId" and the update stamps out of this loop.
                 for (auto it = body.begin(); it != body.end(); ++it) doc[it.key()] = it.value();
                 doc["updatedAt"] = toJson(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
                 doc["updatedBy"] = user ? toJson(*user) : Json(nullptr);
                 return SimResponse::envelope(doc);
               });

  server.route("GET", "/App/Product/ListScalePluFormats", [caller](const SimRequest& r) {
    std::optional<QString> user;
    if (!caller(r, user)) return settingsUnauthorised();
    return SimResponse::envelope(scalePluFormats());
  });

  server.route("GET", "/App/Product/ListScaleProducts/{salesPointId}",
               [documents, caller, knownPoint, pointNotFound](const SimRequest& r) {
                 std::optional<QString> user;
                 if (!caller(r, user)) return settingsUnauthorised();
                 if (!knownPoint(r)) return pointNotFound();
                 const QString id = r.pathParams.at(QStringLiteral("salesPointId"));
                 // Before a PLU section is stored, pluOf gives null here and the list is still
                 // answered.
                 return SimResponse::envelope(scalePluProductList(documents->products, documents->pluOf(id)));
               });

  // The file as bytes; its skipped products in "x-scale-plu-skipped-count".
  // 400 "Error.ScalePluFormatMissing" while the stored section names no
  // offered format, 422 "Error.ScalePluValueDoesNotFit" with the product
  // while a ready product's PLU or price is longer than its field.
  server.route("GET", "/App/Product/GenerateScalePluFile/{salesPointId}",
               [documents, caller, knownPoint, pointNotFound](const SimRequest& r) {
                 std::optional<QString> user;
                 if (!caller(r, user)) return settingsUnauthorised();
                 if (!knownPoint(r)) return pointNotFound();
                 const QString id = r.pathParams.at(QStringLiteral("salesPointId"));
                 const Json plu = documents->pluOf(id);
                 // The fit is tested before the file is built, so a value that is too long is
                 // answered with 422 and no file bytes.
                 if (plu.is_object()) {
                   if (const std::optional<QString> unfit = scalePluUnfitValue(documents->products, plu)) {
                     return SimResponse::refusal(QStringLiteral("Error.ScalePluValueDoesNotFit"), 422, *unfit);
                   }
                 }
                 // A missing section and a section from which no file can be built both end as an
                 // empty optional, and so share the 400 below.
                 const std::optional<SimPluFile> file = plu.is_object() ? buildScalePluFile(documents->products, plu)
                                                                        : std::nullopt;
                 if (!file) {
                   return SimResponse::refusal(QStringLiteral("Error.ScalePluFormatMissing"), 400,
                                               QStringLiteral("Terazi dosya formatı seçilmemiş."));
                 }
                 SimResponse reply = SimResponse::raw(200, file->bytes, "application/octet-stream");
                 reply.withHeader("x-scale-plu-skipped-count", QByteArray::number(file->skipped));
                 return reply;
               });
}

}  // namespace oklavo::sim
