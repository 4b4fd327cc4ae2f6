import QtQuick
import Oklavo.KitCore

// The fallback of category icons.
SvgIcon {
    width: 24
    height: 24
    asset: "assets/icons/ic_boxes.svg"
    color: Theme.brandPurple
}
