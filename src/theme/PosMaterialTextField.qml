import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Kovra.Kit

// Every TextField of the app (installPosQml puts it in place of Material's):
// the theme's filled, outlined input, and selected text that keeps the
// field's own colour over a light tint of the accent (Material draws it in
// the foreground colour on the full accent, white on pale peach in dark).
T.TextField {
    id: control

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)

    // The theme's filled, outlined input: muted fill, radius-16 outline,
    // 1 px in the border colour, 2 px in the brand colour while focused.
    leftPadding: ThemeControls.input.paddingH
    rightPadding: ThemeControls.input.paddingH
    topPadding: ThemeControls.input.paddingV
    bottomPadding: ThemeControls.input.paddingV

    color: enabled ? Material.foreground : Material.hintTextColor
    selectionColor: Theme.alpha(Material.accentColor, 0.3)
    selectedTextColor: color
    placeholderTextColor: Material.hintTextColor
    verticalAlignment: TextInput.AlignVCenter

    cursorDelegate: CursorDelegate { }

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
        renderType: control.renderType
        visible: !control.length && !control.preeditText && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 48
        radius: ThemeControls.input.radius
        color: ThemeControls.input.fill
        border.width: control.activeFocus ? ThemeControls.input.focusedBorderWidth : ThemeControls.input.borderWidth
        border.color: control.activeFocus ? ThemeControls.input.focusedBorder : ThemeControls.input.border
    }
}
