#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "services/printing/print_object_executor.h"

// Reading the server's day-end report documents and laying them out for
// thermal paper.
namespace report_slip {

// The report type names tried in order for a requested type.
QStringList typeAttempts(const QString &reportType);

// The reply body decoded by the charset of its content type: an object as it
// is, an array under "data"; anything else gives none.
std::optional<QJsonObject> replyMap(const QByteArray &body, const QByteArray &contentType);

// The document of a reply: its "data" (when set) or the reply itself; a list
// of print commands lands under "commands", any other list under "rows".
QJsonObject reportDocument(const std::optional<QJsonObject> &reply);
bool listIsPrintCommands(const QJsonArray &list);

// A reply's JSON with the members of each object in the order the server
// wrote them (QJsonObject sorts its keys). Only texts are kept.
struct WrittenJson
{
    QJsonValue::Type kind = QJsonValue::Null;
    QString text;
    std::vector<std::pair<QString, WrittenJson>> members;
    std::vector<WrittenJson> elements;

    // None for text that is no JSON.
    static std::optional<WrittenJson> parse(const QByteArray &utf8);
    static WrittenJson from(const QJsonValue &value);
    const WrittenJson *member(const QString &key) const;
};

// The reply body decoded by the charset of its content type, as UTF-8.
QByteArray replyText(const QByteArray &body, QByteArrayView contentType);

// The message of a failed reply.
QString errorMessage(const QByteArray &body, const QByteArray &contentType, int status);
// The first non-blank text in a value, trimmed: in a map the preferred key
// first, then every value in the order written; in a list every element.
std::optional<QString> firstText(const WrittenJson &value, const QString &preferredKey = QString());
std::optional<QString> firstText(const QJsonValue &value, const QString &preferredKey = QString());

// The map elements of the first non-empty row list of a document.
QList<QJsonObject> reportRows(const QJsonObject &document);
// A plain slip of a staff or voids document's rows; empty when no row has a
// name or an amount.
QJsonArray slipCommandsForReport(const QJsonObject &document, const QString &reportType);

// Item-wise lines whose names the server cut to their column get their full
// names from the document's rows, wrapped to the name column; at 32 columns
// or less every item line is laid out in four columns.
// The lines of a wrapped name share one command.
PrintLines layOutReportItemNames(const QJsonObject &document, const QJsonArray &commands, int lineWidth);
QJsonArray wrapLongReportItemNames(const QJsonObject &document, const QJsonArray &commands, int lineWidth);
QStringList wrapWords(const QString &text, int width);

} // namespace report_slip
