/*
 * Backs the till sign-in screen, with its two ways in: pairing with a master till by QR, or a
 * sales point number and password. The password way filters and checks the input, submits it to
 * the login cubit and reacts to the cubit's states with a toast or a change of route. The QR way
 * exists only if a `LinkedTillSide` is registered; its link events then go to a `LinkedTillEntry`,
 * which gets its actions as hooks. The view model also keeps the state of the developer entrance
 * behind the logo. Link texts are computed on each read, so `linkChanged` must follow a change for
 * the screen to read them again.
 */
#include "feature/point_of_sale_login/view/till_sign_in_view_model.h"

#include <QPointer>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/utils/unawaited.h"
#include "feature/login/login_routes.h"
#include "feature/point_of_sale_login/cubit/point_of_sale_login_cubit.h"
#include "feature/point_of_sale_login/point_of_sale_login_module.h"
#include "feature/point_of_sale_login/point_of_sale_login_routes.h"
#include "feature/point_of_sale_login/widget/till_sign_in_rules.h"
#include "feature/splash/splash_routes.h"
#include "l10n/app_localizations.h"
#include "l10n/sign_in_texts_tr.h"

namespace oklavo {

TillSignInViewModel::TillSignInViewModel(QObject* parent)
    : QObject(parent), cubit_(Locator::instance().get<PointOfSaleLoginCubit>()) {
  connect(cubit_.get(), &CubitCore::stateChanged, this, [this] { onState(); });
  connectLinkedTillSide();
  // A till without the linked-till side cannot pair by QR: it opens on the
  // password form instead of a way that only says it is not available.
  if (!side_) method_ = LoginMethod::password;
}

// The entry is closed before the listeners are removed, and empty functions clear the pair held by
// the side, which can outlive this screen.
TillSignInViewModel::~TillSignInViewModel() {
  if (entry_) entry_->close();
  if (side_) side_->setListeners({}, {});
  if (cubit_) cubit_->close();
}

// Sets `side_` and `entry_` together or leaves both empty, which is why other methods test just
// one of them.
void TillSignInViewModel::connectLinkedTillSide() {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<LinkedTillSide>()) return;
  side_ = registry.get<LinkedTillSide>();
  const std::shared_ptr<LinkedTillSide> side = side_;
  // The hooks capture the shared side or nothing, not `this`, so they stay valid without the view
  // model and keep the side alive.
  entry_ = std::make_unique<LinkedTillEntry>(LinkedTillEntry::Hooks{
      .establish = [side] { return side->establish(); },
      .watchLoss = [side](std::function<void()> onLost) { side->watchLoss(std::move(onLost)); },
      .resetBasket = [] { point_of_sale_login_module::resetBasketForNewLinkedSession(); },
      .currentIssue = [side] { return side->currentIssue(); },
      .clearIssue = [side] { side->clearIssue(); },
      .isLinkConnected = [side] { return side->isLinkConnected(); },
      .showSplash =
          [] {
            if (auto router = AppNavigator::router()) router->replaceAll({AppRoute(kSplashRoute)});
          },
      .showTillSignIn =
          [] {
            if (auto router = AppNavigator::router()) router->replaceAll({AppRoute(kPointOfSaleLoginRoute)});
          },
  });
  // The side holds these listeners, so they check a `QPointer` that turns null once the view model
  // is destroyed.
  QPointer<TillSignInViewModel> self(this);
  side_->setListeners(
      [self](bool connected) {
        if (!self) return;
        Q_EMIT self->linkChanged();
        // `true` goes with a change reported by the link; `start` passes false for the status it
        // reads itself.
        self->entry_->onLinkStatus(connected, true);
      },
      [self] {
        if (self) Q_EMIT self->linkChanged();
      });
}

void TillSignInViewModel::selectMethod(int method) {
  // Any number other than the password's selects the QR way, so an unknown value cannot leave the
  // method undefined.
  const LoginMethod chosen = method == int(LoginMethod::password) ? LoginMethod::password : LoginMethod::qr;
  if (chosen == method_) return;
  // Switching stops nothing: a pending retry and the link's reaction go on.
  method_ = chosen;
  Q_EMIT methodChanged();
}

QString TillSignInViewModel::qrMethodLabel() const { return sign_in_texts::qrMethod(); }

QString TillSignInViewModel::passwordMethodLabel() const { return sign_in_texts::passwordMethod(); }

QString TillSignInViewModel::qrState() const {
  if (!side_) return QStringLiteral("unavailable");
  return side_->isLinkConnected() ? QStringLiteral("connected") : QStringLiteral("waiting");
}

// Empty while connected: there is then nothing to wait for or explain.
QString TillSignInViewModel::qrStateText() const {
  if (!side_) return sign_in_texts::qrUnavailable();
  return side_->isLinkConnected() ? QString() : sign_in_texts::qrWaiting();
}

QString TillSignInViewModel::sessionNotice() const {
  if (!side_) return {};
  const auto notice = slaveSessionNotice(side_->currentIssue());
  return notice ? notice->text : QString();
}

bool TillSignInViewModel::noticeOffersRetry() const {
  if (!side_) return false;
  const auto notice = slaveSessionNotice(side_->currentIssue());
  return notice && notice->offersRetry;
}

QString TillSignInViewModel::retryLabel() const { return AppLocalizationsProvider::current().retry(); }

