import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// A date-range picker made from a month grid (the toolkit has none): the
// first tap sets the start, the second the end; dates from 1 January 2020 to
// today.
Popup {
    id: root
    property date first: new Date(2020, 0, 1)
    property date last: new Date()
    property date start: new Date()
    property date end: new Date()
    property bool pickingEnd: false
    property int shownMonth: new Date().getMonth()
    property int shownYear: new Date().getFullYear()
    signal chosen(date from, date to)

    modal: true
    Overlay.modal: PosModalDim {}
    anchors.centerIn: Overlay.overlay
    width: 320
    padding: 16
    background: Rectangle { radius: 18; color: Theme.surface; border.color: Theme.border }

    function openFor(from, to, today) {
        start = from
        end = to
        last = today
        shownMonth = to.getMonth()
        shownYear = to.getFullYear()
        pickingEnd = false
        open()
    }
    function dayKey(d) { return d.getFullYear() * 10000 + d.getMonth() * 100 + d.getDate() }
    function pick(d) {
        if (dayKey(d) < dayKey(first) || dayKey(d) > dayKey(last))
            return
        if (!pickingEnd) {
            start = d
            end = d
            pickingEnd = true
        } else {
            if (dayKey(d) < dayKey(start)) {
                end = start
                start = d
            } else {
                end = d
            }
            pickingEnd = false
        }
    }
    function step(months) {
        let m = shownMonth + months
        let y = shownYear
        while (m < 0) { m += 12; --y }
        while (m > 11) { m -= 12; ++y }
        shownMonth = m
        shownYear = y
    }

    contentItem: Column {
        spacing: 8
        Row {
            width: parent.width
            PosIconButton { icon: "chevron_left"; tooltip: ""; onClicked: root.step(-1) }
            PosText {
                width: parent.width - 80
                horizontalAlignment: Text.AlignHCenter
                anchors.verticalCenter: parent.verticalCenter
                text: Qt.locale().standaloneMonthName(root.shownMonth) + " " + root.shownYear
                font.weight: Font.Bold
            }
            PosIconButton { icon: "chevron_right"; tooltip: ""; onClicked: root.step(1) }
        }
        DayOfWeekRow {
            width: parent.width
            locale: grid.locale
        }
        MonthGrid {
            id: grid
            width: parent.width
            month: root.shownMonth
            year: root.shownYear
            locale: Qt.locale()
            delegate: Rectangle {
                required property var model
                readonly property int key: root.dayKey(model.date)
                readonly property bool inside: key >= root.dayKey(root.start) && key <= root.dayKey(root.end)
                readonly property bool allowed: key >= root.dayKey(root.first) && key <= root.dayKey(root.last)
                implicitHeight: 34
                radius: 8
                color: inside ? Theme.softBackground(Theme.primary, Theme.dark) : "transparent"
                opacity: model.month === grid.month ? (allowed ? 1 : 0.3) : 0.25
                PosText {
                    anchors.centerIn: parent
                    text: model.day
                    font.weight: parent.inside ? Font.Bold : Font.Normal
                    color: parent.inside ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.ink
                }
            }
            onClicked: (d) => root.pick(d)
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            PosDialogButton { kind: "text"; text: L10n.text("commonCancel", L10n.revision); onClicked: root.close() }
            PosDialogButton {
                objectName: "rangeConfirm"
                kind: "filled"
                text: "OK"
                onClicked: {
                    root.close()
                    root.chosen(root.start, root.end)
                }
            }
        }
    }
}
