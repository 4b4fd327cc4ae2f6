#pragma once
// Qt's own texts in Turkish: the buttons, labels and dates of the dialogs Qt
// draws itself (the folder picker's "Aç" and "İptal", its dates), which do
// not come from l10n/. Installed once at start-up, before the first window.

namespace oklavo {

// Makes Turkish (Türkiye) the default locale and installs Qt's Turkish
// catalogue on the application. Returns whether the catalogue was found;
// without an application it does nothing and returns false; once done, a
// further call changes nothing and returns the first answer.
bool installQtTurkishTexts();

}  // namespace oklavo
