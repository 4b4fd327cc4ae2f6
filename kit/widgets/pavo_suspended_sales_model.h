#pragma once
// What the suspended PAVO sales dialog and its app-bar button show and do:
// the process-wide list (`PavoSuspendedSalesController`) as cards, the count
// badge, and the dialog's actions. On the till with the terminal (`posTill`)
// they drive the terminal directly; on an external device they go to that
// till over the sales hub. Where the button shows at all is
// `PavoSuspendedSalesModel::shownIn`.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "core/config/client_type.h"
#include "core/enum/pos_integration_type.h"
#include "core/payment_device/pavo/pavo_suspended_sales.h"

namespace oklavo {

class PavoSuspendedSaleFlow;
struct PavoSuspendedSalesActions;

class PavoSuspendedSalesModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool posTill READ posTill WRITE setPosTill NOTIFY posTillChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
  Q_PROPERTY(QString countText READ countText NOTIFY changed)
  // "loading", "error", "empty" or "list": what the dialog's body shows.
  Q_PROPERTY(QString bodyKind READ bodyKind NOTIFY changed)
  Q_PROPERTY(QString bodyMessage READ bodyMessage NOTIFY changed)
  Q_PROPERTY(QVariantList sales READ sales NOTIFY changed)
  Q_PROPERTY(bool shownInPhoneLayout READ shownInPhoneLayout CONSTANT)
  Q_PROPERTY(bool shownInTabletAppBar READ shownInTabletAppBar CONSTANT)
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  // Over the process list and the registry's flow.
  explicit PavoSuspendedSalesModel(QObject* parent = nullptr);
  PavoSuspendedSalesModel(PavoSuspendedSalesController& controller, std::shared_ptr<PavoSuspendedSaleFlow> flow,
                          QObject* parent = nullptr);

  enum class Place { phoneLayout, tabletAppBar };
  // The phone layout shows the button on a POS till of a PAVO sales point;
  // the tablet app bar on an external device of a PAVO sales point.
  static bool shownIn(Place place, ClientType client, PosIntegrationType integration);
  // The badge: empty at 0, the count up to 9, else "9+".
  static QString badgeFor(int count);
  // One card: title, amount, status, order, sale number and date texts,
  // and the sale's saleId and orderNo (null without one) for its buttons.
  static QVariantMap cardOf(const PavoSuspendedSale& sale);

  bool posTill() const { return posTill_; }
  void setPosTill(bool posTill);
  bool loading() const { return state().isLoading; }
  int count() const { return int(state().sales.size()); }
  QString badgeText() const { return badgeFor(count()); }
  QString countText() const;
  QString bodyKind() const;
  QString bodyMessage() const;
  QVariantList sales() const;
  bool shownInPhoneLayout() const;
  bool shownInTabletAppBar() const;
  static QVariantMap texts();
  // One of `texts` by its key.
  Q_INVOKABLE QString text(const QString& key) const { return texts().value(key).toString(); }

  // The list request: when the dialog opens and from its refresh button.
  Q_INVOKABLE void refresh();
  // A card's "Tamamla" and "İptal Et"; neither waits for the outcome.
  Q_INVOKABLE void complete(const QString& saleId, const QVariant& orderNo);
  Q_INVOKABLE void abandon(const QString& saleId, const QVariant& orderNo);

  Q_SIGNAL void changed();
  Q_SIGNAL void posTillChanged();

 private:
  const PavoSuspendedSalesState& state() const { return controller_.state(); }
  std::shared_ptr<PavoSuspendedSaleFlow> flow() const;
  // The actions of this side (the terminal's on the till with it, else the
  // sales hub's); none, after showing `failure`, without a flow.
  std::optional<PavoSuspendedSalesActions> actionsOr(const QString& failure);

  PavoSuspendedSalesController& controller_;
  std::shared_ptr<PavoSuspendedSaleFlow> flow_;
  bool posTill_ = false;
};

}  // namespace oklavo
