import QtQuick
import "qrc:/screens/waiter"

// T2's next round after the register took $20 of its bill: the earlier
// rounds count in the bill total, what remains is the whole bill less the
// payment, and the round still goes to the kitchen.
WaiterOrderScreen { anchors.fill: parent }
