/*
 * Acts out the admin's menu import: a file is uploaded, polled until its draft is ready, perhaps
 * edited, then confirmed and published to the demo menu. No work runs in the background; the
 * record's status moves on when the client asks for it, so progress depends on the number of GET
 * requests. A CSV upload is really parsed, while other files get a fixed set of sample rows.
 * Imports are held in memory by id, and each remembers the branch it was uploaded for.
 */
#include "demo_server/demo_menu_import.h"

#include <QJsonDocument>

#include "utils/json_utils.h"

namespace {

const QByteArray importBase = "/api/v1/admin/menu-import";

FakeReply data(const QJsonValue &payload, int status = 200)
{
    QJsonObject body{{"data", payload}};
    return FakeReply::json(status, body);
}

FakeReply message(int status, const QString &text)
{
    return FakeReply::json(status, QJsonObject{{"message", text}});
}

// The "file" part of a multipart body: its file name and bytes.
std::pair<QString, QByteArray> filePart(const RecordedRequest &request)
{
    // Offsets are searched in the raw bytes because the file may be binary; only its name is
    // decoded as text.
    const qsizetype at = request.body.indexOf("name=\"file\"");
    if (at < 0)
        return {};
    const qsizetype nameAt = request.body.indexOf("filename=\"", at);
    // 10 is the length of filename=" including the quote, so the search starts at the name's first
    // character.
    const qsizetype nameEnd = nameAt < 0 ? -1 : request.body.indexOf('"', nameAt + 10);
    // The blank line ends the part's headers. The content starts 4 bytes later and runs to the
    // next line break followed by two dashes, which opens the boundary.
    const qsizetype start = request.body.indexOf("\r\n\r\n", at);
    const qsizetype end = start < 0 ? -1 : request.body.indexOf("\r\n--", start + 4);
    if (start < 0 || end < 0)
        return {};
    const QString name = nameEnd > 0 ? QString::fromUtf8(request.body.mid(nameAt + 10, nameEnd - nameAt - 10)) : QString();
    return {name, request.body.mid(start + 4, end - start - 4)};
}

// Splits one line into fields, minding quotes: "a ""b"", c",5 gives the two fields a "b", c and 5.
QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one. This test must come before the closing
            // quote's, and the extra step skips the second character.
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma after it, so it is added here; a line ending in a comma gets an
    // empty last field.
    fields << field;
    return fields;
}

QJsonArray rowsOfCsv(const QByteArray &bytes)
{
    QJsonArray rows;
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (lines.isEmpty())
        return rows;
    // The first line's names become the keys of every row, so the file's column order does not
    // matter.
    const QStringList header = csvFields(lines.takeFirst().trimmed());
    for (const QString &raw : lines) {
        const QString line = QString(raw).remove(u'\r');
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = csvFields(line);
        QJsonObject row;
        // Stops at the shorter of the two: cells beyond the header are dropped, and a short line
        // simply lacks the later keys.
        for (qsizetype i = 0; i < header.size() && i < fields.size(); ++i) {
            // An empty cell is left out, so the row has no such key rather than an empty string.
            if (!fields.at(i).isEmpty())
                row.insert(header.at(i), fields.at(i));
        }
        if (!row.isEmpty())
            rows.append(row);
    }
    return rows;
}

QJsonArray sampleRows()
{
    const auto row = [](const char *category, const char *name, const char *price, const char *type) {
        return QJsonObject{{"category_name", category}, {"item_name", name}, {"price", price},
                           {"item_type", type}, {"is_available", "1"}};
    };
    // A second row with the same category and item name carries the variant, beside the plain
    // "Paneer tikka" at 220. Prices are strings, as they are in rows read from a CSV.
    QJsonObject large = row("Mains", "Paneer tikka", "240", "veg");
    large.insert("variant_name", "Large");
    large.insert("variant_price", "320");
    return QJsonArray{row("Starters", "Veg spring roll", "180", "veg"), row("Starters", "Chicken 65", "260", "non_veg"),
                      row("Mains", "Paneer tikka", "220", "veg"), large, row("Drinks", "Masala chai", "30", "veg"),
                      row("Drinks", "Cold coffee", "90", "veg")};
}

} // namespace

DemoMenuImport::DemoMenuImport(FakePosServer &server, DemoAdmin::Authenticate authenticate, Menu menu)
    : m_server(server), m_authenticate(std::move(authenticate)), m_menu(std::move(menu))
{
}

void DemoMenuImport::route(const QByteArray &method, const QByteArray &path, Handler handler, FakePosServer::Match match)
{
    // Puts the authentication in front of the handler and passes on only the caller's branch.
    m_server.setHandler(
        method, path,
        [this, handler](const RecordedRequest &request) {
            DemoAdmin::Caller caller;
            if (const std::optional<FakeReply> refused = m_authenticate(request, caller))
                return *refused;
            return handler(request, caller.branchId);
        },
        match);
}

