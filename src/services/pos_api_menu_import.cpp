// Menu import and export routes, and the two generation routes of the web side.
#include "services/pos_api.h"

#include "utils/json_utils.h"
#include "utils/menu_import_file_rule.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

// These limits are passed on each request: plain reads and import actions get 30 seconds, while a
// file upload, report or image generation gets 120 or 180, since the client waits for the whole
// reply.
constexpr auto menuImportTimeout = 30s;
constexpr auto menuUploadTimeout = 120s;
constexpr auto insightsTimeout = 120s;
constexpr auto imageTimeout = 180s;
constexpr auto imageDownloadTimeout = 60s;
// A generated photo is a few megabytes at most; anything far beyond is not one.
constexpr qint64 imageDownloadMaxBytes = 20 * 1024 * 1024;

// Reads the bytes as Latin-1, so the literals passed in must stay within that range; a UTF-8
// literal with other letters would come out garbled.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The suffix must bring its own slash: importPath(12, "/errors") gives
// "/admin/menu-import/12/errors", and with no suffix the path stops at the number.
QString importPath(qint64 importId, const QString &suffix = {})
{
    return key("/admin/menu-import/") + QString::number(importId) + suffix;
}

// "data:" addresses are decoded here; anything else is downloaded without any
// header, so the session's token never leaves for the image's host.
QCoro::Task<PosMemoryFile> imageFileFromUrl(PosApiTransport net, QString origin, QString address)
{
    PosMemoryFile file;
    if (address.startsWith(u"data:")) {
        // For "data:image/png;base64,AAAA" the comma is at index 21: the text after it is the
        // payload, the 21 characters before it are the header. A missing comma gives -1 and is
        // refused.
        const qsizetype comma = address.indexOf(u',');
        if (comma < 1)
            throw PosApiException(key("The generated image could not be read."));
        // With the abort option one invalid character yields no result at all; without it Qt would
        // skip bad characters and hand back damaged bytes as if they were an image.
        const auto decoded = QByteArray::fromBase64Encoding(address.mid(comma + 1).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw JsonFormatError(key("The generated image could not be read."));
        file.bytes = *decoded;
        // Only the header before the comma is searched, because the payload could contain the
        // letters "png" by chance. Any other type is labelled JPEG.
        file.mimeType = address.left(comma).contains(u"png") ? key("image/png") : key("image/jpeg");
        co_return file;
    }

    // A relative address is joined to the web origin with one slash put in when it has none:
    // "storage/a.png" becomes origin + "/storage/a.png".
    QString target = address;
    if (!address.startsWith(u"http"))
        target = origin + (address.startsWith(u'/') ? QString() : key("/")) + address;

    PosDownloadOptions options;
    options.timeout = imageDownloadTimeout;
    options.maxBytes = imageDownloadMaxBytes;
    // The reply is checked for success before its body is used, so an error page is not returned
    // as a picture; the status travels with the exception.
    const PosHttpReply reply = co_await net.download(QUrl(target), std::move(options));
    if (!reply.isSuccess())
        throw PosApiException(key("The generated image could not be downloaded."), reply.status);
    // Either sign is enough for PNG: the content type, or ".png" anywhere in the address in any
    // letter case. Everything else is labelled JPEG.
    const bool png = reply.header("content-type").contains("png") || address.toLower().contains(u".png");
    file.bytes = reply.body;
    file.mimeType = png ? key("image/png") : key("image/jpeg");
    co_return file;
}

} // namespace

// The extension is the text after the last dot in lower case, so "Menu.v2.XLSX" is looked up as
// "xlsx". A name without a dot is looked up as an empty extension, and the declared type is used
// when the lookup finds nothing.
QByteArray PosApi::menuImportContentType(const QString &fileName, const QString &declaredMimeType)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    // A file of no known type goes without one: the server reads the bytes for itself.
    return menuImportMimeType(extension).value_or(declaredMimeType).toUtf8();
}

// ---------------------------------------------------------------- menu import and export

QCoro::Task<QJsonObject> PosApi::menuImportGet(PosSession session, std::optional<qint64> importId)
{
    const PosApiTransport net = transport();
    // One method serves two reads: with an id it fetches that import, without one it asks for the
    // import capabilities.
    const QString path = importId ? importPath(*importId) : key("/admin/menu-import/capabilities");
    const QJsonObject reply =
        co_await net.getJson(buildUrl(session.v1BaseUrl(), path), adminHeaders(session), menuImportTimeout);
    co_return unwrapData(reply);
}

// The id selects between two uploads. Without it a menu file starts a new import and rowIndex is
// ignored; with it the file becomes the image of one draft row and aiAssist is ignored.
QCoro::Task<QJsonObject> PosApi::menuImportUpload(PosSession session, PosMemoryFile file, bool aiAssist,
                                                  std::optional<qint64> id, std::optional<int> rowIndex)
{
    const PosApiTransport net = transport();
    // Checked before the request is built, because the draft branch dereferences rowIndex. As this
    // is a coroutine, the caller sees the exception when it awaits the task.
    if (id && !rowIndex)
        throw PosArgumentError(key("A draft image needs its row index."));

    const QByteArray contentType = menuImportContentType(file.fileName, file.mimeType);
    QList<PosFormPart> parts;
    QString path;
    if (id) {
        path = importPath(*id, key("/draft-image"));
        // Form fields carry text only, so the row number and the flags travel as strings, with "1"
        // and "0" for true and false.
        parts.append(PosFormPart::field(key("row_index"), QString::number(*rowIndex)));
        parts.append(PosFormPart::field(key("remove"), key("0")));
        parts.append(PosFormPart::file(key("image"), file.fileName, file.bytes, contentType));
    } else {
        path = key("/admin/menu-import");
        parts.append(PosFormPart::field(key("ai_assist"), aiAssist ? key("1") : key("0")));
        parts.append(PosFormPart::file(key("file"), file.fileName, file.bytes, contentType));
    }
    const PosHttpReply reply = co_await net.sendMultipart("POST", buildUrl(session.v1BaseUrl(), path),
                                                          adminAuthHeaders(session), std::move(parts),
                                                          menuUploadTimeout);
    co_return unwrapData(decode(reply));
}

