#pragma once

#include <QString>
#include <QStringList>

namespace zettlix {

// Where an alias points: an SQLite file, or a PostgreSQL database named by libpq
// connection parameters or a service name.
struct DatabaseLocation
{
    enum class Kind
    {
        Sqlite,
        Postgres,
    };

    QString alias;
    Kind kind = Kind::Sqlite;
    QString path;       // Sqlite
    QString connection; // Postgres: "service=zettlix" or "host=... dbname=..."
    QString caFile;     // Postgres: the certificate of the CA that vouches for the server
    QString configFile; // the file that sets the alias; empty for the built-in default
    // Postgres: the role the server must know the user as; empty for the login name.
    QString expectedUser;

    // For messages: the alias, where it points and who said so.
    QString describe() const;
    // The database as one text, whichever alias names it, and without a password: the
    // name of a file must not give it away, and a new password is the same database.
    QString identity() const;
    // The name of a file in the user's state folder that belongs to this database and
    // user: "kind-<digest>.extension".
    QString stateFileName(const QString& kind, const QString& user,
                          const QString& extension = QStringLiteral("json")) const;
    // The text with every password of the connection masked: in any form libpq takes,
    // and wherever a message repeats it.
    QString withoutSecrets(QString text) const;
};

// The alias configuration: a file "zettlix/aliases.conf" in the XDG configuration
// directories (the user's first, then the system's, /etc/xdg by default), with one
// section per alias:
//
//   [Zettlix]
//   Engine=sqlite              or   Engine=postgresql
//   Path=/srv/notes/Zettlix.db      Connection=service=zettlix
//                                   CA=/etc/ssl/certs/notes-ca.pem   (optional)
//
// An alias that no file names is an SQLite file in the user's data directory.
class AliasConfig
{
public:
    static QStringList configFiles();
    static QString defaultSqlitePath();
    // Throws EDatabaseError naming the configuration file when its entry is unusable.
    static DatabaseLocation resolve(const QString& alias);
};

} // namespace zettlix
