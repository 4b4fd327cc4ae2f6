#pragma once
// The steps of a self-update that depend on the operating system: where the
// installer is kept, where the updater program lies, how the installer's
// signature is checked, how a program is started to outlive the till, and
// how the till ends.
//
// On Windows the signature is the system's (WinVerifyTrust) and its signer
// must be the publisher. Elsewhere the same rule is checked from the file
// (core/update/authenticode_check.h) against the configured signing root.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace oklavo {

struct InstallerSignature {
  bool valid = false;
  QString failure;
};

class UpdatePlatform {
 public:
  virtual ~UpdatePlatform() = default;
  // A folder of the till's own that no other user of the machine may write
  // to; empty when none can be made.
  virtual QString installerFolder() = 0;
  // The updater program beside the till's executable.
  virtual QString updaterProgram() = 0;
  virtual InstallerSignature verifyInstaller(const QString& path) = 0;
  // Starts `program` detached: it outlives the till and is not waited for.
  virtual bool startDetached(const QString& program, const QStringList& arguments, QString* failure) = 0;
  // Ends the till with `code` (through its event loop).
  virtual void exitProcess(int code) = 0;
};

struct UpdatePlatformSettings {
  // The folder of the running executable.
  QString programFolder;
  // Where the installer goes (made private when missing).
  QString installerFolder;
  // The publisher that must sign an installer.
  QString publisher;
  // Off Windows: the PEM roots the signer must chain to.
  QByteArray trustedRootsPem;
};

// From the build's configuration: the executable's folder, "updates" in the
// application's data folder, the configured publisher and signing root.
UpdatePlatformSettings systemUpdatePlatformSettings();
std::shared_ptr<UpdatePlatform> makeSystemUpdatePlatform(UpdatePlatformSettings settings);

}  // namespace oklavo
