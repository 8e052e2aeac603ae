#include "SeenChanges.h"

#include "DatabaseLocation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace zettlix {

namespace {

// An entry can commit after one with a higher number that was made after it, but not
// much later: entries this much younger than the newest are read again next time.
constexpr qint64 LateCommitSeconds = 60;

QString stateFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return (QDir::isAbsolutePath(state) ? state
                                        : QDir::homePath() + QStringLiteral("/.local/state")) +
           QStringLiteral("/zettlix");
}

// The database as one text, whichever alias names it.
QString identityOf(const DatabaseLocation& location)
{
    if (location.kind == DatabaseLocation::Kind::Sqlite) {
        const QFileInfo file(location.path);
        return QStringLiteral("sqlite:") +
               (file.exists() ? file.canonicalFilePath() : file.absoluteFilePath());
    }
    return QStringLiteral("postgresql:") + location.connection.simplified();
}

} // namespace

SeenChanges::SeenChanges(const DatabaseLocation& location, QString user)
    : m_description(location.describe()), m_user(std::move(user))
{
    const QByteArray hash = QCryptographicHash::hash(
        (identityOf(location) + u'\n' + m_user).toUtf8(), QCryptographicHash::Sha256);
    m_fileName = stateFolder() + QStringLiteral("/seen-") +
                 QString::fromLatin1(hash.toHex().left(24)) + QStringLiteral(".json");
    load();
}

void SeenChanges::load()
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A broken file is as good as none: the marks start afresh.
    const QJsonObject state = QJsonDocument::fromJson(file.read(16 << 20)).object();
    if (!state.value(QLatin1String("settled")).isDouble())
        return;
    m_settled = qint64(state.value(QLatin1String("settled")).toDouble());
    const QJsonObject seen = state.value(QLatin1String("seen")).toObject();
    for (auto it = seen.begin(); it != seen.end(); ++it)
        m_seen.insert(it.key(), qint64(it.value().toDouble()));
}

void SeenChanges::save() const
{
    QDir().mkpath(stateFolder());
    QJsonObject seen;
    for (auto it = m_seen.begin(); it != m_seen.end(); ++it)
        seen.insert(it.key(), double(it.value()));
    const QJsonObject state{{QStringLiteral("database"), m_description},
                            {QStringLiteral("user"), m_user},
                            {QStringLiteral("settled"), double(m_settled)},
                            {QStringLiteral("seen"), seen}};
    // Written whole or not at all: a crash leaves the last state.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(state).toJson(QJsonDocument::Compact)) < 0 || !file.commit())
        qWarning("Zettlix cannot remember the changes seen in %s",
                 qPrintable(QDir::toNativeSeparators(m_fileName)));
}

void SeenChanges::begin(Session& session)
{
    if (m_settled >= 0)
        return;
    m_settled = ChangeJournal::lastId(session);
    save();
}

void SeenChanges::refresh(Session& session)
{
    m_marks.clear();
    if (m_settled < 0) {
        // Nothing is marked on first use.
        begin(session);
        return;
    }
    const std::vector<JournalEntry> entries = ChangeJournal::since(session, m_settled);
    if (entries.empty())
        return;
    QHash<QString, const JournalEntry*> latest;
    for (const JournalEntry& entry : entries)
        latest.insert(entry.noteKey, &entry);
    qint64 firstMark = std::numeric_limits<qint64>::max();
    for (const JournalEntry* entry : std::as_const(latest)) {
        if (entry->who == m_user || m_seen.value(entry->noteKey, -1) >= entry->id)
            continue;
        m_marks.insert(entry->noteKey, *entry);
        firstMark = std::min(firstMark, entry->id);
    }
    // Settle what is old enough, up to the first mark.
    const QDateTime lateCutoff = entries.back().at.addSecs(-LateCommitSeconds);
    qint64 settled = m_settled;
    for (const JournalEntry& entry : entries) {
        if (entry.id >= firstMark || entry.at > lateCutoff)
            break;
        settled = entry.id;
    }
    if (settled == m_settled)
        return;
    m_settled = settled;
    m_seen.removeIf([settled](const auto& seen) { return seen.value() <= settled; });
    save();
}

const JournalEntry* SeenChanges::markOf(const QString& noteKey) const
{
    const auto found = m_marks.constFind(noteKey);
    return found == m_marks.constEnd() ? nullptr : &found.value();
}

void SeenChanges::clear(const QString& noteKey)
{
    const auto found = m_marks.constFind(noteKey);
    if (found == m_marks.constEnd())
        return;
    m_seen.insert(noteKey, found->id);
    m_marks.erase(found);
    save();
}

} // namespace zettlix
