import QtQuick

// The dictated menu's card on a phone-wide window: 16 from each edge.
MenuImportListening {}
