/*
 * Mirrors the PLU list's state to QML. A state change updates the product model first and then
 * either shows a new notice or emits changed(), upon which the bound properties are computed again
 * from the state. Edits and taps go to the cubit, whose asynchronous work is started without
 * waiting and reports back through the same state signal.
 */
#include "feature/scale_setup/view/scale_plu_list_view_model.h"

#include <QLocale>

#include "core/config/locator.h"
#include "core/utils/unawaited.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "l10n/scale_plu_texts_tr.h"

namespace oklavo {

namespace t = texts::scale_plu;

ScalePluListViewModel::ScalePluListViewModel(QObject* parent)
    : ScalePluListViewModel(Locator::instance().get<ScalePluListCubit>(), nullptr, parent) {}

ScalePluListViewModel::ScalePluListViewModel(std::shared_ptr<ScalePluListCubit> cubit, AppScaffoldMessenger* toasts,
                                             QObject* parent)
    : QObject(parent), cubit_(std::move(cubit)), toasts_(toasts), products_(this) {
  // Connecting and taking over the present state come before the load, so a change that
  // initialize() makes before its first suspension is not missed.
  connect(cubit_.get(), &CubitCore::stateChanged, this, &ScalePluListViewModel::onState);
  onState();
  unawaited(cubit_->initialize());
}

// The cubit is shared and may have other owners, yet it is closed here and not when the last of
// them lets go.
ScalePluListViewModel::~ScalePluListViewModel() { cubit_->close(); }

// An injected messenger wins; without one the navigator's is looked up at each use and not stored.
AppScaffoldMessenger& ScalePluListViewModel::toasts() const { return toasts_ ? *toasts_ : AppNavigator::toasts(); }

void ScalePluListViewModel::onState() {
  const ScalePluListState& s = cubit_->state();
  // Comes before the notice branch, which returns early, so a state that brings both still updates
  // the rows.
  products_.setProducts(s.products);
  if (s.notice && s.notice->id != shownNotice_) {
    // The id is recorded and the notice copied first, because clearNotice() below changes the
    // state and may lead back into this method.
    shownNotice_ = s.notice->id;
    const ScalePluNotice notice = *s.notice;
    toasts().hideCurrentSnackBar();
    const bool failed = notice.type == ScalePluNoticeType::saveFailed ||
                        notice.type == ScalePluNoticeType::saveForbidden ||
                        notice.type == ScalePluNoticeType::validationFailed ||
                        notice.type == ScalePluNoticeType::fileFailed;
    if (failed) {
      toasts().showErrorSnackBar(notice.text());
    } else {
      toasts().showSuccessSnackBar(notice.text());
    }
    // The state without the notice is expected as a further change, and that pass emits changed().
    cubit_->clearNotice();
    return;
  }
  Q_EMIT changed();
}

QString ScalePluListViewModel::bodyKind() const {
  const ScalePluListState& s = cubit_->state();
  // Loading is tested first, so a retry shows the loading body even while an old error flag is
  // still set.
  if (s.loading) return QStringLiteral("loading");
  if (s.hasLoadError) return QStringLiteral("error");
  return QStringLiteral("content");
}

QString ScalePluListViewModel::errorText() const { return cubit_->state().loadErrorMessage.value_or(t::loadFailed()); }

QStringList ScalePluListViewModel::formatCodes() const {
  QStringList codes;
  for (const ScalePluFormat& f : cubit_->state().formats) codes << f.format;
  return codes;
}

QVariantList ScalePluListViewModel::fields() const {
  QVariantList out;
  const ScalePluListState& s = cubit_->state();
  const ScalePluFormat* format = s.activeFormat();
  if (!format) return out;
  for (const ScalePluSettingField& f : ScalePluListCubit::regularFields(*format)) {
    QVariantMap row;
    row[QStringLiteral("key")] = f.key;
    row[QStringLiteral("label")] = t::fieldLabel(f.key);
    row[QStringLiteral("text")] = s.values.value(f.key);
    row[QStringLiteral("invalid")] = s.invalidKeys.contains(f.key);
    const bool digits = f.type && f.type->toLower() == u"digits";
    row[QStringLiteral("numeric")] = ScalePluListCubit::isIntegerField(f) || digits;
    QStringList options;
    if (f.options) {
      for (const QString& o : *f.options) options << o;
    }
    row[QStringLiteral("options")] = options;
    // The position is looked up by the stored text, so a value that is not among the options stays
    // in the text but selects none of them.
    row[QStringLiteral("optionIndex")] = int(options.indexOf(s.values.value(f.key)));
    qint64 maxLength = 32767;
    if (f.length) maxLength = *f.length;
    // For a digits field the maximum limits the number of digits: length 8 with maximum 5 gives 5.
    // An integer field with the same numbers keeps 8.
    if (digits && f.maximum) maxLength = std::min(maxLength, *f.maximum);
    // Keeps the length within 0 to 32767, so -1 becomes 0 and 100000 becomes 32767.
    row[QStringLiteral("maxLength")] = int(std::clamp<qint64>(maxLength, 0, 32767));
    // The format code is part of the identity, so the same key in two formats gives two different
    // identities.
    row[QStringLiteral("identity")] = s.selectedFormat.value_or(QString()) + u'-' + f.key;
    out.push_back(row);
  }
  return out;
}

QString ScalePluListViewModel::folderLabel() const {
  const std::optional<QString>& name = cubit_->state().folderName;
  return name ? t::folderSelected(*name) : t::chooseFolder();
}

QString ScalePluListViewModel::readyText() const { return t::readyCount(cubit_->state().readyCount); }
QString ScalePluListViewModel::conflictText() const { return t::conflictCount(cubit_->state().conflictCount); }
QString ScalePluListViewModel::priceMissingText() const {
  const qint64 n = cubit_->state().priceMissingCount;
  return n > 0 ? t::priceMissingCount(n) : QString();
}
QString ScalePluListViewModel::priceOutOfRangeText() const {
  const qint64 n = cubit_->state().priceOutOfRangeCount;
  return n > 0 ? t::priceOutOfRangeCount(n) : QString();
}

void ScalePluListViewModel::retry() { unawaited(cubit_->initialize()); }

void ScalePluListViewModel::pickFolder(const QUrl& folder) {
  // Only a local folder is a place to write to.
  if (!folder.isLocalFile()) return;
  // The cubit gets a file system path, not the file URL of the dialog.
  unawaited(cubit_->pickFolder(folder.toLocalFile()));
}

void ScalePluListViewModel::save() { unawaited(cubit_->save()); }
void ScalePluListViewModel::generate() { unawaited(cubit_->generateAndShare()); }

QString ScalePluListViewModel::priceText(double price) {
  // Names the locale itself, so the system language has no effect on the separators.
  return QLocale(QLocale::Turkish, QLocale::Turkey).toString(price, 'f', 2);
}

}  // namespace oklavo
