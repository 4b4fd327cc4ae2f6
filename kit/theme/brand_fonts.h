#pragma once
// The font families the theme names (DM Sans, Manrope, Inter) ship with the
// application and are added to the process's fonts at start-up, so the till
// does not depend on what the machine has installed.

#include <QStringList>

namespace oklavo {

class BrandFonts {
 public:
  // Adds every shipped font file but the receipt preview's once per process;
  // later calls do nothing. Needs the GUI application object. Returns the
  // families the shipped files added so far (empty when none could be loaded).
  static QStringList load();
  // Adds the receipt preview's monospace face (DejaVu Sans Mono) once per
  // process, for the screen that draws with it. Adding a font reads most of
  // its file, which then stays in the till's memory: a till that never
  // previews a receipt does not pay for it.
  static QStringList loadReceiptFaces();
  // The families the shipped files provided, after `load`.
  static QStringList loadedFamilies();
};

}  // namespace oklavo
