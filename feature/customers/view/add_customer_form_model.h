#pragma once
// The add and edit customer form: its values, the checks on save and after a
// city or district pick, the request it builds, and the outcome of the save.
// Given a customer detail (`customer`) it edits that customer, else it adds
// one. As a page it leaves its route after a save; in a dialog it reports
// `saved` and its host closes the dialog.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "core/customer/customer_detail.h"
#include "feature/customers/model/customer_requests.h"

namespace oklavo {

class AddCustomerCubit;
class UpdateCustomerCubit;

class AddCustomerFormModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant customer READ customerVariant WRITE setCustomer NOTIFY changed)
  Q_PROPERTY(bool isDialog MEMBER isDialog_ NOTIFY changed)
  Q_PROPERTY(bool requireMandatoryBillingFields MEMBER requireBilling_ NOTIFY changed)
  Q_PROPERTY(bool editMode READ editMode NOTIFY changed)
  Q_PROPERTY(QString customerType READ customerType NOTIFY changed)
  Q_PROPERTY(bool showBilling READ showBilling NOTIFY changed)
  Q_PROPERTY(bool showCompanyFields READ showCompanyFields NOTIFY changed)
  Q_PROPERTY(bool hasOpeningBalance READ hasOpeningBalance NOTIFY changed)
  Q_PROPERTY(int balanceType READ balanceType NOTIFY changed)
  Q_PROPERTY(QString phonePrefix READ phonePrefix NOTIFY changed)
  Q_PROPERTY(QString balanceDateText READ balanceDateText NOTIFY changed)
  Q_PROPERTY(QDateTime balanceDate READ balanceDate NOTIFY changed)
  // Field values by key: name, taxNumber, phoneNumber, email, cityName,
  // districtName, companyTitle, street, taxOffice, amount.
  Q_PROPERTY(QVariantMap values READ values NOTIFY changed)
  // Messages under the fields, by the same keys (plus "city", "district").
  Q_PROPERTY(QVariantMap errors READ errors NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString titleText READ titleText NOTIFY changed)
  Q_PROPERTY(QString saveText READ saveText NOTIFY changed)

 public:
  explicit AddCustomerFormModel(QObject* parent = nullptr);
  // With the state holders to save through (tests, hosts that own them).
  AddCustomerFormModel(std::shared_ptr<AddCustomerCubit> add, std::shared_ptr<UpdateCustomerCubit> update,
                       QObject* parent = nullptr);
  ~AddCustomerFormModel() override;

  QVariant customerVariant() const;
  void setCustomer(const QVariant& customer);
  void setCustomerDetail(const CustomerDetail& detail);
  bool editMode() const { return customer_.has_value(); }
  QString customerType() const { return customerType_; }
  bool showBilling() const { return customerType_ == person_type::displayText(PersonType::company) || requireBilling_; }
  bool showCompanyFields() const { return customerType_ == person_type::displayText(PersonType::company); }
  bool hasOpeningBalance() const { return hasOpeningBalance_; }
  int balanceType() const { return balanceType_; }
  QString phonePrefix() const { return phonePrefix_; }
  QString balanceDateText() const;
  QDateTime balanceDate() const { return balanceDate_; }
  QVariantMap values() const;
  QVariantMap errors() const { return errors_; }
  bool saving() const { return saving_; }
  QString titleText() const;
  QString saveText() const;
  std::optional<int> cityId() const { return cityId_; }
  std::optional<int> districtId() const { return districtId_; }

  // An edit of a text field; gives the text the field shows (filtered).
  Q_INVOKABLE QString setText(const QString& key, const QString& text);
  Q_INVOKABLE void setCustomerType(const QString& label);
  Q_INVOKABLE void setHasOpeningBalance(bool on);
  Q_INVOKABLE void setBalanceType(int type);
  Q_INVOKABLE void setPhonePrefix(const QString& prefix);
  Q_INVOKABLE void setBalanceDate(const QDate& date);
  Q_INVOKABLE void pickCity(int id, const QString& name);
  Q_INVOKABLE void pickDistrict(int id, const QString& name);
  // A district picked in the sheet of `cityId`: dropped when the city has
  // changed since the sheet opened.
  Q_INVOKABLE void pickDistrictFor(int cityId, int id, const QString& name);
  Q_INVOKABLE int currentCityId() const { return cityId_.value_or(0); }
  // A tap on the district field: false (with the warning toast) while no
  // city is picked.
  Q_INVOKABLE bool districtTapped();
  // Checks every shown field; the key of the first invalid keyed field, or
  // empty.
  Q_INVOKABLE QString validate();
  Q_INVOKABLE void save();
  Q_INVOKABLE void cancel();
  // The form is going: later outcomes change nothing.
  Q_INVOKABLE void teardown();

  // The request a save would send now (no check).
  AddCustomerRequestModel addRequest() const;
  UpdateCustomerRequestModel updateRequest() const;

  Q_SIGNAL void changed();
  Q_SIGNAL void scrollToField(const QString& key);
  // In a dialog: the save went through; the host closes with true.
  Q_SIGNAL void saved();
  // In a dialog: "Vazgeç".
  Q_SIGNAL void cancelled();

 private:
  struct Parts;
  void onAddState();
  void onUpdateState();
  QString text(const char* key) const;
  std::optional<QString> checkField(const QString& key) const;

  std::shared_ptr<AddCustomerCubit> add_;
  std::shared_ptr<UpdateCustomerCubit> update_;
  std::optional<CustomerDetail> customer_;
  bool isDialog_ = false;
  bool requireBilling_ = false;
  QString customerType_ = person_type::displayText(PersonType::individual);
  bool hasOpeningBalance_ = false;
  int balanceType_ = 0;
  QDateTime balanceDate_ = QDateTime::currentDateTime();
  QString phonePrefix_ = QStringLiteral("+90");
  std::optional<int> cityId_;
  std::optional<int> districtId_;
  QVariantMap values_;
  QVariantMap errors_;
  bool saving_ = false;
  bool shown_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oklavo
