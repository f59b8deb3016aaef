import QtQuick
import Kovra.Kit
import "qrc:/screens/register/catalog"

// The workspace's menu: searches go to the workspace first, and the workspace follows its catalog.
PosCatalogView {
    // The register workspace state: submitSearch(text), attachCatalog(state).
    required property var workspace
    workspaceMode: true
    onSearchSubmitted: function(text) { if (workspace.submitSearch(text)) clearSearch() }
    Component.onCompleted: workspace.attachCatalog(catalogState)
}
