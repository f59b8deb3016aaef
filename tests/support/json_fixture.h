#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

// Parses a JSON object written inline in a test; a typo in the fixture stops the run.
inline QJsonObject jsonObject(const QByteArray &jsonText)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(jsonText, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad JSON fixture: %s", jsonText.constData());
    return doc.object();
}
