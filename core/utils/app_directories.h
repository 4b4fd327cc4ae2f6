#pragma once
// The platform folders of the application.

#include <QString>

namespace oklavo {

class AppDirectories {
 public:
  // The application's own data folder; created when it is missing.
  static QString applicationSupport();
  static QString documents();
  static QString temporary();
  // "<application support>/oklavo_hydrated_storage": where the persisted
  // state of the app-wide state holders lives. Not created here.
  static QString persistedStateFolder();
};

}  // namespace oklavo
