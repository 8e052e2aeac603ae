#include "SeenChanges.h"

#include "DatabaseLocation.h"
#include "Engine.h"
#include "NoteKey.h"
#include "Session.h"
#include "StateFolder.h"
#include "TopicRows.h"

#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zettlix {

namespace {

// How long the database keeps its journal.
constexpr int JournalDays = 30;
// Far more than the marks of a million notes; a larger file is no state of ours.
constexpr qint64 LargestStateFile = 64 << 20;
constexpr qint64 LargestOldStateFile = 8 << 20;
constexpr char Magic[8] = {'Z', 'X', 'S', 'E', 'E', 'N', '3', '\n'};
// The state of the Zettlix before, whose marks did not know their first unseen change.
constexpr char MagicWithoutFirst[8] = {'Z', 'X', 'S', 'E', 'E', 'N', '2', '\n'};
struct MarkWithoutFirst
{
    quint64 note;
    qint64 zeitmarke;
    quint32 id;
    quint32 change;
};
static_assert(sizeof(MarkWithoutFirst) == 24);

// Journal numbers far beyond any database's, and yet room for a mark's number above them.
constexpr qint64 LargestId = qint64(1) << 53;

// A number of the older JSON file as a journal number or a time: none where it is not one.
std::optional<qint64> integerOf(const QJsonValue& value)
{
    const double number = value.toDouble(-1);
    if (!value.isDouble() || !(number >= 0 && number <= double(LargestId)))
        return std::nullopt;
    return qint64(number);
}

QDateTime toMinute(const QDateTime& at)
{
    return at.isValid() ? QDateTime::fromSecsSinceEpoch(at.toSecsSinceEpoch() / 60 * 60, Qt::UTC)
                        : at;
}

// The number of every entry up to which the journal is complete.
qint64 settledId(Session& session)
{
    QSqlQuery query = session.prepare(session.engine().settledJournalSql());
    session.exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace

SeenChanges::SeenChanges(const DatabaseLocation& location, QString user)
    : m_fileName(location.stateFileName(QStringLiteral("seen"), user, QStringLiteral("state"))),
      m_description(location.describe()), m_user(std::move(user))
{
    // The settled point alone: a program that only starts watching needs no more.
    load();
}

SeenChanges::~SeenChanges()
{
    save();
}

QString SeenChanges::filePath() const
{
    return StateFolder::filePath(m_fileName);
}

void SeenChanges::load()
{
    if (!loadFile())
        loadOldFile();
}

void SeenChanges::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (!loadFile())
        loadOldFile();
}

// The state as this program writes it: a header, the changes, then the marks as they lie
// in memory. Before ensureLoaded, only the header is read.
bool SeenChanges::loadFile()
{
    const QByteArray path = QFile::encodeName(filePath());
    // Without waiting on a pipe in its place, and only a plain file of a sane size.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    const auto closeFile = qScopeGuard([fd, &file] {
        file.close();
        ::close(fd);
    });
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !file.open(fd, QIODevice::ReadOnly))
        return false;
    if (!S_ISREG(info.st_mode) || info.st_size > LargestStateFile) {
        StateFolder::setAside(m_fileName, S_ISREG(info.st_mode) ? QStringLiteral("is too large")
                                                                : QStringLiteral("is no file"));
        return false;
    }
    char magic[sizeof Magic];
    if (file.read(magic, sizeof magic) != sizeof magic)
        return false;
    const bool withoutFirst = std::equal(magic, magic + 8, MagicWithoutFirst);
    if (!withoutFirst && !std::equal(magic, magic + 8, Magic))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    qint64 settled = -1;
    qint64 idBase = 0;
    QByteArray description;
    QByteArray user;
    in >> settled >> idBase >> description >> user;
    // As this program writes it: the marks' numbers count from a base no later than what
    // is settled. Another header would tell other entries, or overflow.
    if (in.status() != QDataStream::Ok || idBase < 0 || idBase > settled || settled > LargestId)
        return false;
    m_settled = settled;
    m_idBase = idBase;
    if (!m_loaded)
        return true;
    // A broken rest is as good as none: the marks start afresh.
    const auto broken = [this] {
        m_seen.clear();
        m_changes.clear();
        m_marks.clear();
        reindex();
        return true;
    };
    quint32 seen = 0;
    in >> seen;
    for (quint32 i = 0; i < seen && in.status() == QDataStream::Ok; ++i) {
        quint64 note = 0;
        qint64 id = 0;
        in >> note >> id;
        m_seen.insert(note, id);
    }
    quint32 changes = 0;
    in >> changes;
    // Each change takes at least 16 bytes of the file: a count beyond them is damage, and
    // room for it would be taken for nothing.
    if (in.status() != QDataStream::Ok || qint64(changes) > (file.size() - file.pos()) / 16)
        return broken();
    m_changes.reserve(changes);
    for (quint32 i = 0; i < changes && in.status() == QDataStream::Ok; ++i) {
        qint32 kind = 0;
        Change change;
        QByteArray who;
        qint64 minute = 0;
        in >> kind >> who >> minute;
        change.who = QString::fromUtf8(who);
        change.kind = JournalEntry::Kind(std::clamp(kind, 0, 3));
        change.at = QDateTime::fromSecsSinceEpoch(minute, Qt::UTC);
        m_changes.push_back(std::move(change));
    }
    quint32 marks = 0;
    in >> marks;
    const qint64 markSize = withoutFirst ? qint64(sizeof(MarkWithoutFirst)) : qint64(sizeof(Mark));
    if (in.status() != QDataStream::Ok || qint64(marks) * markSize != file.size() - file.pos())
        return broken();
    if (withoutFirst) {
        // Each mark's change was its first then, as far as anybody can tell now.
        std::vector<MarkWithoutFirst> older(marks);
        if (file.read(reinterpret_cast<char*>(older.data()), qint64(marks) * markSize) !=
            qint64(marks) * markSize)
            return broken();
        m_marks.reserve(marks);
        for (const MarkWithoutFirst& mark : older)
            m_marks.push_back({mark.note, mark.zeitmarke, mark.id, mark.change, mark.id});
    } else {
        m_marks.resize(marks);
        if (file.read(reinterpret_cast<char*>(m_marks.data()), qint64(marks) * markSize) !=
            qint64(marks) * markSize)
            return broken();
    }
    for (const Mark& mark : m_marks)
        if (mark.change != Cleared && (mark.change >= m_changes.size() || mark.first > mark.id))
            return broken();
    reindex();
    return true;
}

