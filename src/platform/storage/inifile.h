#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace tockbell {

// An INI text as people edit it by hand: values are literal (backslashes, quotes, '=', ';',
// commas kept), blanks around '=' and at the end of the line are not part of the value, lines
// the program does not own (comments, other keys and sections, blank lines) are kept in place
// and written back unchanged, each with its own line break (LF or CR LF).
// Section and key names match without regard to letter case.
class IniDocument {
public:
    // Empty when the bytes are not a store text: invalid UTF-8 or a NUL byte.
    static std::optional<IniDocument> parse(const QByteArray &bytes);
    QByteArray toBytes() const;

    std::optional<QString> value(const QString &section, const QString &key) const;
    // Replaces the value in place, or adds the key at the end of its section, or adds the
    // section at the end of the text.
    void setValue(const QString &section, const QString &key, const QString &value);
    // False when there was no such key.
    bool remove(const QString &section, const QString &key);
    // Keeps of each key line only its key and value, for a document that is only read from:
    // a value spelled differently from how this program writes it is then held once. Written
    // out, such lines take this program's spelling.
    void forgetSpelling();

private:
    struct Line {
        // The line as read (without its line break). Empty for a key line spelled exactly as
        // this program writes it, which is written again from key and value: a long message
        // is then held once, in value, which its readers share.
        QString raw;
        QString section; // the section this line belongs to
        QString key;     // empty for lines that are not key lines; spelled as in the text
        QString value;   // decoded
        bool isHeader = false;
        bool crlf = false; // ends in CR LF rather than LF

        // raw is left out: appendKeyLine spells the line.
        bool written() const { return !key.isEmpty() && raw.isEmpty(); }
    };

    static Line parseLine(QStringView text, const QString &section);
    static void appendKeyLine(QString &out, const QString &key, const QString &value);
    static bool isKeyLine(QStringView text, const QString &key, const QString &value);
    static bool isBlankLine(const Line &line);
    std::ptrdiff_t find(const QString &section, const QString &key) const;
    std::optional<std::size_t> insertionPoint(const QString &section) const;

    std::vector<Line> m_lines;
    // The break of the text's first line, for the lines the program adds.
    bool m_crlf = false;
};

} // namespace tockbell
