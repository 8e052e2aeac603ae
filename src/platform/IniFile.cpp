/*
 * Reads and writes single keys of an INI file, with nothing cached between calls. The typed reads
 * end in readString(), which returns the key's text or an empty string, and toInteger(), whose
 * failure brings in the default. The writes turn the value into text for writeString(), which
 * loads the file as lines, changes or inserts one and saves them all. Both directions recognise
 * headers and keys through the same helpers and stop at the first section of a name, so a read
 * looks where a write has put the value.
 */
#include "IniFile.h"

#include "PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <array>
#include <limits>

namespace zettlix {

namespace {

// The reader sees at most this many characters of a value, as with a 1024-byte buffer.
constexpr qsizetype MaxValueLength = 1023;

// Serves for looking only: writeString() writes untouched lines back from their raw bytes, so
// their indentation survives.
QString trimmedLine(const QByteArray& line)
{
    return QString::fromUtf8(line).trimmed();
}

// The section name of a header line "[Name]", or nothing.
std::optional<QString> sectionOf(const QString& line)
{
    if (!line.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = line.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return line.mid(1, close - 1).trimmed();
}

// The key of a line "Key=Value", or nothing for blank and comment lines.
std::optional<QString> keyOf(const QString& line)
{
    if (line.startsWith(u';'))
        return std::nullopt;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return line.left(equals).trimmed();
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The line feed at the end of the content yields an empty piece, which is dropped: "a\r\nb\n"
// gives "a" and "b". Kept, it would add a blank line at each write. Carriage returns go too, so
// the file is written back with plain line feeds.
QList<QByteArray> splitLines(const QByteArray& content)
{
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (auto& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QString IniFile::path() const
{
    // A name with a slash is used as it stands, so a relative one depends on the working
    // directory.
    if (m_fileName.contains(u'/'))
        return m_fileName;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           m_fileName;
}

std::optional<int> IniFile::toInteger(QString text)
{
    // "0x1F" becomes "$1F" and takes the hexadecimal branch below, giving 31.
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X'))
        text.replace(0, 2, u'$');

    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    if (i == text.size())
        return std::nullopt;

    if (text.at(i) == u'$') {
        ++i;
        if (i == text.size())
            return std::nullopt;
        quint64 value = 0;
        for (; i < text.size(); ++i) {
            const int digit = hexDigit(text.at(i));
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + quint64(digit);
            // Checked at each digit, so that the 64-bit value cannot overflow however long the
            // text is.
            if (value > std::numeric_limits<quint32>::max())
                return std::nullopt;
        }
        // "$FFFFFFFF" gives -1, "$7FFFFFFF" gives 2147483647.
        return static_cast<int>(static_cast<quint32>(value));
    }

    bool negative = false;
    if (text.at(i) == u'-' || text.at(i) == u'+') {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Lets 2147483648 through for the sake of -2147483648; without a minus sign the check
        // after the loop refuses it.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// A missing file, section or key gives an empty text, which does not convert, so it ends in the
// default just like a malformed value.
int IniFile::readInteger(QStringView section, QStringView key, int defaultValue) const
{
    return toInteger(readString(section, key)).value_or(defaultValue);
}

// Any number but 0 counts as true; a word such as "true" does not convert and gives the default.
bool IniFile::readBool(QStringView section, QStringView key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeInteger(QStringView section, QStringView key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(QStringView section, QStringView key, bool value)
{
    static constexpr std::array<QStringView, 2> BoolTexts{u"0", u"1"};
    writeString(section, key, BoolTexts[value ? 1 : 0].toString());
}

int IniFile::read(const IntegerKey& key) const
{
    return readInteger(key.section, key.key, key.defaultValue);
}

bool IniFile::read(const BoolKey& key) const
{
    return readBool(key.section, key.key, key.defaultValue);
}

void IniFile::write(const IntegerKey& key, int value)
{
    writeInteger(key.section, key.key, value);
}

void IniFile::write(const BoolKey& key, bool value)
{
    writeBool(key.section, key.key, value);
}

QString IniFile::readString(QStringView section, QStringView key) const
{
    // Anything but a plain file that can be read counts as no file.
    const PlainFile file = PlainFile::read(path());
    if (file.status != PlainFile::Status::Read)
        return {};
    bool inSection = false;
    bool sectionSeen = false;
    for (const QByteArray& raw : splitLines(file.content)) {
        const QString line = trimmedLine(raw);
        if (const auto name = sectionOf(line)) {
            // Only the first section of a name counts, as with the profile functions.
            if (inSection)
                break;
            inSection = !sectionSeen && sameName(*name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        // The first matching key wins, and its value starts after the first equals sign:
        // "Left=1=2" yields "1=2".
        if (const auto name = keyOf(line); name && sameName(*name, key))
            return line.mid(line.indexOf(u'=') + 1).trimmed().left(MaxValueLength);
    }
    return {};
}

void IniFile::writeString(QStringView section, QStringView key, const QString& value)
{
    const QString target = path();
    const auto fail = [this]() {
        return EIniFileException(QStringLiteral("Unable to write to %1").arg(m_fileName));
    };

    QFileInfo info(target);
    QList<QByteArray> lines;
    if (PlainFile::isSomethingElse(target))
        throw fail();
    if (info.exists()) {
        // Renaming over a file that may not be written would overrule its permissions. A
        // file without any write bit counts as read-only even for root, like a read-only
        // attribute.
        constexpr auto AnyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        if (!info.isWritable() || !(info.permissions() & AnyWrite))
            throw fail();
        // Without the old lines the file would be rewritten with this one key alone, so a failed
        // read, or a file above the default limit of 1 MiB, ends the write.
        const PlainFile file = PlainFile::read(target);
        if (file.status != PlainFile::Status::Read)
            throw fail();
        lines = splitLines(file.content);
    } else if (!QDir().mkpath(info.absolutePath())) {
        throw fail();
    }

    const QByteArray newLine = key.toUtf8() + '=' + value.toUtf8();
    // insertAt follows the section's last line that is not blank, so a new key lands before the
    // blank lines ahead of the next header. With the section's header at 0, a key at 1, a blank at
    // 2 and the next header at 3, it is 2.
    qsizetype sectionStart = -1;
    qsizetype insertAt = -1;
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size() && !replaced; ++i) {
        const QString line = trimmedLine(lines[i]);
        if (const auto name = sectionOf(line)) {
            if (sectionStart >= 0)
                break;
            if (sameName(*name, section)) {
                sectionStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        if (!line.isEmpty())
            insertAt = i + 1;
        if (const auto name = keyOf(line); name && sameName(*name, key)) {
            // The key keeps the file's spelling, but the blanks around it go: "left = 5" set to 7
            // becomes "left=7".
            lines[i] = name->toUtf8() + '=' + value.toUtf8();
            replaced = true;
        }
    }
    if (!replaced) {
        if (sectionStart >= 0) {
            lines.insert(insertAt, newLine);
        } else {
            lines.append('[' + section.toUtf8() + ']');
            lines.append(newLine);
        }
    }

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    for (const QByteArray& line : std::as_const(lines)) {
        file.write(line);
        file.write("\n");
    }
    // commit() also fails when an earlier write() did, so those results need no check of their
    // own. Until it succeeds the old file stays as it was.
    if (!file.commit())
        throw fail();
}

} // namespace zettlix
