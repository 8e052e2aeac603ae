#include "SeenChanges.h"

#include "DatabaseLocation.h"
#include "StateFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace zettlix {

namespace {

// An entry can commit after one with a higher number that was made after it, but not
// much later: entries this much younger than the newest are read again next time.
constexpr qint64 LateCommitSeconds = 60;
// How long the database keeps its journal.
constexpr int JournalDays = 30;
// Far more than a month of marks; a larger file is no state of ours.
constexpr qint64 LargestStateFile = 64 << 20;

} // namespace

SeenChanges::SeenChanges(const DatabaseLocation& location, QString user)
    : m_description(location.describe()), m_user(std::move(user))
{
    m_fileName = location.stateFileName(QStringLiteral("seen"), m_user);
    load();
}

QString SeenChanges::filePath() const
{
    return StateFolder::filePath(m_fileName);
}

void SeenChanges::load()
{
    const PlainFile file = StateFolder::read(m_fileName, LargestStateFile);
    if (file.status != PlainFile::Status::Read)
        return;
    // A broken file is as good as none: the marks start afresh.
    const QJsonObject state = QJsonDocument::fromJson(file.content).object();
    if (!state.value(QLatin1String("settled")).isDouble())
        return;
    m_settled = qint64(state.value(QLatin1String("settled")).toDouble());
    const QJsonObject seen = state.value(QLatin1String("seen")).toObject();
    for (auto it = seen.begin(); it != seen.end(); ++it)
        m_seen.insert(it.key(), qint64(it.value().toDouble()));
    const QJsonObject marks = state.value(QLatin1String("marks")).toObject();
    for (auto it = marks.begin(); it != marks.end(); ++it) {
        const QJsonArray mark = it.value().toArray();
        JournalEntry entry;
        entry.id = qint64(mark.at(0).toDouble());
        entry.kind = JournalEntry::Kind(std::clamp(mark.at(1).toInt(), 0, 3));
        entry.who = mark.at(2).toString();
        entry.at = QDateTime::fromSecsSinceEpoch(qint64(mark.at(3).toDouble()), Qt::UTC);
        entry.noteKey = it.key();
        m_marks.insert(it.key(), entry);
    }
}

void SeenChanges::save() const
{
    QJsonObject seen;
    for (auto it = m_seen.begin(); it != m_seen.end(); ++it)
        seen.insert(it.key(), double(it.value()));
    QJsonObject marks;
    for (const JournalEntry& mark : m_marks)
        marks.insert(mark.noteKey, QJsonArray{double(mark.id), int(mark.kind), mark.who,
                                              double(mark.at.toSecsSinceEpoch())});
    const QJsonObject state{{QStringLiteral("database"), m_description},
                            {QStringLiteral("user"), m_user},
                            {QStringLiteral("settled"), double(m_settled)},
                            {QStringLiteral("seen"), seen},
                            {QStringLiteral("marks"), marks}};
    // Written whole or not at all: a crash leaves the last state.
    const QString error =
        StateFolder::write(m_fileName, QJsonDocument(state).toJson(QJsonDocument::Compact));
    if (!error.isEmpty())
        qWarning("Zettlix cannot remember the changes seen in %s: %s",
                 qPrintable(StateFolder::filePath(m_fileName)), qPrintable(error));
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
    if (m_settled < 0) {
        // Nothing is marked on first use.
        begin(session);
        return;
    }
    const std::vector<JournalEntry> entries = ChangeJournal::since(session, m_settled);
    QHash<QString, qint64> before;
    for (const JournalEntry& mark : std::as_const(m_marks))
        before.insert(mark.noteKey, mark.id);
    // The marks of entries read again are worked out again.
    const qint64 settledBefore = m_settled;
    m_marks.removeIf([settledBefore](const auto& mark) { return mark.value().id > settledBefore; });
    QHash<QString, const JournalEntry*> latest;
    for (const JournalEntry& entry : entries)
        latest.insert(entry.noteKey, &entry);
    for (const JournalEntry* entry : std::as_const(latest)) {
        // A later change of the user's own, or a look at the note, ends an older mark.
        if (entry->who == m_user || m_seen.value(entry->noteKey, -1) >= entry->id)
            m_marks.remove(entry->noteKey);
        else
            m_marks.insert(entry->noteKey, *entry);
    }
    // Marks go with the journal's entries, after a month.
    const QDateTime expired = QDateTime::currentDateTimeUtc().addDays(-JournalDays);
    m_marks.removeIf([&expired](const auto& mark) { return mark.value().at < expired; });
    // Entries old enough are settled: their marks are kept here, not read again.
    if (!entries.empty()) {
        const QDateTime lateCutoff = entries.back().at.addSecs(-LateCommitSeconds);
        for (const JournalEntry& entry : entries) {
            if (entry.at > lateCutoff)
                break;
            m_settled = entry.id;
        }
        const qint64 settled = m_settled;
        m_seen.removeIf([settled](const auto& seen) { return seen.value() <= settled; });
    }
    QHash<QString, qint64> after;
    for (const JournalEntry& mark : std::as_const(m_marks))
        after.insert(mark.noteKey, mark.id);
    if (m_settled != settledBefore || after != before)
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
    // A change not settled yet is read again: it must not mark the note again.
    if (found->id > m_settled)
        m_seen.insert(noteKey, found->id);
    m_marks.erase(found);
    save();
}

} // namespace zettlix
