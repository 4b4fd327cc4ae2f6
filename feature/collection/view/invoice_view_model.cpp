/*
 * Downloads a document, recognises it as PDF, PNG or JPEG and draws its pages for the screen.
 * load() starts open(), which takes the state from loading to ready or failed and emits `changed`
 * at each step. The page item listens to that signal, has the model draw its page at the item's
 * size in device pixels and keeps the picture for paint(). The document interface hides whether a
 * page comes from a PDF or a single picture. generation_ numbers the requests, so a reply
 * overtaken by a newer open() or by close() is dropped.
 */
#include "feature/collection/view/invoice_view_model.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>
#include <QUrl>

#include "kit/navigation/app_navigator.h"
#include "core/config/locator.h"
#include "core/media/media_module.h"
#include "core/router/app_router.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/collection/view/payment_receipt_model.h"
#include "l10n/collection_texts_tr.h"

namespace oklavo {

namespace texts = collection_texts;

namespace collection {

namespace {

// A PDF read by the media module, each page drawn on white.
class PdfPages final : public InvoiceDocument {
 public:
  explicit PdfPages(std::unique_ptr<media::PdfPages> pdf) : pdf_(std::move(pdf)) {}
  int pageCount() const override { return pdf_->pageCount(); }
  QSizeF pageSize(int page) const override { return pdf_->pageSize(page); }
  QImage render(int page, QSize pixels) const override {
    const QImage drawn = pdf_->render(page, pixels);
    // The format has no alpha and a new QImage starts uninitialised, so the white fill is what
    // shows wherever the PDF page is transparent.
    QImage out(pixels, QImage::Format_RGB32);
    out.fill(Qt::white);
    // The temporary painter ends with this statement, so nothing is still painting on `out` when
    // it is returned.
    QPainter(&out).drawImage(0, 0, drawn);
    return out;
  }

 private:
  std::unique_ptr<media::PdfPages> pdf_;
};

// A picture shown as a document of one page, whose size is the picture's own in pixels. Callers of
// pageSize() here need only the ratio of the sides, so the unit does not matter.
class PicturePage final : public InvoiceDocument {
 public:
  explicit PicturePage(QImage image) : image_(std::move(image)) {}
  int pageCount() const override { return 1; }
  QSizeF pageSize(int page) const override { return page == 0 ? QSizeF(image_.size()) : QSizeF(); }
  QImage render(int page, QSize pixels) const override {
    if (page != 0) return {};
    QImage out(pixels, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches the picture over the whole target; its proportions hold only if the caller asks
    // for a size of the same aspect.
    painter.drawImage(QRect(QPoint(0, 0), pixels), image_);
    return out;
  }

 private:
  QImage image_;
};

// Pictures above this many pixels are not decoded.
constexpr qint64 kMaxPicturePixels = 40'000'000;

}  // namespace

std::unique_ptr<InvoiceDocument> InvoiceDocument::read(const QByteArray& bytes) {
  // What the bytes are, not what the reply calls them.
  if (bytes.startsWith("%PDF-")) {
    // Without the media module a PDF is as unreadable as a broken one.
    media::MediaFunctions* module = mediaModule();
    std::unique_ptr<media::PdfPages> pdf = module ? module->readPdf(bytes) : nullptr;
    if (!pdf) return nullptr;
    return std::make_unique<PdfPages>(std::move(pdf));
  }
  const char* format = nullptr;
  if (bytes.startsWith("\x89PNG\r\n\x1a\n")) format = "PNG";
  if (bytes.startsWith("\xff\xd8\xff")) format = "JPEG";
  // Bytes with none of the three signatures are not given to a decoder.
  if (!format) return nullptr;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  const QSize size = reader.size();
  // The size is asked for before read() decodes the pixels, so an oversized picture is turned away
  // before its memory is taken. 8000 x 5000 is exactly the limit and passes, 8000 x 5001 does not.
  // The product is 64-bit because it could overflow an int.
  if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels) return nullptr;
  QImage image = reader.read();
  if (image.isNull()) return nullptr;
  return std::make_unique<PicturePage>(std::move(image));
}

InvoiceViewPorts registryInvoiceViewPorts() {
  InvoiceViewPorts ports;
  Locator& registry = Locator::instance();
  // Without a registered client `http` stays null, and open() then ends in the failed state.
  if (registry.isRegistered<http::HttpClient>()) ports.http = registry.get<http::HttpClient>();
  ports.close = [] {
    // The router is looked up when the view closes, not when the ports are made, and closing does
    // nothing if there is none.
    if (std::shared_ptr<AppRouter> router = AppNavigator::router()) router->pop();
  };
  return ports;
}

}  // namespace collection

InvoiceViewModel::InvoiceViewModel(QObject* parent) : InvoiceViewModel(collection::registryInvoiceViewPorts(), parent) {}

InvoiceViewModel::InvoiceViewModel(collection::InvoiceViewPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)) {}

InvoiceViewModel::~InvoiceViewModel() = default;

QString InvoiceViewModel::title() const { return texts::invoiceViewTitle(); }
QString InvoiceViewModel::failureText() const { return state_ == QLatin1String("failed") ? texts::invoiceViewFailed() : QString(); }
QString InvoiceViewModel::loadingText() const { return texts::invoiceViewLoading(); }

// Height divided by width: a page of 600 x 900 gives 1.5. The fixed ratio stands in while there is
// no such page, and for a page without a real size, where the division would fail.
double InvoiceViewModel::pageAspect(int page) const {
  if (!document_ || page < 0 || page >= document_->pageCount()) return 1.414;
  const QSizeF size = document_->pageSize(page);
  return size.width() > 0 && size.height() > 0 ? size.height() / size.width() : 1.414;
}

