#pragma once
// The Turkish texts of scale values that the scale setup wizard shows.

#include <QString>

#include "core/scale/scale_profile.h"
#include "core/scale/scale_reading.h"
#include "core/scale/scale_state.h"
#include "feature/scale_setup/cubit/scale_settings_cubit.h"

namespace oklavo::ScaleLabels {

// "Bağlandı", "Yeniden bağlanılıyor (deneme 2)", "Port açılamadı (detail)", …
QString status(const ScaleConnectionStatus& status);
QString failure(ScaleConnectionFailure reason);
QString flowControl(SerialFlowControl value);
QString parity(SerialParity value);
QString parserKind(ScaleParserKind value);
QString decimalSeparator(ScaleDecimalSeparator value);
QString readingError(ScaleReadingError error);
QString saveIssue(ScaleSaveIssue issue);

}  // namespace oklavo::ScaleLabels
