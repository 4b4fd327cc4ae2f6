/*
 * Keeps three independent flags in file-local variables, each behind its own getter and setter,
 * with one call that clears them together. A change is seen by the next read and is lost when the
 * process ends.
 */
#include "core/config/diagnostic_switches.h"

namespace oklavo {
namespace {

bool gReceiptPreview = false;
bool gRelayFileLog = false;
bool gDiagnosticForwarding = false;

}  // namespace

bool DiagnosticSwitches::receiptPreview() { return gReceiptPreview; }
void DiagnosticSwitches::setReceiptPreview(bool on) { gReceiptPreview = on; }

bool DiagnosticSwitches::relayFileLog() { return gRelayFileLog; }
void DiagnosticSwitches::setRelayFileLog(bool on) { gRelayFileLog = on; }

bool DiagnosticSwitches::diagnosticForwarding() { return gDiagnosticForwarding; }
void DiagnosticSwitches::setDiagnosticForwarding(bool on) { gDiagnosticForwarding = on; }

void DiagnosticSwitches::setAllOff() {
  gReceiptPreview = false;
  gRelayFileLog = false;
  gDiagnosticForwarding = false;
}

}  // namespace oklavo
