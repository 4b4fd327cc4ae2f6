#include "core/utils/project_logger.h"

#include <QRegularExpression>
#include <cstdio>

#include "core/config/diagnostic_switches.h"
#include "core/config/locator.h"
#include "core/diagnostics/client_diagnostic_logger.h"
#include "core/diagnostics/relay_file_log.h"
#include "core/utils/log_text.h"

namespace oklavo {
namespace {

bool& consoleEchoFlag() {
  static bool on = qEnvironmentVariable("OKLAVO_LOG_CONSOLE") == QLatin1String("1");
  return on;
}

// Set while a line is being handed to the client-diagnostics queue, so that
// an error the queue logs about itself cannot loop back into it.
bool gReporting = false;

}  // namespace

void ProjectLogger::info(const QLoggingCategory& area, const QString& line) {
  if (!area.isInfoEnabled()) return;
  const QString clean = boundedLogLine(scrub(line));
  echo("info", area, clean, std::nullopt);
  mirrorToFile(clean);
}

void ProjectLogger::error(const QLoggingCategory& area, const QString& line,
                          const std::optional<QString>& stackTrace) {
  const QString clean = boundedLogLine(scrub(line));
  const std::optional<QString> trace =
      stackTrace ? std::optional<QString>(boundedLogLine(scrub(*stackTrace), kMaxLogTraceChars)) : std::nullopt;
  echo("error", area, clean, trace);
  mirrorToFile(clean);
  reportToClientDiagnostics(clean, trace);
}

void ProjectLogger::diagnostic(const QLoggingCategory& area, const QString& line) {
  if (!area.isDebugEnabled()) return;
  const QString clean = boundedLogLine(scrub(line));
  echo("diagnostic", area, clean, std::nullopt);
  mirrorToFile(clean);
  if (DiagnosticSwitches::diagnosticForwarding()) reportToClientDiagnostics(clean, std::nullopt);
}

namespace {

// Payment and identity fields whose values never leave the process in the
// clear, matched by key in JSON ("cardNo":"..."), in key=value and in
// "key: value" text. Card numbers keep their last four digits.
const QStringList& sensitiveKeys() {
  static const QStringList keys = {
      QStringLiteral("cardNo"), QStringLiteral("cardNumber"), QStringLiteral("maskedPan"), QStringLiteral("pan"),
      QStringLiteral("authorizationCode"), QStringLiteral("authCode"), QStringLiteral("tckn"),
      QStringLiteral("vkn"), QStringLiteral("identityNumber"), QStringLiteral("identityNo"),
      QStringLiteral("taxNumber"), QStringLiteral("taxNo"), QStringLiteral("phone"), QStringLiteral("phoneNumber"),
      QStringLiteral("gsm"), QStringLiteral("address"), QStringLiteral("addressLine"), QStringLiteral("fullAddress"),
      // Credentials: a PIN, a password or a token given by key.
      QStringLiteral("pin"), QStringLiteral("pinCode"), QStringLiteral("password"), QStringLiteral("token"),
      QStringLiteral("accessToken"), QStringLiteral("refreshToken")};
  return keys;
}

bool isCardKey(const QString& key) {
  return key.compare(QLatin1String("cardNo"), Qt::CaseInsensitive) == 0 ||
         key.compare(QLatin1String("cardNumber"), Qt::CaseInsensitive) == 0 ||
         key.compare(QLatin1String("maskedPan"), Qt::CaseInsensitive) == 0 ||
         key.compare(QLatin1String("pan"), Qt::CaseInsensitive) == 0;
}

QString maskedValue(const QString& key, const QString& value) {
  if (isCardKey(key)) {
    QString digits = value;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (digits.size() >= 4) return QStringLiteral("***") + digits.right(4);
  }
  return QStringLiteral("***");
}

bool passesLuhn(const QString& digits) {
  int sum = 0;
  bool twice = false;
  for (int i = digits.size() - 1; i >= 0; --i) {
    int d = digits.at(i).digitValue();
    if (twice) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

// The patterns of the scrubbing. They are made once and never destroyed: a
// line logged while the program's statics are taken down (a service closing
// in its destructor) is scrubbed like any other, not matched against a
// pattern that is already gone.
struct ScrubPatterns {
  // "key":"value" / "key":123 (JSON, also with escaped quotes), key=value, key: value.
  QRegularExpression keyed;
  // A bare card number: 15 to 19 digits (with blanks or dashes) that pass the
  // card check digit.
  QRegularExpression pan;
  // A bare national identity number: 11 digits on their own.
  QRegularExpression nationalId;
  QRegularExpression bearer;
  QRegularExpression jwt;
};

const ScrubPatterns& scrubPatterns() {
  static const ScrubPatterns* const patterns = new ScrubPatterns{
      [] {
        QStringList escaped;
        for (const QString& key : sensitiveKeys()) escaped << QRegularExpression::escape(key);
        const QString names = escaped.join(QLatin1Char('|'));
        return QRegularExpression(
            QStringLiteral(R"((\\?"?)\b(%1)(\\?"?)(\s*[:=]\s*)(?:(\\?")((?:[^"\\]|\\(?!"))*)|([^\s,;&{}\[\]"\\]+)))").arg(names),
            QRegularExpression::CaseInsensitiveOption);
      }(),
      QRegularExpression(QStringLiteral(R"((?<![0-9])(?:[0-9][ -]?){14,18}[0-9](?![0-9]))")),
      QRegularExpression(QStringLiteral(R"((?<![0-9])[1-9][0-9]{10}(?![0-9]))")),
      QRegularExpression(QStringLiteral(R"(\b(bearer)\s+[A-Za-z0-9\-._~+/]+=*)"),
                         QRegularExpression::CaseInsensitiveOption),
      QRegularExpression(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"))};
  return *patterns;
}

// The check digits of a Turkish national identity number (TCKN).
bool isNationalId(const QString& digits) {
  if (digits.size() != 11 || digits.front() == QLatin1Char('0')) return false;
  int d[11];
  for (int i = 0; i < 11; ++i) d[i] = digits.at(i).digitValue();
  const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
  const int even = d[1] + d[3] + d[5] + d[7];
  if (((odd * 7 - even) % 10 + 10) % 10 != d[9]) return false;
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum += d[i];
  return sum % 10 == d[10];
}

QString maskNationalIds(const QString& text) {
  QString out;
  qsizetype last = 0;
  auto it = scrubPatterns().nationalId.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    if (!isNationalId(m.captured(0))) continue;
    out += text.mid(last, m.capturedStart(0) - last) + QStringLiteral("***");
    last = m.capturedEnd(0);
  }
  out += text.mid(last);
  return out;
}

QString scrubPaymentData(const QString& text) {
  const QRegularExpression& keyed = scrubPatterns().keyed;
  QString out;
  qsizetype last = 0;
  auto it = keyed.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const int group = m.capturedStart(6) >= 0 ? 6 : 7;
    const QString value = m.captured(group);
    if (value.trimmed().isEmpty() || value.trimmed() == QLatin1String("null")) continue;
    out += text.mid(last, m.capturedStart(group) - last);
    out += maskedValue(m.captured(2), value.trimmed());
    last = m.capturedEnd(group);
  }
  out += text.mid(last);
  const QRegularExpression& pan = scrubPatterns().pan;
  QString result;
  last = 0;
  auto pans = pan.globalMatch(out);
  while (pans.hasNext()) {
    const QRegularExpressionMatch m = pans.next();
    QString digits = m.captured(0);
    digits.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    if (digits.size() < 15 || !passesLuhn(digits)) continue;
    result += out.mid(last, m.capturedStart(0) - last) + QStringLiteral("***") + digits.right(4);
    last = m.capturedEnd(0);
  }
  result += out.mid(last);
  return maskNationalIds(result);
}

}  // namespace

QString ProjectLogger::scrub(const QString& text) {
  QString out = scrubPaymentData(text);
  const bool mayHoldBearer = out.contains(QLatin1String("bearer"), Qt::CaseInsensitive);
  const bool mayHoldJwt = out.contains(QLatin1String("eyJ"));
  if (!mayHoldBearer && !mayHoldJwt) return out;
  if (mayHoldBearer) out.replace(scrubPatterns().bearer, QStringLiteral("\\1 ***"));
  if (mayHoldJwt) out.replace(scrubPatterns().jwt, QStringLiteral("***"));
  return out;
}

bool ProjectLogger::consoleEcho() { return consoleEchoFlag(); }

void ProjectLogger::setConsoleEcho(bool on) { consoleEchoFlag() = on; }

void ProjectLogger::mirrorToFile(const QString& line) {
  if (RelayFileLog::accepts(line)) RelayFileLog::write(line);
}

void ProjectLogger::reportToClientDiagnostics(const QString& line, const std::optional<QString>& stackTrace) {
  if (gReporting) return;
  gReporting = true;
  try {
    Locator& locator = Locator::instance();
    if (locator.isRegistered<ClientDiagnosticLogger>()) {
      if (auto sink = locator.get<ClientDiagnosticLogger>()) sink->logError(line, stackTrace);
    }
  } catch (...) {
    // Logging never interrupts the caller.
  }
  gReporting = false;
}

void ProjectLogger::echo(const char* level, const QLoggingCategory& area, const QString& line,
                         const std::optional<QString>& stackTrace) {
  if (!consoleEchoFlag()) return;
  QByteArray text = QByteArray("[") + level + "] " + area.categoryName() + ": " + line.toUtf8() + '\n';
  if (stackTrace) text += stackTrace->toUtf8() + '\n';
  std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
  std::fflush(stderr);
}

QCoro::Task<void> SplashDebugLogger::log(const QString& /*line*/) { co_return; }

}  // namespace oklavo
