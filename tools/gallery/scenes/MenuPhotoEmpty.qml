import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/screens/admin"

// The photo section without a photo: placeholder and the three buttons.
Rectangle { anchors.fill: parent; color: Theme.surface
    AdminMenuImagePickerSection { x: 20; y: 20; width: parent.width - 40; label: "Product image"; buttonText: "Update photo" }
}
