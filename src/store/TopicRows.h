#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <limits>
#include <vector>

namespace zettlix {

// The notes of the topic list, held compactly: a list of 300,000 costs a few bytes a
// note, not an object and three strings each. Subjects live in one pool of text, senders
// once each. The rows of each group keep the order the database gives them.
class TopicRows
{
public:
    enum Group
    {
        Offentlich = 0,
        Privat = 1,
    };
    static constexpr int GroupCount = 2;
    // The time of a note whose stored time stamp does not read as one.
    static constexpr qint64 NoTime = std::numeric_limits<qint64>::min();

    struct Row
    {
        qint64 zeitmarke = NoTime; // wall clock seconds, see secondsOf
        quint32 absender = 0;      // into the senders
        quint32 betrefAt = 0;      // into the pool of subjects
        quint32 betrefSize = 0;
        bool marked = false;
    };

    int count(Group group) const { return int(m_rows[group].size()); }
    int total() const { return count(Offentlich) + count(Privat); }
    const Row& at(Group group, int index) const { return m_rows[group][std::size_t(index)]; }

    // Views into the pool are valid until the next change of the rows.
    QStringView betref(const Row& row) const
    {
        return QStringView(m_pool).mid(row.betrefAt, row.betrefSize);
    }
    const QString& absender(const Row& row) const { return m_senders[row.absender]; }
    const QString& senderAt(quint32 index) const { return m_senders[index]; }
    QDateTime zeitmarke(const Row& row) const { return dateTimeOf(row.zeitmarke); }

    void clear();
    void append(Group group, qint64 zeitmarke, const QString& absender, QStringView betref);
    void insert(Group group, int index, qint64 zeitmarke, const QString& absender,
                QStringView betref);
    void remove(Group group, int index);
    void rename(Group group, int index, QStringView betref);
    void setMarked(Group group, int index, bool marked) { row(group, index).marked = marked; }

    // A stored time stamp as wall clock seconds, and back; a time stamp's fraction of a
    // second is dropped, as everywhere the program reads one. Like the store's, the time
    // made carries the UTC spec only so that no zone is looked up.
    static qint64 secondsOf(const QVariant& stored);
    static qint64 secondsOf(const QDateTime& wallClock);
    static QDateTime dateTimeOf(qint64 seconds);

private:
    Row& row(Group group, int index) { return m_rows[group][std::size_t(index)]; }
    Row made(qint64 zeitmarke, const QString& absender, QStringView betref);
    quint32 senderIndex(const QString& absender);

    std::array<std::vector<Row>, GroupCount> m_rows;
    QString m_pool;
    QStringList m_senders;
    QHash<QString, quint32> m_senderIndex;
};

} // namespace zettlix
