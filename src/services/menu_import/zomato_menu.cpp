/*
 * Fetches an outlet's page and collects the dishes found in its JSON. The typed link or ID becomes
 * a list of addresses, which are downloaded in turn under one shared deadline until one yields
 * dishes. Each body is decoded and read on a worker thread: the whole body or its script blocks
 * become ordered value trees, and a recursive walk takes every object that has both a fit name and
 * a usable price, under the nearest category above it. The dishes can then be written as CSV by
 * the same writer that serves dictated menus.
 */
#include "services/menu_import/zomato_menu.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

#include <QCoroNetworkReply>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "services/menu_import/menu_spreadsheet_export.h"
#include "services/menu_import/voice_menu.h"
#include "services/pos_time_limit.h"

namespace {

const QString noMenuMessage =
    QStringLiteral("That link opened, but it did not include a menu. Use the share link from Manage outlet.");
const QString notALinkMessage = QStringLiteral("Use a Zomato outlet link, or the restaurant ID from the partner app.");
const QByteArray browserAgent = "Mozilla/5.0 (Linux; Android 13; Mobile) AppleWebKit/537.36 (KHTML, like Gecko) "
                                "Chrome/120.0.0.0 Mobile Safari/537.36";

// The host must already be in lower case. It matches the domain itself or a name below it; the dot
// in the test keeps out a host that merely ends in the same letters. An empty domain matches
// nothing, not even an empty host.
bool onDomain(const QString &host, const QString &domain)
{
    const QString d = domain.toLower();
    return !d.isEmpty() && (host == d || host.endsWith(u'.' + d));
}

// Pages are read in their own key order (the first dish found wins), which
// QJsonObject does not keep: a small strict reader that does.
struct Node
{
    // The kind decides which of the fields below carry the value; the others keep their defaults.
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool flag = false;
    double number = 0;
    // True for a number written without point or exponent: "12" is integral, "12.0" and "1e2" are
    // not. numberText needs this to write the value as the page did.
    bool integral = false;
    QString text;
    std::vector<Node> items;
    // Kept in page order, with repeated keys left in.
    std::vector<std::pair<QString, Node>> members;

    // A linear search, where the first of two equal keys wins. The pointer leads into this node
    // and holds only while the node lives unchanged.
    const Node *find(QStringView key) const
    {
        for (const auto &member : members) {
            if (member.first == key)
                return &member.second;
        }
        return nullptr;
    }
    // A key whose value is null still counts as present here, unlike in value().
    bool has(QStringView key) const { return find(key) != nullptr; }
    // Present and not null.
    const Node *value(QStringView key) const
    {
        const Node *node = find(key);
        return node && node->kind != Kind::Null ? node : nullptr;
    }
};

// A recursive descent over a view, so the text must outlive the reader; the nodes own copies of
// their strings. Each step moves the position past what it has read. One false gives up the whole
// document, so no half-read tree gets out.
class Reader
{
public:
    explicit Reader(QStringView text) : s(text) {}

    std::optional<Node> document()
    {
        skip();
        // The root must be an object or a list. This turns away script code and bare values at the
        // first character.
        if (pos >= s.size() || (s[pos] != u'{' && s[pos] != u'['))
            return std::nullopt;
        Node node;
        if (!value(node, 0))
            return std::nullopt;
        skip();
        // Anything but white space after the root fails the read, for instance the semicolon in
        // "{};".
        if (pos != s.size())
            return std::nullopt;
        return node;
    }

private:
    QStringView s;
    qsizetype pos = 0;

