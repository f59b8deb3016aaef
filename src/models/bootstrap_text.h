#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <optional>

#include "models/bootstrap.h"

// A bootstrap read straight from its JSON text without holding its whole
// document: the menu lists (nearly all of the text) are read item by item
// from the text, the small rest as a document. The records and the errors
// are those PosBootstrap::fromJson gives for the whole document. The text
// must outlive this object.
class PosBootstrapText
{
public:
    // Throws JsonFormatError when the text is not JSON or not an object.
    explicit PosBootstrapText(QByteArrayView json);

    // The top-level members but the menu lists.
    const QJsonObject &topLevel() const { return m_topLevel; }

    // Throws JsonFormatError as PosBootstrap::fromJson does. `inPlace` tells
    // whether the menu lists were read from the text (rare forms, such as a
    // key written twice, are left to the document parser).
    PosBootstrap read(bool *inPlace = nullptr) const;

private:
    void scan();

    QByteArrayView m_text;
    QJsonObject m_topLevel;
    // Where the last "categories" and "popular_items" are lists.
    std::optional<QByteArrayView> m_categories;
    std::optional<QByteArrayView> m_popularItems;
    // The text reader refused the text and the document parser took it: the
    // lists are in m_topLevel.
    bool m_whole = false;
};
