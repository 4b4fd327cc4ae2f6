#include "core/utils/project_logger.h"

#include <QRegularExpression>
#include <cstdio>
#include <utility>
#include <vector>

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

// What a secret is written after, by kind. The kind decides what may follow
// the word: after ":" or "=" any value of a credential is masked; after a
// blank (people's "pin 4321", "vkn 7340012345") only a value that looks like
// one, so that "token süresi doldu" or "kart ile ödendi" stay readable.
enum class SecretKind { card, identity, code, credential, contact, expiry };

// A key word as a pattern: blanks match any run of white space or one "_"
// or "-"; the Turkish letters also match their upper-case and ASCII forms
// (people type "sifre", "ŞİFRE", "numarasi").
QString keyPattern(const QString& spec) {
  QString out;
  for (const QChar c : spec) {
    switch (c.unicode()) {
      case u' ': out += QStringLiteral("(?:\\s+|[_-])?"); break;
      case u'ş': out += QStringLiteral("[şŞsS]"); break;
      case u'ı': case u'i': out += QStringLiteral("[ıIiİ]"); break;
      case u'ğ': out += QStringLiteral("[ğĞgG]"); break;
      case u'ü': out += QStringLiteral("[üÜuU]"); break;
      case u'ö': out += QStringLiteral("[öÖoO]"); break;
      case u'ç': out += QStringLiteral("[çÇcC]"); break;
      case u'~': out += QStringLiteral("\\p{L}{0,5}"); break;  // a Turkish ending: şifre~ is şifrem, şifresi, ...
      case u'.': out += QStringLiteral("\\.?"); break;
      default: out += QRegularExpression::escape(QString(c));
    }
  }
  return out;
}

struct SecretKeys {
  SecretKind kind;
  std::vector<const char16_t*> specs;
};

// Longest first within a kind, and the kinds in this order, so that "pin
// kodu" wins over "pin" and "passcode" over "pass".
const std::vector<SecretKeys>& secretKeys() {
  using K = SecretKind;
  static const std::vector<SecretKeys> keys = {
      {K::card,
       {u"kredi kart~ numaras~", u"kredi kart~ no", u"kart numaras~", u"card number", u"kart no",
        u"card no", u"cardnumber", u"cardNo", u"maskedPan", u"track data", u"track1", u"track2",
        u"kredi kart~", u"kart~", u"card", u"pan"}},
      {K::identity,
       {u"vergi kimlik numaras~", u"vergi kimlik no", u"t.c. kimlik numaras~", u"t.c. kimlik no",
        u"kimlik numaras~", u"vergi numaras~", u"identity number", u"identityNo", u"national id",
        u"tax number", u"kimlik no", u"vergi no", u"t.c. no", u"tax no", u"tax id", u"tckn", u"vkn",
        u"t.c."}},
      {K::code,
       {u"authorization code", u"doğrulama kod~", u"provizyon numaras~", u"provizyon kod~",
        u"provizyon no", u"güvenlik kod~", u"onay numaras~", u"verification code", u"one time password",
        u"one time code", u"approval code", u"security code", u"onay kod~", u"yetki kod~", u"provizyon",
        u"onay no", u"prov. kod~", u"prov. no", u"prov.", u"sms kod~", u"otp kod~", u"auth code",
        u"auth no", u"pin kod~", u"pin code", u"pin block", u"passcode", u"authCode", u"otp", u"cvv2",
        u"cvc2", u"cvv", u"cvc", u"pininiz", u"pinimi", u"pinini", u"pinim", u"pinin", u"pini", u"pin"}},
      {K::credential,
       {u"tek kullanımlık şifre~", u"gizli anahtar~", u"api anahtar~", u"client secret", u"pairing secret",
        u"refresh token", u"access token", u"session token", u"device token", u"private key",
        u"secret key", u"access key", u"passphrase", u"till token", u"auth token", u"api token",
        u"pos token", u"id token", u"password", u"api key", u"passwd", u"parola~", u"şifre~", u"secret",
        u"token", u"pwd", u"jwt"}},
      {K::contact,
       {u"phoneNumber", u"fullAddress", u"addressLine", u"address", u"telefon~", u"phone", u"gsm"}},
      {K::expiry,
       {u"son kullanma tarih~", u"expiration date", u"expiry date", u"son kullanma", u"exp date",
        u"expiry", u"skt"}},
  };
  return keys;
}

