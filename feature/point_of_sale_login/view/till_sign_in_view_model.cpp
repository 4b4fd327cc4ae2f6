#include "feature/point_of_sale_login/view/till_sign_in_view_model.h"

#include <QPointer>

#include "app/navigation/app_navigator.h"
#include "app/overlay/app_scaffold_messenger.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/utils/unawaited.h"
#include "feature/point_of_sale_login/cubit/point_of_sale_login_cubit.h"
#include "feature/point_of_sale_login/widget/till_sign_in_rules.h"

namespace oklavo {

TillSignInViewModel::TillSignInViewModel(QObject* parent)
    : QObject(parent), cubit_(Locator::instance().get<PointOfSaleLoginCubit>()) {
  connect(cubit_.get(), &CubitCore::stateChanged, this, [this] { onState(); });
}

TillSignInViewModel::~TillSignInViewModel() {
  if (cubit_) cubit_->close();
}

void TillSignInViewModel::setSalesPointNumber(const QString& typed) {
  // A refused character still notifies, so the field drops it again.
  const QString filtered = TillSignInForm::filterNumber(typed);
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
  if (loading()) return;
  numberError_ = validateNumber(number_);
  passwordError_ = validatePassword(password_);
  Q_EMIT formChanged();
  if (!numberError_.isEmpty() || !passwordError_.isEmpty()) return;
  auto cubit = cubit_;
  unawaited([](std::shared_ptr<PointOfSaleLoginCubit> c, QString number, QString pass) -> QCoro::Task<void> {
    co_await TillSignInForm::submit(*c, std::move(number), std::move(pass));
  }(cubit, number_, password_));
}

bool TillSignInViewModel::tapLogo() {
  if (developerDialogOpen_ || environmentSelectorOpen_) return false;
  if (!entrance_.tap()) return false;
  developerDialogOpen_ = true;
  Q_EMIT developerEntranceChanged();
  return true;
}

bool TillSignInViewModel::checkDeveloperPassword(const QString& typed) {
  if (!developerDialogOpen_) return false;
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

void TillSignInViewModel::closeEnvironmentSelector() {
  if (!environmentSelectorOpen_) return;
  environmentSelectorOpen_ = false;
  Q_EMIT developerEntranceChanged();
}

void TillSignInViewModel::onState() {
  Q_EMIT stateChanged();
  const PointOfSaleLoginState& state = cubit_->state();
  if (state.kind == PointOfSaleLoginState::Kind::error) {
    AppNavigator::toasts().showErrorSnackBar(state.message, true);
  } else if (state.kind == PointOfSaleLoginState::Kind::success) {
    if (auto router = AppNavigator::router()) router->replaceNamed(QStringLiteral("LoginRoute"));
  }
}

}  // namespace oklavo

#include "moc_till_sign_in_view_model.cpp"
