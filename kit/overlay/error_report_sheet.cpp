/*
 * Opens the error-report sheet over a window and carries its data between the QML and the report
 * service. `show` creates the sheet, and `setup` must then give its model the service and the
 * context; before that the model reports "initial" and submits nothing. The model forwards each
 * state change of its cubit as one `changed` signal, on which the QML reads the properties again.
 * `finished` deletes the sheet, and the sheet's destruction gives the focus back and tells the
 * caller. The toasts and alerts reach the same `show` through the functions that `hooks` builds.
 */
#include "kit/overlay/error_report_sheet.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QPointer>
#include <QQuickWindow>

#include "core/config/locator.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "core/utils/url_launcher_helper.h"
#include "kit/widgets/dialog_layer.h"
#include "l10n/app_localizations.h"

namespace oklavo {

namespace {

QVariantMap line(const QString& label, const QString& value) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

}  // namespace

ErrorReportSheetModel::ErrorReportSheetModel(QObject* parent) : QObject(parent) {}

// The cubit is missing when `setup` never ran, as for a sheet that was created but could not be
// used.
ErrorReportSheetModel::~ErrorReportSheetModel() {
  if (cubit_) cubit_->close();
}

// The cached contact fills the sheet at once, so it shows a phone number without waiting; the
// loaded one replaces it later.
void ErrorReportSheetModel::setup(std::shared_ptr<ErrorReportService> service, const ErrorReportContext& context) {
  service_ = std::move(service);
  cubit_ = std::make_unique<ErrorReportCubit>(service_, context);
  connect(cubit_.get(), &CubitCore::stateChanged, this, &ErrorReportSheetModel::changed);
  contact_ = service_->cachedContact();
  Q_EMIT changed();
  // The contact as loaded, when it arrives while the sheet is open.
  unawaited([](QPointer<ErrorReportSheetModel> self, std::shared_ptr<ErrorReportService> service) -> QCoro::Task<void> {
    // The model pointer and the service come in as parameters, not captures: a coroutine copies
    // its parameters into its frame, while the captures of this temporary lambda would be gone
    // after the first suspension. The shared pointer keeps the service alive until the load ends,
    // even if the sheet closes first.
    const ErrorReportContact loaded = co_await service->loadContact();
    // The sheet may have been closed during the wait; the guarded pointer is then null.
    if (!self) co_return;
    self->contact_ = loaded;
    Q_EMIT self->changed();
  }(QPointer<ErrorReportSheetModel>(this), service_));
}

QString ErrorReportSheetModel::stateName() const {
  if (!cubit_) return QStringLiteral("initial");
  switch (cubit_->state().kind) {
    case ErrorReportState::Kind::initial:
      return QStringLiteral("initial");
    case ErrorReportState::Kind::submitting:
      return QStringLiteral("submitting");
    case ErrorReportState::Kind::success:
      return QStringLiteral("success");
    case ErrorReportState::Kind::failure:
      return QStringLiteral("failure");
  }
  return QStringLiteral("initial");
}

// The message line is always there once a cubit exists; the others depend on the context. A
// context with a code and an action but no screen gives three lines: code, message, action.
QVariantList ErrorReportSheetModel::summaryLines() const {
  if (!cubit_) return {};
  const AppLocalizations& t = AppLocalizationsProvider::current();
  const ErrorReportContext& c = cubit_->context();
  QVariantList out;
  if (c.errorCode) out << line(t.errorReportCodeLabel(), *c.errorCode);
  out << line(t.errorReportMessageLabel(), c.displayedMessage);
  if (c.screen) out << line(t.errorReportScreenLabel(), *c.screen);
  if (c.action) out << line(t.errorReportActionLabel(), *c.action);
  return out;
}

// A missing id and an empty id both give an empty text, so the sheet never shows a reference label
// without a number.
QString ErrorReportSheetModel::reference() const {
  if (!cubit_ || !cubit_->state().reportId || cubit_->state().reportId->isEmpty()) return {};
  return AppLocalizationsProvider::current().errorReportReference(*cubit_->state().reportId);
}

// The task is not awaited: the outcome comes back through the cubit's state, which `changed`
// announces.
void ErrorReportSheetModel::submit(const QString& note) {
  if (!cubit_) return;
  unawaited(cubit_->submit(note));
}

void ErrorReportSheetModel::callSupport() {
  // The plus sign is added here, so the digits must come without one. They are read at the press,
  // so a contact loaded after the sheet opened is used.
  UrlLauncherHelper::instance().openUrl(QStringLiteral("tel:+") + contact_.contactPhoneDigits(), this,
                                        AppLocalizationsProvider::current().errorReportLinkFailed());
}

void ErrorReportSheetModel::openWhatsApp() {
  UrlLauncherHelper::instance().openUrl(ErrorReportSupport::whatsAppChatBase() + contact_.whatsAppPhoneDigits(), this,
                                        AppLocalizationsProvider::current().errorReportLinkFailed());
}

void ErrorReportSheetModel::dismiss() {
  // Compares with the text that `stateName` returns, so the two must change together.
  if (stateName() == QLatin1String("submitting")) return;
  Q_EMIT finished();
}

namespace {
// Looked up anew for each use and not stored, so a service registered after the button was made is
// still found.
std::shared_ptr<ErrorReportService> registeredService() { return registeredOrNull<ErrorReportService>(); }
}  // namespace

void ErrorReportButtonModel::setMessage(const QString& message) {
  // Setting the same message again keeps the context already captured. When none was captured, the
  // same message tries once more.
  if (message == message_ && context_) return;
  message_ = message;
  context_ = ErrorReportRecorder::instance().contextForMessage(message, true);
  Q_EMIT changed();
  // The contact line follows the first load.
  if (const auto service = registeredService()) {
    // The loaded value is not used here: `contactLine` reads the service's cached contact, and the
    // signal makes the QML ask for it again.
    unawaited([](QPointer<ErrorReportButtonModel> self, std::shared_ptr<ErrorReportService> s) -> QCoro::Task<void> {
      co_await s->loadContact();
      if (self) Q_EMIT self->changed();
    }(QPointer<ErrorReportButtonModel>(this), service));
  }
}

bool ErrorReportButtonModel::canReport() const {
  const auto service = registeredService();
  return service && service->canReport();
}

QString ErrorReportButtonModel::contactLine() const {
  const auto service = registeredService();
  return service ? AppLocalizationsProvider::current().errorReportContactInline(service->cachedContact().contactPhone)
                 : QString();
}

void ErrorReportButtonModel::open(QQuickItem* host) {
  if (!context_ || !host) return;
  ErrorReportSheet::show(*context_, host, registeredService());
}

void ErrorReportSheet::show(const ErrorReportContext& context, QQuickItem* host,
                            std::shared_ptr<ErrorReportService> service, std::function<void()> closed) {
  // Whatever way this ends without a sheet on screen, the caller hears it.
  struct NotShown {
    // A reference to the parameter, which outlives this local. Each early return below therefore
    // calls `closed` at once; a null service, for example, returns on the next line and the
    // destructor makes the call.
    std::function<void()>& closed;
    bool shown = false;
    ~NotShown() {
      if (!shown && closed) closed();
    }
  } notShown{closed};
  if (!service || !service->canReport()) return;
  QQuickItem* content = host ? DialogLayer::windowHost(host->window()) : DialogLayer::pagesHost();
  QQuickWindow* window = content ? content->window() : nullptr;
  QQmlEngine* engine = content ? qmlEngine(content) : nullptr;
  // An item made in C++ has no QML engine of its own, so the first item in the window is asked for
  // one.
  if (!engine && window) engine = qmlEngine(window->contentItem()->childItems().value(0));
  if (!content || !engine) return;
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Oklavo/Kit/ErrorReportSheet.qml")));
  QObject* created = component.createWithInitialProperties({{QStringLiteral("width"), content->width()},
                                                            {QStringLiteral("height"), content->height()},
                                                            {QStringLiteral("z"), 960}});
  auto* sheet = qobject_cast<QQuickItem*>(created);
  // Each step yields null when the one before failed, so the single check on `model` covers a QML
  // error, a root that is no item and a missing `sheetModel` property.
  auto* model = sheet ? qobject_cast<ErrorReportSheetModel*>(sheet->property("sheetModel").value<QObject*>()) : nullptr;
  if (!model) {
    ProjectLogger::error(lcUi(), QStringLiteral("error report sheet could not be created: ") + component.errorString());
    // The caller owns what the component creates; this also frees an object that is not an item,
    // and does nothing on null.
    delete created;
    return;
  }
  // Runs before the sheet enters the window, so its first frame already has the summary and the
  // contact.
  model->setup(std::move(service), context);
  // What had the cursor before gets it back once the sheet is gone.
  QPointer<QQuickItem> before = window ? window->activeFocusItem() : nullptr;
  // The visual parent puts the sheet on screen; the object parent on the next line makes `content`
  // its owner, so it is deleted with it.
  sheet->setParentItem(content);
  sheet->setParent(content);
  // The sheet holds the key focus (its field types, Escape closes it) from
  // the moment it shows; the frame took it before it was in the window.
  if (auto* frame = sheet->findChild<QQuickItem*>(QStringLiteral("errorReportSheetFrame"))) frame->forceActiveFocus();
  // With `content` as the receiver, no focus is moved when the sheet goes because `content` itself
  // is being destroyed.
  QObject::connect(sheet, &QObject::destroyed, content, [before] {
    if (!before || !before->isVisible() || !before->window()) return;
    // Unless something else took the cursor meanwhile (it fell back to an
    // item around the one that had it).
    QQuickItem* now = before->window()->activeFocusItem();
    // Focus that fell back to a page around the old text field goes to the field again; focus in
    // some other field stays there.
    if (!now || now == before || now->isAncestorOf(before)) before->forceActiveFocus();
  });
  QObject::connect(content, &QQuickItem::widthChanged, sheet, [sheet, content] { sheet->setWidth(content->width()); });
  QObject::connect(content, &QQuickItem::heightChanged, sheet, [sheet, content] { sheet->setHeight(content->height()); });
  // Deletion waits for the event loop, because `finished` can come from a call made by the sheet's
  // own QML, which must return first.
  QObject::connect(model, &ErrorReportSheetModel::finished, sheet, [sheet] { sheet->deleteLater(); });
  // Connected without a receiver, so `closed` also runs when the sheet dies together with
  // `content`.
  if (closed) QObject::connect(sheet, &QObject::destroyed, [closed = std::move(closed)] { closed(); });
  // Set only after `closed` was moved into the connection, so the guard leaves the moved-from
  // function alone.
  notShown.shown = true;
}

// Keeps the getter and not a service: each hook asks for the service when it is called, and a null
// getter or a null service counts as no reporting.
ErrorReportHooks ErrorReportSheet::hooks(std::function<std::shared_ptr<ErrorReportService>()> service) {
  ErrorReportHooks hooks;
  hooks.canReport = [service] {
    const auto s = service ? service() : nullptr;
    return s && s->canReport();
  };
  hooks.contextFor = [](const QString& message, bool force) -> QVariant {
    const std::optional<ErrorReportContext> context = ErrorReportRecorder::instance().contextForMessage(message, force);
    return context ? QVariant::fromValue(*context) : QVariant();
  };
  hooks.open = [service](const QVariant& context, std::function<void()> closed) {
    // An invalid value, which `contextFor` returns for "none", ends here, and the caller still
    // hears `closed`.
    if (!context.canConvert<ErrorReportContext>()) {
      if (closed) closed();
      return;
    }
    // The null host makes `show` choose the pages' window.
    show(context.value<ErrorReportContext>(), nullptr, service ? service() : nullptr, std::move(closed));
  };
  hooks.contactLine = [service] {
    const auto s = service ? service() : nullptr;
    return s ? AppLocalizationsProvider::current().errorReportContactInline(s->cachedContact().contactPhone) : QString();
  };
  return hooks;
}

}  // namespace oklavo
