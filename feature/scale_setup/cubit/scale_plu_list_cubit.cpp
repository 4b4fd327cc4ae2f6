/*
 * Loads a sales point's products, PLU settings and file formats, keeps the edited form in a
 * published state, then validates, saves and generates from it. A change copies the current state,
 * edits the copy and publishes it, so a pointer into the old state's formats must not be used
 * after an update. The last document from the repository stays outside the state in document_; it
 * decides which stored values a format gets back and which file name is used. Coroutines test a
 * weak pointer after awaiting, before they touch members. Saving and generating report through
 * notices, loading through fields of the state.
 */
#include "feature/scale_setup/cubit/scale_plu_list_cubit.h"

#include <QRegularExpression>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/http/http_types.h"
#include "core/utils/unawaited.h"
#include "feature/scale_setup/service/scale_server_message.h"
#include "l10n/scale_plu_texts_tr.h"

namespace oklavo {

namespace {

using texts::scale_plu::defaultFileName;

// Recognises a size refusal only by the words "body above" in the failure message, so that wording
// must stay in step with the code that raises it.
bool isOverLimit(const http::HttpFailure& failure) {
  return failure.kind() == http::FailureKind::BadResponse && failure.message().contains(QStringLiteral("body above"));
}

// A stored "27" is kept, while "7" or a missing flag gives the fallback, which is not itself
// checked.
QString validFlag(const std::optional<QString>& flag, const QString& fallback) {
  return flag && ScalePluListCubit::allowedFlags().contains(*flag) ? *flag : fallback;
}

// An absent or unknown code falls back to the first format, and null comes back only for an empty
// list. The pointer points into the vector passed in and lasts no longer than its elements.
const ScalePluFormat* resolveFormat(const std::vector<ScalePluFormat>& formats, const std::optional<QString>& code) {
  if (formats.empty()) return nullptr;
  for (const ScalePluFormat& f : formats) {
    if (code && f.format == *code) return &f;
  }
  return &formats.front();
}

QString textOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  // Integers are tested before numbers in general, because is_number also accepts them and a
  // double loses digits above 2^53.
  if (value.is_number_integer()) return QString::number(value.get<qint64>());
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is shown as 0.3.
  if (value.is_number()) return QString::number(value.get<double>(), 'g', 15);
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}

// Gives every regular field an entry, so the form has a text for each key. A value that is missing
// or null in the document becomes the field's default, or an empty string when there is none.
QMap<QString, QString> valuesFor(const ScalePluFormat& format, const ScaleSettingsDocument& document) {
  const Json section = document.plu ? document.plu->toJson() : Json::object();
  // The contains test comes first because operator[] on a const object requires the key to exist.
  const Json layout = section.contains("layout") && section["layout"].is_object() ? section["layout"] : Json::object();
  QMap<QString, QString> values;
  for (const ScalePluSettingField& field : ScalePluListCubit::regularFields(format)) {
    const bool inLayout = field.key.startsWith(QStringLiteral("layout."));
    const Json& source = inLayout ? layout : section;
    // Drops the seven characters of "layout.", so "layout.width" is looked up as "width" inside
    // the nested object.
    const std::string key = (inLayout ? field.key.mid(7) : field.key).toStdString();
    const auto it = source.find(key);
    if (it != source.end() && !it->is_null()) {
      values.insert(field.key, textOf(*it));
    } else {
      values.insert(field.key, field.defaultValue.value_or(QString()));
    }
  }
  return values;
}

// The pattern admits an optional sign and ASCII digits, and the conversion then catches overflow.
// "+12" gives 12; "", "1.5" and "9223372036854775808" give nothing.
std::optional<qint64> wholeNumber(const QString& text) {
  static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
  if (!integer.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Takes the total, ready and conflict counts as delivered but counts the two price problems from
// the rows themselves.
template <typename State>
void applyProducts(State& s, const ScalePluProductList& list) {
  s.products = list.products;
  s.totalCount = list.totalCount;
  s.readyCount = list.readyCount;
  s.conflictCount = list.conflictCount;
  // The state being edited is a copy of the published one, so without this reset each refresh
  // would add to the previous counts.
  s.priceMissingCount = 0;
  s.priceOutOfRangeCount = 0;
  for (const ScalePluProduct& p : list.products) {
    if (p.statusKind() == ScalePluProductStatus::priceMissing) ++s.priceMissingCount;
    if (p.statusKind() == ScalePluProductStatus::priceOutOfRange) ++s.priceOutOfRangeCount;
  }
}

}  // namespace

// A carried message replaces the standard text only for saveFailed and fileFailed; the other types
// ignore it.
QString ScalePluNotice::text() const {
  namespace t = texts::scale_plu;
  switch (type) {
    case ScalePluNoticeType::saved: return t::saved();
    case ScalePluNoticeType::saveFailed: return message.value_or(t::saveFailed());
    case ScalePluNoticeType::saveForbidden: return t::saveForbidden();
    case ScalePluNoticeType::validationFailed: return t::validationFailed();
    case ScalePluNoticeType::fileShared: return t::fileShared();
    case ScalePluNoticeType::fileSharedWithSkipped: return t::fileSharedWithSkipped(count);
    case ScalePluNoticeType::fileFailed: return message.value_or(t::fileFailed());
  }
  return {};
}

// The selection is kept as a code and looked up on each call, so a copied state finds the format
// in its own list. The result is null when nothing is selected or the code is not offered.
const ScalePluFormat* ScalePluListState::activeFormat() const {
  if (!selectedFormat) return nullptr;
  for (const ScalePluFormat& f : formats) {
    if (f.format == *selectedFormat) return &f;
  }
  return nullptr;
}

ScalePluListCubit::ScalePluListCubit(std::shared_ptr<ScalePluRepository> repository)
    : BaseCubit(ScalePluListState{}), repository_(std::move(repository)) {}

const QStringList& ScalePluListCubit::allowedFlags() {
  static const QStringList flags = [] {
    QStringList out;
    for (int i = 20; i <= 29; ++i) out << QString::number(i);
    return out;
  }();
  return flags;
}

// Leaves out the two flags, which have their own state members and are written separately by
// buildPlu. Loading, validation and the payload share this filter and so agree on the set of
// fields.
std::vector<ScalePluSettingField> ScalePluListCubit::regularFields(const ScalePluFormat& format) {
  std::vector<ScalePluSettingField> out;
  for (const ScalePluSettingField& f : format.fields) {
    if (f.key != u"weightFlag" && f.key != u"pieceFlag") out.push_back(f);
  }
  return out;
}

// Ignores case and treats a missing type as text. "number" and "numeric" also mean whole numbers
// here, so "1.5" is refused for them.
bool ScalePluListCubit::isIntegerField(const ScalePluSettingField& field) {
  const QString type = field.type.value_or(QString()).toLower();
  return type == u"int" || type == u"integer" || type == u"number" || type == u"numeric";
}

bool ScalePluListCubit::isValid(const ScalePluSettingField& field, const QString& raw) {
  const QString text = raw.trimmed();
  // An empty optional field passes at once, without the option, range or length checks below.
  if (text.isEmpty()) return !field.required;
  // With options, an exact match alone decides; minimum, maximum and length are not consulted.
  if (field.options && !field.options->empty()) {
    return std::find(field.options->begin(), field.options->end(), text) != field.options->end();
  }
  if (isIntegerField(field)) {
    const std::optional<qint64> n = wholeNumber(text);
    if (!n) return false;
    // Both bounds are inclusive: with 1 and 99, "99" passes and "100" fails.
    if (field.minimum && *n < *field.minimum) return false;
    if (field.maximum && *n > *field.maximum) return false;
  } else if (field.maximum && text.size() > *field.maximum) {
    // For text the maximum limits the length: with 5, "ABCDE" passes and "ABCDEF" fails.
    return false;
  }
  // Counts the characters of the trimmed text for numbers too, so with a length of 5 "00042"
  // passes and "42" does not.
  if (field.length && text.size() != *field.length) return false;
  return true;
}

// Can be called again after a failure, since it clears the old error first. A failed load leaves
// the products and form values already in the state untouched.
QCoro::Task<void> ScalePluListCubit::initialize() {
  // Both locals live in the coroutine frame: the check after an await needs no access to the
  // cubit, and the repository outlasts a cubit destroyed meanwhile.
  std::weak_ptr<int> alive = alive_;
  std::shared_ptr<ScalePluRepository> repository = repository_;
  update([](ScalePluListState& s) {
    s.loading = true;
    s.hasLoadError = false;
    s.loadErrorMessage.reset();
  });
  try {
    const QString id = co_await repository->resolveSalesPointId();
    // The three requests run together; the first failure fails the load.
    QCoro::Task<ScalePluProductList> products = repository->listProducts(id);
    QCoro::Task<ScaleSettingsDocument> settings = repository->getSettings(id);
    QCoro::Task<std::vector<ScalePluFormat>> formats = repository->listFormats();
    std::exception_ptr failure;
    std::optional<ScalePluProductList> productList;
    std::optional<ScaleSettingsDocument> document;
    std::optional<std::vector<ScalePluFormat>> formatList;
    // Each task is awaited even if an earlier one failed, so none is abandoned while running. The
    // failure kept is the first in this order (products, settings, formats), not the first in
    // time.
    try {
      productList = co_await std::move(products);
    } catch (...) {
      failure = std::current_exception();
    }
    try {
      document = co_await std::move(settings);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    try {
      formatList = co_await std::move(formats);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    // Past this point all three optionals hold a value, which the dereferences below depend on.
    if (failure) std::rethrow_exception(failure);
    const std::optional<QString> folder = co_await repository->loadFolderName();
    if (alive.expired()) co_return;
    document_ = *document;
    // Points into formatList, which stays in this frame, so it remains valid while the update
    // below publishes a new state.
    const ScalePluFormat* format =
        resolveFormat(*formatList, document_.plu ? document_.plu->format : std::optional<QString>());
    const ScaleSettingsDocument doc = document_;
    update([&](ScalePluListState& s) {
      s.loading = false;
      applyProducts(s, *productList);
      s.formats = *formatList;
      s.selectedFormat = format ? std::optional<QString>(format->format) : std::nullopt;
      s.brand = doc.brand.value_or(QString());
      s.model = doc.model.value_or(QString());
      s.values = format ? valuesFor(*format, doc) : QMap<QString, QString>{};
      s.invalidKeys.clear();
      s.weightFlag = validFlag(doc.plu ? doc.plu->weightFlag : std::nullopt, QStringLiteral("27"));
      s.pieceFlag = validFlag(doc.plu ? doc.plu->pieceFlag : std::nullopt, QStringLiteral("24"));
      s.folderName = folder;
      s.folderSupported = true;
    });
  } catch (const http::HttpFailure& e) {
    if (alive.expired()) co_return;
    const std::optional<QString> message = scaleServerMessage(e);
    update([&](ScalePluListState& s) {
      s.loading = false;
      s.hasLoadError = true;
      s.loadErrorMessage = message;
    });
  } catch (...) {
    if (alive.expired()) co_return;
    update([](ScalePluListState& s) {
      s.loading = false;
      s.hasLoadError = true;
      s.loadErrorMessage.reset();
    });
  }
}

// Kept exactly as typed; save trims it when sending.
void ScalePluListCubit::setBrand(const QString& text) {
  update([&](ScalePluListState& s) { s.brand = text; });
}
void ScalePluListCubit::setModel(const QString& text) {
  update([&](ScalePluListState& s) { s.model = text; });
}
void ScalePluListCubit::setWeightFlag(const QString& flag) {
  update([&](ScalePluListState& s) { s.weightFlag = flag; });
}
void ScalePluListCubit::setPieceFlag(const QString& flag) {
  update([&](ScalePluListState& s) { s.pieceFlag = flag; });
}
// Clears the error mark of this key alone; the new text is not checked until the next save.
void ScalePluListCubit::setValue(const QString& key, const QString& text) {
  update([&](ScalePluListState& s) {
    s.values.insert(key, text);
    s.invalidKeys.remove(key);
  });
}

// Replaces all field values, so texts typed for the previous format are dropped. An unknown code
// selects the first format, and an empty list changes nothing.
void ScalePluListCubit::selectFormat(const QString& code) {
  const ScalePluFormat* found = resolveFormat(state().formats, code);
  if (!found) return;
  const ScalePluFormat chosen = *found;
  const ScalePluFormat* format = &chosen;
  const bool stored = document_.plu && document_.plu->format == format->format;
  // Stored values belong to the stored format only. For another format an empty document makes
  // valuesFor fall back to defaults, even where both formats share a key.
  const QMap<QString, QString> values = valuesFor(*format, stored ? document_ : ScaleSettingsDocument{});
  const QString resolved = format->format;
  update([&](ScalePluListState& s) {
    s.selectedFormat = resolved;
    s.values = values;
    s.invalidKeys.clear();
  });
}

// When the repository returns no name or throws, the folder shown before stays.
QCoro::Task<void> ScalePluListCubit::pickFolder(QString path) {
  std::weak_ptr<int> alive = alive_;
  std::shared_ptr<ScalePluRepository> repository = repository_;
  try {
    const std::optional<QString> name = co_await repository->rememberFolder(std::move(path));
    if (alive.expired() || !name) co_return;
    update([&](ScalePluListState& s) { s.folderName = name; });
  } catch (...) {
  }
}

// The reverse of valuesFor: "layout.width" with the text "40" is written as 40 under "width" in
// the nested layout when the field is an integer, and as "40" otherwise.
Json ScalePluListCubit::buildPlu(const ScalePluFormat& format) const {
  Json plu = Json::object();
  Json layout = Json::object();
  plu["format"] = format.format.toStdString();
  for (const ScalePluSettingField& field : regularFields(format)) {
    const QString text = state().values.value(field.key).trimmed();
    Json value;
    if (isIntegerField(field)) {
      const std::optional<qint64> n = wholeNumber(text);
      // An optional number left empty is sent as null, which valuesFor would read back as missing.
      value = n ? Json(*n) : Json(nullptr);
    } else {
      value = text.toStdString();
    }
    if (field.key.startsWith(QStringLiteral("layout."))) {
      layout[field.key.mid(7).toStdString()] = std::move(value);
    } else {
      plu[field.key.toStdString()] = std::move(value);
    }
  }
  if (!layout.empty()) plu["layout"] = std::move(layout);
  plu["weightFlag"] = state().weightFlag.toStdString();
  plu["pieceFlag"] = state().pieceFlag.toStdString();
  return plu;
}

// Does nothing without an active format or while another save runs. Brand and model are sent
// without validation.
QCoro::Task<void> ScalePluListCubit::save() {
  if (!state().activeFormat() || state().saving) co_return;
  // A copy: publishing a state replaces the one the pointer points into.
  const ScalePluFormat active = *state().activeFormat();
  const ScalePluFormat* format = &active;
  QSet<QString> invalid;
  // Goes through all fields instead of stopping at the first bad one, so that every error is
  // marked at once.
  for (const ScalePluSettingField& field : regularFields(*format)) {
    if (!isValid(field, state().values.value(field.key))) invalid.insert(field.key);
  }
  if (!invalid.isEmpty()) {
    update([&](ScalePluListState& s) { s.invalidKeys = invalid; });
    notify(ScalePluNoticeType::validationFailed);
    co_return;
  }
  // Set only after validation, so a refused form never looks busy. Every path below that finds the
  // cubit alive must clear it, or later saves would return at once.
  update([](ScalePluListState& s) {
    s.saving = true;
    s.invalidKeys.clear();
  });
  std::weak_ptr<int> alive = alive_;
  std::shared_ptr<ScalePluRepository> repository = repository_;
  const Json plu = buildPlu(*format);
  try {
    const ScaleSettingsDocument saved =
        co_await repository->updateSettings(state().brand.trimmed(), state().model.trimmed(), plu);
    if (alive.expired()) co_return;
    // From here selectFormat and generateAndShare work from the saved document.
    document_ = saved;
    update([&](ScalePluListState& s) {
      // Brand and model change only if the reply carries them, and the field values stay as they
      // are in the form. A flag missing from the reply goes back to its default.
      if (saved.brand) s.brand = *saved.brand;
      if (saved.model) s.model = *saved.model;
      s.weightFlag = validFlag(saved.plu ? saved.plu->weightFlag : std::nullopt, QStringLiteral("27"));
      s.pieceFlag = validFlag(saved.plu ? saved.plu->pieceFlag : std::nullopt, QStringLiteral("24"));
      s.saving = false;
    });
    notify(ScalePluNoticeType::saved);
    // Not awaited, so save ends without waiting for the product list.
    unawaited(refreshProducts());
  } catch (const http::HttpFailure& e) {
    if (alive.expired()) co_return;
    update([](ScalePluListState& s) { s.saving = false; });
    if (e.statusCode() == 403) {
      notify(ScalePluNoticeType::saveForbidden);
    } else {
      notify(ScalePluNoticeType::saveFailed, 0, scaleServerMessage(e));
    }
  } catch (...) {
    if (alive.expired()) co_return;
    update([](ScalePluListState& s) { s.saving = false; });
    notify(ScalePluNoticeType::saveFailed);
  }
}

// A failure is swallowed and keeps the earlier rows and counts, with no notice.
QCoro::Task<void> ScalePluListCubit::refreshProducts() {
  std::weak_ptr<int> alive = alive_;
  std::shared_ptr<ScalePluRepository> repository = repository_;
  try {
    const ScalePluProductList list = co_await repository->listProducts();
    if (alive.expired()) co_return;
    update([&](ScalePluListState& s) { applyProducts(s, list); });
  } catch (...) {
  }
}

QCoro::Task<void> ScalePluListCubit::generateAndShare() {
  if (state().generating) co_return;
  update([](ScalePluListState& s) { s.generating = true; });
  std::weak_ptr<int> alive = alive_;
  std::shared_ptr<ScalePluRepository> repository = repository_;
  // The name comes from the last loaded or saved document, and nothing from the form is passed on,
  // so unsaved edits do not reach this call.
  const QString fileName =
      document_.plu && document_.plu->fileName ? *document_.plu->fileName : defaultFileName();
  try {
    const ScalePluGeneratedFile file = co_await repository->generateFile(fileName);
    const std::optional<QString> folder = co_await repository->loadFolderName();
    if (alive.expired()) co_return;
    update([&](ScalePluListState& s) {
      s.folderName = folder;
      s.generating = false;
    });
    // A skipped count of 0 reports a plain success; 3 selects the other notice and puts the 3 into
    // its text.
    notify(file.skippedCount < 1 ? ScalePluNoticeType::fileShared : ScalePluNoticeType::fileSharedWithSkipped,
           file.skippedCount);
  } catch (const http::HttpFailure& e) {
    if (alive.expired()) co_return;
    update([](ScalePluListState& s) { s.generating = false; });
    notify(ScalePluNoticeType::fileFailed, 0,
           isOverLimit(e) ? std::optional<QString>(texts::scale_plu::fileTooLarge()) : scaleServerMessage(e));
  } catch (const ScalePluEmptyFile&) {
    if (alive.expired()) co_return;
    update([](ScalePluListState& s) { s.generating = false; });
    notify(ScalePluNoticeType::fileFailed, 0, texts::scale_plu::fileEmpty());
  } catch (...) {
    if (alive.expired()) co_return;
    update([](ScalePluListState& s) { s.generating = false; });
    notify(ScalePluNoticeType::fileFailed);
  }
}

// Returning early avoids publishing an unchanged state.
void ScalePluListCubit::clearNotice() {
  if (!state().notice) return;
  update([](ScalePluListState& s) { s.notice.reset(); });
}

// The growing id makes two otherwise identical notices compare unequal, so a second failed
// validation in a row still changes the state.
void ScalePluListCubit::notify(ScalePluNoticeType type, qint64 count, std::optional<QString> message) {
  ++notices_;
  const ScalePluNotice notice{notices_, type, count, std::move(message)};
  update([&](ScalePluListState& s) { s.notice = notice; });
}

}  // namespace oklavo
