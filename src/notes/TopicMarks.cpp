/*
 * Keeps the marks for changes a user has not looked at, on top of a SeenChanges record that is
 * either shared or its own. refresh chooses and reads that record and has to run first: until then
 * m_seen is null and no note has a mark. A mark goes to the tree through markOf or to the bin
 * through deletionOf, by its kind. A look clears it, keeps its hint and first journal number for
 * one note, and starts a timer that saves the record.
 */
#include "TopicMarks.h"

#include "DatabaseLocation.h"
#include "DateTimeText.h"
#include "Session.h"
#include "TTopikListe.h"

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
    // The pen adds half a pixel on each side, so the dot covers 9 to 16 across and 0 to 7 down: it
    // ends flush with the top right corner.
    static const QIcon image = withMark(
        TTopikListe::TopicsImage(TTopikListe::NotePicture).pixmap(16, 16), QRectF(9.5, 0.5, 6, 6));
    return image;
}

TopicMarks::TopicMarks()
{
    m_save.setSingleShot(true);
    m_save.setInterval(2000);
    QObject::connect(&m_save, &QTimer::timeout, [this] {
        if (m_seen)
            m_seen->save();
    });
}

TopicMarks::~TopicMarks()
{
    // A look may still be waiting for the timer, so the record is written here. A shared record
    // has to outlive this object.
    if (m_seen)
        m_seen->save();
}

void TopicMarks::refresh(Session& session, const QString& user)
{
    if (m_shared) {
        m_seen = m_shared;
    } else {
        const QString database = session.location().describe() + u'\n' + user;
        if (!m_own || m_database != database) {
            m_own = std::make_unique<SeenChanges>(session.location(), user);
            m_database = database;
        }
        m_seen = m_own.get();
    }
    m_seen->refresh(session);
    m_hints.clear();
    saveSoon();
}

void TopicMarks::announce()
{
    if (onRefreshed)
        onRefreshed();
    // Told even when the count is the same, unlike in setCount.
    if (onCountChanged)
        onCountChanged(m_count);
}

const SeenChanges::Change* TopicMarks::deletionOf(quint64 note) const
{
    const SeenChanges::Change* mark = m_seen ? m_seen->markOf(note) : nullptr;
    return mark && mark->kind == JournalEntry::Kind::Deleted ? mark : nullptr;
}

void TopicMarks::clearDeletion(quint64 note)
{
    const SeenChanges::Change* mark = deletionOf(note);
    if (!mark)
        return;
    // Must come before the clear, which takes away the mark and the journal number read here. The
    // count stays, as it covers only nodes of the tree.
    rememberLook(note, *mark);
    m_seen->clear(note);
    saveSoon();
}

void TopicMarks::rememberLook(quint64 note, const SeenChanges::Change& mark)
{
    m_lookedAt = note;
    m_lookedAtHint = cachedHintOf(mark);
    m_lookedAtFirstUnseen = m_seen->firstUnseenOf(note);
}

qint64 TopicMarks::firstUnseenOf(quint64 note) const
{
    // A mark still standing goes before the remembered look, so a note changed again after it
    // answers with the newer number.
    if (markOf(note))
        return m_seen->firstUnseenOf(note);
    return m_lookedAt == note ? m_lookedAtFirstUnseen : 0;
}

QString TopicMarks::lookedAtHint(quint64 note) const
{
    return m_lookedAt == note ? m_lookedAtHint : QString();
}

void TopicMarks::saveSoon()
{
    // A running timer is not started again: looks at 0 s and 1.5 s are both written at 2 s, and
    // steady looking cannot put off the write.
    if (!m_save.isActive())
        m_save.start();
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

const SeenChanges::Change* TopicMarks::markOf(quint64 note) const
{
    const SeenChanges::Change* mark = m_seen ? m_seen->markOf(note) : nullptr;
    // A deleted note's mark belongs to the bin.
    return mark && mark->kind != JournalEntry::Kind::Deleted ? mark : nullptr;
}

void TopicMarks::clear(quint64 note)
{
    const SeenChanges::Change* mark = markOf(note);
    if (!mark)
        return;
    rememberLook(note, *mark);
    m_seen->clear(note);
    saveSoon();
    // Reached only when a mark was there, so a second look at the same note does not count down
    // twice.
    setCount(m_count - 1);
}

QString TopicMarks::hintOf(const SeenChanges::Change& change)
{
    QString what;
    switch (change.kind) {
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
    // One arg call fills all three places in a single pass, so a "%1" within a user's name stays
    // as it is.
    return tr("%1 von %2 am %3")
        .arg(what, change.who.isEmpty() ? tr("unbekannt") : change.who,
             // As the bin writes times, but to the minute, which is all a mark keeps.
             dateTimeToMinuteText(change.at.toLocalTime()));
}

QString TopicMarks::cachedHintOf(const SeenChanges::Change& change)
{
    const QString key = QString::number(int(change.kind)) + u'\x1f' + change.who + u'\x1f' +
                        QString::number(change.at.toSecsSinceEpoch());
    auto found = m_hints.find(key);
    if (found == m_hints.end())
        found = m_hints.insert(key, hintOf(change));
    return *found;
}

void TopicMarks::setCount(int count)
{
    if (count == m_count)
        return;
    // Stored before the handler is told, so count() already gives it the new number.
    m_count = count;
    if (onCountChanged)
        onCountChanged(m_count);
}

} // namespace zettlix