// Compound names of credentials (X-Api-Key, access_token, client-secret,
// db_password): words joined by "_" or "-" that end in one of these.
const QString& compoundCredential() {
  static const QString pattern =
      QStringLiteral("(?:[A-Za-z0-9]+[_-])+(?:key|token|secret|password|passwd|pwd|pass|pin|otp|sessionid)");
  return pattern;
}

bool isCardKey(const QString& key) {
  const QString k = key.toLower();
  return k.contains(QLatin1String("card")) || k.contains(QLatin1String("kart")) || k.contains(QLatin1String("pan")) ||
         k.contains(QLatin1String("track"));
}

int digitCount(const QString& text) {
  int n = 0;
  for (const QChar c : text) n += c.isDigit() ? 1 : 0;
  return n;
}

QString onlyDigits(QString text) {
  text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  return text;
}

// A blank-separated word that reads like a credential rather than a word of
// a sentence: it holds a digit, upper case after lower case, or is long and
// made of token characters.
bool looksLikeCredential(const QString& value) {
  if (digitCount(value) > 0) return true;
  static const QRegularExpression mixed(QStringLiteral("[a-z][A-Z]|[A-Z]{2,}[a-z]"));
  static const QRegularExpression tokenChars(QStringLiteral("^[A-Za-z0-9._~+/=-]{20,}$"));
  return mixed.match(value).hasMatch() || tokenChars.match(value).hasMatch();
}

// Whether `value`, written after a key of `kind` with `separator`, is the
// secret; `quoted` values are taken as written on purpose.
bool isSecretValue(SecretKind kind, const QString& value, bool byBlank, bool quoted) {
  const QString v = value.trimmed();
  if (v.isEmpty() || v == QLatin1String("null")) return false;
  // A yes or no is no secret ("token present: true", "şifre: yok").
  static const QRegularExpression yesOrNo(QStringLiteral("^(?:true|false|yes|no|none|evet|hay[ıi]r|yok|var)$"),
                                          QRegularExpression::CaseInsensitiveOption);
  if (!quoted && yesOrNo.match(v).hasMatch()) return false;
  switch (kind) {
    case SecretKind::card:
      return byBlank && !quoted ? digitCount(v) >= 12 || (digitCount(v) >= 4 && v.contains(QLatin1Char('*')))
                                : digitCount(v) >= 4;
    case SecretKind::identity:
      return byBlank && !quoted ? digitCount(v) >= 9 : digitCount(v) > 0;
    case SecretKind::code:
      return !byBlank || quoted || (digitCount(v) > 0 && v.size() >= 3);
    case SecretKind::credential:
      return !byBlank || quoted || looksLikeCredential(v);
    case SecretKind::contact:
      return !byBlank;
    case SecretKind::expiry:
      return digitCount(v) >= 2;
  }
  return false;
}

QString maskedValue(const QString& key, const QString& value) {
  if (isCardKey(key)) {
    const QString digits = onlyDigits(value);
    if (digits.size() >= 4) return QStringLiteral("***") + digits.right(4);
  }
  return QStringLiteral("***");
}

