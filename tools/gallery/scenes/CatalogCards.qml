import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/register/catalog"

// The menu item card in its four forms and its states, with the type marks and badges.
Rectangle {
    anchors.fill: parent
    color: Theme.canvas

    component Caption: PosText { font.pixelSize: 11; font.weight: 700; color: Theme.inkMuted }

    Column {
        x: 24
        y: 20
        spacing: 14

        Caption { text: "PHOTO TILE (a picture of the kit stands in for a photo) · COLOUR TILES · plain · FROM price · ×2 · stepper, outside schedule · not available · colour layout" }
        Row {
            spacing: 14
            PosMenuItemCard { width: 168; height: 196; name: "Thali Special"; priceAmount: "₹220.00"; itemType: "veg"; initials: "TS"
                              photoUrl: "qrc:/widgets/icons/restaurant_menu.svg"; cartQuantity: 1; showStepper: true }
            PosMenuItemCard { width: 168; height: 196; name: "Paneer Tikka"; priceAmount: "₹120.00"; itemType: "veg"; initials: "PT"; pastel: "#D4F1FA" }
            PosMenuItemCard { width: 168; height: 196; name: "Masala Dosa"; hasVariants: true; variantNames: "Small · Large"
                              pricePrefix: "FROM"; priceAmount: "₹80.00"; itemType: "veg"; initials: "MD"; pastel: "#F8D5E4" }
            PosMenuItemCard { width: 168; height: 196; name: "Chicken Burger"; hasOptions: true; cartQuantity: 2
                              priceAmount: "₹150.00"; itemType: "non_veg"; initials: "CB"; pastel: "#F8DCC8" }
            PosMenuItemCard { width: 168; height: 196; name: "Mango Lassi"; outsideSchedule: true; cartQuantity: 1; showStepper: true
                              priceAmount: "₹60.00"; itemType: "drink"; initials: "ML"; pastel: "#D4F0DC" }
            PosMenuItemCard { width: 168; height: 196; name: "Tomato Soup"; unavailable: true; priceAmount: "₹90.00"
                              itemType: "vegan"; initials: "TS"; pastel: "#FBF3C2" }
            PosMenuItemCard { width: 130; height: 196; name: "Egg Bhurji"; showImages: false; cartQuantity: 3; showStepper: true
                              priceAmount: "₹70.00"; itemType: "egg"; initials: "EB"; pastel: "#D4F1FA" }
        }

        Caption { text: "HANDHELD ROWS · plain · options · stepper (≥ 280 px) · narrow with a simple line · not available" }
        Flow {
            width: 1050
            spacing: 12
            PosMenuItemCard { width: 320; height: 80; handheld: true; name: "Idli Sambar"; priceAmount: "₹40.00"; itemType: "veg"; initials: "IS" }
            PosMenuItemCard { width: 320; height: 80; handheld: true; name: "Chicken Burger"; hasOptions: true; priceAmount: "₹150.00"; itemType: "non_veg"; initials: "CB"; pastel: "#F8DCC8" }
            PosMenuItemCard { width: 320; height: 80; handheld: true; name: "Masala Chai"; cartQuantity: 2; showStepper: true; priceAmount: "₹20.00"; itemType: "drink"; initials: "MC"; pastel: "#FBF3C2" }
            PosMenuItemCard { width: 240; height: 80; handheld: true; name: "Filter Coffee"; cartQuantity: 1; showStepper: true; priceAmount: "₹30.00"; initials: "FC"; pastel: "#D4F0DC"
                              photoUrl: "qrc:/assets/images/integrations/zomato.png" }
            PosMenuItemCard { width: 320; height: 80; handheld: true; name: "Tomato Soup"; unavailable: true; priceAmount: "₹90.00"; initials: "TS"; pastel: "#FBF3C2" }
        }

        Caption { text: "HANDHELD TILES · plain · FROM price · stepper · outside schedule (blocked)      TYPE BADGES" }
        Row {
            spacing: 14
            PosMenuItemCard { width: 170; height: 215; handheld: true; handheldGrid: true; name: "Vada Pav"; priceAmount: "₹35.00"; itemType: "veg"; pastel: "#F8D5E4"
                              photoUrl: "qrc:/assets/images/integrations/zomato.png" }
            PosMenuItemCard { width: 170; height: 215; handheld: true; handheldGrid: true; name: "Thali with a very long name indeed"; hasVariants: true
                              pricePrefix: "FROM"; priceAmount: "₹180.00"; itemType: "non_veg"; pastel: "#D4F1FA" }
            PosMenuItemCard { width: 170; height: 215; handheld: true; handheldGrid: true; name: "Lemon Soda"; cartQuantity: 2; showStepper: true
                              priceAmount: "₹40.00"; itemType: "drink"; pastel: "#D4F0DC" }
            PosMenuItemCard { width: 170; height: 215; handheld: true; handheldGrid: true; name: "Kulfi"; outsideSchedule: true; cartQuantity: 1
                              showStepper: true; priceAmount: "₹50.00"; pastel: "#FBF3C2" }
            Column {
                spacing: 8
                Repeater {
                    model: ["veg", "Non-Veg", "vegan", "Eggetarian", "Beverage", "Jain", "Sea_Food"]
                    delegate: Row {
                        required property string modelData
                        spacing: 8
                        PosItemTypeMark { itemType: modelData; size: 14; anchors.verticalCenter: parent.verticalCenter }
                        PosItemTypeBadge { itemType: modelData; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
    }
}
