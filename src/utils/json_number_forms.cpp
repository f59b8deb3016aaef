#include "utils/json_number_forms.h"

#include <cmath>
#include <variant>

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QMutex>

namespace {

using FormStep = std::variant<QString, qsizetype>;
using FormPath = QList<FormStep>;

// Holders found with such a number, kept past the decode that found them: a
// reply is often read again later (a kept order opened in a detail sheet), and
// must read the same then. Holders are matched by content. A decode only
// appends (most keys, prices among them, are never asked about); a bucket is
// indexed when first asked after a change, and keeps its newest entries only,
// so a menu of prices written 12.0 cannot push an order's token out of its own
// bucket.
template <typename Holder>
class HolderBucket
{
public:
    void add(const Holder &holder)
    {
        m_entries.append(holder);
        if (m_entries.size() > 2 * kKept)
            m_entries.remove(0, m_entries.size() - kKept);
        m_indexed = false;
    }
    bool contains(const Holder &holder)
    {
        if (!m_indexed)
            reindex();
        const size_t hash = hashOf(holder);
        for (auto it = m_index.constFind(hash); it != m_index.cend() && it.key() == hash; ++it) {
            if (*it == holder)
                return true;
        }
        return false;
    }

private:
    static constexpr qsizetype kKept = 2048;
    static size_t hashOf(const QJsonObject &holder) { return qHash(holder); }
    static size_t hashOf(const std::pair<QJsonArray, qsizetype> &holder)
    {
        return qHash(holder.first) ^ size_t(holder.second);
    }
    // Newest first, each holder once, at most kKept of them.
    void reindex()
    {
        m_index.clear();
        QList<Holder> kept;
        for (qsizetype i = m_entries.size() - 1; i >= 0 && kept.size() < kKept; --i) {
            const Holder &holder = m_entries.at(i);
            const size_t hash = hashOf(holder);
            bool seen = false;
            for (auto it = m_index.constFind(hash); it != m_index.cend() && it.key() == hash && !seen; ++it)
                seen = *it == holder;
            if (!seen) {
                m_index.insert(hash, holder);
                kept.prepend(holder);
            }
        }
        m_entries = kept;
        m_indexed = true;
    }
    QList<Holder> m_entries;
    QMultiHash<size_t, Holder> m_index;
    bool m_indexed = true;
};

struct WrittenNumberForms
{
    QMutex lock;
    QHash<QString, HolderBucket<QJsonObject>> objects; // by key: the objects holding such a number
    HolderBucket<std::pair<QJsonArray, qsizetype>> lists;
};

WrittenNumberForms &writtenNumberForms()
{
    static WrittenNumberForms forms;
    return forms;
}

// Walks well-formed JSON text (the parser has accepted it) and collects the paths
// of the numbers written with a fraction or an exponent whose value is whole.
struct FractionScanner
{
    explicit FractionScanner(const QByteArray &json) : text(json) {}

    const QByteArray &text;
    qsizetype at = 0;
    FormPath path;
    QList<FormPath> found;

    void blanks()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
            ++at;
    }
    QString string()
    {
        const qsizetype start = at;
        bool escaped = false;
        for (++at; at < text.size(); ++at) {
            if (text[at] == '\\') {
                escaped = true;
                ++at;
            } else if (text[at] == '"') {
                break;
            }
        }
        ++at;
        const QByteArray raw = text.mid(start, at - start);
        if (!escaped)
            return QString::fromUtf8(raw.mid(1, raw.size() - 2));
        return QJsonDocument::fromJson("[" + raw + "]").array().at(0).toString();
    }
    void number()
    {
        const qsizetype start = at;
        bool written = false;
        while (at < text.size() && QByteArrayView("+-0123456789.eE").contains(text[at])) {
            written = written || text[at] == '.' || text[at] == 'e' || text[at] == 'E';
            ++at;
        }
        if (!written)
            return;
        bool ok = false;
        const double value = text.mid(start, at - start).toDouble(&ok);
        if (ok && std::isfinite(value) && std::trunc(value) == value)
            found.append(path);
    }
    void value()
    {
        blanks();
        if (at >= text.size())
            return;
        const char c = text[at];
        if (c == '{' || c == '[') {
            const bool object = c == '{';
            ++at;
            for (qsizetype index = 0;; ++index) {
                blanks();
                if (at >= text.size())
                    return;
                if (text[at] == (object ? '}' : ']')) {
                    ++at;
                    return;
                }
                if (text[at] == ',') {
                    ++at;
                    blanks();
                }
                if (object) {
                    const QString key = string();
                    blanks();
                    ++at; // ':'
                    path.append(key);
                } else {
                    path.append(index);
                }
                value();
                path.removeLast();
            }
        }
        if (c == '"') {
            string();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            number();
        } else {
            while (at < text.size() && text[at] >= 'a' && text[at] <= 'z')
                ++at; // true, false, null
        }
    }
};

} // namespace

namespace json {

QJsonDocument decodeNotingNumberForms(const QByteArray &text, QJsonParseError *error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (error)
        *error = parseError;
    if (parseError.error != QJsonParseError::NoError)
        return document;

    FractionScanner scanner(text);
    scanner.value();
    WrittenNumberForms &forms = writtenNumberForms();
    const QMutexLocker locked(&forms.lock);
    for (const FormPath &path : std::as_const(scanner.found)) {
        QJsonValue holder = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        for (qsizetype i = 0; i + 1 < path.size(); ++i) {
            const FormStep &step = path.at(i);
            holder = std::holds_alternative<QString>(step) ? holder.toObject().value(std::get<QString>(step))
                                                           : holder.toArray().at(std::get<qsizetype>(step));
        }
        if (path.isEmpty())
            continue;
        const FormStep &last = path.last();
        if (std::holds_alternative<QString>(last) && holder.isObject()) {
            // Kept by key, so a price written 120.0 costs nothing to a reader asking for "id".
            forms.objects[std::get<QString>(last)].add(holder.toObject());
        } else if (std::holds_alternative<qsizetype>(last) && holder.isArray()) {
            forms.lists.add({holder.toArray(), std::get<qsizetype>(last)});
        }
    }
    return document;
}

bool writtenWithFraction(const QJsonObject &holder, const QString &key)
{
    WrittenNumberForms &forms = writtenNumberForms();
    const QMutexLocker locked(&forms.lock);
    const auto found = forms.objects.find(key);
    return found != forms.objects.end() && found->contains(holder);
}

bool writtenWithFraction(const QJsonArray &holder, qsizetype index)
{
    WrittenNumberForms &forms = writtenNumberForms();
    const QMutexLocker locked(&forms.lock);
    return forms.lists.contains({holder, index});
}

} // namespace json
