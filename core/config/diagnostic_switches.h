#pragma once
// The three process-wide diagnostic switches. The entry point sets all three
// off before anything else starts; they start off here as well.

namespace oklavo {

class DiagnosticSwitches {
 public:
  // While on, the receipt printer asks for a preview decision before each
  // print.
  static bool receiptPreview();
  static void setReceiptPreview(bool on);

  // While on, the relay diagnostics file takes the lines of the link and
  // payment components (see RelayFileLog).
  static bool relayFileLog();
  static void setRelayFileLog(bool on);

  // While on, diagnostic log lines are also queued as client-diagnostics
  // events.
  static bool diagnosticForwarding();
  static void setDiagnosticForwarding(bool on);

  static void setAllOff();
};

}  // namespace oklavo
