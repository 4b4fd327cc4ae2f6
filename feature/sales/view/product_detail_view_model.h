#pragma once
// The product detail dialog's bridge to QML: a detail state holder of its own
// (closed with the dialog), the info rows, the description, the favourite
// link and the attached documents. Documents open only over https (or http
// to this machine); anything else is refused with an error toast.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class ProductDetailCubit;

class ProductDetailViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "initial", "loading", "success" or "error".
  Q_PROPERTY(QString stateKind READ stateKind NOTIFY stateChanged)
  Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
  Q_PROPERTY(bool detailFound READ detailFound NOTIFY stateChanged)
  // {label, value, kind}: kind "plain", "purchase" or "sales".
  Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
  Q_PROPERTY(QString descriptionText READ descriptionText NOTIFY stateChanged)
  Q_PROPERTY(bool favorite READ favorite NOTIFY stateChanged)
  Q_PROPERTY(QString favoriteText READ favoriteText NOTIFY stateChanged)
  // {name, url}, in the detail's order.
  Q_PROPERTY(QVariantList documents READ documents NOTIFY stateChanged)

 public:
  // Asks the platform to open an address; true when it did.
  using Opener = std::function<bool(const QUrl&)>;

  explicit ProductDetailViewModel(QObject* parent = nullptr);
  ~ProductDetailViewModel() override;

  QString stateKind() const;
  QString errorText() const;
  bool detailFound() const;
  QVariantList rows() const;
  QString descriptionText() const;
  bool favorite() const;
  QString favoriteText() const;
  QVariantList documents() const;
  QVariantMap texts() const;
  // A fixed text of the screen by its name ("" for an unknown name).
  Q_INVOKABLE QString text(const QString& name) const { return texts().value(name).toString(); }

  // Loads the detail of the product the dialog opened for (an empty id too).
  Q_INVOKABLE void load(const QString& productId);
  Q_INVOKABLE void retry();
  // Flips the favourite; on success reports (id, new flag) through
  // `favoriteChanged`, on failure shows the error's text as a toast.
  Q_INVOKABLE void toggleFavorite();
  Q_INVOKABLE void openDocument(int index);

  // The platform opener (tests replace it; none restores the default).
  static void setOpener(Opener opener);

  Q_SIGNAL void stateChanged();
  Q_SIGNAL void favoriteChanged(const QString& productId, bool isFavorite);
  Q_SIGNAL void messageShown(const QString& text);

 private:
  QCoro::Task<void> runToggle();
  void showError(const QString& text);

  std::shared_ptr<ProductDetailCubit> cubit_;
  QString productId_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oklavo