// The state as an older Zettlix wrote it, a JSON file of marks by their keys' texts.
bool SeenChanges::loadOldFile()
{
    const QString oldName =
        QString(m_fileName).replace(QLatin1String(".state"), QLatin1String(".json"));
    // Its marks cost far more than ours: one too large to read at ease starts afresh.
    const PlainFile file = StateFolder::read(oldName, LargestOldStateFile);
    if (file.status == PlainFile::Status::NotAFile || file.status == PlainFile::Status::TooLarge)
        StateFolder::setAside(oldName, file.status == PlainFile::Status::TooLarge
                                           ? QStringLiteral("is too large")
                                           : QStringLiteral("is no file"));
    if (file.status != PlainFile::Status::Read)
        return false;
    const QJsonObject state = QJsonDocument::fromJson(file.content).object();
    const std::optional<qint64> settled = integerOf(state.value(QLatin1String("settled")));
    if (!settled)
        return false;
    m_settled = *settled;
    m_idBase = m_settled;
    if (!m_loaded)
        return true;
    const auto noteOf = [](const QString& key) {
        const QStringList parts = key.split(u'\x1f');
        return NoteKey::of(TopicRows::secondsOf(QVariant(parts.value(0))), parts.value(1),
                           parts.value(2));
    };
    const QJsonObject seen = state.value(QLatin1String("seen")).toObject();
    for (auto it = seen.begin(); it != seen.end(); ++it)
        if (const auto id = integerOf(it.value()))
            m_seen.insert(noteOf(it.key()), *id);
    // A mark without a journal number and a time is none.
    const QJsonObject marks = state.value(QLatin1String("marks")).toObject();
    for (auto it = marks.begin(); it != marks.end(); ++it) {
        const QJsonArray mark = it.value().toArray();
        if (const auto id = integerOf(mark.at(0)); id && integerOf(mark.at(3)))
            m_idBase = std::min(m_idBase, *id);
    }
    for (auto it = marks.begin(); it != marks.end(); ++it) {
        const QJsonArray mark = it.value().toArray();
        const auto id = integerOf(mark.at(0));
        const auto seconds = integerOf(mark.at(3));
        if (!id || !seconds)
            continue;
        const auto kind = JournalEntry::Kind(std::clamp(mark.at(1).toInt(), 0, 3));
        const QDateTime at = QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
        put(noteOf(it.key()), TopicRows::secondsOf(QVariant(it.key().section(u'\x1f', 0, 0))), *id,
            changeOf(kind, mark.at(2).toString(), at));
    }
    StateFolder::remove(oldName);
    m_dirty = true;
    return true;
}