bool isNationalId(const QString& digits) {
  if (digits.size() != 11 || digits.at(0) == QLatin1Char('0')) return false;
  int d[11];
  for (int i = 0; i < 11; ++i) d[i] = digits.at(i).digitValue();
  const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
  const int even = d[1] + d[3] + d[5] + d[7];
  if (((odd * 7 - even) % 10 + 10) % 10 != d[9]) return false;
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum += d[i];
  return sum % 10 == d[10];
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

// Digits grouped as cards are printed: 4-4-4-4(-1..3) or 4-6-4/5.
bool groupedLikeACard(const QString& run) {
  const QStringList groups = run.split(QRegularExpression(QStringLiteral("[ -]")), Qt::SkipEmptyParts);
  if (groups.size() < 3) return false;
  QList<int> sizes;
  for (const QString& g : groups) sizes << int(g.size());
  if (sizes.size() == 3 && sizes[0] == 4 && sizes[1] == 6 && (sizes[2] == 4 || sizes[2] == 5)) return true;
  for (int i = 0; i + 1 < sizes.size(); ++i) {
    if (sizes[i] != 4) return false;
  }
  return sizes.size() >= 4 && sizes.last() >= 1 && sizes.last() <= 4;
}

// A bare 16-digit run that starts like a card of the networks in use (2-6,
// Troy's 9792) is taken for one even when its check digit is wrong (a
// number typed with a slip), unless it is written as an id ("saleId=...").
bool startsLikeACard(const QString& digits) {
  if (digits.size() != 16) return false;
  const QChar first = digits.at(0);
  return (first >= QLatin1Char('2') && first <= QLatin1Char('6')) || digits.startsWith(QLatin1String("9792"));
}

bool writtenAsAnId(const QString& before) {
  static const QRegularExpression idKey(QStringLiteral("(?:id|no|nr|num|number|ref|seq|s[ıi]ra)\\\\?[\"']?\\s*[:=]?\\s*\\\\?[\"']?$"),
                                        QRegularExpression::CaseInsensitiveOption);
  return idKey.match(before.right(24)).hasMatch();
}

// The patterns of the scrubbing. They are made once and never destroyed: a
// line logged while the program's statics are taken down (a service closing
// in its destructor) is scrubbed like any other, not matched against a
// pattern that is already gone.
struct ScrubPatterns {
  // key word, separator (":", "=", a blank, "is", "olarak", or one word
  // before ":" as in "PIN kodu hatalı: 2468"), value: quoted, a run of digit
  // groups, or one word.
  QRegularExpression keyed;
  std::vector<std::pair<QRegularExpression, SecretKind>> keyKinds;
  // Authorization (any scheme), Proxy-Authorization; Cookie and Set-Cookie.
  QRegularExpression authorization;
  QRegularExpression cookie;
  // user:password@ in an address.
  QRegularExpression userInfo;
  QRegularExpression privateKeyBlock;
  // A run of 15 to 19 digits, with blanks or dashes.
  QRegularExpression pan;
  // A card number masked in its middle ("454359******0006").
  QRegularExpression maskedPan;
  QRegularExpression bearer;
  QRegularExpression jwt;
  // A bare national identity number: 11 digits, not starting with 0, whose
  // two check digits are right.
  QRegularExpression nationalId;
};

const ScrubPatterns& scrubPatterns() {
  static const ScrubPatterns* const patterns = [] {
    auto* p = new ScrubPatterns;
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    QStringList names;
    for (const SecretKeys& group : secretKeys()) {
      for (const char16_t* spec : group.specs) {
        const QString one = keyPattern(QString::fromUtf16(spec));
        names << one;
        p->keyKinds.emplace_back(QRegularExpression(QStringLiteral("^(?:%1)$").arg(one), ci), group.kind);
      }
    }
    names << compoundCredential();
    p->keyKinds.emplace_back(QRegularExpression(QStringLiteral("^(?:%1)$").arg(compoundCredential()), ci),
                             SecretKind::credential);
    // 1 quote, 2 key, 3 quote, 4 separator, 5/6 double-quoted value, 7
    // single-quoted value, 8 bare value.
    p->keyed = QRegularExpression(
        QStringLiteral(R"((\\?["']?)(?<![\p{L}\p{N}_])(%1)(?:'\p{L}{1,5})?(?![\p{L}\p{N}])(\\?["']?))"
                       R"((\s+\p{L}{1,12}\s*[:=]\s*|(?:\s+(?:is|was|olarak|ise))?(?:\s*[:=]\s*|\s+)))"
                       R"((?:(\\?")((?:[^"\\]|\\(?!"))*)|'([^'\r\n]{1,200})'|)"
                       R"(([0-9]+(?:[ -][0-9]{2,})*(?![^\s,;&)}\]"'\\<>])|[^\s,;&{}\[\]"'\\<>]+)))")
            .arg(names.join(QLatin1Char('|'))),
        ci);
    p->authorization = QRegularExpression(
        QStringLiteral(R"(\b((?:proxy-)?authori[sz]ation)(\\?["']?\s*[:=]\s*\\?["']?))"
                       R"((?:(basic|bearer|digest|ntlm|negotiate|token|apikey|api-key|key|hmac[\w-]*|aws4-hmac-sha256|hawk|oauth|sharedaccesssignature|sas|ssws|dpop|pop|mutual|scram-sha-[0-9]+|vapid)\s+)?)"
                       R"(([^\r\n]*))"),
        ci);
    p->cookie = QRegularExpression(QStringLiteral(R"(\b((?:set-)?cookie)(\\?["']?\s*:\s*\\?["']?)([^\r\n"\\]*))"), ci);
    p->userInfo = QRegularExpression(QStringLiteral(R"(\b([a-z][a-z0-9+.-]*://[^\s/:@"]+:)[^\s/@"]+@)"), ci);
    p->privateKeyBlock = QRegularExpression(
        QStringLiteral(R"(-----BEGIN [A-Z ]*PRIVATE KEY-----[\s\S]*?(?:-----END [A-Z ]*PRIVATE KEY-----|$))"));
    p->pan = QRegularExpression(QStringLiteral(R"((?<![0-9])(?:[0-9][ -]?){14,18}[0-9](?![0-9]))"));
    p->maskedPan = QRegularExpression(QStringLiteral(R"((?<![0-9])[0-9]{4}(?:[ -]?[0-9*xX•#]){8,15}(?<=[0-9])(?![0-9]))"));
    p->bearer = QRegularExpression(QStringLiteral(R"(\b(bearer)\s+[A-Za-z0-9\-._~+/]+=*)"), ci);
    p->jwt = QRegularExpression(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"));
    p->nationalId = QRegularExpression(QStringLiteral(R"((?<![0-9])[1-9][0-9]{10}(?![0-9]))"));
    return p;
  }();
  return *patterns;
}

