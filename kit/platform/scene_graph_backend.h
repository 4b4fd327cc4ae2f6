#pragma once
// The scene-graph back-end of the till's window. Where OpenGL is only a
// software rasteriser (Mesa llvmpipe on a terminal without a usable GPU, a
// virtual display), drawing through it redraws the whole window on the CPU
// for every animation frame; Qt Quick's software back-end then costs far
// less, since it repaints only what changed. So the window is switched to
// the software back-end when no hardware OpenGL is found; a back-end chosen
// through Qt's own environment variables is left as it is.
//
// The program `Oklavo` decides before it shows its first frame, without the
// application library (scene_graph_decision.cpp needs only Qt); the library
// then takes that decision over instead of deciding again.

#include <QString>

namespace oklavo {

class SceneGraphBackend {
 public:
  enum class Choice { platformDefault, software };

  struct Decision {
    Choice choice = Choice::platformDefault;
    QString glRenderer;  // the OpenGL renderer seen, when it was asked
  };

  // True for the renderer names of software rasterisers ("llvmpipe (LLVM
  // 15.0.6, 256 bits)", "softpipe", "SwiftShader", ...).
  static bool isSoftwareRenderer(const QString& glRenderer);

  // What this machine should draw with; changes nothing. Needs the GUI
  // application object.
  static Decision decideForThisMachine();
  // Makes the windows created from now on use the decided back-end.
  static void apply(const Decision& decision);

  // Picks the back-end for the windows created from now on; call once,
  // before the first Qt Quick window. Needs the GUI application object.
  // Takes the decision handed over by `adoptDecision` when there is one.
  // Returns what was chosen (and logs it).
  static Choice chooseForThisMachine();
  // The decision the program applied before the library was loaded.
  static void adoptDecision(const Decision& decision);

  // The OpenGL renderer name, empty when no OpenGL context can be made.
  static QString openGlRenderer();

  // Whether the device folder (`/dev` on Linux) holds a graphics device a
  // hardware OpenGL driver could use: a DRI node or NVIDIA's control device.
  // Without one, OpenGL can only be a software rasteriser, and asking it for
  // its renderer would load that rasteriser (tens of megabytes, tens of
  // milliseconds) for nothing.
  static bool hasGraphicsDevice(const QString& deviceFolder);
};

}  // namespace oklavo