QImage InvoiceViewModel::renderPage(int page, QSize pixels) const {
  // Callers get a null image, not an error, for a page that is not there, an empty size or one
  // above the limit: 4000 x 4000 is still drawn, 4001 x 4000 is not.
  if (!document_ || page < 0 || page >= document_->pageCount() || pixels.isEmpty()) return {};
  // A page is drawn at most this big, whatever the screen asks.
  if (qint64(pixels.width()) * pixels.height() > 16'000'000) return {};
  return document_->render(page, pixels);
}

void InvoiceViewModel::setState(const QString& state) {
  state_ = state;
  Q_EMIT changed();
}

// An address that failed before is not held back by the check below, so asking for it again starts
// a new download.
void InvoiceViewModel::load(const QVariantMap& routeArguments) {
  const QString url = routeArguments.value(QStringLiteral("invoiceUrl")).toString();
  // The same document asked for again while it loads or is shown: nothing to do.
  if (url == url_ && (state_ == QLatin1String("loading") || state_ == QLatin1String("ready"))) return;
  url_ = url;
  unawaited(open(url));
}

QCoro::Task<void> InvoiceViewModel::open(QString url) {
  // Taken before the await and compared after it: if a second open() raises the count from 1 to 2,
  // the first one finds its 1 outdated and leaves document and state alone.
  const int generation = ++generation_;
  // The old document goes first, so its pages are not drawn while the next one loads or after it
  // fails.
  document_.reset();
  // The address came from the network: only https, or http to this machine.
  if (!collection::isOpenableDocumentUrl(url) || !ports_.http) {
    ProjectLogger::error(QStringLiteral("Belge adresi reddedildi"));
    setState(QStringLiteral("failed"));
    co_return;
  }
  setState(QStringLiteral("loading"));
  std::weak_ptr<int> alive = alive_;
  http::RequestOptions request;
  request.path = url;
  request.headers.set(QStringLiteral("Accept"), QStringLiteral("application/pdf, image/png, image/jpeg"));
  // A document link is not a back-end call: a 401 is a failure, not a
  // reason to renew the session.
  request.extra[QStringLiteral("disableAuthRetry")] = true;
  std::optional<http::Response> reply;
  QString failure;
  try {
    reply = co_await ports_.http->fetch(std::move(request));
  } catch (...) {
    failure = exceptionText(std::current_exception());
  }
  // The order matters: generation_ is a member and may be read only once the model is known to
  // exist.
  if (alive.expired() || generation != generation_) co_return;
  // The log lines below name the host only, not the full address.
  const QString where = QUrl(url).host();
  // `reply` is empty when the fetch threw, and the log then carries the exception's text in place
  // of a status.
  if (!reply || reply->statusCode != 200) {
    ProjectLogger::error(QStringLiteral("Belge indirilemedi (%1): %2")
                             .arg(where, reply ? QString::number(reply->statusCode.value_or(0)) : failure.left(200)));
    setState(QStringLiteral("failed"));
    co_return;
  }
  if (reply->body.size() > kMaxDocumentBytes) {
    ProjectLogger::error(QStringLiteral("Belge çok büyük (%1): %2 bayt").arg(where).arg(reply->body.size()));
    setState(QStringLiteral("failed"));
    co_return;
  }
  document_ = collection::InvoiceDocument::read(reply->body);
  if (!document_) {
    ProjectLogger::error(QStringLiteral("Belge okunamadı (%1)").arg(where));
    setState(QStringLiteral("failed"));
    co_return;
  }
  // Comes after document_ is set, because `changed` makes the page items draw from it.
  setState(QStringLiteral("ready"));
}

void InvoiceViewModel::close() {
  // Makes a download still under way drop its reply instead of changing a view that is closing.
  ++generation_;
  if (ports_.close) ports_.close();
}

InvoicePageItem::InvoicePageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void InvoicePageItem::setDocument(InvoiceViewModel* document) {
  if (document_ == document) return;
  // Without this the item would go on redrawing on signals of the document it no longer shows.
  if (document_) disconnect(document_, nullptr, this, nullptr);
  document_ = document;
  if (document_) connect(document_, &InvoiceViewModel::changed, this, &InvoicePageItem::rerender);
  Q_EMIT documentChanged();
  rerender();
}

void InvoicePageItem::setPage(int page) {
  if (page_ == page) return;
  page_ = page;
  Q_EMIT pageChanged();
  rerender();
}

void InvoicePageItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  // A mere move keeps the drawn image; only a new size calls for another one.
  if (newGeometry.size() != oldGeometry.size()) rerender();
}

void InvoicePageItem::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickPaintedItem::itemChange(change, value);
  // Both changes can bring another pixel ratio, for which the kept image would have the wrong
  // number of pixels.
  if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) rerender();
}

void InvoicePageItem::rerender() {
  // Drawn here, on the thread the document lives on; paint() only copies.
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // From logical to device pixels: an item of 400 x 560 at a ratio of 1.5 is drawn at 600 x 840,
  // which keeps it sharp.
  const QSize pixels = (size() * ratio).toSize();
  image_ = document_ ? document_->renderPage(page_, pixels) : QImage();
  if (!image_.isNull()) image_.setDevicePixelRatio(ratio);
  update();
}

void InvoicePageItem::paint(QPainter* painter) {
  if (image_.isNull()) return;
  painter->drawImage(QRectF(QPointF(0, 0), size()), image_);
}

}  // namespace oklavo

#include "moc_invoice_view_model.cpp"
