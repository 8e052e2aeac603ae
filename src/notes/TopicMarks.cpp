#include "TopicMarks.h"

#include "ChangeJournal.h"
#include "DatabaseLocation.h"
#include "SeenChanges.h"
#include "Session.h"
#include "TTopikListe.h"
#include "TopicRows.h"

#include <QPainter>

namespace zettlix {

namespace {

const QColor MarkColor(0xe6, 0x5c, 0x00);

// The mark: an orange dot with a white rim, where it stands out on any picture.
QIcon withMark(QPixmap picture, const QRectF& where)
{
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(MarkColor);
    painter.drawEllipse(where);
    painter.end();
    return QIcon(picture);
}

} // namespace

QIcon TopicMarks::markedNoteImage()
{
    static const QIcon image = withMark(
        TTopikListe::TopicsImage(TTopikListe::NotePicture).pixmap(16, 16), QRectF(9.5, 0.5, 6, 6));
    return image;
}

TopicMarks::TopicMarks() = default;
TopicMarks::~TopicMarks() = default;

void TopicMarks::refresh(Session& session, const QString& user)
{
    const QString database = session.location().describe() + u'\n' + user;
    if (!m_seen || m_database != database) {
        m_seen = std::make_unique<SeenChanges>(session.location(), user);
        m_database = database;
    }
    m_seen->refresh(session);
    m_times.clear();
    m_hints.clear();
    for (const JournalEntry& mark : m_seen->marks())
        if (mark.kind != JournalEntry::Kind::Deleted)
            m_times.insert(TopicRows::secondsOf(QVariant(mark.noteKey.section(u'\x1f', 0, 0))));
}

void TopicMarks::announce()
{
    if (onRefreshed)
        onRefreshed();
    if (onCountChanged)
        onCountChanged(m_count);
}

const JournalEntry* TopicMarks::deletionOf(const QString& noteKey) const
{
    const JournalEntry* mark = m_seen ? m_seen->markOf(noteKey) : nullptr;
    return mark && mark->kind == JournalEntry::Kind::Deleted ? mark : nullptr;
}

void TopicMarks::clearDeletion(const QString& noteKey)
{
    if (deletionOf(noteKey))
        m_seen->clear(noteKey);
}

QIcon TopicMarks::markImage()
{
    static const QIcon image = [] {
        QPixmap picture(8, 8);
        picture.fill(Qt::transparent);
        return withMark(picture, QRectF(0.5, 0.5, 7, 7));
    }();
    return image;
}

const JournalEntry* TopicMarks::markOf(const QString& noteKey) const
{
    const JournalEntry* mark = m_seen ? m_seen->markOf(noteKey) : nullptr;
    // A deleted note's mark belongs to the bin.
    return mark && mark->kind != JournalEntry::Kind::Deleted ? mark : nullptr;
}

void TopicMarks::clear(const QString& noteKey)
{
    if (!markOf(noteKey))
        return;
    m_seen->clear(noteKey);
    setCount(m_count - 1);
}

QString TopicMarks::hintOf(const JournalEntry& entry)
{
    QString what;
    switch (entry.kind) {
    case JournalEntry::Kind::New:
        what = tr("neu");
        break;
    case JournalEntry::Kind::Changed:
        what = tr("geändert");
        break;
    case JournalEntry::Kind::Deleted:
        what = tr("gelöscht");
        break;
    case JournalEntry::Kind::Restored:
        what = tr("wiederhergestellt");
        break;
    }
    return tr("%1 von %2 am %3")
        .arg(what, entry.who.isEmpty() ? tr("unbekannt") : entry.who,
             entry.at.toLocalTime().toString(QStringLiteral("dd.MM.yy hh:mm")));
}

QString TopicMarks::cachedHintOf(const JournalEntry& entry)
{
    const QString key = QString::number(int(entry.kind)) + u'\x1f' + entry.who + u'\x1f' +
                        QString::number(entry.at.toSecsSinceEpoch() / 60);
    auto found = m_hints.find(key);
    if (found == m_hints.end())
        found = m_hints.insert(key, hintOf(entry));
    return *found;
}

void TopicMarks::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    if (onCountChanged)
        onCountChanged(m_count);
}

} // namespace zettlix
