#pragma once
// The scene-graph node of an item that draws itself with QPainter, holding one
// copy of the item's pixels.
//
// QQuickPaintedItem on the software scene graph (the one the till draws with
// where there is no graphics device) keeps two pictures of the item's size:
// the texture is made from the node's pixmap before the first paint, so the
// paint detaches the pixmap and both stay alive, one of them never shown. A
// grid of tiles paid that twice. An item that calls paintedPictureNode from
// its updatePaintNode draws into a picture of its own that the node's texture
// shares: one copy of its pixels, drawn on again in place.

#include <QSGNode>
#include <functional>

class QPainter;
class QQuickItem;

namespace oklavo::kit {

// The node showing what `paint` draws over the item's size (rounded up to
// whole pixels), in logical coordinates, at the window's device pixel ratio: `old` (a node this
// function made, or null) drawn again, or null when the item has no area or
// no window (`old` is then deleted). `smooth` draws with antialiasing (as a
// painted item with `antialiasing` set) and, on a graphics card, filters the
// picture where the scene graph scales it; the software scene graph shows it
// unfiltered, as it shows a painted item. Call it from
// QQuickItem::updatePaintNode of an item with the ItemHasContents flag.
QSGNode* paintedPictureNode(QQuickItem& item, QSGNode* old, bool smooth, const std::function<void(QPainter*)>& paint);

}  // namespace oklavo::kit
