import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/register/catalog"

// Item cards in the cells of a 1024 x 700 window (4 columns, 130 px high): a price is never cut.
Rectangle {
    anchors.fill: parent
    color: Theme.canvas

    component Caption: PosText { font.pixelSize: 11; font.weight: 700; color: Theme.inkMuted }

    Column {
        x: 16
        y: 16
        spacing: 12
        Caption { text: "PHOTO TILES · plain · FROM · ×2 · stepper · not available" }
        Flow {
            width: 992
            spacing: 14
            PosMenuItemCard { width: 125.5; height: 130; name: "Tomato Bruschetta"; priceAmount: "$8.50"; itemType: "veg"; initials: "TB"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Margherita Pizza"; hasVariants: true; variantNames: "10 inch · 14 inch"; pricePrefix: "FROM"; priceAmount: "$12.00"; itemType: "veg"; initials: "MP"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Chicken Wings"; hasOptions: true; cartQuantity: 2; priceAmount: "$11.00"; itemType: "non_veg"; initials: "CW"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Espresso"; cartQuantity: 1; showStepper: true; priceAmount: "$3.20"; itemType: "drink"; initials: "ES"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Soup of the Day"; unavailable: true; priceAmount: "$6.00"; initials: "SD"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
        }
        Caption { text: "COLOUR TILES · long name · FROM · ×1 · stepper · outside schedule with stepper · not available" }
        Flow {
            width: 992
            spacing: 14
            PosMenuItemCard { width: 125.5; height: 130; name: "Tomato Bruschetta"; priceAmount: "$8.50"; itemType: "veg"; initials: "TB"; pastel: "#D4F1FA" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Margherita Pizza"; hasVariants: true; variantNames: "10 inch · 14 inch"; pricePrefix: "FROM"; priceAmount: "$12.00"; itemType: "veg"; initials: "MP"; pastel: "#F8D5E4" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Chicken Wings"; hasOptions: true; cartQuantity: 1; priceAmount: "$11.00"; itemType: "non_veg"; initials: "CW"; pastel: "#F8DCC8" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Double Espresso"; cartQuantity: 2; showStepper: true; priceAmount: "$4.40"; itemType: "drink"; initials: "DE"; pastel: "#D4F0DC" }
            PosMenuItemCard { width: 125.5; height: 130; name: "New York Cheesecake"; outsideSchedule: true; cartQuantity: 1; showStepper: true; priceAmount: "$7.50"; initials: "NC"; pastel: "#FBF3C2" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Soup of the Day"; unavailable: true; priceAmount: "$6.00"; initials: "SD"; pastel: "#FBF3C2" }
        }
        Caption { text: "IN THE TICKET · long names stay whole (English, Spanish) · photo that fails" }
        Flow {
            width: 992
            spacing: 14
            PosMenuItemCard { objectName: "ticketPhotoTile"; width: 125.5; height: 130; name: "Tomato Bruschetta"; cartQuantity: 1; showStepper: true; priceAmount: "$8.50"; itemType: "veg"; initials: "TB"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Bruschetta de tomate"; cartQuantity: 1; showStepper: true; priceAmount: "$8.50"; itemType: "veg"; initials: "BT"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
            PosMenuItemCard { objectName: "ticketColorTile"; width: 125.5; height: 130; name: "Tomato Bruschetta"; cartQuantity: 1; showStepper: true; priceAmount: "$8.50"; itemType: "veg"; initials: "TB"; pastel: "#D4F1FA" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Bruschetta de tomate"; cartQuantity: 2; showStepper: true; priceAmount: "$8.50"; itemType: "veg"; initials: "BT"; pastel: "#F8D5E4" }
            PosMenuItemCard { width: 125.5; height: 130; name: "Garlic Bread"; priceAmount: "$5.00"; initials: "GB"; photoUrl: "qrc:/gallery/no-such-photo.png" }
        }
    }
}