// A successful reply is CSV text, not JSON, so the request is sent raw and its body returned
// undecoded; only a failure goes through the JSON decoder.
QCoro::Task<QString> PosApi::menuImportErrors(PosSession session, qint64 importId)
{
    const PosApiTransport net = transport();
    PosHttpRequest request;
    request.url = buildUrl(session.v1BaseUrl(), importPath(importId, key("/errors")));
    // Both types are named because the success body is CSV while a failure is read as JSON.
    request.headers = withHeader(adminHeaders(session), "Accept", "text/csv, application/json");
    request.timeout = menuImportTimeout;
    const PosHttpReply reply = co_await net.send(std::move(request));
    if (!reply.isSuccess())
        decode(reply); // throws the server's failure
    co_return QString::fromUtf8(reply.body);
}

// The action is the last path segment and also picks the HTTP method. Rows are sent whenever the
// optional holds a value, so an empty array still reaches the server, while no value leaves the
// key out.
QCoro::Task<QJsonObject> PosApi::menuImportAction(PosSession session, qint64 importId, QString action,
                                                  std::optional<QJsonArray> rows)
{
    const PosApiTransport net = transport();
    const QString path = importPath(importId, u'/' + pathSegment(action));
    PosJsonBody body;
    if (rows)
        body.add(key("rows"), *rows);
    // Only "draft" is a PUT; every other action is a POST, so a new action that needs another
    // method must be added here.
    const QByteArray method = action == u"draft" ? QByteArray("PUT") : QByteArray("POST");
    const QJsonObject reply = co_await net.requestJson(method, buildUrl(session.v1BaseUrl(), path),
                                                       adminHeaders(session), body, menuImportTimeout);
    co_return unwrapData(reply);
}

// Export has no route of its own here: it reads the admin menu and returns the unwrapped data for
// the caller to turn into a file.
QCoro::Task<QJsonObject> PosApi::fetchMenuExportData(PosSession session)
{
    const PosApiTransport net = transport();
    const QJsonObject reply = co_await net.getJson(buildUrl(session.v1BaseUrl(), key("/admin/menu")),
                                                   adminHeaders(session), menuImportTimeout);
    co_return unwrapData(reply);
}

// ---------------------------------------------------------------- generation (web routes)

QCoro::Task<QJsonObject> PosApi::generateSalesInsights(PosSession session, QString timeframe)
{
    // The transport is held in a local because two requests follow: webRequestContext supplies the
    // web origin and headers, and the generation call then uses them instead of the API base
    // address and admin headers.
    const PosApiTransport net = transport();
    const PosWebRequestContext web =
        co_await webRequestContext(net, session, key("Insights could not start."));
    const PosJsonBody body =
        PosJsonBody().add(key("restaurant_id"), session.restaurantId).add(key("timeframe"), timeframe);
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(web.origin, key("/ai/insights/generate")), web.headers, body, insightsTimeout, false);

    // The report is accepted at the top level or inside "data". With {"data":{"report":{...}}} the
    // first lookup is absent and the nested one is used; a top-level report that is present but
    // not an object is not replaced and ends in the exception.
    QJsonValue report = reply.value(key("report"));
    const QJsonValue data = reply.value(key("data"));
    if (json::isAbsent(report) && data.isObject())
        report = data.toObject().value(key("report"));
    if (!report.isObject())
        throw PosApiException(key("The server did not return insights."));
    co_return report.toObject();
}

// Works in three awaited steps: get the web context, ask for the image, then turn the returned
// address into bytes. The parameters are taken by value so that they outlive each suspension.
QCoro::Task<PosMemoryFile> PosApi::generateMenuItemImage(PosSession session, QString name, QString description,
                                                         QString keywords, QString style,
                                                         std::optional<QString> categoryName,
                                                         std::optional<QString> itemType)
{
    const PosApiTransport net = transport();
    const PosWebRequestContext web =
        co_await webRequestContext(net, session, key("Image generation could not start."));
    // The optional item type and category are turned into empty strings first, so no value and an
    // empty value both leave the key out.
    const PosJsonBody body = PosJsonBody()
                                 .add(key("name"), name)
                                 .add(key("description"), description)
                                 .add(key("restaurant_id"), session.restaurantId)
                                 .add(key("style"), style)
                                 .add(key("keywords"), keywords)
                                 .addNonEmpty(key("item_type"), itemType.value_or(QString()))
                                 .addNonEmpty(key("category_name"), categoryName.value_or(QString()));
    const QJsonObject reply = co_await net.requestJson(
        "POST", buildUrl(web.origin, key("/ai/menu/generate-image")), web.headers, body, imageTimeout, false);

    const QJsonValue data = reply.value(key("data"));
    // The address may sit inside "data" or at the top level; when "data" is not an object the
    // whole reply is searched.
    const QJsonObject d = data.isObject() ? data.toObject() : reply;
    // Trimming comes before the empty check, so an address of blanks counts as missing instead of
    // being joined to the origin and downloaded.
    const QString address = json::textFormOr(d.value(key("image_url"))).trimmed();
    if (address.isEmpty())
        throw PosApiException(key("The server did not return an image."));
    co_return co_await imageFileFromUrl(net, web.origin, address);
}
