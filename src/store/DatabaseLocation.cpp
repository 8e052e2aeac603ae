#include "DatabaseLocation.h"

#include "Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace zettlix {

QString DatabaseLocation::describe() const
{
    // A password written into the connection parameters is never shown.
    static const QRegularExpression password(
        QStringLiteral(R"((password\s*=\s*)('(?:[^'\\]|\\.)*'|\S+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString where = kind == Kind::Sqlite ? path : connection;
    where.replace(password, QStringLiteral("\\1***"));
    if (configFile.isEmpty())
        return QStringLiteral("database \"%1\" (%2)").arg(alias, where);
    return QStringLiteral("database \"%1\" (%2, set in %3)").arg(alias, where, configFile);
}

QStringList AliasConfig::configFiles()
{
    QStringList files;
    const QString name = QStringLiteral("zettlix/aliases.conf");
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

DatabaseLocation AliasConfig::resolve(const QString& alias)
{
    DatabaseLocation location;
    location.alias = alias;
    for (const QString& file : configFiles()) {
        if (!QFileInfo::exists(file))
            continue;
        QSettings settings(file, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError)
            throw EDatabaseError(QStringLiteral("Cannot read %1").arg(file));
        const QStringList groups = settings.childGroups();
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const QString& name) {
            return name.compare(alias, Qt::CaseInsensitive) == 0;
        });
        if (group == groups.end())
            continue;
        settings.beginGroup(*group);
        location.configFile = file;
        const QString engine = settings.value(QStringLiteral("Engine"), QStringLiteral("sqlite"))
                                   .toString()
                                   .trimmed()
                                   .toLower();
        if (engine == u"sqlite") {
            location.kind = DatabaseLocation::Kind::Sqlite;
            location.path = settings.value(QStringLiteral("Path")).toString().trimmed();
            if (location.path.startsWith(u"~/"))
                location.path.replace(0, 1, QDir::homePath());
            if (!QFileInfo(location.path).isAbsolute())
                throw EDatabaseError(
                    QStringLiteral(
                        "Database \"%1\" in %2 needs an absolute Path= of its SQLite file")
                        .arg(alias, file));
        } else if (engine == u"postgresql" || engine == u"postgres") {
            location.kind = DatabaseLocation::Kind::Postgres;
            location.connection = settings.value(QStringLiteral("Connection")).toString().trimmed();
            if (location.connection.isEmpty())
                throw EDatabaseError(
                    QStringLiteral("Database \"%1\" in %2 needs Connection= (for example "
                                   "service=zettlix)")
                        .arg(alias, file));
        } else {
            throw EDatabaseError(QStringLiteral("Database \"%1\" in %2 names the unknown engine "
                                                "\"%3\" (sqlite or postgresql)")
                                     .arg(alias, file, engine));
        }
        return location;
    }
    location.kind = DatabaseLocation::Kind::Sqlite;
    location.path = defaultSqlitePath();
    return location;
}

} // namespace zettlix
