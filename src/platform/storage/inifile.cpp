#include "platform/storage/inifile.h"

#include <QStringDecoder>

namespace tockbell {
namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Blanks around '=' are layout, as in every other INI reader (GLib key files, QSettings,
// Python's configparser, git config): "Key = value" means "value".
QStringView withoutBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

bool needsEscape(const QString &value)
{
    if (!value.isEmpty() && (isBlank(value.front()) || isBlank(value.back())))
        return true;
    for (const QChar c : value) {
        if (c == u'\n' || c == u'\r' || c == u'\0')
            return true;
    }
    return false;
}

// How the escaped form spells a character of a value, or nothing when the character stands for
// itself. A blank at either end is spelled out, so that it survives the reader's trimming;
// blanks inside stay as they are.
QStringView escapeOf(QChar c, bool atEnd)
{
    if (isBlank(c) && atEnd)
        return c == u' ' ? QStringView(u"\\s") : QStringView(u"\\t");
    switch (c.unicode()) {
    case u'\\':
        return u"\\\\";
    case u'\n':
        return u"\\n";
    case u'\r':
        return u"\\r";
    case u'\0':
        return u"\\0";
    default:
        return {};
    }
}

bool atEnd(const QString &value, qsizetype i)
{
    return i == 0 || i == value.size() - 1;
}

void appendEscaped(QString &out, const QString &value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QStringView spelled = escapeOf(value[i], atEnd(value, i));
        if (spelled.isEmpty())
            out += value[i];
        else
            out += spelled;
    }
}

// Whether text is the value in the escaped form, compared as it goes: a long message is not
// spelled out again only to be compared.
bool isEscapedForm(QStringView text, const QString &value)
{
    qsizetype at = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QStringView spelled = escapeOf(value[i], atEnd(value, i));
        if (spelled.isEmpty()) {
            if (at == text.size() || text[at] != value[i])
                return false;
            ++at;
        } else {
            if (!text.sliced(at).startsWith(spelled))
                return false;
            at += spelled.size();
        }
    }
    return at == text.size();
}

// A backslash that does not start one of the six sequences is kept as it is, so a value
// someone typed by hand after "Key*=" still reads back as close to what they meant as possible.
QString unescape(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            *to++ = c;
            continue;
        }
        switch (text[i + 1].unicode()) {
        case u'\\':
            *to++ = u'\\';
            break;
        case u'n':
            *to++ = u'\n';
            break;
        case u'r':
            *to++ = u'\r';
            break;
        case u'0':
            *to++ = QChar(u'\0');
            break;
        case u's':
            *to++ = u' ';
            break;
        case u't':
            *to++ = u'\t';
            break;
        default:
            *to++ = c;
            continue;
        }
        ++i;
    }
    out.truncate(to - out.constData());
    return out;
}

bool isCommentOrBlank(QStringView trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

} // namespace

std::optional<IniDocument> IniDocument::parse(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Stateless makes a sequence cut off at the end an error instead of pending input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(view);
    if (decoder.hasError())
        return std::nullopt;

    IniDocument doc;
    QString section;
    qsizetype start = 0;
    bool firstBreak = true;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        const bool hasBreak = end >= 0;
        if (!hasBreak)
            end = text.size();
        QStringView line = QStringView(text).sliced(start, end - start);
        const bool crlf = line.endsWith(u'\r');
        if (crlf)
            line.chop(1);
        if (hasBreak && firstBreak) {
            doc.m_crlf = crlf;
            firstBreak = false;
        }
        Line parsed = parseLine(line, section);
        parsed.crlf = crlf || (!hasBreak && doc.m_crlf);
        if (parsed.isHeader)
            section = parsed.section;
        doc.m_lines.push_back(std::move(parsed));
        start = end + 1;
    }
    return doc;
}

IniDocument::Line IniDocument::parseLine(QStringView text, const QString &section)
{
    Line line;
    line.section = section;
    const QStringView trimmed = text.trimmed();
    const auto foreign = [&]() -> Line & {
        line.raw = text.toString();
        return line;
    };
    if (isCommentOrBlank(trimmed))
        return foreign();
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0 && isCommentOrBlank(trimmed.sliced(close + 1).trimmed())) {
            line.isHeader = true;
            line.section = trimmed.sliced(1, close - 1).trimmed().toString();
        }
        return foreign();
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return foreign();
    QStringView key = text.first(eq).trimmed();
    const bool escaped = key.size() > 1 && key.endsWith(u'*');
    if (escaped)
        key = key.chopped(1).trimmed();
    if (key.isEmpty())
        return foreign();
    line.key = key.toString();
    const QStringView value = withoutBlanks(text.sliced(eq + 1));
    line.value = escaped ? unescape(value) : value.toString();
    if (!isKeyLine(text, line.key, line.value))
        line.raw = text.toString();
    return line;
}

