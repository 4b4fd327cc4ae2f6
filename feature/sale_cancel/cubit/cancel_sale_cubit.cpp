#include "feature/sale_cancel/public/cancel_sale_cubit.h"

namespace oklavo {

namespace {
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

QString cancelSaleStateText(const CancelSaleState& state) {
  return std::visit(
      Overloaded{
          [](const CancelSaleIdle&) { return QStringLiteral("CancelSaleState.idle()"); },
          [](const CancelSaleCommitting& s) { return QStringLiteral("CancelSaleState.committing(saleId: %1)").arg(s.saleId); },
          [](const CancelSaleCancelled& s) { return QStringLiteral("CancelSaleState.cancelled(saleId: %1)").arg(s.saleId); },
          [](const CancelSaleNotCancelled& s) {
            return QStringLiteral("CancelSaleState.notCancelled(message: %1)").arg(s.message);
          },
          [](const CancelSaleError& s) { return QStringLiteral("CancelSaleState.error(message: %1)").arg(s.message); },
      },
      state);
}

std::optional<QString> cancelSaleErrorMessage(const CancelSaleState& state) {
  if (const auto* error = std::get_if<CancelSaleError>(&state)) return error->message;
  return std::nullopt;
}

CancelSaleCubit::CancelSaleCubit(QObject* parent) : BaseCubit(CancelSaleIdle{}, parent) {}

void CancelSaleCubit::reset() { emit(CancelSaleIdle{}); }

}  // namespace oklavo