    void skip()
    {
        while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t' || s[pos] == u'\n' || s[pos] == u'\r'))
            ++pos;
    }
    // Moves on only when the word matches, so several words can be tried at the same position.
    // Near the end of the text mid() gives a shorter view, which simply does not match.
    bool literal(QStringView word)
    {
        if (s.mid(pos, word.size()) != word)
            return false;
        pos += word.size();
        return true;
    }
    bool value(Node &node, int depth)
    {
        // The root has depth 0, so 512 levels below it pass and the next one fails the document.
        // The limit bounds the recursion here and also in walk and TextForm, which follow the same
        // tree.
        if (depth > 512)
            return false;
        skip();
        if (pos >= s.size())
            return false;
        const QChar c = s[pos];
        if (c == u'{') {
            node.kind = Node::Kind::Object;
            ++pos;
            skip();
            // An empty object is settled before the loop, because the loop insists on a key. That
            // is also why a comma right before the closing brace fails.
            if (pos < s.size() && s[pos] == u'}') {
                ++pos;
                return true;
            }
            while (true) {
                skip();
                QString key;
                if (pos >= s.size() || s[pos] != u'"' || !string(key))
                    return false;
                skip();
                if (pos >= s.size() || s[pos] != u':')
                    return false;
                ++pos;
                Node child;
                if (!value(child, depth + 1))
                    return false;
                node.members.emplace_back(std::move(key), std::move(child));
                skip();
                if (pos < s.size() && s[pos] == u',') {
                    ++pos;
                    continue;
                }
                if (pos < s.size() && s[pos] == u'}') {
                    ++pos;
                    return true;
                }
                return false;
            }
        }
        if (c == u'[') {
            node.kind = Node::Kind::Array;
            ++pos;
            skip();
            // As with objects, the loop expects a value each time, so "[]" has to be handled first
            // and "[1,]" fails.
            if (pos < s.size() && s[pos] == u']') {
                ++pos;
                return true;
            }
            while (true) {
                Node child;
                if (!value(child, depth + 1))
                    return false;
                node.items.push_back(std::move(child));
                skip();
                if (pos < s.size() && s[pos] == u',') {
                    ++pos;
                    continue;
                }
                if (pos < s.size() && s[pos] == u']') {
                    ++pos;
                    return true;
                }
                return false;
            }
        }
        if (c == u'"') {
            node.kind = Node::Kind::String;
            return string(node.text);
        }
        if (literal(u"true") || literal(u"false")) {
            node.kind = Node::Kind::Bool;
            // The position is already past the word, so two back is its last letter but one: "u"
            // in "true", "s" in "false".
            node.flag = s[pos - 2] == u'u';
            return true;
        }
        // The kind needs no setting, as a fresh node is already Null.
        if (literal(u"null"))
            return true;
        // Any other character ends up here as well and fails for lack of digits.
        return numberValue(node);
    }
    bool numberValue(Node &node)
    {
        const qsizetype start = pos;
        if (pos < s.size() && s[pos] == u'-')
            ++pos;
        const qsizetype digits = pos;
        while (pos < s.size() && s[pos].isDigit())
            ++pos;
        // A lone minus sign has no digits and is refused; a point and an exponent must have digits
        // after them too.
        if (pos == digits)
            return false;
        bool integral = true;
        if (pos < s.size() && s[pos] == u'.') {
            integral = false;
            ++pos;
            const qsizetype fraction = pos;
            while (pos < s.size() && s[pos].isDigit())
                ++pos;
            if (pos == fraction)
                return false;
        }
        if (pos < s.size() && (s[pos] == u'e' || s[pos] == u'E')) {
            integral = false;
            ++pos;
            if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-'))
                ++pos;
            const qsizetype exponent = pos;
            while (pos < s.size() && s[pos].isDigit())
                ++pos;
            if (pos == exponent)
                return false;
        }
        bool ok = false;
        node.kind = Node::Kind::Number;
        node.number = s.mid(start, pos - start).toDouble(&ok);
        node.integral = integral;
        // A number too large for a double, such as 1e999, fails the conversion and with it the
        // document.
        return ok;
    }
    // The caller has checked that an opening quote stands at the position. Characters are
    // appended, so the target must start empty. A raw control character, an unknown escape or a
    // missing closing quote fails.
    bool string(QString &out)
    {
        ++pos; // opening quote
        while (pos < s.size()) {
            const QChar c = s[pos++];
            if (c == u'"')
                return true;
            if (c.unicode() < 0x20)
                return false;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (pos >= s.size())
                return false;
            const QChar e = s[pos++];
            switch (e.unicode()) {
            case u'"': out.append(u'"'); break;
            case u'\\': out.append(u'\\'); break;
            case u'/': out.append(u'/'); break;
            case u'b': out.append(u'\b'); break;
            case u'f': out.append(u'\f'); break;
            case u'n': out.append(u'\n'); break;
            case u'r': out.append(u'\r'); break;
            case u't': out.append(u'\t'); break;
            case u'u': {
                // Four characters must remain for the code. Each escape adds one UTF-16 unit, so a
                // character outside the basic plane, written as two escapes, comes together from
                // two rounds.
                if (pos + 4 > s.size())
                    return false;
                bool ok = false;
                const ushort code = s.mid(pos, 4).toUShort(&ok, 16);
                if (!ok)
                    return false;
                out.append(QChar(code));
                pos += 4;
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }
};

// 220 gives "220" and 220.0 gives "220.0". From 1e15 on, whole numbers take the decimal form as
// well, which keeps the cast within qint64.
QString numberText(const Node &node)
{
    if (node.integral && std::fabs(node.number) < 1e15)
        return QString::number(qint64(node.number));
    return MenuSpreadsheetExport::decimalText(node.number);
}

// The text form of a value, white space runs made one blank and the ends
// trimmed, written only up to `limit` characters: a name is a few words, and
// rendering a whole subtree at every level of a deep page would cost its depth
// squared times its text. Gives false when the text would be longer.
class TextForm
{
public:
    explicit TextForm(qsizetype limit) : limit(limit) {}

    bool write(const Node &node)
    {
        switch (node.kind) {
        case Node::Kind::Null:
            return put(u"null");
        case Node::Kind::Bool:
            return put(node.flag ? u"true" : u"false");
        case Node::Kind::Number:
            return put(numberText(node));
        case Node::Kind::String:
            return put(node.text);
        case Node::Kind::Array: {
            if (!put(u"["))
                return false;
            for (std::size_t i = 0; i < node.items.size(); ++i) {
                // A false from any depth is passed straight up, so rendering stops as soon as the
                // limit is crossed.
                if ((i > 0 && !put(u", ")) || !write(node.items[i]))
                    return false;
            }
            return put(u"]");
        }
        case Node::Kind::Object: {
            if (!put(u"{"))
                return false;
            for (std::size_t i = 0; i < node.members.size(); ++i) {
                if ((i > 0 && !put(u", ")) || !put(node.members[i].first) || !put(u": ")
                    || !write(node.members[i].second))
                    return false;
            }
            return put(u"}");
        }
        }
        return true;
    }

    // A blank is written only before the next letter, so the end is trimmed.
    const QString &text() const { return out; }

private:
    qsizetype limit;
    QString out;
    // Remembered between calls, so white space at the end of one part and the start of the next
    // still becomes a single blank.
    bool blank = false;

    bool put(QStringView part)
    {
        for (const QChar c : part) {
            if (c.isSpace()) {
                // White space before the first character is dropped, as nothing has been written
                // yet: "  Paneer \n Tikka " gives "Paneer Tikka".
                blank = !out.isEmpty();
                continue;
            }
            if (blank) {
                out.append(u' ');
                blank = false;
            }
            out.append(c);
            // Checked after the append, so a text of exactly the limit passes and one more
            // character fails. Blanks count too.
            if (out.size() > limit)
                return false;
        }
        return true;
    }
};

constexpr qsizetype longestName = 80;

// A value as display text of at most `limit` characters; none when empty,
// "null" or longer.
std::optional<QString> clean(const Node *node, qsizetype limit)
{
    if (!node)
        return std::nullopt;
    TextForm form(limit);
    if (!form.write(*node))
        return std::nullopt;
    const QString text = form.text();
    // A JSON null is rendered as "null" and a page may hold the same word as a string; both mean
    // no text.
    if (text.isEmpty() || text == u"null")
        return std::nullopt;
    return text;
}

// A category name: a scalar, cleaned whole. A list or an object under a name
// key is page structure, not a name, and is never rendered.
std::optional<QString> cleanScalar(const Node *node)
{
    if (!node || node->kind == Node::Kind::Array || node->kind == Node::Kind::Object)
        return std::nullopt;
    return clean(node, std::numeric_limits<qsizetype>::max());
}

// Tests presence alone: an empty list or a null under one of the keys is enough.
bool hasAny(const Node &object, std::initializer_list<const char16_t *> keys)
{
    for (const char16_t *key : keys) {
        if (object.has(QStringView(key)))
            return true;
    }
    return false;
}

// Zero, negative and non-finite values are no price, and 100000 is the highest one accepted. A
// dish priced 0 is therefore not listed.
std::optional<double> inRange(double value)
{
    if (std::isfinite(value) && value > 0 && value <= 100000)
        return value;
    return std::nullopt;
}

// Gives the amount held by a number, a text or an object around either; a list, a boolean or null
// has none.
std::optional<double> amount(const Node *node)
{
    if (!node)
        return std::nullopt;
    if (node->kind == Node::Kind::Number)
        return inRange(node->number);
    if (node->kind == Node::Kind::String) {
        static const QRegularExpression number(QStringLiteral("\\d+(?:\\.\\d{1,2})?"));
        // Commas go first, so "₹1,250.00" is read as 1250 and not as 1. Only the first number
        // counts: "₹120 - ₹180" gives 120.
        const QRegularExpressionMatch match = number.match(QString(node->text).remove(u','));
        if (!match.hasMatch())
            return std::nullopt;
        return inRange(match.captured(0).toDouble());
    }
    if (node->kind == Node::Kind::Object) {
        // The first of these keys that is not null decides, even if its value turns out unusable.
        // {"amount": null, "value": "220"} gives 220.
        for (const char16_t *key : {u"amount", u"value", u"price", u"display"}) {
            if (const Node *inner = node->value(QStringView(key)))
                return amount(inner);
        }
    }
    return std::nullopt;
}

// Looks for a category from the most explicit key to the least and gives none when the object
// names no category, which makes walk keep the inherited one.
std::optional<QString> categoryOf(const Node &object)
{
    for (const char16_t *key : {u"category_name", u"categoryName", u"section_name"}) {
        if (const std::optional<QString> name = cleanScalar(object.find(QStringView(key))))
            return name;
    }
    if (const Node *category = object.find(u"category")) {
        // A category object settles the matter: without a usable name in it, the object's own name
        // is not tried.
        if (category->kind == Node::Kind::Object)
            return cleanScalar(category->find(u"name"));
        if (category->kind == Node::Kind::String)
            return cleanScalar(category);
    }
    // An object that holds a list of dishes is a section, so its plain name is the category:
    // {"name": "Starters", "items": [...]} gives "Starters".
    if (hasAny(object, {u"items", u"dishes", u"hasMenuItem", u"menu_items"}))
        return cleanScalar(object.find(u"name"));
    return std::nullopt;
}

// Gives a dish name, or none when the object is a container or its name is unfit. Without the
// container test a section that also carries a price would be listed as a dish.
std::optional<QString> nameOf(const Node &object)
{
    if (hasAny(object, {u"items", u"categories", u"menus", u"hasMenuSection"}))
        return std::nullopt;
    for (const char16_t *key : {u"item_name", u"dish_name", u"name"}) {
        const Node *value = object.value(QStringView(key));
        if (!value)
            continue;
        const std::optional<QString> name = clean(value, longestName);
        // The first key that is not null decides: if its text is too long or shorter than two
        // characters, the later keys are not tried.
        if (!name || name->size() < 2)
            return std::nullopt;
        const QString lower = name->toLower();
        // These names belong to the page or the outlet rather than to a dish. The last test looks
        // anywhere in the name, so "Restaurant special" is left out too.
        if (lower == u"zomato" || lower == u"menu" || lower.contains(u"restaurant"))
            return std::nullopt;
        return name;
    }
    return std::nullopt;
}

std::optional<double> priceOf(const Node &object)
{
    // Only the first price key present counts; when it holds no usable amount the offers may.
    for (const char16_t *key : {u"price", u"display_price", u"min_price", u"default_price", u"base_price"}) {
        if (const Node *value = object.value(QStringView(key))) {
            if (const std::optional<double> price = amount(value))
                return price;
            // Stops at the first price key that is not null. With "price": "" and "base_price": 90
            // the 90 is not used, and only the offers remain.
            break;
        }
    }
    const Node *offers = object.find(u"offers");
    if (!offers)
        return std::nullopt;
    if (offers->kind == Node::Kind::Object) {
        const Node *price = offers->value(u"price");
        // A null price gives way to the low price, but a price that is present and unusable does
        // not.
        return amount(price ? price : offers->find(u"lowPrice"));
    }
    // Of a list of offers only the first entry is looked at.
    if (offers->kind == Node::Kind::Array && !offers->items.empty()
        && offers->items.front().kind == Node::Kind::Object)
        return amount(offers->items.front().find(u"price"));
    return std::nullopt;
}

// Goes through the tree depth first in page order. The category is handed down, so a dish gets the
// one from its nearest ancestor that names one, or its own.
void walk(const Node &node, const QString &category, QList<ZomatoDish> &dishes, QSet<QString> &seen)
{
    if (node.kind == Node::Kind::Array) {
        for (const Node &item : node.items)
            walk(item, category, dishes, seen);
        return;
    }
    if (node.kind != Node::Kind::Object)
        return;
    const QString own = categoryOf(node).value_or(category);
    const std::optional<QString> name = nameOf(node);
    const std::optional<double> price = name ? priceOf(node) : std::nullopt;
    if (name && price) {
        // The same name in the same category counts once, whatever the case, and the first price
        // stays. "Tea" at 20 and later "tea" at 25 under "Drinks" give one dish at 20, while "Tea"
        // under "Snacks" is a second dish.
        const QString key = own.toLower() + u'|' + name->toLower();
        if (!seen.contains(key)) {
            seen.insert(key);
            dishes.append(ZomatoDish{own, *name, *price});
        }
    }
    // Members are visited even when this object was taken as a dish, since further dishes may lie
    // below it.
    for (const auto &member : node.members)
        walk(member.second, own, dishes, seen);
}

std::optional<Node> tryDecode(QStringView text)
{
    return Reader(text).document();
}

// Gives the value trees of a body: one for a body that is JSON itself, otherwise one for each
// script block that reads as JSON.
std::vector<Node> jsonNodes(const QString &body)
{
    std::vector<Node> nodes;
    const QStringView trimmed = QStringView(body).trimmed();
    // A body that starts like JSON but does not read as such is still searched for script blocks.
    if (trimmed.startsWith(u'{') || trimmed.startsWith(u'[')) {
        if (std::optional<Node> value = tryDecode(trimmed)) {
            nodes.push_back(std::move(*value));
            return nodes;
        }
    }
    static const QRegularExpression script(QStringLiteral("<script[^>]*>(.*?)</script>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    auto it = script.globalMatch(body);
    while (it.hasNext()) {
        const QStringView content = it.next().capturedView(1).trimmed();
        // The price keys that priceOf looks for contain one of these two spellings, so other
        // blocks are passed over before the costlier read.
        if (!content.contains(u"price") && !content.contains(u"Price"))
            continue;
        // A block of ordinary script code fails to read and is left out without failing the page.
        if (std::optional<Node> value = tryDecode(content))
            nodes.push_back(std::move(*value));
    }
    return nodes;
}

QString decodeBody(const QByteArray &bytes, const QByteArray &contentType)
{
    // Takes the name with or without quotes: both charset=utf-8 and charset="utf-8" give utf-8.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(contentType));
    if (!match.hasMatch())
        return QString::fromLatin1(bytes);
    // The whole body is decoded in one call. Stateless makes a character cut off at the end an
    // error instead of keeping it for a next call.
    QStringDecoder decoder(match.captured(1).toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        throw ZomatoMenuException(QStringLiteral("The page's character set is unknown."));
    // The conversion happens on assignment to the QString, so the error check has to come after
    // this line; with auto there would be nothing decoded to check yet.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw ZomatoMenuException(QStringLiteral("The page could not be decoded."));
    return text;
}

} // namespace

// Each built-in value serves as the fallback for its own key. A key stored as an empty text still
// replaces it, and an empty domain then matches no host.
ZomatoHosts ZomatoHosts::fromSettings()
{
    ZomatoHosts hosts;
    QSettings settings;
    hosts.pageDataOrigin = settings.value(QStringLiteral("zomato_page_data_origin"), hosts.pageDataOrigin).toString();
    hosts.webDomain = settings.value(QStringLiteral("zomato_web_domain"), hosts.webDomain).toString();
    hosts.shortLinkDomain = settings.value(QStringLiteral("zomato_short_link_domain"), hosts.shortLinkDomain).toString();
    return hosts;
}

// Accepts a restaurant ID or a link and throws a message for the user on anything else, so a
// returned target holds an address to read.
ZomatoMenuTarget ZomatoMenuTarget::parse(const QString &text, const ZomatoHosts &hosts)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw ZomatoMenuException(QStringLiteral("Paste the outlet link or restaurant ID."));
    static const QRegularExpression restaurantId(QStringLiteral("^\\d{3,12}$"));
    // 3 to 12 digits are an ID: "12345" asks the page data address for the page /restaurant/12345.
    // Other digit strings go on as links and must pass the host test.
    if (restaurantId.match(trimmed).hasMatch()) {
        QUrl url(hosts.pageDataOrigin + QStringLiteral("/webroutes/getPage"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("page_url"), QString::fromLatin1(QUrl::toPercentEncoding(
                                                          QStringLiteral("/restaurant/") + trimmed, "/")));
        url.setQuery(query);
        return ZomatoMenuTarget{{url}};
    }
    // A link pasted without a scheme is taken as https.
    const QString link = trimmed.contains(u"://") ? trimmed : QStringLiteral("https://") + trimmed;
    // Strict mode makes a malformed link invalid, where the default mode would try to repair it.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // onDomain compares against a lower-case domain, so the host has to be lowered first.
    const QString host = url.host().toLower();
    // Only web pages are read: a file:, data: or qrc: address never leaves here.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https")
        || !(onDomain(host, hosts.webDomain) || onDomain(host, hosts.shortLinkDomain)))
        throw ZomatoMenuException(notALinkMessage);
    return ZomatoMenuTarget{{url}};
}

QList<ZomatoDish> zomatoDishesInPage(const QString &body)
{
    QList<ZomatoDish> dishes;
    // Shared by all blocks of the page, so a dish repeated in a second block is listed once.
    QSet<QString> seen;
    for (const Node &node : jsonNodes(body))
        walk(node, QStringLiteral("General"), dishes, seen);
    return dishes;
}

// Text and hosts are taken by value because the coroutine runs on after the caller's expression
// has ended. It returns the dishes of the first address that has any and otherwise throws; it
// never returns an empty list.
QCoro::Task<QList<ZomatoDish>> fetchZomatoMenu(QString text, ZomatoHosts hosts)
{
    const ZomatoMenuTarget target = ZomatoMenuTarget::parse(text, hosts);
    auto network = std::make_unique<QNetworkAccessManager>();
    // Message and flag describe the last address tried, and each failure overwrites the one
    // before. An empty message leads to the general text at the end.
    std::optional<QString> lastMessage;
    bool lastIsOurs = false;
    // The limit holds for the whole exchange: a page that trickles in a few
    // bytes at a time must not keep the import waiting past it.
    const QDeadlineTimer deadline(hosts.timeout);
    for (const QUrl &address : target.uris) {
        if (deadline.hasExpired()) {
            lastMessage.reset();
            lastIsOurs = false;
            break;
        }
        QNetworkRequest request(address);
        request.setRawHeader("Accept", "text/html,application/json");
        request.setRawHeader("User-Agent", browserAgent);
        // Redirects are followed, but not from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // Declared after the manager, so the reply is destroyed before the manager that made it.
        std::unique_ptr<QNetworkReply> reply(network->get(request));
        // A page past the limit is a failed read, not a menu: stop receiving it.
        bool tooLarge = false;
        QNetworkReply *raw = reply.get();
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, &tooLarge, &hosts](qint64 received, qint64 total) {
            // The total is -1 while the size is unknown, so the bytes received are tested as well;
            // a size announced above the limit stops the page early.
            if (received > hosts.maxPageBytes || total > hosts.maxPageBytes) {
                tooLarge = true;
                raw->abort();
            }
        });
        bool timedOut = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, raw, [raw, &timedOut] {
            timedOut = true;
            raw->abort();
        });
        // Gets what is left of the shared deadline, not a fresh limit for each address. Aborting
        // finishes the reply, which is what resumes the wait below.
        limit.start(int(std::max<qint64>(0, deadline.remainingTime())));
        co_await qCoro(reply.get()).waitForFinished();
        // Stopped here because the reply lives on while the worker reads the page, and a late
        // timeout would abort it then.
        limit.stop();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Both flags are tested along with the status, since an aborted reply may already carry a
        // 200. The status is invalid when no HTTP answer arrived.
        if (tooLarge || timedOut || !status.isValid()) {
            lastMessage.reset();
            lastIsOurs = false;
            continue;
        }
        const int code = status.toInt();
        if (code < 200 || code > 299) {
            lastMessage = QStringLiteral("Zomato did not open that link (%1).").arg(code);
            lastIsOurs = true;
            continue;
        }
        try {
            // Body and header are taken from the reply on this thread. The task gets its own
            // copies and does not touch the reply from the worker.
            const QByteArray bytes = reply->readAll();
            const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1();
            // Reading a page is seconds of work on a slow machine: never on the UI thread.
            std::function<QList<ZomatoDish>()> read = [bytes, contentType]() {
                return zomatoDishesInPage(decodeBody(bytes, contentType));
            };
            const QList<ZomatoDish> dishes = co_await posOnWorkerThread<QList<ZomatoDish>>(std::move(read));
            if (!dishes.isEmpty())
                co_return dishes;
            // The page opened and was read but held no dish, which earns a message of its own.
            lastMessage = noMenuMessage;
            lastIsOurs = true;
        } catch (...) {
            // Whatever is thrown while reading, including the messages of decodeBody, ends in the
            // general text.
            lastMessage.reset();
            lastIsOurs = false;
        }
    }
    if (lastIsOurs && lastMessage)
        throw ZomatoMenuException(*lastMessage);
    throw ZomatoMenuException(
        QStringLiteral("The Zomato menu could not be fetched. Check the link and try again."));
}

// Dishes become the same lines a dictation gives, so both sources share one CSV form. The price is
// set on each line.
QByteArray zomatoMenuCsv(const QList<ZomatoDish> &dishes)
{
    QList<VoiceMenuLine> lines;
    lines.reserve(dishes.size());
    for (const ZomatoDish &dish : dishes)
        lines.append(VoiceMenuLine{dish.category, dish.name, dish.price});
    return voiceMenuCsv(lines);
}
