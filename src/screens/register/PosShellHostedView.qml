import QtQuick

// Loads a view of another part of the register by URL, or its fallback while
// the shell does not know that view.
Loader {
    id: root
    property string url: ""
    // Live inputs of the view: set again whenever the object changes.
    property var props: ({})
    // The shell's state, which knows what is built in.
    property QtObject shell: null
    property Component fallback: null

    readonly property bool built: shell !== null && url.length > 0 && shell.viewExists(url)

    function apply() {
        if (!built || !item)
            return
        for (const key in props) {
            if (item[key] !== props[key])
                item[key] = props[key]
        }
    }

    onPropsChanged: apply()
    onLoaded: apply()
    Component.onCompleted: {
        if (built)
            setSource(url, props)
        else
            sourceComponent = fallback
    }
}
