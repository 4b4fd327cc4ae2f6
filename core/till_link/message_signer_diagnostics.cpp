// The device signing key's diagnostic line, kept apart from the signer so
// that the signer itself needs nothing of the diagnostics files.

#include <QString>

#include "core/config/diagnostic_switches.h"
#include "core/diagnostics/relay_file_log.h"
#include "core/till_link/message_signer.h"
#include "core/utils/log_text.h"

namespace oklavo {

std::string MessageSigner::keyDiagnosticLine(std::string_view origin, std::string_view deviceId,
                                             std::string_view masterId, std::string_view deviceToken,
                                             const LinkKey& key) {
  // The ids came from the other till: cut, their controls escaped.
  const auto shown = [](std::string_view id) {
    return networkLogText(QString::fromUtf8(id.data(), qsizetype(id.size())), 80).toStdString();
  };
  std::string line = "SignDiag[";
  line.append(origin);
  line.append("]: masterId=\"");
  line.append(shown(masterId));
  line.append("\" deviceId=\"");
  line.append(shown(deviceId));
  line.append("\" token=");
  line.append(tokenFingerprint(deviceToken));
  line.append(" key=");
  line.append(link_crypto::sha256Hex(link_crypto::bytesOf(key)).substr(0, 8));
  return line;
}

LinkKey MessageSigner::deriveKey(std::string_view deviceId, std::string_view masterId, std::string_view deviceToken,
                                 std::string_view origin) {
  const LinkKey key = deriveKey(deviceId, masterId, deviceToken);
  // The line does not start with a component the file takes through the
  // logger, so it is written to the file itself, and only while it is on.
  if (DiagnosticSwitches::relayFileLog()) {
    RelayFileLog::write(QString::fromStdString(keyDiagnosticLine(origin, deviceId, masterId, deviceToken, key)));
  }
  return key;
}

}  // namespace oklavo
