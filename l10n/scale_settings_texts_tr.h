/*
 * Holds the wording of a wizard that leads from connecting a scale through raw data and parsing to
 * saving. The functions are grouped in the order of those steps and have no state. They return
 * compiled-in literals and do not consult AppLocalizationsProvider, so they stay Turkish whatever
 * it returns. Only the host hint takes a value. Several functions return the same word for
 * different places, which lets one place be reworded without touching the others.
 */
#pragma once
// Turkish texts of the scale setup wizard: its steps, cards, fields, status
// and reading texts, and the save outcomes.

#include <QString>

namespace oklavo::texts::scale_settings {

inline QString screenTitle() { return QStringLiteral("Terazi Ayarları"); }
inline QString stepConnection() { return QStringLiteral("Bağlantı"); }
inline QString stepRawData() { return QStringLiteral("Ham Veri"); }
inline QString stepParsing() { return QStringLiteral("Ayrıştırma"); }
// The step, its card and its button all read "Kaydet" but have their own functions: stepSave(),
// saveCard() and save(). A test that searches the screen by this text can find more than one
// match.
inline QString stepSave() { return QStringLiteral("Kaydet"); }
inline QString back() { return QStringLiteral("Geri"); }
inline QString next() { return QStringLiteral("İleri"); }

// Connection step.
inline QString deviceCard() { return QStringLiteral("Cihaz"); }
inline QString refreshDevices() { return QStringLiteral("Cihaz listesini yenile"); }
inline QString deviceLabel() { return QStringLiteral("Terazi cihazı"); }
inline QString tcpDevice() { return QStringLiteral("Ağ (TCP)"); }
inline QString noSerialDevice() {
  return QStringLiteral("Seri port veya USB-seri adaptör bulunamadı. Kabloyu kontrol edip listeyi yenileyin.");
}
// Differs from noSerialDevice(): here a device was saved earlier but is not connected now, while
// there no serial device was found at all.
inline QString savedDeviceMissing() { return QStringLiteral("Kayıtlı cihaz şu an bağlı değil."); }
inline QString tcpCard() { return QStringLiteral("Ağ bağlantısı"); }
inline QString hostLabel() { return QStringLiteral("Sunucu adresi (host)"); }
inline QString hostHint(const QString& host) {
  // arg() replaces every occurrence of the marker, so one call fills both places: "myhost" gives
  // "myhost kullanın" and "myhost:5000". A second arg() would find no marker left and make Qt
  // print a warning.
  return QStringLiteral("Android emülatöründe bilgisayara erişmek için %1 kullanın. Örnek: %1:5000").arg(host);
}
inline QString portLabel() { return QStringLiteral("Port"); }
// The limits are written into the sentence, so the check behind it has to accept the same range.
// Ports are 16-bit numbers, which makes 65535 the highest, and 0 is excluded.
inline QString endpointInvalid() { return QStringLiteral("Geçerli bir host ve 1-65535 arası port girin"); }
inline QString serialCard() { return QStringLiteral("Seri port ayarları"); }
inline QString baudRate() { return QStringLiteral("Baud hızı"); }
inline QString dataBits() { return QStringLiteral("Veri biti"); }
inline QString stopBits() { return QStringLiteral("Stop biti"); }
inline QString parity() { return QStringLiteral("Eşlik (parity)"); }
inline QString flowControl() { return QStringLiteral("Akış kontrolü"); }
inline QString dtr() { return QStringLiteral("DTR"); }
inline QString rts() { return QStringLiteral("RTS"); }
inline QString connectCard() { return QStringLiteral("Bağlantı durumu"); }
inline QString connect() { return QStringLiteral("Bağlan"); }
inline QString disconnect() { return QStringLiteral("Bağlantıyı kes"); }

// Connection status.
inline QString statusDisconnected() { return QStringLiteral("Bağlı değil"); }
inline QString statusConnecting() { return QStringLiteral("Bağlanıyor..."); }
inline QString statusConnected() { return QStringLiteral("Bağlandı"); }
// This and the next four texts say why a connection failed, in place of the general
// statusDisconnected().
inline QString failureDeviceNotFound() { return QStringLiteral("Cihaz bulunamadı"); }
inline QString failureOpenFailed() { return QStringLiteral("Port açılamadı"); }
inline QString failurePermissionDenied() { return QStringLiteral("USB izni verilmedi"); }
inline QString failureNoDeviceSelected() { return QStringLiteral("Cihaz seçilmedi"); }
inline QString failureUnsupported() { return QStringLiteral("Bu platformda seri port desteklenmiyor"); }

// Reads the same as parityNone(), so the selected option should be identified by its value and not
// by its label.
inline QString flowNone() { return QStringLiteral("Yok"); }
// Software flow control: the pause and resume signals travel as bytes in the data itself. The
// RTS/CTS and DTR/DSR choices use separate signal lines instead.
inline QString flowXonXoff() { return QStringLiteral("XON/XOFF"); }
inline QString flowRtsCts() { return QStringLiteral("RTS/CTS"); }
inline QString flowDtrDsr() { return QStringLiteral("DTR/DSR"); }
inline QString parityNone() { return QStringLiteral("Yok"); }
// "Tek" means odd here and "Çift" in the next function means even; in other contexts they also
// mean single and double.
inline QString parityOdd() { return QStringLiteral("Tek"); }
inline QString parityEven() { return QStringLiteral("Çift"); }
// With mark parity the parity bit is always 1, and with space parity always 0, so neither depends
// on the data bits.
inline QString parityMark() { return QStringLiteral("Mark"); }
inline QString paritySpace() { return QStringLiteral("Space"); }

// Raw data.
inline QString rawDataCard() { return QStringLiteral("Ham veri"); }
inline QString clearTerminal() { return QStringLiteral("Temizle"); }
inline QString modeText() { return QStringLiteral("Metin"); }
inline QString modeHex() { return QStringLiteral("Hex"); }
inline QString noDataYet() { return QStringLiteral("Henüz veri gelmedi"); }

// Parsing step.
inline QString presetCard() { return QStringLiteral("Hazır ayarlar"); }
inline QString presetCasErJr() { return QStringLiteral("CAS ER JR"); }
inline QString parserCard() { return QStringLiteral("Ayrıştırıcı"); }
inline QString parserKindLabel() { return QStringLiteral("Ayrıştırıcı türü"); }
// The kind decides which fields below matter: a regex uses group names, a delimiter uses
// positions, and a substring uses starts and lengths. In each case they locate the weight, status
// and unit.
inline QString kindRegex() { return QStringLiteral("Regex"); }
inline QString kindDelimiter() { return QStringLiteral("Ayırıcı"); }
inline QString kindSubstring() { return QStringLiteral("Alt dize"); }
inline QString regexPattern() { return QStringLiteral("Regex deseni"); }
inline QString regexInvalid() { return QStringLiteral("Geçersiz regex deseni"); }
// Asks for the name of a capture group, not its number, so the pattern has to contain a group with
// that name. The status and unit groups follow the same scheme.
inline QString weightGroup() { return QStringLiteral("Ağırlık grup adı"); }
inline QString statusGroup() { return QStringLiteral("Durum grup adı"); }
inline QString unitGroup() { return QStringLiteral("Birim grup adı"); }
inline QString delimiter() { return QStringLiteral("Ayırıcı karakter"); }
inline QString weightIndex() { return QStringLiteral("Ağırlık sırası"); }
inline QString statusIndex() { return QStringLiteral("Durum sırası"); }
inline QString unitIndex() { return QStringLiteral("Birim sırası"); }
// Start and length describe one slice of the line together: start 2 with length 5 covers positions
// 2 to 6. Status and unit have pairs of their own.
inline QString weightStart() { return QStringLiteral("Ağırlık başlangıcı"); }
inline QString weightLength() { return QStringLiteral("Ağırlık uzunluğu"); }
inline QString statusStart() { return QStringLiteral("Durum başlangıcı"); }
inline QString statusLength() { return QStringLiteral("Durum uzunluğu"); }
inline QString unitStart() { return QStringLiteral("Birim başlangıcı"); }
inline QString unitLength() { return QStringLiteral("Birim uzunluğu"); }
inline QString stableValue() { return QStringLiteral("Stabil durum değeri"); }
inline QString defaultUnit() { return QStringLiteral("Varsayılan birim"); }
inline QString multiplier() { return QStringLiteral("Çarpan"); }
inline QString decimalSeparator() { return QStringLiteral("Ondalık ayracı"); }
inline QString separatorDot() { return QStringLiteral("Nokta"); }
inline QString separatorComma() { return QStringLiteral("Virgül"); }
inline QString framingCard() { return QStringLiteral("Satır sonu ve sorgu"); }
inline QString terminatorHex() { return QStringLiteral("Satır sonu (hex)"); }
// Hex is written with two digits per byte, so 0D0A is two bytes, carriage return and line feed.
// The hint also promises that an empty field turns each packet into a line of its own, a rule the
// line splitting has to keep.
inline QString terminatorHint() { return QStringLiteral("Örnek: 0D0A. Boş bırakılırsa her paket tek satır sayılır."); }
inline QString pollCommandHex() { return QStringLiteral("Sorgu komutu (hex)"); }
// Tells the user that a command is needed just for scales that do not send by themselves, so an
// empty command is a valid setting.
inline QString pollCommandHint() { return QStringLiteral("Terazi kendiliğinden veri göndermiyorsa gönderilecek komut."); }
// Shown for a hex field without naming it. In the save step, issueInvalidTerminator() and
// issueInvalidPoll() say which of the two hex values is wrong.
inline QString hexInvalid() { return QStringLiteral("Geçersiz hex değeri"); }
// The unit is part of the label, so the field takes milliseconds: 1500 means one and a half
// seconds. stableFor() uses the same unit.
inline QString pollInterval() { return QStringLiteral("Sorgu aralığı (ms)"); }
inline QString autoReconnect() { return QStringLiteral("Bağlantı koparsa otomatik yeniden bağlan"); }
inline QString stabilityCard() { return QStringLiteral("Stabilite"); }
inline QString tolerance() { return QStringLiteral("Tolerans"); }
inline QString minimumSamples() { return QStringLiteral("En az örnek sayısı"); }
inline QString stableFor() { return QStringLiteral("Sabit kalma süresi (ms)"); }

// Live result.
inline QString liveResultCard() { return QStringLiteral("Canlı sonuç"); }
inline QString waitingForData() { return QStringLiteral("Veri bekleniyor"); }
inline QString rawLine() { return QStringLiteral("Ham satır"); }

// Save step.
inline QString summaryCard() { return QStringLiteral("Özet"); }
inline QString notChosen() { return QStringLiteral("Seçilmedi"); }
// Same wording as parserKindLabel(), here for the row of the summary instead of the input field.
inline QString parserKindRow() { return QStringLiteral("Ayrıştırıcı türü"); }
inline QString yes() { return QStringLiteral("Evet"); }
inline QString no() { return QStringLiteral("Hayır"); }
inline QString saveCard() { return QStringLiteral("Kaydet"); }
inline QString save() { return QStringLiteral("Kaydet"); }
// The issue texts from here on name the setting at fault, because in the save step the user no
// longer sees the field itself.
inline QString issueNoDevice() { return QStringLiteral("Önce bir cihaz seçin"); }
inline QString issueInvalidRegex() { return QStringLiteral("Regex deseni geçersiz"); }
inline QString issueInvalidTerminator() { return QStringLiteral("Satır sonu hex değeri geçersiz"); }
inline QString issueInvalidPoll() { return QStringLiteral("Sorgu komutu hex değeri geçersiz"); }
inline QString issueInvalidEndpoint() { return QStringLiteral("TCP adresi (host:port) geçersiz"); }
// The middle outcome of saving: the settings are kept on this device but did not reach the server.
// saved() and saveFailed() are the outcomes on either side, so this one should not be reported as
// a plain success.
inline QString savedLocallyOnly() { return QStringLiteral("Ayarlar bu cihaza kaydedildi ancak sunucuya gönderilemedi."); }
inline QString saved() { return QStringLiteral("Terazi ayarları kaydedildi"); }
inline QString saveFailed() { return QStringLiteral("Terazi ayarları kaydedilemedi"); }
inline QString hasSavedProfile() { return QStringLiteral("Kayıtlı bir terazi profili var"); }
inline QString notSavedYet() { return QStringLiteral("Henüz kaydedilmedi"); }

}  // namespace oklavo::texts::scale_settings
