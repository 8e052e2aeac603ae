/*
 * Works out where the notes are kept and names that place with its passwords masked.
 * AliasConfig::resolve goes through the configuration files in order and takes the first that has
 * a section for the alias, or else the default SQLite file; what it cannot accept ends in an
 * EDatabaseError. withoutSecrets serves both describe and identity, and stateFileName hashes the
 * identity. A change to the masking can therefore change the names of state files.
 */
#include "DatabaseLocation.h"

#include "Errors.h"
#include "PlainFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <libpq-fe.h>
#include <map>
#include <optional>

namespace zettlix {

namespace {

// A password given as a parameter (keyword=value, where the driver also takes a semicolon
// between parameters), in a URI's user information, or as a URI's parameter.
const QRegularExpression& keywordPassword()
{
    // Groups 1 and 2 are what withoutSecrets keeps, and group 3 is the value that passwordsIn
    // reads. The quoted form comes first, so that a value with spaces is taken whole: "host=db
    // password='a b'" becomes "host=db password=***".
    static const QRegularExpression pattern(
        QStringLiteral(R"((^|[\s;])(password\s*=\s*)('(?:[^'\\]|\\.)*'|[^\s;]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// libpq ends a URI's user information at the first @ or /: a password may hold ? and #.
const QRegularExpression& uriUserPassword()
{
    // Group 1 runs up to the colon after the user name, and the closing @ is put back by the
    // replacement: "user:abc@" after the scheme becomes "user:***@".
    static const QRegularExpression pattern(
        QStringLiteral(R"((postgres(?:ql)?://[^:@/?#\s;"]*:)[^@/\s"]*@)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// libpq decodes a URI parameter's name as well as its value: any letter of "password" may
// come percent-encoded.
QString uriPasswordName()
{
    return QStringLiteral(
        "(?:p|%70)(?:a|%61)(?:s|%73)(?:s|%73)(?:w|%77)(?:o|%6f)(?:r|%72)(?:d|%64)");
}

const QRegularExpression& uriParameterPassword()
{
    // The name stays as it was spelled, since it is part of group 1: "?p%61ssword=abc&x=1" becomes
    // "?p%61ssword=***&x=1".
    static const QRegularExpression pattern(QStringLiteral("([?&]") + uriPasswordName() +
                                                QStringLiteral(R"(=)[^&#\s;"]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The passwords as written, and as libpq reads them: unquoted, percent-decoded.
QStringList passwordsIn(const QString& connection)
{
    QStringList found;
    const auto add = [&found](const QString& value) {
        // A message may repeat them in any of these forms.
        for (const QString& form :
             {value, QString::fromUtf8(QByteArray::fromPercentEncoding(value.toUtf8()))})
            if (!form.isEmpty() && !found.contains(form))
                found.append(form);
    };
    for (auto match = keywordPassword().globalMatch(connection); match.hasNext();) {
        QString value = match.next().captured(3);
        add(value);
        // A quoted value is added twice, as written and without its quotes and backslashes,
        // because a message may show either: 'a\'b' also gives a'b.
        if (value.startsWith(u'\'') && value.endsWith(u'\'') && value.size() >= 2) {
            value = value.mid(1, value.size() - 2);
            value.replace(QStringLiteral("\\'"), QStringLiteral("'"))
                .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            add(value);
        }
    }
    // These two patterns follow uriUserPassword and uriParameterPassword but capture the password
    // itself, so a change to one pair has to be made in the other.
    static const QRegularExpression uriUser(
        QStringLiteral(R"(postgres(?:ql)?://[^:@/?#\s;"]*:([^@/\s"]*)@)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uriParameter(QStringLiteral("[?&]") + uriPasswordName() +
                                                     QStringLiteral(R"(=([^&#\s;"]*))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression* pattern : {&uriUser, &uriParameter})
        for (auto match = pattern->globalMatch(connection); match.hasNext();)
            add(match.next().captured(1));
    // And libpq's own reading, whatever spelling the patterns miss.
    char* error = nullptr;
    // For a string that libpq cannot parse the result is null and the patterns' finds stand alone.
    // The options and the error text belong to libpq's allocator and go back through its own
    // functions; PQfreemem accepts null.
    if (PQconninfoOption* options = PQconninfoParse(connection.toUtf8().constData(), &error)) {
        for (const PQconninfoOption* option = options; option->keyword; ++option)
            if (qstrcmp(option->keyword, "password") == 0 && option->val)
                add(QString::fromUtf8(option->val));
        PQconninfoFree(options);
    }
    PQfreemem(error);
    return found;
}

} // namespace

QString DatabaseLocation::withoutSecrets(QString text) const
{
    // The patterns run first and keep the text around a password readable. The search for the
    // passwords themselves comes after and covers the places where no keyword or URI surrounds
    // them.
    text.replace(uriUserPassword(), QStringLiteral("\\1***@"));
    text.replace(uriParameterPassword(), QStringLiteral("\\1***"));
    text.replace(keywordPassword(), QStringLiteral("\\1\\2***"));
    // An SQLite location is described by its path, so there is no connection to take passwords
    // from.
    if (kind != Kind::Postgres)
        return text;
    // What the patterns miss, such as a driver's message that quotes a broken parameter.
    // A password this short is masked by the patterns alone: replacing it everywhere
    // would garble the message and tell its length anyway.
    for (const QString& password : passwordsIn(connection))
        if (password.size() >= 4)
            text.replace(password, QStringLiteral("***"));
    return text;
}

QString DatabaseLocation::identity() const
{
    if (kind == Kind::Sqlite) {
        // Links are resolved for a file that exists, so that two paths to the same file share one
        // identity. The canonical path of a missing file is empty, hence the absolute path in that
        // case.
        const QFileInfo file(path);
        return QStringLiteral("sqlite:") +
               (file.exists() ? file.canonicalFilePath() : file.absoluteFilePath());
    }
    // Runs of white space become one space, so that spacing alone makes no new identity. The
    // masking keeps the password out of the hash in stateFileName too.
    return QStringLiteral("postgresql:") + withoutSecrets(connection).simplified();
}

QString DatabaseLocation::stateFileName(const QString& kind, const QString& user,
                                        const QString& extension) const
{
    // The line break keeps identity and user apart in the hashed text. 24 hex digits are 96 bits
    // of the hash and fit any file name: kind "view" and extension "json" give "view-", the digits
    // and ".json".
    const QByteArray hash =
        QCryptographicHash::hash((identity() + u'\n' + user).toUtf8(), QCryptographicHash::Sha256);
    return kind + u'-' + QString::fromLatin1(hash.toHex().left(24)) + u'.' + extension;
}

QString DatabaseLocation::describe() const
{
    // The values go in through a single arg call below, which does not look for place markers in
    // what it has just inserted; a connection may well hold a sequence such as %20.
    const QString where = withoutSecrets(kind == Kind::Sqlite ? path : connection);
    if (configFile.isEmpty())
        return QStringLiteral("database \"%1\" (%2)").arg(alias, where);
    return QStringLiteral("database \"%1\" (%2, set in %3)").arg(alias, where, configFile);
}

QStringList AliasConfig::configFiles()
{
    QStringList files;
    const QString name = QStringLiteral("zettlix/aliases.conf");
    // Qt lists the user's own directory before the system-wide ones, and resolve stops at the
    // first file with a section, so the user's settings win.
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files.append(QDir(dir).filePath(name));
    return files;
}

QString AliasConfig::defaultSqlitePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zettlix/Zettlix.db");
}

namespace {

// The settings of one alias, with the line each came from.
struct AliasEntry
{
    QString file;
    // The line is kept beside the value so that errors found after parsing can still point to it.
    std::map<QString, std::pair<QString, int>> settings; // lower-case key: value, line

    QString value(const QString& key) const
    {
        const auto found = settings.find(key);
        return found == settings.end() ? QString() : found->second.first;
    }
    QString where(const QString& key) const
    {
        // A setting that is missing has no line, so the file alone is named.
        const auto found = settings.find(key);
        return found == settings.end()
                   ? file
                   : QStringLiteral("%1:%2").arg(file).arg(found->second.second);
    }
};

[[noreturn]] void refuse(const QString& file, int line, const QString& message)
{
    throw EDatabaseError(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message));
}

// The whole file: one that exists but is no plain readable file is an error.
QByteArray readConfigFile(const QString& file)
{
    const PlainFile read = PlainFile::read(file);
    switch (read.status) {
    case PlainFile::Status::Read:
        return read.content;
    case PlainFile::Status::NotAFile:
        throw EDatabaseError(QStringLiteral("Cannot read %1: it is not a file").arg(file));
    case PlainFile::Status::TooLarge:
        throw EDatabaseError(QStringLiteral("Cannot read %1: it is too large").arg(file));
    case PlainFile::Status::Missing:
    case PlainFile::Status::Unreadable:
        break;
    }
    // A missing file is an error here as well: resolve calls for a file after having seen it, or a
    // link in its place.
    throw EDatabaseError(QStringLiteral("Cannot read %1: %2").arg(file, read.error));
}

// Reads a configuration file strictly: comments (# or ;), blank lines, [sections] and
// key=value settings of the known keys, nothing else. Returns the alias's entry, or none
// when the file names no database at all.
std::optional<AliasEntry> parseConfigFile(const QString& file, const QString& alias)
{
    static const QStringList known{QStringLiteral("engine"), QStringLiteral("path"),
                                   QStringLiteral("connection"), QStringLiteral("ca")};
    // Splitting at line feeds is enough for files with CRLF too, since trimming each line takes
    // the carriage return off.
    const QStringList lines = QString::fromUtf8(readConfigFile(file)).split(u'\n');
    std::optional<AliasEntry> entry;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int line = int(i + 1);
        const QString text = lines[i].trimmed();
        if (text.isEmpty() || text.startsWith(u'#') || text.startsWith(u';'))
            continue;
        if (text.startsWith(u'[')) {
            if (!text.endsWith(u']'))
                refuse(file, line, QStringLiteral("\"%1\" is not a [section]").arg(text));
            const QString name = text.mid(1, text.size() - 2).trimmed();
            // One file holds settings for this alias alone. Any other section is refused, so a
            // second section that gets past this check has to be a repeat.
            if (name.compare(alias, Qt::CaseInsensitive) != 0)
                refuse(file, line,
                       QStringLiteral("[%1] names a database Zettlix does not know; its notes "
                                      "are under [%2]")
                           .arg(name, alias));
            if (entry)
                refuse(file, line, QStringLiteral("[%1] is given twice").arg(name));
            entry = AliasEntry{file, {}};
            inSection = true;
            continue;
        }
        // The first equals sign divides the line, so a value may hold more of them:
        // "Connection=host=db user=x" gives the key "Connection" and the value "host=db user=x".
        const qsizetype equals = text.indexOf(u'=');
        if (equals < 0)
            refuse(file, line,
                   QStringLiteral("\"%1\" is neither a [section] nor a setting=value").arg(text));
        if (!inSection)
            refuse(file, line, QStringLiteral("a setting before any [section]"));
        const QString key = text.left(equals).trimmed();
        QString value = text.mid(equals + 1).trimmed();
        // One outer pair of quotes goes, and quotes further in stay. The size check leaves a lone
        // quote as it is, which would otherwise count as both the opening and the closing one.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        const QString lowerKey = key.toLower();
        if (!known.contains(lowerKey))
            refuse(file, line,
                   QStringLiteral("unknown setting \"%1\" (Zettlix knows Engine, Path, "
                                  "Connection and CA)")
                       .arg(key));
        // An entry exists at this point, since a setting before any section was refused above. The
        // lower-case key makes "Path" and "PATH" the same setting given twice.
        if (entry->settings.count(lowerKey))
            refuse(file, line, QStringLiteral("%1= is given twice").arg(key));
        entry->settings[lowerKey] = {value, line};
    }
    // A file with nothing but comments gives none, and resolve moves on. A section without
    // settings does give an entry, which then fails for want of a path.
    return entry;
}

} // namespace

DatabaseLocation AliasConfig::resolve(const QString& alias)
{
    DatabaseLocation location;
    location.alias = alias;
    for (const QString& file : configFiles()) {
        // Only a file that is not there at all leaves the choice to the next one.
        if (!QFileInfo(file).exists() && !QFileInfo(file).isSymLink())
            continue;
        // A link to nowhere gets this far because exists() follows links; it has to end in an
        // error here and not silently hand the choice to the next file.
        const std::optional<AliasEntry> entry = parseConfigFile(file, alias);
        if (!entry)
            continue;
        location.configFile = file;
        QString engine = entry->value(QStringLiteral("engine")).toLower();
        // Without an engine the section means SQLite, so a Path alone is enough.
        if (engine.isEmpty())
            engine = QStringLiteral("sqlite");
        if (engine == u"sqlite") {
            location.kind = DatabaseLocation::Kind::Sqlite;
            location.path = entry->value(QStringLiteral("path"));
            // Just the tilde is replaced and the slash stays: with the home directory
            // "/home/user", "~/n.db" becomes "/home/user/n.db".
            if (location.path.startsWith(u"~/"))
                location.path.replace(0, 1, QDir::homePath());
            // A missing Path reads as empty, which is not absolute either, so one check covers
            // both. A relative path would depend on the directory the program was started in.
            if (!QFileInfo(location.path).isAbsolute())
                throw EDatabaseError(
                    QStringLiteral(
                        "Database \"%1\" in %2 needs an absolute Path= of its SQLite file")
                        .arg(alias, entry->where(QStringLiteral("path"))));
        } else if (engine == u"postgresql" || engine == u"postgres") {
            location.kind = DatabaseLocation::Kind::Postgres;
            location.connection = entry->value(QStringLiteral("connection"));
            if (location.connection.isEmpty())
                throw EDatabaseError(
                    QStringLiteral("Database \"%1\" in %2 needs Connection= (for example "
                                   "service=zettlix)")
                        .arg(alias, entry->where(QStringLiteral("connection"))));
            // The certificate file is optional, and an empty value passes the check below. Whether
            // the file exists is not asked here.
            location.caFile = entry->value(QStringLiteral("ca"));
            if (location.caFile.startsWith(u"~/"))
                location.caFile.replace(0, 1, QDir::homePath());
            // The driver takes a semicolon for a space between parameters.
            if (!location.caFile.isEmpty() &&
                (!QFileInfo(location.caFile).isAbsolute() || location.caFile.contains(u';')))
                throw EDatabaseError(
                    QStringLiteral("Database \"%1\" in %2 needs an absolute CA= path without "
                                   "a semicolon")
                        .arg(alias, entry->where(QStringLiteral("ca"))));
        } else {
            throw EDatabaseError(QStringLiteral("%1: unknown engine \"%2\" (sqlite or postgresql)")
                                     .arg(entry->where(QStringLiteral("engine")), engine));
        }
        // The first file with an entry decides by itself; settings from several files are not
        // merged.
        return location;
    }
    // configFile stays empty for the default, and describe then leaves out where the location was
    // set.
    location.kind = DatabaseLocation::Kind::Sqlite;
    location.path = defaultSqlitePath();
    return location;
}

} // namespace zettlix