void SeenChanges::save()
{
    if (!m_dirty)
        return;
    compact();
    QByteArray content(Magic, sizeof Magic);
    {
        QDataStream out(&content, QIODevice::Append);
        out.setVersion(QDataStream::Qt_6_4);
        // Which database and user, for a person who looks into the folder.
        out << m_settled << m_idBase << m_description.toUtf8() << m_user.toUtf8()
            << quint32(m_seen.size());
        for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it)
            out << it.key() << it.value();
        out << quint32(m_changes.size());
        for (const Change& change : m_changes)
            out << qint32(change.kind) << change.who.toUtf8() << change.at.toSecsSinceEpoch();
        out << quint32(m_marks.size());
    }
    // Written whole or not at all: a crash leaves the last state.
    const QString error = StateFolder::write(
        m_fileName,
        {QByteArrayView(content), QByteArrayView(reinterpret_cast<const char*>(m_marks.data()),
                                                 qsizetype(m_marks.size() * sizeof(Mark)))});
    if (!error.isEmpty())
        qWarning("Zettlix cannot remember the changes seen in %s: %s", qPrintable(filePath()),
                 qPrintable(error));
    m_dirty = false;
}

void SeenChanges::begin(Session& session)
{
    if (m_settled >= 0)
        return;
    m_settled = ChangeJournal::lastId(session);
    m_idBase = m_settled;
    m_loaded = true;
    m_dirty = true;
    save();
}

void SeenChanges::refresh(Session& session)
{
    ensureLoaded();
    if (m_settled < 0) {
        // Nothing is marked on first use.
        begin(session);
        return;
    }
    Session::ReadSnapshot snapshot(session);
    const qint64 settledNow = settledId(session);
    const qint64 settledBefore = m_settled;
    // The marks of entries read again are worked out again; one whose first unseen change
    // is settled keeps it, and the entries read again only bring it up to date.
    for (Mark& mark : m_marks)
        if (mark.change != Cleared && m_idBase + mark.first > settledBefore) {
            mark.change = Cleared;
            --m_count;
            m_dirty = true;
        }
    qint64 lastRead = settledBefore;
    // A first burst of changes gets room for all its entries at once: grown step by step,
    // the marks would take up to twice their room. Later ones mostly change marks there
    // are, in place.
    if (m_marks.empty()) {
        QSqlQuery count =
            session.prepare(QStringLiteral("SELECT count(*) FROM zettlix_journal WHERE id > ?"));
        count.addBindValue(settledBefore);
        session.exec(count);
        if (count.next())
            m_marks.reserve(std::size_t(count.value(0).toLongLong()));
    }
    QHash<QString, quint64> senders;
    ChangeJournal::read(session, settledBefore, [&](const JournalRow& entry) {
        lastRead = entry.id;
        auto sender = senders.constFind(entry.absender);
        if (sender == senders.cend())
            sender = senders.insert(entry.absender, NoteKey::part(entry.absender));
        const qint64 zeitmarke = TopicRows::secondsOf(entry.zeitmarke);
        const quint64 note = NoteKey::of(zeitmarke, *sender, entry.betref);
        // A later change of the user's own, or a look at the note, ends an older mark.
        if (entry.who == m_user || m_seen.value(note, -1) >= entry.id)
            remove(note);
        else
            put(note, zeitmarke, entry.id, changeOf(entry.kind, entry.who, entry.at));
    });
    // Entries up to the settled point are read for good; their marks are kept here.
    m_settled = std::max(settledBefore, std::min(lastRead, settledNow));
    if (m_settled != settledBefore) {
        const qint64 settled = m_settled;
        m_seen.removeIf([settled](const auto& seen) { return seen.value() <= settled; });
        m_dirty = true;
    }
    // Marks go with the journal's entries, after a month.
    const QDateTime expired = QDateTime::currentDateTimeUtc().addDays(-JournalDays);
    for (Mark& mark : m_marks)
        if (mark.change != Cleared && m_changes[mark.change].at < expired) {
            mark.change = Cleared;
            --m_count;
            m_dirty = true;
        }
    if (lastRead != settledBefore)
        m_dirty = true;
}

bool SeenChanges::mayBeMarked(qint64 zeitmarke) const
{
    const std::size_t bit = filterBit(zeitmarke);
    return m_count > 0 && (m_filter[bit / 64] >> (bit % 64) & 1) != 0;
}

const SeenChanges::Change* SeenChanges::markOf(quint64 note) const
{
    const Mark* mark = find(note);
    return mark ? &m_changes[mark->change] : nullptr;
}

qint64 SeenChanges::firstUnseenOf(quint64 note) const
{
    const Mark* mark = find(note);
    return mark ? m_idBase + mark->first : 0;
}