void DemoMenuImport::installRoutes()
{
    route("GET", importBase + "/capabilities", [this](const RecordedRequest &, qint64) {
        QJsonObject reply{{"capabilities", QJsonObject{{"max_upload_kb", 20480},
                                                       {"pdf_max_pages", 5},
                                                       {"ai_assist_available", true},
                                                       {"image_import_available", true},
                                                       {"pdf_import_available", true}}}};
        // An import that has not ended is reported, a draft awaiting confirmation included. Each
        // one found overwrites the last, so the reply holds one record at most.
        for (const Import &import : std::as_const(m_imports)) {
            const QString s = import.status;
            if (s != u"completed" && s != u"failed" && s != u"cancelled")
                reply.insert("active_import", recordOf(import));
        }
        return data(reply);
    });
    route("POST", importBase, [this](const RecordedRequest &request, qint64 branchId) { return upload(request, branchId); });
    // The branch is not needed here, because publishing uses the one stored with the import at
    // upload.
    const Handler byId = [this](const RecordedRequest &request, qint64) { return importRoute(request); };
    for (const QByteArray method : {"GET", "PUT", "POST"})
        route(method, importBase + "/", byId, FakePosServer::Match::Prefix);
    route("GET", "/api/v1/admin/menu",
          [this](const RecordedRequest &, qint64 branchId) { return data(m_menu.read(branchId)); });
}

FakeReply DemoMenuImport::upload(const RecordedRequest &request, qint64 branchId)
{
    const auto [name, bytes] = filePart(request);
    // Empty bytes cover both a body without a file part and a file with no content.
    if (bytes.isEmpty())
        return message(422, QStringLiteral("Choose a menu file."));
    Import import;
    import.id = ++m_lastId;
    import.branchId = branchId;
    import.status = QStringLiteral("queued");
    import.filename = name;
    // The ending is compared in lower case, so "Menu.CSV" counts. A file without a name is taken
    // as CSV when it starts with the expected first column.
    const bool csv = name.toLower().endsWith(u".csv") || (name.isEmpty() && bytes.startsWith("category_name"));
    import.rows = csv ? rowsOfCsv(bytes) : sampleRows();
    m_imports.insert(import.id, import);
    return data(QJsonObject{{"import_id", QString::number(import.id)}}, 201);
}

QJsonObject DemoMenuImport::recordOf(const Import &import) const
{
    QJsonObject record{{"id", import.id}, {"status", import.status}, {"filename", import.filename}};
    // The first check shows 40 and the second 80; the third already finds a draft.
    if (import.status == u"processing")
        record.insert("progress", import.checks == 1 ? 40 : 80);
    // The rows are sent only while they can be edited, not with each poll.
    if (import.status == u"draft")
        record.insert("draft_rows", import.rows);
    if (!import.result.isEmpty())
        record.insert("result", import.result);
    return record;
}

FakeReply DemoMenuImport::importRoute(const RecordedRequest &request)
{
    // "/api/v1/admin/menu-import/7/confirm" gives "7" and "confirm"; for a bare id, value(1) is an
    // empty string, which means the record itself.
    const QStringList parts = QString::fromUtf8(request.path.mid(importBase.size() + 1)).split(u'/');
    const qint64 id = parts.value(0).toLongLong();
    const auto found = m_imports.find(id);
    if (found == m_imports.end())
        return message(404, QStringLiteral("Import not found."));
    // A reference into the container, so the changes below last beyond this request.
    Import &import = *found;
    const QString action = parts.value(1);
    if (request.method == "GET" && action.isEmpty()) {
        ++import.checks;
        // Checks 1 and 2 answer "processing", check 3 "draft". After a confirm the next GET
        // publishes the rows and answers "completed", and later polls leave that status alone, so
        // they do not publish again.
        if (import.status == u"queued" || import.status == u"processing")
            import.status = import.checks >= 3 ? QStringLiteral("draft") : QStringLiteral("processing");
        else if (import.status == u"importing") {
            import.status = QStringLiteral("completed");
            import.result = m_menu.publish(import.branchId, import.rows);
        }
        return data(recordOf(import));
    }
    // The sent rows replace the whole draft; these are the ones a later confirm publishes.
    if (request.method == "PUT" && action == u"draft") {
        import.rows = request.jsonBody().value("rows").toArray();
        return data(recordOf(import));
    }
    // Only marks the import; the publishing waits for the next GET, so the client gets to see the
    // "importing" step.
    if (request.method == "POST" && action == u"confirm") {
        import.status = QStringLiteral("importing");
        return data(QJsonObject{{"status", "importing"}});
    }
    // Polling moves no cancelled import on, so the status stays.
    if (request.method == "POST" && action == u"cancel") {
        import.status = QStringLiteral("cancelled");
        return data(QJsonObject{{"status", "cancelled"}});
    }
    // The uploaded image is not read; the reply is the draft as it stands.
    if (request.method == "POST" && action == u"draft-image")
        return data(QJsonObject{{"draft_rows", import.rows}});
    // Just the header line, so the client gets a valid CSV that lists no errors.
    if (request.method == "GET" && action == u"errors")
        return FakeReply::raw(200, "row,error\n", "text/csv");
    return message(404, QStringLiteral("Not found."));
}
