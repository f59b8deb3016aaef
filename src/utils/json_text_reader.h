#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <deque>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>

// Thrown where JsonTextReader meets text it does not take: broken JSON, and
// also forms the document parser tolerates (".5", raw control characters,
// unknown escapes, a byte order mark, very deep nesting, numbers out of
// range). Whoever reads with it then asks QJsonDocument, which decides.
class JsonTextRefused : public std::exception
{
public:
    const char *what() const noexcept override { return "JSON text refused"; }
};

// One string per distinct short text (names and kinds that come back on
// every item), for the length of one reading.
class JsonSharedTexts
{
public:
    template <typename Make>
    QString text(QByteArrayView raw, Make make)
    {
        if (raw.size() > kLongest)
            return make();
        const std::string_view key(raw.data(), size_t(raw.size()));
        const auto found = m_texts.find(key);
        if (found != m_texts.end())
            return found->second;
        QString made = make();
        if (m_texts.size() < kMost) {
            const std::string &kept = m_keys.emplace_back(key);
            m_texts.emplace(std::string_view(kept), made);
        }
        return made;
    }

private:
    static constexpr qsizetype kLongest = 24;
    static constexpr size_t kMost = 2048;
    std::deque<std::string> m_keys;
    std::unordered_map<std::string_view, QString> m_texts;
};

// Reads JSON text in place, one value after the other, so that a large
// document is never held whole. Strict: whatever it accepts, QJsonDocument
// reads as the same values.
class JsonTextReader
{
public:
    enum class Kind { Object, Array, String, Number, Bool, Null };

    explicit JsonTextReader(QByteArrayView text)
        : m_start(text.data()), m_at(text.data()), m_end(text.data() + text.size())
    {
    }

    // The kind of the next value (blanks skipped).
    Kind peek();
    qsizetype offset() const { return m_at - m_start; }
    // Only blanks are left.
    void expectEnd();

    // Calls `member(key)` for each member of the object that comes next; it must
    // consume the member's value. Keys with escapes are refused: the records'
    // keys are plain, so such text goes to the document parser.
    template <typename F>
    void forEachMember(F &&member);
    // Calls `element()` for each element of the array that comes next; it must
    // consume the element.
    template <typename F>
    void forEachElement(F &&element);

    QString readString();
    // A string, shared with the same text read before.
    QString readString(JsonSharedTexts &shared);
    // A number, flag or null as the document parser gives it (whole numbers
    // within 64 bits as integers); a string as text; an object or a list as an
    // empty one of its kind (it is skipped).
    QJsonValue readLooseValue();
    // Skips one value, checking it; gives its text.
    QByteArrayView skipValue();

private:
    [[noreturn]] static void refuse() { throw JsonTextRefused(); }
    void blanks()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    void expect(char c)
    {
        blanks();
        if (m_at >= m_end || *m_at != c)
            refuse();
        ++m_at;
    }
    // At the opening quote; moves past the closing one. Gives the contents
    // and whether they hold escapes or bytes beyond ASCII.
    QByteArrayView scanString(bool &escaped, bool &wide);
    QJsonValue readNumber();
    QJsonValue readLiteral();
    // Past the opening bracket: false when the container is empty (and closed).
    bool opened(char open, char close)
    {
        expect(open);
        if (++m_depth > kMaxDepth)
            refuse();
        blanks();
        if (m_at < m_end && *m_at == close) {
            ++m_at;
            --m_depth;
            return false;
        }
        return true;
    }
    // After a member or element: true at a comma, false at the closing bracket.
    bool more(char close)
    {
        blanks();
        if (m_at >= m_end)
            refuse();
        const char c = *m_at++;
        if (c == ',')
            return true;
        if (c != close)
            refuse();
        --m_depth;
        return false;
    }
    template <bool PlainKeys, typename F>
    void members(F &&member);

    static constexpr int kMaxDepth = 256;
    const char *m_start;
    const char *m_at;
    const char *m_end;
    int m_depth = 0;
};

template <typename F>
void JsonTextReader::forEachMember(F &&member)
{
    members<true>(member);
}

template <bool PlainKeys, typename F>
void JsonTextReader::members(F &&member)
{
    if (!opened('{', '}'))
        return;
    do {
        blanks();
        if (m_at >= m_end || *m_at != '"')
            refuse();
        bool escaped = false;
        bool wide = false;
        const QByteArrayView key = scanString(escaped, wide);
        if (PlainKeys && escaped)
            refuse();
        expect(':');
        member(key);
    } while (more('}'));
}

template <typename F>
void JsonTextReader::forEachElement(F &&element)
{
    if (!opened('[', ']'))
        return;
    do {
        element();
    } while (more(']'));
}