void SeenChanges::clear(quint64 note)
{
    const Mark* found = find(note);
    if (!found)
        return;
    auto& mark = const_cast<Mark&>(*found);
    // A change not settled yet is read again: it must not mark the note again.
    if (m_idBase + mark.id > m_settled)
        m_seen.insert(note, m_idBase + mark.id);
    mark.change = Cleared;
    --m_count;
    m_dirty = true;
}

quint32 SeenChanges::changeOf(JournalEntry::Kind kind, const QString& who, const QDateTime& at)
{
    // Changes come in bursts: the newest few are the ones asked for again.
    const QDateTime minute = toMinute(at);
    const std::size_t first = m_changes.size() > 8 ? m_changes.size() - 8 : 0;
    for (std::size_t i = m_changes.size(); i-- > first;)
        if (m_changes[i].kind == kind && m_changes[i].at == minute && m_changes[i].who == who)
            return quint32(i);
    m_changes.push_back({kind, who, minute});
    return quint32(m_changes.size() - 1);
}

std::size_t SeenChanges::filterBit(qint64 zeitmarke)
{
    return std::size_t((quint64(zeitmarke) * 0x9E3779B97F4A7C15ULL) >> 48);
}

const SeenChanges::Mark* SeenChanges::find(quint64 note) const
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = std::size_t(note) & mask; m_slots[slot] != 0;
         slot = (slot + 1) & mask) {
        const Mark& mark = m_marks[m_slots[slot] - 1];
        if (mark.note == note)
            return mark.change == Cleared ? nullptr : &mark;
    }
    return nullptr;
}

void SeenChanges::put(quint64 note, qint64 zeitmarke, qint64 id, quint32 change)
{
    if (const Mark* found = find(note)) {
        auto& mark = const_cast<Mark&>(*found);
        mark.id = quint32(id - m_idBase);
        mark.change = change;
        // An older file lists its marks in any order.
        mark.first = std::min(mark.first, mark.id);
        return;
    }
    // A cleared mark of the note keeps its slot: it is used again.
    if (!m_slots.empty()) {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = std::size_t(note) & mask; m_slots[slot] != 0;
             slot = (slot + 1) & mask) {
            Mark& mark = m_marks[m_slots[slot] - 1];
            if (mark.note == note) {
                mark = {note, zeitmarke, quint32(id - m_idBase), change, quint32(id - m_idBase)};
                ++m_count;
                const std::size_t bit = filterBit(zeitmarke);
                m_filter[bit / 64] |= quint64(1) << (bit % 64);
                return;
            }
        }
    }
    m_marks.push_back({note, zeitmarke, quint32(id - m_idBase), change, quint32(id - m_idBase)});
    ++m_count;
    if (3 * m_marks.size() > 2 * m_slots.size()) {
        reindex();
        return;
    }
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = std::size_t(note) & mask;
    while (m_slots[slot] != 0)
        slot = (slot + 1) & mask;
    m_slots[slot] = quint32(m_marks.size());
    const std::size_t bit = filterBit(zeitmarke);
    m_filter[bit / 64] |= quint64(1) << (bit % 64);
}

void SeenChanges::remove(quint64 note)
{
    if (const Mark* found = find(note)) {
        const_cast<Mark&>(*found).change = Cleared;
        --m_count;
    }
}

void SeenChanges::compact()
{
    // Only the changes a mark refers to stay, renumbered.
    std::vector<quint32> renumbered(m_changes.size(), Cleared);
    std::vector<Change> changes;
    std::erase_if(m_marks, [](const Mark& mark) { return mark.change == Cleared; });
    if (m_marks.capacity() > m_marks.size() + m_marks.size() / 4 + 64)
        m_marks.shrink_to_fit();
    for (Mark& mark : m_marks) {
        if (renumbered[mark.change] == Cleared) {
            renumbered[mark.change] = quint32(changes.size());
            changes.push_back(m_changes[mark.change]);
        }
        mark.change = renumbered[mark.change];
    }
    m_changes = std::move(changes);
    reindex();
}

void SeenChanges::reindex()
{
    // At most two slots in three taken: probes stay short.
    m_slots.assign(
        std::bit_ceil(std::max<std::size_t>(16, m_marks.size() + m_marks.size() / 2 + 1)), 0);
    m_filter.fill(0);
    m_count = 0;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = 0; i < m_marks.size(); ++i) {
        const Mark& mark = m_marks[i];
        std::size_t slot = std::size_t(mark.note) & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = quint32(i + 1);
        if (mark.change == Cleared)
            continue;
        ++m_count;
        const std::size_t bit = filterBit(mark.zeitmarke);
        m_filter[bit / 64] |= quint64(1) << (bit % 64);
    }
}

} // namespace zettlix
