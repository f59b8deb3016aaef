import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/register/catalog"

// Item cards in the cells of an 860 x 700 window (3 columns; images and colour layouts): a price is never cut.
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
            width: 828
            spacing: 14
            PosMenuItemCard { width: 117.3; height: 154.5; name: "Tomato Bruschetta"; priceAmount: "$8.50"; itemType: "veg"; initials: "TB"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
            PosMenuItemCard { width: 117.3; height: 154.5; name: "Margherita Pizza"; hasVariants: true; variantNames: "10 inch · 14 inch"; pricePrefix: "FROM"; priceAmount: "$12.00"; itemType: "veg"; initials: "MP"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
            PosMenuItemCard { width: 117.3; height: 154.5; name: "Chicken Wings"; hasOptions: true; cartQuantity: 2; priceAmount: "$11.00"; itemType: "non_veg"; initials: "CW"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
            PosMenuItemCard { width: 117.3; height: 154.5; name: "Espresso"; cartQuantity: 1; showStepper: true; priceAmount: "$3.20"; itemType: "drink"; initials: "ES"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
            PosMenuItemCard { width: 117.3; height: 154.5; name: "Soup of the Day"; unavailable: true; priceAmount: "$6.00"; initials: "SD"; photoUrl: "qrc:/widgets/icons/restaurant_menu.svg" }
        }
        Caption { text: "COLOUR TILES · long name · FROM · ×1 · stepper · outside schedule with stepper · not available" }
        Flow {
            width: 828
            spacing: 14
            PosMenuItemCard { width: 117.3; height: 154.5; name: "Tomato Bruschetta"; priceAmount: "$8.50"; itemType: "veg"; initials: "TB"; pastel: "#D4F1FA" }
            PosMenuItemCard { width: 117.3; height: 154.5; name: "Margherita Pizza"; hasVariants: true; variantNames: "10 inch · 14 inch"; pricePrefix: "FROM"; priceAmount: "$12.00"; itemType: "veg"; initials: "MP"; pastel: "#F8D5E4" }
            PosMenuItemCard { width: 117.3; height: 154.5; name: "Chicken Wings"; hasOptions: true; cartQuantity: 1; priceAmount: "$11.00"; itemType: "non_veg"; initials: "CW"; pastel: "#F8DCC8" }
            PosMenuItemCard { width: 117.3; height: 154.5; name: "Double Espresso"; cartQuantity: 2; showStepper: true; priceAmount: "$4.40"; itemType: "drink"; initials: "DE"; pastel: "#D4F0DC" }
            PosMenuItemCard { width: 117.3; height: 154.5; name: "New York Cheesecake"; outsideSchedule: true; cartQuantity: 1; showStepper: true; priceAmount: "$7.50"; initials: "NC"; pastel: "#FBF3C2" }
            PosMenuItemCard { width: 117.3; height: 154.5; name: "Soup of the Day"; unavailable: true; priceAmount: "$6.00"; initials: "SD"; pastel: "#FBF3C2" }
        }
        Caption { text: "COLOUR LAYOUT (cells 117.3 x 105.6) · plain · FROM · stepper · not available" }
        Flow {
            width: 828
            spacing: 14
            PosMenuItemCard { width: 117.3; height: 105.6; name: "Tomato Bruschetta"; showImages: false; priceAmount: "$8.50"; itemType: "veg"; initials: "TB"; pastel: "#D4F1FA" }
            PosMenuItemCard { width: 117.3; height: 105.6; name: "Margherita Pizza"; showImages: false; hasVariants: true; variantNames: "10 inch · 14 inch"; pricePrefix: "FROM"; priceAmount: "$12.00"; initials: "MP"; pastel: "#F8D5E4" }
            PosMenuItemCard { width: 117.3; height: 105.6; name: "Double Espresso"; showImages: false; cartQuantity: 2; showStepper: true; priceAmount: "$4.40"; initials: "DE"; pastel: "#D4F0DC" }
            PosMenuItemCard { width: 117.3; height: 105.6; name: "Soup of the Day"; showImages: false; unavailable: true; priceAmount: "$6.00"; initials: "SD"; pastel: "#FBF3C2" }
        }
    }
}
