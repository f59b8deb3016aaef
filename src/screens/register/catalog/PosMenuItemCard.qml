import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// The tile of one menu item: photo tile, colour tile, handheld row or
// handheld tile (CardRules.presentation). It decides nothing: a tap runs
// `tapped`, the stepper's buttons `incremented` and `decremented`.
Item {
    id: card

    // The item, as the catalog's grid model gives it.
    property var itemId: 0
    property string name: ""
    property string variantNames: ""
    property bool hasVariants: false
    property bool hasOptions: false
    property string pricePrefix: ""
    property string priceAmount: ""
    property string initials: "?"
    property color pastel: "#D4F1FA"
    property string photoUrl: ""
    property string itemType: ""
    property bool unavailable: false
    property bool outsideSchedule: false
    property int cartQuantity: 0
    property bool showStepper: false

    property color accent: Theme.primary
    property bool showImages: true
    property bool handheld: false
    property bool handheldGrid: false
    // The window uses the handheld layout (the colour tile's stepper is then opaque).
    property bool windowHandheld: false

    // The photo failed to load; a new address tries again, and so do its
    // server answering again and the register coming back online (a register
    // started offline had no photos yet; a short outage may pass unnoticed;
    // pictures the server refused are answered from memory, not asked again).
    property bool imageFailed: false
    onPhotoUrlChanged: imageFailed = false
    function photoFailed() {
        imageFailed = true
        PictureRetry.failed(photoUrl)
    }
    Connections {
        target: typeof ConnectivityService !== "undefined" ? ConnectivityService : null
        ignoreUnknownSignals: true
        function onStatusChanged() {
            if (ConnectivityService.online)
                card.imageFailed = false
        }
    }
    Connections {
        target: PictureRetry
        function onServerBack(urls) {
            if (card.imageFailed && urls.indexOf(card.photoUrl) >= 0)
                card.imageFailed = false
        }
    }

    signal tapped()
    signal incremented()
    signal decremented()

    readonly property bool selected: cartQuantity > 0
    readonly property bool blocked: unavailable || outsideSchedule
    readonly property bool useMonogram: photoUrl.length === 0 || imageFailed
    readonly property string presentation: CardRules.presentation(handheld, handheldGrid, showImages, useMonogram)
    readonly property string statusText: unavailable ? L10n.posText("menuNotAvailableBadge", "Not available", L10n.revision)
                                                     : L10n.posText("menuOutsideScheduleBadge", "Outside schedule", L10n.revision)
    readonly property string handheldStatusText: unavailable ? "Not available" : "Outside schedule"
    readonly property color softBackground: Theme.softBackground(accent, Theme.dark)
    readonly property color softForeground: Theme.softForeground(accent, Theme.dark)

    implicitWidth: 160
    implicitHeight: presentation === "handheldRow" ? Math.max(76, loader.item ? loader.item.implicitHeight : 76) : 200

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: card.presentation === "photoTile" ? photoTile
                       : card.presentation === "handheldRow" ? handheldRow
                       : card.presentation === "handheldTile" ? handheldTile : colorTile
    }

    // --- shared pieces -----------------------------------------------------

    // --- photo tile --------------------------------------------------------

    Component {
        id: photoTile
        Item {
            id: photoRoot
            objectName: "photoTile"
            opacity: card.unavailable ? 0.78 : 1
            readonly property var plan: CardRules.photoTile(height, photoPrice.implicitHeight, card.showStepper,
                                                            card.hasVariants, photoNameProbe.implicitWidth > footer.width)
            PosShadow {
                anchors.fill: parent
                anchors.margins: -spread
                radius: 20
                shadows: Theme.cardShadows(card.selected ? card.accent : Qt.rgba(0, 0, 0, 0))
            }
            Rectangle {
                id: frame
                anchors.fill: parent
                radius: 20
                color: card.selected ? card.softBackground : Theme.surface
                border.width: card.selected || card.blocked ? 1.5 : 1
                border.color: card.unavailable ? Theme.alpha("#B91C1C", 0.45)
                            : card.outsideSchedule ? Theme.alpha("#B45309", 0.40)
                            : card.selected ? Theme.alpha(card.accent, 0.42) : Theme.border
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: card.tapped() }

            // The photo runs flush to the frame's border, its top corners
            // following the frame's (square at the bottom, over the footer).
            // The mask: a rounded box whose lower corners lie below the clip.
            Item {
                id: imageMask
                x: imageArea.x
                y: imageArea.y
                width: imageArea.width
                height: imageArea.height
                visible: false
                clip: true
                Rectangle {
                    width: parent.width
                    height: parent.height + radius
                    radius: imageArea.cornerRadius
                    color: "black"
                }
            }
            Item {
                id: imageArea
                objectName: "cardImageArea"
                readonly property real inset: frame.border.width
                readonly property real cornerRadius: 20 - inset
                x: inset
                y: inset
                width: parent.width - 2 * inset
                height: Math.max(0, Math.min(photoRoot.plan.image, parent.height - footer.height - inset))
                clip: true
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && width > 0 && height > 0
                layer.effect: PosOpacityMask { maskSource: imageMask }
                PosBox {
                    anchors.fill: parent
                    color: Theme.surfaceMuted
                    topLeftRadius: imageArea.cornerRadius
                    topRightRadius: imageArea.cornerRadius
                    bottomLeftRadius: 0
                    bottomRightRadius: 0
                }
                PosMenuItemPhoto {
                    tile: card
                    id: photo
                    objectName: "cardPhoto"
                    anchors.fill: parent
                    // From the card, not the area: the selected frame's wider
                    // border would load the photo again (and lose it offline).
                    sourceSize.width: Math.round(card.width * Screen.devicePixelRatio)
                    sourceSize.height: Math.round(card.height * 0.55 * Screen.devicePixelRatio)
                }
                PosSpinner {
                    objectName: "cardPhotoSpinner"
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    strokeWidth: 2
                    color: Theme.alpha(card.accent, 0.45)
                    visible: photo.visible && photo.status === Image.Loading
                }
                // A failed photo: the initials at once, the colour tile after the frame.
                PosMenuItemInitials {
                    tile: card
                    anchors.fill: parent
                    visible: photo.visible && photo.status === Image.Error
                }
                Rectangle {
                    anchors.fill: parent
                    visible: photo.visible
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.02) }
                        GradientStop { position: 0.45; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.38) }
                    }
                }
                Rectangle {
                    visible: markInPhoto.width > 0 && photo.visible
                    x: 6
                    y: 6
                    width: markInPhoto.width + 4
                    height: markInPhoto.height + 4
                    radius: 4
                    color: "white"
                    border.width: 0.5
                    border.color: Qt.rgba(0, 0, 0, 0.08)
                    PosItemTypeMark { id: markInPhoto; anchors.centerIn: parent; itemType: card.itemType; size: 14 }
                }
                PosMenuItemStatusStrip {
                    tile: card
                    visible: card.blocked
                    textSize: 9.5
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                }
                PosMenuItemStepper {
                    tile: card
                    visible: card.showStepper && photoRoot.plan.stepper
                    interactive: !card.blocked
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    // 8 px above the photo's bottom, less in a short image area.
                    anchors.bottomMargin: Math.min(8, Math.max(0, parent.height - height))
                }
            }

            PosText {
                id: photoNameProbe
                visible: false
                text: card.name
                font.pixelSize: 14
                font.weight: 800
                font.letterSpacing: -0.15
            }
            Column {
                id: footer
                objectName: "cardFooter"
                anchors.bottom: parent.bottom
                x: 7
                width: parent.width - 14
                topPadding: 5
                bottomPadding: 6
                spacing: 0
                PosText {
                    objectName: "cardName"
                    width: parent.width
                    text: card.name
                    wrapMode: photoRoot.plan.nameLines > 1 ? Text.Wrap : Text.NoWrap
                    elide: Text.ElideRight
                    maximumLineCount: photoRoot.plan.nameLines
                    font.pixelSize: 14
                    font.weight: 800
                    font.letterSpacing: -0.15
                }
                PosText {
                    visible: card.hasVariants && photoRoot.plan.variants
                    topPadding: 2
                    width: parent.width
                    text: card.variantNames
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 10
                    font.weight: 600
                    color: Theme.inkMuted
                }
                Item { width: 1; height: 4 }
                PosMenuItemPriceRow {
                    tile: card
                    id: photoPrice
                    width: parent.width
                }
            }
        }
    }

    // --- colour tile -------------------------------------------------------

    Component {
        id: colorTile
        Item {
            id: colorRoot
            objectName: "colorTile"
            opacity: card.unavailable ? 0.78 : 1
            // What the tile's height holds; the status strip keeps the price readable above it.
            readonly property real columnHeight: height - 16 - (card.blocked ? colorStrip.height : 0)
            readonly property var plan: CardRules.colorTile(columnHeight, colorPrice.implicitHeight + 6, card.showStepper,
                                                            card.hasVariants, colorNameProbe.implicitWidth > colorColumn.width)
            Rectangle { anchors.fill: parent; radius: 18; color: card.pastel }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: card.tapped() }
            PosText {
                id: colorNameProbe
                visible: false
                text: card.name
                font.pixelSize: 14
                font.weight: 800
            }
            Column {
                id: colorColumn
                x: 10
                y: 8
                width: parent.width - 20
                height: Math.max(0, colorRoot.columnHeight)
                spacing: 0
                Item {
                    visible: colorRoot.plan.mark
                    width: parent.width
                    height: visible ? 16 : 0
                    PosItemTypeMark { itemType: card.itemType; size: 14; anchors.verticalCenter: parent.verticalCenter }
                }
                Item {
                    id: monogramBox
                    width: parent.width
                    height: Math.max(0, colorColumn.height - (colorRoot.plan.mark ? 16 : 0) - lower.height)
                    Rectangle {
                        objectName: "cardMonogram"
                        anchors.centerIn: parent
                        width: Math.min(colorRoot.plan.monogram, parent.height)
                        height: width
                        radius: width / 2
                        visible: width >= 24
                        color: "white"
                        PosText {
                            anchors.centerIn: parent
                            text: card.initials
                            font.pixelSize: parent.width > 60 ? 22 : 16
                            font.weight: 800
                            color: "#0F172A"
                        }
                    }
                }
                Column {
                    id: lower
                    width: parent.width
                    spacing: 0
                    Item {
                        visible: card.showStepper && colorRoot.plan.stepper
                        width: parent.width
                        height: visible ? 54 : 0
                        PosMenuItemStepper {
                            tile: card
                            y: 6
                            translucent: !(card.handheld || card.windowHandheld)
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                    }
                    PosText {
                        objectName: "cardName"
                        topPadding: 8
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: card.name
                        wrapMode: colorRoot.plan.nameLines > 1 ? Text.Wrap : Text.NoWrap
                        elide: Text.ElideRight
                        maximumLineCount: colorRoot.plan.nameLines
                        font.pixelSize: 14
                        font.weight: 800
                        color: "#0F172A"
                    }
                    PosText {
                        visible: card.hasVariants && colorRoot.plan.variants
                        topPadding: 2
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: card.variantNames
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 10
                        font.weight: 600
                        // The pastel stays light in the dark theme too.
                        color: "#475569"
                    }
                    Item { width: 1; height: 6 }
                    PosMenuItemPriceRow {
                        tile: card
                        id: colorPrice
                        width: parent.width
                        rowHeight: 28
                        amountColor: Theme.readableOn("#FF5C1F", card.pastel)
                        prefixColor: "#475569"
                        amountWeight: 700
                        addFill: "#FF5C1F"
                        addTip: ""
                    }
                }
            }
            PosMenuItemStatusStrip {
                tile: card
                id: colorStrip
                visible: card.blocked
                cornerRadius: 18
                textSize: 10
                hpad: 8
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }
    }

    // --- handheld row ------------------------------------------------------

    Component {
        id: handheldRow
        Item {
            objectName: "handheldRow"
            implicitHeight: Math.max(76, rowText.implicitHeight + 16)
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: card.selected ? card.softBackground : Theme.surface
                border.width: 1
                border.color: card.selected ? Theme.alpha(card.accent, 0.40) : Theme.border
            }
            MouseArea { anchors.fill: parent; onClicked: card.tapped() }
            PosMenuItemRoundedBox {
                id: thumb
                objectName: "cardRowThumb"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                height: 48
                radius: 10
                color: card.pastel
                readonly property bool photoShown: card.showImages && card.photoUrl.length > 0
                masked: rowPhoto.visible
                // No photo: the initials on the pastel fill.
                PosText {
                    objectName: "cardRowInitials"
                    anchors.centerIn: parent
                    visible: !thumb.photoShown
                    text: card.initials
                    font.pixelSize: 16
                    font.weight: 700
                    color: "#0F172A"
                }
                // While a photo loads or when it fails: the white monogram.
                Rectangle {
                    objectName: "cardRowMonogram"
                    anchors.fill: parent
                    visible: thumb.photoShown && rowPhoto.status !== Image.Ready
                    radius: 24
                    color: "white"
                    PosText {
                        anchors.centerIn: parent
                        text: card.initials
                        font.pixelSize: 16
                        font.weight: 800
                        color: "#0F172A"
                    }
                }
                PosMenuItemPhoto {
                    tile: card
                    id: rowPhoto
                    objectName: "cardPhoto"
                    anchors.fill: parent
                    visible: card.showImages && card.photoUrl.length > 0 && !card.imageFailed && status === Image.Ready
                    source: card.showImages && !card.imageFailed ? card.photoUrl : ""
                    sourceSize.width: Math.round(48 * Screen.devicePixelRatio)
                }
            }
            Column {
                id: rowText
                clip: true
                anchors.left: thumb.right
                anchors.leftMargin: 10
                anchors.right: trailing.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                PosText {
                    objectName: "cardName"
                    width: parent.width
                    text: card.name
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    font.pixelSize: 13
                    font.weight: 700
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    PosItemTypeMark { itemType: card.itemType; size: 12 }
                    PosMenuItemPriceLine { tile: card; maxWidth: rowText.width - 20; amountSize: 13; amountWeight: 700 }
                }
                PosText {
                    visible: card.blocked
                    text: card.handheldStatusText
                    font.pixelSize: 11
                    color: Theme.inkFor("#B45309", Theme.dark)
                }
            }
            Row {
                id: trailing
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                readonly property bool wide: card.showStepper && card.width >= 280
                PosIconButton {
                    visible: trailing.wide
                    icon: "remove"
                    iconSize: 18
                    color: Theme.inkMuted
                    tooltip: "Decrease quantity"
                    onClicked: card.decremented()
                }
                PosText {
                    visible: trailing.wide
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.cartQuantity
                    font.pixelSize: 13
                    font.weight: 700
                }
                PosIconButton {
                    visible: trailing.wide
                    icon: "add"
                    iconSize: 18
                    color: card.accent
                    tooltip: "Increase quantity"
                    onClicked: card.incremented()
                }
                PosIconButton {
                    objectName: "cardTrailingButton"
                    visible: !trailing.wide
                    width: 40
                    height: 40
                    icon: card.hasOptions ? "tune" : "add_circle_outline"
                    iconSize: 24
                    color: card.accent
                    tooltip: card.hasOptions ? L10n.posText("menuOptions", "Options", L10n.revision)
                                             : card.showStepper ? "Increase quantity" : "Add item"
                    onClicked: card.showStepper ? card.incremented() : card.tapped()
                }
            }
        }
    }

    // --- handheld tile -----------------------------------------------------

    Component {
        id: handheldTile
        Item {
            objectName: "handheldTile"
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: Theme.surface
                border.width: 1
                border.color: card.blocked ? "#EF9A9A" : Theme.border
            }
            MouseArea { anchors.fill: parent; enabled: !card.blocked; onClicked: card.tapped() }
            Column {
                x: 8
                y: 8
                width: parent.width - 16
                height: parent.height - 16
                spacing: 0
                PosMenuItemRoundedBox {
                    id: tileImage
                    objectName: "cardTileImage"
                    width: parent.width
                    height: width / 2.2
                    radius: 12
                    color: card.pastel
                    masked: tilePhoto.visible || card.blocked
                    PosIcon {
                        anchors.centerIn: parent
                        visible: !tilePhoto.visible
                        width: 30
                        height: 30
                        name: "restaurant"
                        color: card.accent
                    }
                    PosMenuItemPhoto {
                        tile: card
                        id: tilePhoto
                        objectName: "cardPhoto"
                        anchors.fill: parent
                        visible: card.showImages && card.photoUrl.length > 0 && !card.imageFailed && status === Image.Ready
                        source: card.showImages && !card.imageFailed ? card.photoUrl : ""
                        sourceSize.width: 480
                    }
                    PosMenuItemStatusStrip {
                        tile: card
                        visible: card.blocked
                        label: card.handheldStatusText
                        textSize: 10
                        textWeight: 700
                        vpad: 3
                        color: card.unavailable ? "#B93232" : "#B45309"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                    }
                }
                Item { width: 1; height: 6 }
                Item {
                    width: parent.width
                    height: 2 * 1.15 * 12 * 1.2
                    PosText {
                        objectName: "cardName"
                        width: parent.width
                        text: card.name
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        lineHeight: 1.15
                        font.pixelSize: 12
                        font.weight: 800
                    }
                }
                Item { width: 1; height: 4 }
                Row {
                    spacing: 4
                    PosItemTypeMark { itemType: card.itemType; size: 12; anchors.verticalCenter: parent.verticalCenter }
                    PosMenuItemPriceLine { tile: card; maxWidth: tileImage.width - 16; amountSize: 13; amountWeight: 800 }
                }
                Item { width: 1; height: Math.max(6, parent.height - y - 44) }
                Item {
                    width: parent.width
                    height: 44
                    Rectangle {
                        visible: card.showStepper
                        anchors.fill: parent
                        radius: 10
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.alpha(card.accent, 0.30)
                        Row {
                            anchors.fill: parent
                            Repeater {
                                model: ["minus", "quantity", "plus"]
                                delegate: Item {
                                    width: parent.width / 3
                                    height: 44
                                    PosIcon {
                                        visible: modelData !== "quantity"
                                        anchors.centerIn: parent
                                        width: 18
                                        height: 18
                                        name: modelData === "minus" ? "remove" : "add"
                                        color: card.blocked ? Theme.inkFaint : card.accent
                                    }
                                    PosText {
                                        visible: modelData === "quantity"
                                        anchors.centerIn: parent
                                        text: card.cartQuantity
                                        font.weight: 600
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        enabled: modelData !== "quantity" && !card.blocked
                                        onClicked: modelData === "minus" ? card.decremented() : card.incremented()
                                    }
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "cardAddButton"
                        visible: !card.showStepper
                        anchors.fill: parent
                        radius: 10
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.alpha(card.accent, card.blocked ? 0.2 : 0.40)
                        Row {
                            anchors.centerIn: parent
                            spacing: 3
                            PosIcon { width: 18; height: 18; name: "add"; color: card.blocked ? Theme.inkFaint : card.accent }
                            PosText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "ADD"
                                font.pixelSize: 11
                                font.weight: 800
                                color: card.blocked ? Theme.inkFaint : Theme.inkFor(card.accent, Theme.dark)
                            }
                        }
                        MouseArea {
                            id: tileAdd
                            anchors.fill: parent
                            enabled: !card.blocked
                            hoverEnabled: true
                            onClicked: card.tapped()
                        }
                        PosToolTip {
                            hovered: tileAdd.containsMouse
                            text: card.hasOptions ? "Choose options" : "Add item"
                        }
                    }
                }
            }
        }
    }
}