SecretKind kindOfKey(const QString& key) {
  for (const auto& [pattern, kind] : scrubPatterns().keyKinds) {
    if (pattern.match(key).hasMatch()) return kind;
  }
  return SecretKind::credential;
}

// Replaces every match of `pattern` in `text` for which `replace` gives a
// text; a match it gives nothing for stays.
template <typename Replace>
QString replaceMatches(const QString& text, const QRegularExpression& pattern, Replace replace) {
  QString out;
  qsizetype last = 0;
  auto it = pattern.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const std::optional<std::pair<qsizetype, QString>> cut = replace(m, text);
    if (!cut) continue;
    // `cut`: where the masked part begins, and what stands for the rest.
    out += text.mid(last, cut->first - last);
    out += cut->second;
    last = m.capturedEnd(0);
  }
  out += text.mid(last);
  return out;
}

using Cut = std::optional<std::pair<qsizetype, QString>>;

QString scrubKeyed(const QString& text) {
  const ScrubPatterns& p = scrubPatterns();
  QString out;
  qsizetype last = 0;
  qsizetype from = 0;
  while (from < text.size()) {
    const QRegularExpressionMatch m = p.keyed.match(text, from);
    if (!m.hasMatch()) break;
    const int group = m.capturedStart(6) >= 0 ? 6 : (m.capturedStart(7) >= 0 ? 7 : 8);
    const QString value = m.captured(group);
    const QString separator = m.captured(4);
    // A word between the key and its ":" ("PIN kodu hatalı: 2468", "token
    // present: true") asks as much of the value as a blank does.
    static const QRegularExpression wordBefore(QStringLiteral(R"(^\s+\p{L})"));
    const bool byBlank = (!separator.contains(QLatin1Char(':')) && !separator.contains(QLatin1Char('='))) ||
                         wordBefore.match(separator).hasMatch();
    const QString key = m.captured(2);
    if (!isSecretValue(kindOfKey(key), value, byBlank, group != 8)) {
      // Not a secret after all ("kartın şifresi 4321"): what followed the
      // word may begin the next one.
      from = m.capturedEnd(2);
      continue;
    }
    out += text.mid(last, m.capturedStart(group) - last);
    out += maskedValue(key, value.trimmed());
    last = m.capturedEnd(group);
    from = last;
  }
  out += text.mid(last);
  return out;
}

