import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Kovra.Kit

// Every Switch of the app (installPosQml puts it in place of Material's):
// the theme's switch, a white thumb on a brand track when on and a slate
// track when off, with no track outline.
T.Switch {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 8
    spacing: 8

    readonly property color trackColor: control.checked
        ? (control.enabled ? ThemeControls.switchStyle.trackSelected : ThemeControls.switchStyle.trackSelectedDisabled)
        : (control.enabled ? ThemeControls.switchStyle.trackOff : ThemeControls.switchStyle.trackDisabled)
    readonly property color thumbColor: control.enabled ? ThemeControls.switchStyle.thumb : ThemeControls.switchStyle.thumbDisabled

    indicator: Item {
        id: indicator
        objectName: "switchIndicator"
        implicitWidth: 44
        implicitHeight: 32
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2

        Rectangle {
            objectName: "switchTrack"
            width: parent.width
            height: 24
            radius: height / 2
            y: (parent.height - height) / 2
            color: control.trackColor
            border.width: 0
        }

        Rectangle {
            id: thumb
            objectName: "switchThumb"
            readonly property real inset: 3
            width: 18
            height: 18
            radius: width / 2
            y: (parent.height - height) / 2
            x: Math.max(inset, Math.min(parent.width - width - inset,
                                        inset + control.visualPosition * (parent.width - width - 2 * inset)))
            color: control.thumbColor

            Behavior on x {
                enabled: !control.pressed
                SmoothedAnimation { duration: 200 }
            }
        }

        Ripple {
            x: thumb.x + thumb.width / 2 - width / 2
            y: thumb.y + thumb.height / 2 - height / 2
            width: 32; height: 32
            pressed: control.pressed
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: control.checked ? control.Material.highlightedRippleColor : control.Material.rippleColor
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