// Feeds the entry the link's present status, since a link connected before the screen opened may
// bring no further event. Runs once; later calls do nothing.
void TillSignInViewModel::start() {
  if (started_) return;
  started_ = true;
  if (entry_) entry_->onLinkStatus(side_->isLinkConnected(), false);
}

void TillSignInViewModel::retryAfterIssue() {
  if (!entry_) return;
  entry_->retryAfterIssue();
  // The retry may change the current issue, so the notice and its retry offer have to be read
  // again.
  Q_EMIT linkChanged();
}

void TillSignInViewModel::panelConnected() {
  if (entry_) unawaited(entry_->enterSales());
}

void TillSignInViewModel::setSalesPointNumber(const QString& typed) {
  // A refused character still notifies, so the field drops it again.
  const QString filtered = TillSignInForm::filterNumber(typed);
  // Stops only if nothing changed and nothing was dropped. With 12 stored, typing 12 returns here;
  // if the filter cuts 12a to 12, the typed text differs and the signal still goes out.
  if (filtered == number_ && filtered == typed) return;
  number_ = filtered;
  numberError_ = validateNumber(number_);
  Q_EMIT formChanged();
}

void TillSignInViewModel::setPassword(const QString& typed) {
  const QString filtered = TillSignInForm::filterPassword(typed);
  if (filtered == password_ && filtered == typed) return;
  password_ = filtered;
  passwordError_ = validatePassword(password_);
  Q_EMIT formChanged();
}

// No error becomes an empty string, and `submit` relies on empty meaning valid.
QString TillSignInViewModel::validateNumber(const QString& text) const {
  return TillSignInForm::validateSalesPointNumber(text).value_or(QString());
}

QString TillSignInViewModel::validatePassword(const QString& text) const {
  return TillSignInForm::validatePassword(text).value_or(QString());
}

QString TillSignInViewModel::stateName() const {
  switch (cubit_->state().kind) {
    case PointOfSaleLoginState::Kind::initial: return QStringLiteral("initial");
    case PointOfSaleLoginState::Kind::loading: return QStringLiteral("loading");
    case PointOfSaleLoginState::Kind::success: return QStringLiteral("success");
    case PointOfSaleLoginState::Kind::error: return QStringLiteral("error");
  }
  return {};
}

QString TillSignInViewModel::errorMessage() const { return cubit_->state().message; }

bool TillSignInViewModel::loading() const { return cubit_->state().isLoading(); }

void TillSignInViewModel::submit() {
  // A second press during a running login is ignored, so one attempt is sent at a time.
  if (loading()) return;
  // Checked again here because the setters validate only on input: an untouched field has had no
  // check yet. The signal goes out before the return so that the errors show.
  numberError_ = validateNumber(number_);
  passwordError_ = validatePassword(password_);
  Q_EMIT formChanged();
  if (!numberError_.isEmpty() || !passwordError_.isEmpty()) return;
  auto cubit = cubit_;
  // The lambda captures nothing and takes its data as parameters, since these are copied into the
  // coroutine frame while captures would die with the temporary lambda. The shared pointer keeps
  // the cubit alive until the login ends.
  unawaited([](std::shared_ptr<PointOfSaleLoginCubit> c, QString number, QString pass) -> QCoro::Task<void> {
    co_await TillSignInForm::submit(*c, std::move(number), std::move(pass));
  }(cubit, number_, password_));
}

// Returns true on the tap that opens the password dialog. Taps made while the dialog or the
// selector is open are not passed to `entrance_`.
bool TillSignInViewModel::tapLogo() {
  if (developerDialogOpen_ || environmentSelectorOpen_) return false;
  if (!entrance_.tap()) return false;
  developerDialogOpen_ = true;
  Q_EMIT developerEntranceChanged();
  return true;
}

bool TillSignInViewModel::checkDeveloperPassword(const QString& typed) {
  if (!developerDialogOpen_) return false;
  // Any answer closes the dialog, so another try starts again at the logo. Clearing this flag
  // first also keeps the dialog and the selector from being open together.
  developerDialogOpen_ = false;
  // Neither the typed text nor the outcome is logged.
  environmentSelectorOpen_ = DeveloperEntrance::accepts(typed);
  Q_EMIT developerEntranceChanged();
  return environmentSelectorOpen_;
}

void TillSignInViewModel::cancelDeveloperPassword() {
  if (!developerDialogOpen_) return;
  developerDialogOpen_ = false;
  Q_EMIT developerEntranceChanged();
}

// Signals only on a real change; closing a closed selector does nothing.
void TillSignInViewModel::closeEnvironmentSelector() {
  if (!environmentSelectorOpen_) return;
  environmentSelectorOpen_ = false;
  Q_EMIT developerEntranceChanged();
}

// Tells the screen first, then acts: an error shows a toast and leaves the form in place, success
// replaces this route with the login route, and the other states need no more than the signal.
void TillSignInViewModel::onState() {
  Q_EMIT stateChanged();
  const PointOfSaleLoginState& state = cubit_->state();
  if (state.kind == PointOfSaleLoginState::Kind::error) {
    AppNavigator::toasts().showErrorSnackBar(state.message, true);
  } else if (state.kind == PointOfSaleLoginState::Kind::success) {
    if (auto router = AppNavigator::router()) router->replaceNamed(kLoginRoute.text());
  }
}

}  // namespace oklavo

#include "moc_till_sign_in_view_model.cpp"
