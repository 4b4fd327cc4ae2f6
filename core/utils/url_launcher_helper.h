#pragma once
// Opens an address with the platform's default handler. Only web addresses
// (https, http) and the support contacts' links (mailto:, tel:) are handed on.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace oklavo {

class UrlLauncherHelper {
 public:
  // Asks the platform to open an address; true when it did. A thrown
  // std::exception counts as not opened; anything else is passed on.
  using PlatformOpener = std::function<bool(const QUrl&)>;
  // Shows a message as an error toast.
  using ErrorToast = std::function<void(const QString&)>;

  static UrlLauncherHelper& instance();

  // Opens `url`. When it cannot be read, is refused or is not opened, shows
  // `errorMessage` as an error toast while `context` still exists, and
  // returns false. A null `context` means the caller is gone: no toast.
  bool openUrl(const QString& url, QObject* context, const QString& errorMessage);

  // True for https and http addresses with a host, and for mailto: and tel:
  // links with an address or number.
  static bool isAllowed(const QUrl& url);

  void setPlatformOpener(PlatformOpener opener);
  // Addresses that begin with `prefix` are opened by starting `program` with
  // the address as its one argument, instead of the platform's handler (the
  // tests' stand-in of the partner payment app; an empty program removes the
  // mapping). Only an absolute path to an executable file is taken.
  bool setProgramFor(const QString& prefix, const QString& program);
  void setErrorToast(ErrorToast toast);

 private:
  UrlLauncherHelper();
  PlatformOpener opener_;
  QString mappedPrefix_;
  QString mappedProgram_;
  ErrorToast toast_;
};

}  // namespace oklavo
