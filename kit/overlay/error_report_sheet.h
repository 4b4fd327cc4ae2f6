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

class QQuickItem;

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

class ErrorReportSheet {
 public:
  // Over `host`'s window, else the window the cashier works in; nothing
  // without a window or a service that can report.
  static void show(const ErrorReportContext& context, QQuickItem* host,
                   std::shared_ptr<ErrorReportService> service);
  // The toasts' and alerts' hooks over the registry's report service.
  static ErrorReportHooks hooks(std::function<std::shared_ptr<ErrorReportService>()> service);
};

}  // namespace oklavo
