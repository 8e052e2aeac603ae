#include "NoteHistory.h"

#include "DatabaseLocation.h"
#include "Engine.h"
#include "Field.h"
#include "Session.h"
#include "StoredTime.h"

#include <QSqlQuery>
#include <QVariant>

namespace zettlix {

namespace {

NoteVersion::Kind kindOf(const QString& text)
{
    if (text == u"earlier")
        return NoteVersion::Kind::Earlier;
    if (text == u"new")
        return NoteVersion::Kind::New;
    if (text == u"deleted")
        return NoteVersion::Kind::Deleted;
    if (text == u"restored")
        return NoteVersion::Kind::Restored;
    return NoteVersion::Kind::Changed;
}

} // namespace

bool NoteHistory::isKept(Session& session)
{
    QSqlQuery query = session.prepare(
        session.location().kind == DatabaseLocation::Kind::Sqlite
            ? QStringLiteral(
                  "SELECT count(*) FROM sqlite_master WHERE name = 'notiz_UPDATE_versions'")
            : QStringLiteral("SELECT count(*) FROM pg_catalog.pg_trigger "
                             "WHERE tgname = 'notiz_versions' "
                             "AND tgrelid = CAST('public.notiz' AS regclass)"));
    session.exec(query);
    return query.next() && query.value(0).toInt() > 0;
}

std::vector<NoteVersion> NoteHistory::of(Session& session, const QString& user,
                                         const QDateTime& zeitmarke, const QString& absender,
                                         const QString& betref)
{
    // Every version of the sender's notes of that second, newest first; a note's subject
    // may have changed, so which are this note's is told by following its renames back.
    QSqlQuery query = session.prepare(
        QStringLiteral(
            R"(SELECT id, CAST(at AS TEXT), kind, "Betref", "Notiz", "Privat", renamed_from, who
               FROM zettlix_versions
               WHERE "Absender" = ? AND %1
                 AND (("Absender" = ? AND "Privat" <> FALSE) OR "Privat" = FALSE)
               ORDER BY id DESC)")
            .arg(session.engine().lookupEquals(QStringLiteral("\"Zeitmarke\""),
                                               FieldType::DateTime)));
    query.setForwardOnly(true);
    query.addBindValue(absender);
    query.addBindValue(zeitmarke.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    query.addBindValue(user);
    session.exec(query);
    std::vector<NoteVersion> versions;
    QString subject = betref;
    while (query.next()) {
        if (query.value(3).toString() != subject)
            continue;
        NoteVersion version;
        version.id = query.value(0).toLongLong();
        version.at = storedUtc(query.value(1).toString());
        version.kind = kindOf(query.value(2).toString());
        version.betref = subject;
        version.text = query.value(4).toString();
        version.isPrivate = query.value(5).toBool();
        version.renamedFrom = query.value(6).toString();
        version.who = query.value(7).toString();
        if (!query.value(6).isNull())
            subject = version.renamedFrom;
        // Before its first save the key may have been another note's, deleted since.
        const bool first =
            version.kind == NoteVersion::Kind::New || version.kind == NoteVersion::Kind::Earlier;
        versions.push_back(std::move(version));
        if (first)
            break;
    }
    return versions;
}

std::optional<qint64> NoteHistory::lastSeen(Session& session,
                                            const std::vector<NoteVersion>& versions,
                                            qint64 firstUnseen)
{
    if (versions.empty() || firstUnseen <= 0)
        return std::nullopt;
    QSqlQuery query = session.prepare(
        QStringLiteral("SELECT CAST(at AS TEXT), who FROM zettlix_journal WHERE id = ?"));
    query.addBindValue(firstUnseen);
    session.exec(query);
    if (!query.next())
        return std::nullopt;
    const QDateTime unseen = storedUtc(query.value(0).toString());
    const QString author = query.value(1).toString();
    if (!unseen.isValid())
        return std::nullopt;
    // The change's version was saved in the same second as its entry, by the same author;
    // the user's own save of that second is the one they saw.
    auto version = versions.cbegin();
    while (version != versions.cend() && version->at.isValid() && version->at > unseen)
        ++version;
    const auto change = version;
    while (version != versions.cend() && version->at == unseen && version->who == author)
        ++version;
    // Without it (thinned, or written by hand): the newest saved before that second.
    if (version == change)
        while (version != versions.cend() && version->at.isValid() && version->at >= unseen)
            ++version;
    // A note new to the user they never saw.
    if (version == versions.cend())
        return std::nullopt;
    return version->id;
}

} // namespace zettlix
