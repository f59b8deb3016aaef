import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Variant, options, note and quantity of one item; "Add to ticket" adds the line.
Item {
    id: root
    property QtObject state: null
    // The on-screen keyboard lifts the sheet once; tests inject an inset.
    property real keyboardInset: Overlays.keyboardInset

    readonly property real panelWidth: Math.max(0, Math.min(width - 40, Math.min(width - 32, 920)))
    readonly property real maxPanelHeight: Math.max(0, Math.min(Math.max(height * 0.92, 220), height - 40 - bottomPad))
    property real bottomPad: keyboardInset
    Behavior on bottomPad { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }

    Connections {
        target: root.state
        function onAdded() { Overlays.closeFrom(root, true) }
    }

    // Tab and Shift+Tab go round the sheet's own controls, never to the
    // register behind it.
    function moveFocus(forward) {
        const from = root.Window.activeFocusItem || root
        let next = from
        for (let step = 0; step < 2000; ++step) {
            next = next.nextItemInFocusChain(forward)
            if (!next || next === from)
                return
            let inside = false
            for (let up = next; up && !inside; up = up.parent)
                inside = up === root
            if (inside && next.visible && next.enabled) {
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return
            }
        }
    }
    // A control that takes the focus on Tab would pass it on by itself,
    // out of the sheet: the sheet takes Tab before any of them.
    Shortcut {
        sequence: "Tab"
        context: Qt.WindowShortcut
        onActivated: root.moveFocus(true)
    }
    Shortcut {
        sequences: ["Shift+Tab", "Backtab", "Shift+Backtab"]
        context: Qt.WindowShortcut
        onActivated: root.moveFocus(false)
    }
    Keys.onTabPressed: (event) => { root.moveFocus(true); event.accepted = true }
    Keys.onBacktabPressed: (event) => { root.moveFocus(false); event.accepted = true }

    Rectangle {
        id: panel
        objectName: "modifierPanel"
        width: root.panelWidth
        height: Math.min(root.maxPanelHeight, header.height + body.contentHeight + footer.height)
        x: (root.width - width) / 2
        y: Math.max(20, (root.height - root.bottomPad - height) / 2)
        radius: 22
        color: Theme.surface
        clip: true
        // A tap on the panel (the Add not offered among it) is the sheet's:
        // it leaves the note and never falls through to close the sheet.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onPressed: notesField.focus = false }

        // Product header.
        Item {
            id: header
            width: parent.width
            height: 116
            Rectangle {
                id: picture
                x: 12
                y: 12
                width: 92
                height: 92
                radius: 16
                clip: true
                color: Theme.softBackground(Theme.primary, Theme.dark)
                PosIcon { anchors.centerIn: parent; visible: photo.status !== Image.Ready; width: 36; height: 36; name: "restaurant"; color: Theme.softForeground(Theme.primary, Theme.dark) }
                Image {
                    id: photo
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: root.state ? root.state.imageUrl : ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Rectangle {
                    anchors.fill: parent
                    visible: photo.visible
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "transparent" }
                        GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.18) }
                    }
                }
            }
            Column {
                anchors.left: picture.right
                anchors.leftMargin: 14
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: picture.verticalCenter
                spacing: 6
                PosText { objectName: "itemName"; width: parent.width; text: root.state ? root.state.name : ""; font.pixelSize: 20; font.weight: Font.ExtraBold; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                PosText { visible: text.length > 0; width: parent.width; text: root.state ? root.state.description : ""; color: Theme.inkMuted; font.pixelSize: 13; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                Rectangle {
                    width: pricePill.implicitWidth + 20
                    height: 28
                    radius: 14
                    color: Theme.softBackground(Theme.primary, Theme.dark)
                    PosText { id: pricePill; objectName: "unitPricePill"; anchors.centerIn: parent; text: root.state ? root.state.unitPriceText : ""; font.weight: Font.Bold; color: Theme.softForeground(Theme.primary, Theme.dark) }
                }
            }
            PosIconButton {
                id: closeButton
                objectName: "modifierClose"
                anchors.right: parent.right
                anchors.rightMargin: 12
                y: 12
                width: 36
                height: 36
                background: Theme.surfaceMuted
                icon: "close"
                onClicked: Overlays.dismissFrom(root)
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
        }

        Flickable {
            id: body
            anchors.top: header.bottom
            anchors.bottom: footer.top
            width: parent.width
            contentHeight: sections.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            onMovementStarted: notesField.focus = false
            Column {
                id: sections
                x: 14
                y: 12
                width: parent.width - 28
                spacing: 12
                Repeater {
                    model: root.state ? root.state.sections : []
                    ModifierSection {
                        required property var modelData
                        width: sections.width
                        section: modelData
                        onCardTapped: function(cardId) {
                            notesField.focus = false
                            if (modelData.kind === "variant")
                                root.state.selectVariant(cardId)
                            else
                                root.state.toggleOption(modelData.id, cardId)
                        }
                    }
                }
                ModifierSectionFrame {
                    width: sections.width
                    number: root.state ? root.state.notesNumber : 0
                    title: L10n.text("modifierSpecialInstructions", L10n.revision)
                    pill: L10n.text("modifierOptional", L10n.revision)
                    Column {
                        width: parent.width
                        spacing: 4
                        Rectangle {
                            width: parent.width
                            height: 64
                            radius: 12
                            color: Theme.surfaceMuted
                            border.color: notesField.activeFocus ? Theme.primary : Theme.border
                            TextArea {
                                id: notesField
                                objectName: "modifierNotes"
                                anchors.fill: parent
                                background: null
                                leftPadding: 12
                                rightPadding: 12
                                topPadding: 10
                                bottomPadding: 10
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: 14
                                color: Theme.ink
                                placeholderText: L10n.text("modifierNotesHint", L10n.revision)
                                placeholderTextColor: Theme.inkFaint
                                text: root.state ? root.state.notes : ""
                                onTextChanged: if (root.state && text !== root.state.notes) { root.state.notes = text; if (text !== root.state.notes) text = root.state.notes }
                                // Keep the field clear of the footer: the quantity section (~140 px) stays below it.
                                onActiveFocusChanged: if (activeFocus) body.contentY = Math.max(0, body.contentHeight - body.height)
                                Keys.onTabPressed: (event) => { root.moveFocus(true); event.accepted = true }
                                Keys.onBacktabPressed: (event) => { root.moveFocus(false); event.accepted = true }
                            }
                        }
                        PosText { anchors.right: parent.right; text: root.state ? root.state.notesCounter : ""; font.pixelSize: 11; color: Theme.inkFaint }
                    }
                }
                ModifierSectionFrame {
                    objectName: "quantitySection"
                    width: sections.width
                    number: root.state ? root.state.quantityNumber : 0
                    title: L10n.text("modifierQuantity", L10n.revision)
                    pill: L10n.text("modifierOptional", L10n.revision)
                    Row {
                        spacing: 14
                        Rectangle {
                            objectName: "modifierMinus"
                            width: 44
                            height: 44
                            radius: 12
                            readonly property bool active: root.state && root.state.quantity > 1
                            color: active ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
                            PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: "remove"; color: parent.active ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.inkFaint }
                            MouseArea { anchors.fill: parent; enabled: parent.active; onClicked: { notesField.focus = false; root.state.decrement() } }
                        }
                        PosText { objectName: "modifierQuantity"; anchors.verticalCenter: parent.verticalCenter; text: root.state ? root.state.quantity : ""; font.pixelSize: 20; font.weight: Font.ExtraBold }
                        Rectangle {
                            objectName: "modifierPlus"
                            width: 44
                            height: 44
                            radius: 12
                            color: Theme.softBackground(Theme.primary, Theme.dark)
                            PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: "add"; color: Theme.softForeground(Theme.primary, Theme.dark) }
                            MouseArea { anchors.fill: parent; onClicked: { notesField.focus = false; root.state.increment() } }
                        }
                    }
                }
            }
        }

        Item {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            readonly property string refusal: root.state ? root.state.priceRefusal : ""
            readonly property color refusalInk: Theme.inkFor("#DC2626", Theme.dark)
            height: Math.max(84, totals.implicitHeight + 24)
            Rectangle { width: parent.width; height: 1; color: Theme.border }
            Column {
                id: totals
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width / 3 - 24
                PosText { text: L10n.text("commonTotal", L10n.revision); font.pixelSize: 12; color: Theme.inkMuted }
                PosText { objectName: "modifierTotal"; width: parent.width; text: root.state ? root.state.totalText : ""; font.pixelSize: 20; font.weight: Font.ExtraBold; elide: Text.ElideRight; color: footer.refusal.length > 0 ? footer.refusalInk : Theme.ink }
                PosText { visible: text.length > 0; width: parent.width; text: root.state ? root.state.unitTimesQuantityText : ""; font.pixelSize: 11; color: Theme.inkMuted; elide: Text.ElideRight }
                PosText {
                    objectName: "modifierPriceRefusal"
                    visible: text.length > 0
                    width: parent.width
                    text: footer.refusal
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: footer.refusalInk
                    wrapMode: Text.Wrap
                }
            }
            PosPrimaryButton {
                objectName: "addToTicket"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width * 2 / 3 - 16
                height: 52
                text: L10n.text("modifierAddToTicket", L10n.revision)
                icon: "shopping_cart"
                // Not offered while the choices are priced below zero.
                action: footer.refusal.length > 0 ? null : function() { root.state.addToCart() }
            }
        }
    }
}
