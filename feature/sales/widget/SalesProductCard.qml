import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The grid tile of a product: picture (or initials), favourite badge, name,
// price, unit and stock; in the basket a quantity stepper over the picture
// and an accent frame. Tap adds, long press opens the detail. The face is
// drawn by SalesProductTile, which reads its row of the product list; a
// picture and the stepper exist only while the product has one or is in the
// basket.
SalesProductTile {
    id: card

    signal tapped()
    signal longPressed()
    signal increment()
    signal decrement()
    signal quantityTapped()

    opacity: soldOut ? 0.5 : 1

    TapHandler {
        enabled: !card.busy && !card.soldOut
        onTapped: card.tapped()
        onLongPressed: card.longPressed()
    }

    // Over the drawn initials: a placeholder while it loads, then the
    // picture; on failure nothing, so the initials show again.
    Loader {
        width: card.width
        height: card.pictureHeight
        active: card.imageUrl !== ""
        sourceComponent: CachedImage {
            imageUrl: card.imageUrl
            cover: true
            showShimmer: true
            decodeWidth: card.tablet ? 320 : 240
        }
    }

    Loader {
        readonly property real margin: card.tablet ? 10 : 8
        x: margin
        y: card.pictureHeight - margin - height
        width: card.width - 2 * margin
        active: card.quantity > 0
        sourceComponent: SalesQuantityStepper {
            large: card.tablet
            quantity: card.quantity
            valueText: card.stepperText
            busy: card.busy
            onDecrement: card.decrement()
            onIncrement: card.increment()
            onValueTapped: card.quantityTapped()
        }
    }
}
