#pragma once
// What a rendered view shows, read from its item tree instead of its pixels
// (a pixel is where a font or a text's length puts it): every visible text
// with where it is drawn, so a view test can say that a text is on screen,
// inside the window and not cut.

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace oklavo::testing {

struct ShownText {
  QString text;
  QRectF rect;  // in the window
  bool truncated = false;
};

// The texts of `root`'s tree that are drawn: visible, with some opacity and
// size, whatever their parents clip.
inline void collectShownTexts(QQuickItem* item, std::vector<ShownText>& out) {
  if (!item->isVisible() || item->opacity() <= 0.0) return;
  if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
    const QString text = item->property("text").toString();
    if (!text.isEmpty() && item->width() > 0 && item->height() > 0) {
      out.push_back({text, item->mapRectToScene(QRectF(0, 0, item->width(), item->height())),
                     item->property("truncated").toBool()});
    }
  }
  for (QQuickItem* child : item->childItems()) collectShownTexts(child, out);
}

inline std::vector<ShownText> shownTexts(QQuickItem* root) {
  std::vector<ShownText> out;
  if (root) collectShownTexts(root, out);
  return out;
}

// A render's ready check that takes the texts shown, at once, into `out`.
inline std::function<bool(QQuickItem*)> takeShownTexts(std::vector<ShownText>& out) {
  return [&out](QQuickItem* root) {
    out = shownTexts(root);
    return true;
  };
}

// The first shown text equal to `text`, or none.
inline const ShownText* findShown(const std::vector<ShownText>& texts, const QString& text) {
  for (const ShownText& t : texts) {
    if (t.text == text) return &t;
  }
  return nullptr;
}

// The pictures of `root`'s tree that are drawn but did not load (a shipped
// asset gone missing, an image provider that answered nothing): their
// sources. A picture still loading counts as not loaded.
inline void collectMissingPictures(QQuickItem* item, QStringList& out) {
  if (!item->isVisible() || item->opacity() <= 0.0) return;
  if (item->inherits("QQuickImageBase")) {
    const QString source = item->property("source").toUrl().toString();
    constexpr int ready = 1;  // Image.Ready
    if (!source.isEmpty() && item->property("status").toInt() != ready) out << source.left(120);
  }
  for (QQuickItem* child : item->childItems()) collectMissingPictures(child, out);
}

inline QStringList missingPictures(QQuickItem* root) {
  QStringList out;
  if (root) collectMissingPictures(root, out);
  return out;
}

// Whether `text` is shown whole inside a window of `size`.
inline bool shownWholeInside(const std::vector<ShownText>& texts, const QString& text, QSizeF size) {
  const ShownText* t = findShown(texts, text);
  return t && !t->truncated && QRectF(QPointF(0, 0), size).adjusted(-0.5, -0.5, 0.5, 0.5).contains(t->rect);
}

}  // namespace oklavo::testing
