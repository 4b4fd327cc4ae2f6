#pragma once
// The document screen of a receipt the back-end produced: the document at
// the address it handed out, fetched through the shared HTTP client (https,
// or http to this machine; at most `kMaxDocumentBytes`) and shown page by
// page inside the till. PDFs and PNG or JPEG pictures are shown; anything
// else, a refused address or a failed download is the failure text.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

#include "core/http/http_client.h"

namespace oklavo::collection {

struct InvoiceViewPorts {
  // The client the document is fetched through.
  std::shared_ptr<http::HttpClient> http;
  // Leaves the screen (pops its route).
  std::function<void()> close;
};

// The screen's ports over the registry: its shared HTTP client and router.
InvoiceViewPorts registryInvoiceViewPorts();

// The pages of one downloaded document.
class InvoiceDocument {
 public:
  virtual ~InvoiceDocument() = default;
  // A PDF or a PNG/JPEG picture; null for anything else or an unreadable one.
  static std::unique_ptr<InvoiceDocument> read(const QByteArray& bytes);
  virtual int pageCount() const = 0;
  // The page's size in its own units (points for a PDF, pixels for a picture).
  virtual QSizeF pageSize(int page) const = 0;
  // The page drawn at `pixels`, on white.
  virtual QImage render(int page, QSize pixels) const = 0;
};

}  // namespace oklavo::collection

namespace oklavo {

class InvoiceViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString title READ title CONSTANT)
  // "idle", "loading", "ready" or "failed".
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
  Q_PROPERTY(QString loadingText READ loadingText CONSTANT)
  Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)

 public:
  // The largest document taken; a larger one is the failure text.
  static constexpr qint64 kMaxDocumentBytes = 4 * 1024 * 1024;

  // From QML: the registry's ports.
  explicit InvoiceViewModel(QObject* parent = nullptr);
  InvoiceViewModel(collection::InvoiceViewPorts ports, QObject* parent = nullptr);
  ~InvoiceViewModel() override;

  QString title() const;
  QString state() const { return state_; }
  QString failureText() const;
  QString loadingText() const;
  int pageCount() const { return document_ ? document_->pageCount() : 0; }

  // Height over width of a page; 1.414 when there is no such page.
  Q_INVOKABLE double pageAspect(int page) const;
  QImage renderPage(int page, QSize pixels) const;

  // Shows the document of the route's "invoiceUrl".
  Q_INVOKABLE void load(const QVariantMap& routeArguments);
  QCoro::Task<void> open(QString url);
  // The close button.
  Q_INVOKABLE void close();

  Q_SIGNAL void changed();

 private:
  void setState(const QString& state);

  collection::InvoiceViewPorts ports_;
  QString state_ = QStringLiteral("idle");
  // The document asked for last.
  QString url_;
  std::unique_ptr<collection::InvoiceDocument> document_;
  int generation_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// One page of the screen's document, drawn at the item's size.
class InvoicePageItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(oklavo::InvoiceViewModel* document READ document WRITE setDocument NOTIFY documentChanged)
  Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)

 public:
  explicit InvoicePageItem(QQuickItem* parent = nullptr);

  InvoiceViewModel* document() const { return document_; }
  void setDocument(InvoiceViewModel* document);
  int page() const { return page_; }
  void setPage(int page);

  void paint(QPainter* painter) override;

  Q_SIGNAL void documentChanged();
  Q_SIGNAL void pageChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void rerender();

  QPointer<InvoiceViewModel> document_;
  int page_ = 0;
  QImage image_;
};

}  // namespace oklavo