QByteArray IniDocument::toBytes() const
{
    QString text;
    qsizetype size = 0;
    for (const Line &line : m_lines)
        size += (line.written() ? line.key.size() + line.value.size() + 2 : line.raw.size()) + 1;
    text.reserve(size);
    for (const Line &line : m_lines) {
        if (line.written())
            appendKeyLine(text, line.key, line.value);
        else
            text += line.raw;
        // Each line keeps its own break; the reader takes one CR before the LF as part of it,
        // so a CR the line itself ends in needs one more.
        text += line.crlf || line.raw.endsWith(u'\r') ? u"\r\n" : u"\n";
    }
    // The reader drops one byte order mark at the start: give it one to drop, so that a first
    // line starting with U+FEFF keeps it.
    if (text.startsWith(QChar(0xFEFF)))
        return "\xEF\xBB\xBF" + text.toUtf8();
    return text.toUtf8();
}

void IniDocument::appendKeyLine(QString &out, const QString &key, const QString &value)
{
    out += key;
    if (needsEscape(value)) {
        out += u"*=";
        appendEscaped(out, value);
    } else {
        out += u'=';
        out += value;
    }
}

bool IniDocument::isKeyLine(QStringView text, const QString &key, const QString &value)
{
    if (!text.startsWith(key))
        return false;
    const QStringView rest = text.sliced(key.size());
    if (!needsEscape(value))
        return rest.size() == value.size() + 1 && rest.front() == u'=' && rest.sliced(1) == value;
    return rest.startsWith(u"*=") && isEscapedForm(rest.sliced(2), value);
}

void IniDocument::forgetSpelling()
{
    for (Line &line : m_lines) {
        if (!line.key.isEmpty())
            line.raw = QString();
    }
}

bool IniDocument::isBlankLine(const Line &line)
{
    return line.key.isEmpty() && line.raw.trimmed().isEmpty();
}

std::ptrdiff_t IniDocument::find(const QString &section, const QString &key) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (!line.key.isEmpty() && sameName(line.key, key) && sameName(line.section, section))
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// After the section's last key line, or after its header when it has no keys. Keys before
// the first header form the unnamed section, which always exists.
std::optional<std::size_t> IniDocument::insertionPoint(const QString &section) const
{
    for (std::size_t i = m_lines.size(); i-- > 0;) {
        const Line &line = m_lines[i];
        if ((line.isHeader || !line.key.isEmpty()) && sameName(line.section, section))
            return i + 1;
    }
    if (section.isEmpty())
        return 0;
    return std::nullopt;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const std::ptrdiff_t i = find(section, key);
    if (i < 0)
        return std::nullopt;
    return m_lines[static_cast<std::size_t>(i)].value;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    if (const std::ptrdiff_t i = find(section, key); i >= 0) {
        Line &line = m_lines[static_cast<std::size_t>(i)];
        // The same value keeps the line as it is spelled, and shares the caller's copy.
        if (line.value != value)
            line.raw = QString();
        line.value = value;
        return;
    }

    Line line;
    line.section = section;
    line.key = key;
    line.value = value;
    line.crlf = m_crlf;

    std::optional<std::size_t> at = insertionPoint(section);
    if (!at) {
        if (!m_lines.empty() && !isBlankLine(m_lines.back()))
            m_lines.push_back(Line{QString(), m_lines.back().section, {}, {}, false, m_crlf});
        m_lines.push_back(Line{u'[' + section + u']', section, {}, {}, true, m_crlf});
        at = m_lines.size();
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(*at), std::move(line));
}

bool IniDocument::remove(const QString &section, const QString &key)
{
    // Every duplicate goes, or a shadowed older one would come back as the value.
    const auto before = m_lines.size();
    std::erase_if(m_lines, [&](const Line &line) {
        return !line.key.isEmpty() && sameName(line.key, key) && sameName(line.section, section);
    });
    return m_lines.size() != before;
}

} // namespace tockbell
