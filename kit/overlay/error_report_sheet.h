#pragma once
// The error-report sheet: what will be sent about a shown message, the
// user's note, the submit and its outcome, and support's phone and WhatsApp.
// `ErrorReportSheet::show` opens it over the window for a recorded context;
// its QML (ErrorReportSheet.qml) lays out `ErrorReportSheetModel`.

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "core/error_report/error_report_service.h"
#include "kit/overlay/error_report_hooks.h"

#include <QQuickItem>

Q_DECLARE_METATYPE(oklavo::ErrorReportContext)

namespace oklavo {

class ErrorReportSheetModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "initial", "submitting", "success" or "failure".
  Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
  // [{label, value}]: the code (when present), the message, the screen and
  // the action (when present).
  Q_PROPERTY(QVariantList summaryLines READ summaryLines NOTIFY changed)
  Q_PROPERTY(QString reference READ reference NOTIFY changed)
  Q_PROPERTY(QString contactPhone READ contactPhone NOTIFY changed)
  Q_PROPERTY(QString whatsAppPhone READ whatsAppPhone NOTIFY changed)
  Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
  Q_PROPERTY(int maxNoteLength READ maxNoteLength CONSTANT)

 public:
  explicit ErrorReportSheetModel(QObject* parent = nullptr);
  ~ErrorReportSheetModel() override;

  void setup(std::shared_ptr<ErrorReportService> service, const ErrorReportContext& context);

  QString stateName() const;
  QVariantList summaryLines() const;
  QString reference() const;
  QString contactPhone() const { return contact_.contactPhone; }
  QString whatsAppPhone() const { return contact_.whatsAppPhone; }
  QString supportEmail() const { return ErrorReportSupport::email(); }
  static int maxNoteLength() { return ErrorReportService::kMaxUserNote; }

  Q_INVOKABLE void submit(const QString& note);
  Q_INVOKABLE void callSupport();
  Q_INVOKABLE void openWhatsApp();
  // "Vazgeç", "Kapat", a tap outside or the back key; ignored while submitting.
  Q_INVOKABLE void dismiss();

  Q_SIGNAL void changed();
  Q_SIGNAL void finished();

 private:
  std::shared_ptr<ErrorReportService> service_;
  std::unique_ptr<ErrorReportCubit> cubit_;
  ErrorReportContact contact_ = ErrorReportContact::defaults();
};

// "Bildir" for one shown message (the shared error view's report section):
// the context is captured when the message is set and whenever it changes;
// the button shows only while a report can be sent.
class ErrorReportButtonModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
  Q_PROPERTY(bool canReport READ canReport NOTIFY changed)
  // "Destek: <phone>", empty without a report service.
  Q_PROPERTY(QString contactLine READ contactLine NOTIFY changed)

 public:
  using QObject::QObject;
  QString message() const { return message_; }
  void setMessage(const QString& message);
  bool canReport() const;
  QString contactLine() const;
  // Opens the sheet for the captured context over `host`; nothing without one.
  Q_INVOKABLE void open(QQuickItem* host);
  Q_SIGNAL void changed();

 private:
  QString message_;
  std::optional<ErrorReportContext> context_;
};

class ErrorReportSheet {
 public:
  // Over `host`'s window, else the window the cashier works in; nothing
  // without a window or a service that can report. `closed` is called once
  // the sheet has gone (at once when it did not open).
  static void show(const ErrorReportContext& context, QQuickItem* host,
                   std::shared_ptr<ErrorReportService> service, std::function<void()> closed = {});
  // The toasts' and alerts' hooks over the registry's report service.
  static ErrorReportHooks hooks(std::function<std::shared_ptr<ErrorReportService>()> service);
};

}  // namespace oklavo