// The credentials of an Authorization header: one token after the scheme,
// or the whole parameter list of the schemes that carry one (Digest,
// OAuth, ...). The scheme stays readable.
Cut authorizationCut(const QRegularExpressionMatch& m, const QString&) {
  QString rest = m.captured(4);
  QString tail;
  // Inside a JSON text the value ends at its closing quote.
  const QString separator = m.captured(2);
  const qsizetype close = separator.contains(QLatin1String("\\\""))  ? rest.indexOf(QLatin1String("\\\""))
                          : separator.contains(QLatin1Char('"')) ? rest.indexOf(QLatin1Char('"'))
                                                                 : -1;
  if (close >= 0) {
    tail = rest.mid(close);
    rest = rest.left(close);
  }
  if (rest.trimmed().isEmpty()) return std::nullopt;
  static const QRegularExpression params(QStringLiteral(R"(^\s*[\w-]+\s*=)"));
  if (params.match(rest).hasMatch()) return std::make_pair(m.capturedStart(4), QStringLiteral("***") + tail);
  static const QRegularExpression oneToken(QStringLiteral(R"(^\s*[^\s,;]+)"));
  const QRegularExpressionMatch token = oneToken.match(rest);
  return std::make_pair(m.capturedStart(4), QStringLiteral("***") + rest.mid(token.capturedEnd(0)) + tail);
}

QString scrubPaymentData(const QString& text) {
  const ScrubPatterns& p = scrubPatterns();
  QString out = text;
  if (out.contains(QLatin1String("PRIVATE KEY"))) out.replace(p.privateKeyBlock, QStringLiteral("***"));
  out = replaceMatches(out, p.authorization, authorizationCut);
  out = replaceMatches(out, p.cookie, [](const QRegularExpressionMatch& m, const QString&) -> Cut {
    if (m.captured(3).trimmed().isEmpty()) return std::nullopt;
    return std::make_pair(m.capturedStart(3), QStringLiteral("***"));
  });
  if (out.contains(QLatin1String("://"))) out.replace(p.userInfo, QStringLiteral("\\1***@"));
  out = scrubKeyed(out);
  out = replaceMatches(out, p.pan, [](const QRegularExpressionMatch& m, const QString& in) -> Cut {
    const QString run = m.captured(0);
    const QString digits = onlyDigits(run);
    if (digits.size() < 15) return std::nullopt;
    const bool card = passesLuhn(digits) || groupedLikeACard(run) ||
                      (startsLikeACard(digits) && !writtenAsAnId(in.left(m.capturedStart(0))));
    if (!card) return std::nullopt;
    return std::make_pair(m.capturedStart(0), QStringLiteral("***") + digits.right(4));
  });
  if (out.contains(QLatin1Char('*')) || out.contains(QLatin1Char('x')) || out.contains(QLatin1Char('X')) ||
      out.contains(QChar(0x2022)) || out.contains(QLatin1Char('#'))) {
    out = replaceMatches(out, p.maskedPan, [](const QRegularExpressionMatch& m, const QString&) -> Cut {
      const QString run = m.captured(0);
      int masks = 0;
      for (const QChar c : run) masks += c.isDigit() || c == QLatin1Char(' ') || c == QLatin1Char('-') ? 0 : 1;
      const QString digits = onlyDigits(run);
      if (masks < 4 || digits.size() < 8) return std::nullopt;
      return std::make_pair(m.capturedStart(0), QStringLiteral("***") + digits.right(4));
    });
  }
  return replaceMatches(out, p.nationalId, [](const QRegularExpressionMatch& m, const QString&) -> Cut {
    if (!isNationalId(m.captured(0))) return std::nullopt;
    return std::make_pair(m.capturedStart(0), QStringLiteral("***"));
  });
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
