#pragma once
// The account menu behind the avatar of the home screen and the menu button
// of the waiting screen: which sales point the till is signed in to (or, on a
// linked slave till, which master it is linked to), the two scale screens, and
// the end of the work at this till: logout on an ordinary till, cutting the
// link on a slave, holding the connected slaves on a master.
//
// No item asks for confirmation. Each anchor has its own menu model.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class SalesPointIdentityInfoCubit;
struct SalesPointIdentityInfoState;

// (number, name), each trimmed; a text may be absent.
struct AccountMenuIdentity {
  std::optional<QString> number;
  std::optional<QString> name;
  bool operator==(const AccountMenuIdentity&) const = default;
};

// The sales point's pair of an ordinary till: from a loaded identity, none in
// any other state.
AccountMenuIdentity accountMenuIdentity(const SalesPointIdentityInfoState& state);

// The values of the selectable rows.
enum class AccountMenuAction { end = 1, scaleSettings = 2, scalePluList = 3, pairTill = 4 };

struct AccountMenuRow {
  enum class Kind { info, divider, action };
  Kind kind = Kind::divider;
  // info: the small grey label; action: the row's text.
  QString label;
  // info: the value shown under the label.
  QString value;
  // action: the icon asset ("assets/icons/...").
  QString icon;
  // action: its AccountMenuAction.
  int action = 0;
  bool operator==(const AccountMenuRow&) const = default;
};

// The rows of an opened menu: the information rows and a divider (only when
// a text is not empty), the scale rows ("Kasa Eşleştir" after them when
// `pairsTills`), a divider, and the last row, which is "Bağlantıyı Kopar"
// when `endsLink` and "Çıkış Yap" otherwise.
std::vector<AccountMenuRow> accountMenuRows(const AccountMenuIdentity& identity, bool endsLink,
                                            bool pairsTills = false);

class LocalMasterServer;
class SlaveMasterLink;

// What the menu asks of the till link. All functions empty is an ordinary
// till: the link between tills fills them in once it exists.
struct AccountMenuTillLink {
  // The master's (number, name) while this till is a slave with a current
  // pairing whose link is neither disconnected by the user nor removed; none
  // otherwise.
  std::function<std::optional<AccountMenuIdentity>()> slavePairing;
  // The master's active session server has connected slaves.
  std::function<bool()> hasConnectedMasterDevices;
  // Cuts this slave's link to its master.
  std::function<QCoro::Task<void>()> disconnectFromMaster;
  // Puts every connected slave of this master on hold, one after the other.
  std::function<QCoro::Task<void>()> holdConnectedSlaves;
  // This till runs a master session server (only the developer master does:
  // the program's role is always slave), so it can pair a till by hand.
  std::function<bool()> runsMaster;

  // Where the hooks find the link; each may answer null.
  struct Sources {
    std::function<std::shared_ptr<SlaveMasterLink>()> slaveLink;
    std::function<std::shared_ptr<LocalMasterServer>()> masterServer;
  };
  static AccountMenuTillLink over(Sources sources);
  // Over the registry's master link and the master runtime's active server.
  static AccountMenuTillLink ofRegistry();
};

class AccountMenuModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // One map per row: {kind: "info" | "divider" | "action", label, value, icon, action}.
  Q_PROPERTY(QVariantList rows READ rowsForQml NOTIFY rowsChanged)

 public:
  // Over the registry's identity holder and till link; starts loading the
  // identity unless the till is a linked slave.
  explicit AccountMenuModel(QObject* parent = nullptr);
  AccountMenuModel(std::shared_ptr<SalesPointIdentityInfoCubit> identity, AccountMenuTillLink tillLink,
                   QObject* parent = nullptr);

  // A tap on the anchor: asks for the identity again when it is initial or
  // failed (not on a slave) and builds the rows; "Kasa Eşleştir" is offered
  // while this till runs a master.
  Q_INVOKABLE void open();
  // The menu was closed: its rows stay as they were until the next opening.
  Q_INVOKABLE void closed();
  // Runs the row with this value; unknown values do nothing.
  Q_INVOKABLE void choose(int action);
  // The same, finishing when the action has: a screen is pushed, the
  // link is cut, the slaves are held, or the logout has ended.
  QCoro::Task<void> select(AccountMenuAction action);

  const std::vector<AccountMenuRow>& rows() const { return rows_; }
  QVariantList rowsForQml() const;
  // The last row cuts a link (as of the last opening).
  bool endsLink() const { return builtAsSlave_ || masterWithSlaves_; }

  Q_SIGNAL void rowsChanged();

 private:
  bool isSlave() const;
  AccountMenuIdentity identity() const;
  void retryIdentityLoad();

  std::shared_ptr<SalesPointIdentityInfoCubit> identity_;
  AccountMenuTillLink tillLink_;
  // Whether the till was a linked slave when the menu was built.
  bool builtAsSlave_ = false;
  // Whether the last opening offered the master's disconnect.
  bool masterWithSlaves_ = false;
  // Whether the last opening offered the pairing scan screen.
  bool offersPairing_ = false;
  std::vector<AccountMenuRow> rows_;
  // Open since the last `open`: its rows follow the identity.
  bool opened_ = false;
};

}  // namespace oklavo
