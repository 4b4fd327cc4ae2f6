#pragma once
// Sending an error report about a message the user saw, and the support
// contact every report view shows. `ErrorReportService` builds the report
// from a recorded context and the user's note, sends it through the
// repository and caches the contact; `ErrorReportSalesPoint` remembers the
// sales point of a till that is not signed in, so that such a till can
// still report.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/diagnostics/diagnostic_upload_requests.h"
#include "core/error_report/error_report_recorder.h"
#include "core/utils/completer.h"

namespace oklavo {

class RestClient;

struct ErrorReportContact {
  QString contactPhone;
  QString whatsAppPhone;

  QString contactPhoneDigits() const { return digitsOf(contactPhone); }
  QString whatsAppPhoneDigits() const { return digitsOf(whatsAppPhone); }
  static QString digitsOf(const QString& text);

  // The built-in numbers, until the back-end gave its own.
  static ErrorReportContact defaults();
  // The object under "result"; each number that is not a non-blank text
  // keeps its default.
  static ErrorReportContact fromBody(const Json& body);

  bool operator==(const ErrorReportContact&) const = default;
};

// Support's other ways in (configuration).
struct ErrorReportSupport {
  static QString whatsAppChatBase();
  static QString email();
};

class ErrorReportRepository {
 public:
  virtual ~ErrorReportRepository() = default;
  // The report's id (none when the answer names none), or fails.
  virtual QCoro::Task<std::optional<QString>> submit(ErrorReportRequest request) = 0;
  virtual QCoro::Task<ErrorReportContact> fetchContact() = 0;
};

class HttpErrorReportRepository : public ErrorReportRepository {
 public:
  explicit HttpErrorReportRepository(std::shared_ptr<RestClient> rest);
  QCoro::Task<std::optional<QString>> submit(ErrorReportRequest request) override;
  QCoro::Task<ErrorReportContact> fetchContact() override;

 private:
  std::shared_ptr<RestClient> rest_;
};

// The sales point a report of a till that is not signed in is sent for.
class ErrorReportSalesPoint {
 public:
  // Trimmed; an empty id forgets it.
  static void remember(const QString& salesPointId);
  static void forget() { remember(QString()); }
  static std::optional<QString> remembered();
};

class ErrorReportService : public std::enable_shared_from_this<ErrorReportService> {
 public:
  static constexpr int kMaxDisplayedMessage = 2000;
  static constexpr int kMaxErrorCode = 100;
  static constexpr int kMaxCorrelationId = 100;
  static constexpr int kMaxUserNote = 1000;
  static constexpr int kMaxScreen = 200;
  static constexpr int kMaxAction = 200;
  static constexpr int kMaxAppVersion = 50;
  static constexpr int kMaxDeviceInfo = 300;

  struct Providers {
    // Each may throw: the value is then left out.
    std::function<QString()> appVersion;
    std::function<QString()> deviceInfo;
    // No user signed in and no till token stored.
    std::function<bool()> anonymous;
    std::function<std::optional<QString>()> salesPointId;
  };

  // Unset providers: this build's version, "windows <OS version>", not
  // anonymous, the remembered sales point.
  explicit ErrorReportService(std::shared_ptr<ErrorReportRepository> repository, Providers providers = {});

  bool isAnonymous() const;
  std::optional<QString> anonymousSalesPointId() const;
  bool canReport() const;

  static ErrorReportRequest buildRequest(const ErrorReportContext& context, const std::optional<QString>& appVersion,
                                         const std::optional<QString>& deviceInfo,
                                         const std::optional<QString>& salesPointId, const QString& note);
  QCoro::Task<std::optional<QString>> submit(ErrorReportContext context, QString note);

  // The contact: at once when loaded before, else the running load's result,
  // else a new load; a failed load gives the cached contact and is retried
  // by the next call. Never fails.
  QCoro::Task<ErrorReportContact> loadContact();
  const ErrorReportContact& cachedContact() const { return contact_; }

 private:
  std::shared_ptr<ErrorReportRepository> repository_;
  Providers providers_;
  ErrorReportContact contact_ = ErrorReportContact::defaults();
  bool loaded_ = false;
  std::optional<Completer<ErrorReportContact>> pending_;
};

}  // namespace oklavo

#include "core/utils/base_cubit.h"

namespace oklavo {

struct ErrorReportState {
  enum class Kind { initial, submitting, success, failure };
  Kind kind = Kind::initial;
  // success: the reference the back-end gave, when it gave one.
  std::optional<QString> reportId;

  bool operator==(const ErrorReportState&) const = default;
};

// The state of one report sheet: initial, submitting, then success (final)
// or failure (from which a new submit starts again).
class ErrorReportCubit : public BaseCubit<ErrorReportState> {
 public:
  ErrorReportCubit(std::shared_ptr<ErrorReportService> service, ErrorReportContext context, QObject* parent = nullptr);
  const ErrorReportContext& context() const { return context_; }
  // Ignored while a submit runs or after success.
  QCoro::Task<void> submit(QString note);

 private:
  std::shared_ptr<ErrorReportService> service_;
  ErrorReportContext context_;
};

}  // namespace oklavo
