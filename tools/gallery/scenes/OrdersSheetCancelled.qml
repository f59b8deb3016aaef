import QtQuick
import ".."

OrdersSheetScene {}
