#pragma once
// The scene-graph node of an item that draws itself with QPainter, holding one
// copy of the item's pixels.
//
// QQuickPaintedItem on the software scene graph (the one the till draws with
// where there is no graphics device) keeps two pictures of the item's size:
// the texture is made from the node's pixmap before the first paint, so the
// paint detaches the pixmap and both stay alive, one of them never shown. A
// grid of tiles paid that twice. An item that calls paintedPictureNode from
// its updatePaintNode draws into a picture whose copy becomes the node's
// texture: the texture's pixels remain, and one picture of each size drawn
// on, shared by all such items of the thread.

#include <QSGNode>
#include <functional>

class QPainter;
class QQuickItem;

namespace oklavo::kit {

// The node showing what `paint` draws over the item's size (rounded up to
// whole pixels), in logical coordinates, at the window's device pixel ratio: `old` (a node this
// function made, or null) drawn again, or null when the item has no area or
// no window (`old` is then deleted). `smooth` draws with antialiasing (as a
// painted item with `antialiasing` set) and filters the picture where the
// scene graph scales it. Call it from QQuickItem::updatePaintNode of an item
// with the ItemHasContents flag.
QSGNode* paintedPictureNode(QQuickItem& item, QSGNode* old, bool smooth, const std::function<void(QPainter*)>& paint);

}  // namespace oklavo::kit
