#pragma once
// The texts the till shows, as a test reads them.

#include "l10n/app_localizations.h"

namespace oklavo::testing {

inline const AppLocalizations& l10n() { return AppLocalizationsProvider::current(); }

}  // namespace oklavo::testing
