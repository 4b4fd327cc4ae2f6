#pragma once
// The scene-graph back-end of the till's window. Where OpenGL is only a
// software rasteriser (Mesa llvmpipe on a terminal without a usable GPU, a
// virtual display), drawing through it redraws the whole window on the CPU
// for every animation frame; Qt Quick's software back-end then costs far
// less, since it repaints only what changed. So the window is switched to
// the software back-end when no hardware OpenGL is found; a back-end chosen
// through Qt's own environment variables is left as it is.

#include <QString>

namespace oklavo {

class SceneGraphBackend {
 public:
  enum class Choice { platformDefault, software };

  // True for the renderer names of software rasterisers ("llvmpipe (LLVM
  // 15.0.6, 256 bits)", "softpipe", "SwiftShader", ...).
  static bool isSoftwareRenderer(const QString& glRenderer);

  // Picks the back-end for the windows created from now on; call once,
  // before the first Qt Quick window. Needs the GUI application object.
  // Returns what was chosen (and logs it).
  static Choice chooseForThisMachine();

  // The OpenGL renderer name, empty when no OpenGL context can be made.
  static QString openGlRenderer();
};

}  // namespace oklavo
