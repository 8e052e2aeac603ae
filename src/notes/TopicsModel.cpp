/*
 * Serves the topic tree to Qt's views from compact rows, without node objects: an index's internal
 * id names its parent, and its row leads through the filter to a place in m_rows. reset reads all
 * rows and apply only the changes; refresh then brings captions and marks up to date. The marks
 * live in TopicMarks, found by the key that keyOf computes, and a row carries just a flag copied
 * from there. Row keys are cached, so code that changes the rows has to empty that cache.
 */
#include "TopicsModel.h"

#include "DateTimeText.h"
#include "Exception.h"
#include "NoteKey.h"
#include "TTopikListe.h"
#include "TopicMarks.h"

#include <QFont>
#include <QScopeGuard>

#include <algorithm>

namespace zettlix {

TopicsModel::TopicsModel(TopicMarks& marks, QObject* parent)
    : QAbstractItemModel(parent), m_marks(marks)
{}

void TopicsModel::setCaptions(const QString& root, const QString& offentlich, const QString& privat)
{
    // Only the captions as made change here; the ones on screen take them over at the next reset
    // or refresh.
    m_madeRootCaption = root;
    m_madeGroupCaptions = {offentlich, privat};
}

int TopicsModel::groupPosition(TopicRows::Group group) const
{
    // The private group comes second only while the public one shows; alone it stands at 0. This
    // also answers for a group not shown yet, which showGroup needs before it inserts one.
    return group == TopicRows::Privat && m_shown[TopicRows::Offentlich] ? 1 : 0;
}

std::optional<TopicRows::Group> TopicsModel::groupAtPosition(int position) const
{
    for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat})
        if (m_shown[group] && groupPosition(group) == position)
            return group;
    return std::nullopt;
}

std::optional<TopicRows::Group> TopicsModel::groupAt(const QModelIndex& index) const
{
    // UnderRoot is 0, the id that other models' indexes often carry too, so the model has to be
    // compared as well.
    if (!index.isValid() || index.model() != this || index.internalId() != UnderRoot)
        return std::nullopt;
    return groupAtPosition(index.row());
}

QModelIndex TopicsModel::rootIndex() const
{
    return createIndex(0, 0, NoParent);
}

QModelIndex TopicsModel::groupIndex(TopicRows::Group group) const
{
    return m_shown[group] ? createIndex(groupPosition(group), 0, UnderRoot) : QModelIndex();
}

QModelIndex TopicsModel::noteIndex(Note note) const
{
    // The step from a place in the rows to a place in the view; noteAt goes the other way. A row
    // the filter hides has no index.
    const int shown = m_filter.shownOf(note.group, note.row);
    if (shown < 0)
        return {};
    return createIndex(shown, 0, note.group == TopicRows::Privat ? UnderPrivat : UnderOffentlich);
}

std::optional<TopicsModel::Note> TopicsModel::noteAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return std::nullopt;
    TopicRows::Group group = TopicRows::Offentlich;
    switch (index.internalId()) {
    case UnderOffentlich:
        break;
    case UnderPrivat:
        group = TopicRows::Privat;
        break;
    default:
        return std::nullopt;
    }
    const int row = m_filter.rowOf(group, index.row());
    if (row < 0)
        return std::nullopt;
    return Note{group, row};
}

QModelIndex TopicsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 ? rootIndex() : QModelIndex();
    // The root's own id is NoParent, so a parent with that id is the root and its children are the
    // groups. A note as parent falls through to groupAt, which finds no group, and so has no
    // children.
    if (parent.internalId() == NoParent)
        return groupAtPosition(row) ? createIndex(row, 0, UnderRoot) : QModelIndex();
    const std::optional<TopicRows::Group> group = groupAt(parent);
    if (!group || row >= m_filter.count(m_rows, *group))
        return {};
    return createIndex(row, 0, *group == TopicRows::Privat ? UnderPrivat : UnderOffentlich);
}

QModelIndex TopicsModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    // The id alone gives the parent. The group's position is worked out at each call, so notes
    // keep their ids when the private group moves from 0 to 1 because the public one appears.
    switch (index.internalId()) {
    case UnderRoot:
        return rootIndex();
    case UnderOffentlich:
        return groupIndex(TopicRows::Offentlich);
    case UnderPrivat:
        return groupIndex(TopicRows::Privat);
    default:
        return {};
    }
}

int TopicsModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    if (parent.internalId() == NoParent)
        return int(m_shown[TopicRows::Offentlich]) + int(m_shown[TopicRows::Privat]);
    const std::optional<TopicRows::Group> group = groupAt(parent);
    return group ? m_filter.count(m_rows, *group) : 0;
}

int TopicsModel::columnCount(const QModelIndex&) const
{
    return 1;
}

quint64 TopicsModel::keyOf(const TopicRows::Row& row) const
{
    // A sender's part of the key is worked out once: senders are few.
    if (m_senderParts.size() <= row.absender) {
        // The list grows up to the sender asked for: with 2 parts kept and sender 4 wanted, it is
        // resized to 5 and parts 2, 3 and 4 are computed.
        const std::size_t from = m_senderParts.size();
        m_senderParts.resize(row.absender + 1);
        for (std::size_t i = from; i <= row.absender; ++i)
            m_senderParts[i] = NoteKey::part(m_rows.senderAt(quint32(i)));
    }
    return NoteKey::of(row.zeitmarke, m_senderParts[row.absender], m_rows.betref(row));
}

const std::vector<quint64>& TopicsModel::rowKeys(TopicRows::Group group) const
{
    std::vector<quint64>& keys = m_rowKeys[group];
    // Only a differing count shows that the keys are stale. A change that leaves the count as it
    // was, such as a rename or one row out and one in, has to empty m_rowKeys itself.
    if (keys.size() != std::size_t(m_rows.count(group))) {
        keys.resize(std::size_t(m_rows.count(group)));
        for (int i = 0; i < m_rows.count(group); ++i)
            keys[std::size_t(i)] = keyOf(m_rows.at(group, i));
    }
    return keys;
}

QVariant TopicsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (const std::optional<Note> note = noteAt(index)) {
        // noteAt turns away only negative rows, so an index that points past the present rows is
        // stopped here.
        if (note->row >= m_rows.count(note->group))
            return {};
        const TopicRows::Row& row = m_rows.at(note->group, note->row);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (const auto typed = m_typedCaptions.constFind(captionKey(*note));
                typed != m_typedCaptions.cend())
                return *typed;
            return m_rows.betref(row).toString();
        case Qt::DecorationRole:
            return row.marked ? TopicMarks::markedNoteImage()
                              : TTopikListe::TopicsImage(TTopikListe::NotePicture);
        case Qt::FontRole:
            if (row.marked) {
                QFont font;
                font.setBold(true);
                return font;
            }
            return {};
        case Qt::ToolTipRole:
            if (row.marked)
                return hintOf(row);
            return {};
        case Qt::AccessibleDescriptionRole:
            if (row.marked)
                return hintOf(row);
            // The look has already taken the mark, so the description comes from what TopicMarks
            // remembers of it.
            return m_marks.lookedAtHint(keyOf(row));
        default:
            return {};
        }
    }
    const std::optional<TopicRows::Group> group = groupAt(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return group ? m_groupCaptions[*group] : m_rootCaption;
    case Qt::DecorationRole:
        return TTopikListe::TopicsImage(!group ? TTopikListe::RootPicture
                                        : *group == TopicRows::Privat
                                            ? TTopikListe::PrivatPicture
                                            : TTopikListe::OffentlichPicture);
    default:
        return {};
    }
}

QString TopicsModel::hintOf(const TopicRows::Row& row) const
{
    // The flag on the row is a copy and can be older than the marks; if the mark is gone by now,
    // the hint is empty.
    const SeenChanges::Change* mark = m_marks.markOf(keyOf(row));
    return mark ? m_marks.cachedHintOf(*mark) : QString();
}

QVariant TopicsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Notizen");
    return {};
}

bool TopicsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const QString text = value.toString();
    if (const std::optional<Note> note = noteAt(index)) {
        // The caption shows what was typed; the row keeps the subject as stored, by which
        // every command finds the note.
        m_typedCaptions.insert(captionKey(*note), text);
        m_renamedOnScreen = true;
    } else if (const std::optional<TopicRows::Group> group = groupAt(index))
        m_groupCaptions[*group] = text;
    else
        m_rootCaption = text;
    // Sent without a list of roles, which tells the view that all of them may have changed.
    Q_EMIT dataChanged(index, index);
    return true;
}

void TopicsModel::renameStored(const QModelIndex& index, const QString& subject)
{
    // Told to the view by the caption that follows: told now, the editor still open would
    // be given the old caption again.
    if (const std::optional<Note> note = noteAt(index)) {
        m_rows.rename(note->group, note->row, subject);
        // The subject is part of the key, and the row count stays the same, so rowKeys would not
        // notice the rename by itself.
        m_rowKeys = {};
        m_renamedOnScreen = true;
    }
}

quint64 TopicsModel::captionKey(const Note& note)
{
    // The group takes the upper 32 bits and the row the lower ones, so equal rows of two groups
    // stay apart: group value 1 with row 5 gives 4294967296 + 5.
    return quint64(note.group) << 32 | quint32(note.row);
}

Qt::ItemFlags TopicsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    // Without it the view keeps a persistent index of every note when it opens all.
    return noteAt(index) ? flags | Qt::ItemNeverHasChildren : flags;
}

TDataTopik TopicsModel::recordOf(const QModelIndex& index) const
{
    TDataTopik record;
    if (const std::optional<Note> note = noteAt(index)) {
        const TopicRows::Row& row = m_rows.at(note->group, note->row);
        // The subject as stored, not the caption typed over it, since commands look the note up by
        // this record.
        record.Betref = m_rows.betref(row).toString();
        record.Zeitmarke = dateTimeToText(m_rows.zeitmarke(row));
        record.Absender = m_rows.absender(row);
    } else if (const std::optional<TopicRows::Group> group = groupAt(index)) {
        record.Betref =
            (*group == TopicRows::Privat ? TDataTopik::PrivatKey : TDataTopik::OffentlichKey)
                .toString();
    } else {
        // Whatever is neither note nor group ends here, an invalid index included, so a caller
        // that needs a real node checks the index first.
        record.Betref = TDataTopik::RootKey.toString();
    }
    return record;
}

QModelIndex TopicsModel::find(const TDataTopik& note) const
{
    if (note.IsFixedNode())
        return {};
    qint64 seconds = TopicRows::NoTime;
    try {
        seconds = TopicRows::secondsOf(textToDateTime(note.Zeitmarke));
    } catch (const Exception&) {
        // A time stamp of an odd form: found by its text.
    }
    for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat})
        for (int i = 0; i < m_rows.count(group); ++i) {
            const TopicRows::Row& row = m_rows.at(group, i);
            // Seconds are compared first. A row's time is written out as text only when the wanted
            // time stamp gave no seconds, which spares that work for nearly every search.
            if (m_rows.betref(row) == note.Betref && m_rows.absender(row) == note.Absender &&
                (row.zeitmarke == seconds ||
                 (seconds == TopicRows::NoTime &&
                  dateTimeToText(m_rows.zeitmarke(row)) == note.Zeitmarke)))
                return noteIndex({group, i});
        }
    return {};
}

void TopicsModel::reset(const std::function<void(TopicRows&)>& fill)
{
    beginResetModel();
    m_renamedOnScreen = false;
    m_typedCaptions.clear();
    // Runs on every way out, so beginResetModel gets its counterpart even when fill throws; the
    // catch below has emptied the rows by then. The marks are set without telling the view, which
    // reads everything again after the reset anyway.
    const auto end = qScopeGuard([this] {
        showFiltered();
        m_rootCaption = m_madeRootCaption;
        m_groupCaptions = m_madeGroupCaptions;
        m_marks.setCount(markRows(false));
        endResetModel();
    });
    m_rows.clear();
    m_rowKeys = {};
    // The parts are indexed by the rows' sender numbers, which a new read may give out
    // differently.
    m_senderParts.clear();
    try {
        fill(m_rows);
    } catch (...) {
        // Half a list would hide notes without a word: the error is told, the tree empty.
        m_rows.clear();
        throw;
    }
}

void TopicsModel::showFiltered()
{
    // The return type is spelled out because the lambda would otherwise return a copy of the whole
    // key list.
    m_filter.apply(
        [this](TopicRows::Group group) -> const std::vector<quint64>& { return rowKeys(group); });
    // Comes after the filter was applied, since a group whose notes are all filtered out must not
    // show either.
    for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat})
        m_shown[group] = m_filter.count(m_rows, group) > 0;
}

void TopicsModel::setFilter(std::optional<TopicFilter::Keys> keys)
{
    // With no filter before and none now, a reset would only cost the view its selection and open
    // nodes. An empty set of keys is not the same as none and goes on.
    if (!keys && !m_filter.active())
        return;
    beginResetModel();
    m_filter.set(std::move(keys));
    showFiltered();
    endResetModel();
}

int TopicsModel::shownNotes() const
{
    return m_filter.count(m_rows, TopicRows::Offentlich) +
           m_filter.count(m_rows, TopicRows::Privat);
}

void TopicsModel::showGroup(TopicRows::Group group, bool shown, bool tell)
{
    if (m_shown[group] == shown)
        return;
    // The caller is within a reset here, where rows must not be announced one by one.
    if (!tell) {
        m_shown[group] = shown;
        return;
    }
    const int position = groupPosition(group);
    if (shown) {
        beginInsertRows(rootIndex(), position, position);
        // The flag changes between begin and end, so rowCount gives the old number before and the
        // new one after, as Qt's views expect. If the public group appears, the private one moves
        // from 0 to 1.
        m_shown[group] = true;
        endInsertRows();
    } else {
        beginRemoveRows(rootIndex(), position, position);
        m_shown[group] = false;
        endRemoveRows();
    }
}

void TopicsModel::removeChangedRows(TopicRows::Group group, const std::vector<qint64>& times,
                                    bool tell)
{
    const auto changed = [&](int row) {
        // The search needs the times in ascending order. A row goes by its time alone, so a note
        // that shares a second with a changed one is removed too and has to come back through the
        // inserted notes.
        return std::binary_search(times.begin(), times.end(), m_rows.at(group, row).zeitmarke);
    };
    // From the end, a run of rows at a time: the rows before keep their numbers.
    for (int last = m_rows.count(group) - 1; last >= 0; --last) {
        if (!changed(last))
            continue;
        // With rows 2, 3, 4 and 7 changed, the first run is 7 to 7 and the next 2 to 4, each
        // announced to the view as one removal.
        int first = last;
        while (first > 0 && changed(first - 1))
            --first;
        // Row numbers go to the view as they are, which holds only without a filter; apply passes
        // tell as true only then.
        if (tell)
            beginRemoveRows(groupIndex(group), first, last);
        for (int row = last; row >= first; --row)
            m_rows.remove(group, row);
        if (tell)
            endRemoveRows();
        last = first;
    }
}

bool TopicsModel::apply(const TopicSource::Changes& changes)
{
    if (!m_filter.active())
        return applyRows(changes, true);
    // Which of the rows the filter keeps is known only at the end: the view starts anew.
    beginResetModel();
    // The guard runs after applyRows has worked out its result, and also if that throws, so the
    // reset is closed either way.
    const auto end = qScopeGuard([this] {
        showFiltered();
        endResetModel();
    });
    return applyRows(changes, false);
}

bool TopicsModel::applyRows(const TopicSource::Changes& changes, bool tell)
{
    // Emptied up front, because as many notes may come in as go out, and rowKeys would then take
    // the old keys for current.
    m_rowKeys = {};
    bool exact = true;
    for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat}) {
        removeChangedRows(group, changes.times, tell);
        if (m_rows.count(group) == 0)
            showGroup(group, false, tell);
    }
    // In order: each comes where the database counts it, after all that comes before.
    for (const TopicSource::Inserted& note : changes.inserted) {
        // The group has to be there before its first note, as its index is the parent named in
        // beginInsertRows. A group just emptied above is taken away and comes back here.
        showGroup(note.group, true, tell);
        // A place outside the group is moved to its nearest end and the result counts as inexact:
        // index 9 in a group of 4 notes inserts at row 4 and makes apply return false.
        const int row = std::clamp(note.index, 0, m_rows.count(note.group));
        exact = exact && row == note.index;
        if (tell)
            beginInsertRows(groupIndex(note.group), row, row);
        m_rows.insert(note.group, row, note.zeitmarke, note.absender, note.betref);
        if (tell)
            endInsertRows();
    }
    // Without counts from the source, only the places of the inserted notes decide whether the
    // result is exact.
    if (changes.counts)
        for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat})
            exact = exact && m_rows.count(group) == (*changes.counts)[group];
    return exact;
}

int TopicsModel::markRows(bool tell)
{
    int count = 0;
    for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat}) {
        for (int index = 0; index < m_rows.count(group); ++index) {
            const TopicRows::Row& row = m_rows.at(group, index);
            // Most rows are passed by on their time alone.
            const bool marked =
                m_marks.mayBeMarked(row.zeitmarke) && m_marks.markOf(keyOf(row)) != nullptr;
            // Counts all marked rows, also those the filter hides, so the number does not change
            // with a search.
            count += int(marked);
            if (row.marked == marked)
                continue;
            m_rows.setMarked(group, index, marked);
            if (!tell)
                continue;
            // A row hidden by the filter gets its flag above but has no node to announce, and
            // shows correctly once the filter goes.
            if (const QModelIndex node = noteIndex({group, index}); node.isValid())
                Q_EMIT dataChanged(node, node);
        }
    }
    return count;
}

void TopicsModel::setCaption(QString& caption, const QString& made, const QModelIndex& index)
{
    if (caption == made)
        return;
    caption = made;
    Q_EMIT dataChanged(index, index);
}

void TopicsModel::refresh()
{
    setCaption(m_rootCaption, m_madeRootCaption, rootIndex());
    // A group that is not shown has no index to announce, so its caption is left alone here.
    for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat})
        if (m_shown[group])
            setCaption(m_groupCaptions[group], m_madeGroupCaptions[group], groupIndex(group));
    // Each changed row is announced one by one, so this must not run within a reset.
    m_marks.setCount(markRows(true));
}

void TopicsModel::clearMark(const QModelIndex& index)
{
    const std::optional<Note> note = noteAt(index);
    if (!note || !m_rows.at(note->group, note->row).marked)
        return;
    // Clears the mark in the record first, which also keeps its hint. When dataChanged makes the
    // view ask again, lookedAtHint can answer. The count's handler is called from in here, while
    // the row still has its flag.
    m_marks.clear(keyOf(m_rows.at(note->group, note->row)));
    m_rows.setMarked(note->group, note->row, false);
    Q_EMIT dataChanged(index, index);
}

QModelIndex TopicsModel::nextMarked(const QModelIndex& after) const
{
    // The notes in the tree's order, one number each: the public ones, then the private.
    const int publicCount =
        m_shown[TopicRows::Offentlich] ? m_filter.count(m_rows, TopicRows::Offentlich) : 0;
    const int privateCount =
        m_shown[TopicRows::Privat] ? m_filter.count(m_rows, TopicRows::Privat) : 0;
    const int total = publicCount + privateCount;
    if (total == 0)
        return {};
    const auto noteOf = [&](int position) {
        // With 3 public and 2 private notes shown, position 4 is the private note at shown row 1.
        return position < publicCount
                   ? Note{TopicRows::Offentlich, m_filter.rowOf(TopicRows::Offentlich, position)}
                   : Note{TopicRows::Privat,
                          m_filter.rowOf(TopicRows::Privat, position - publicCount)};
    };
    // From a group or the root, the search starts at its first note.
    int start = 0;
    // Starts one past the present note. From the last private note of 3 public and 2 private ones
    // that is 3 + 1 + 1 = 5, which the modulo below turns into 0, the top.
    if (after.isValid() && after.model() == this &&
        (after.internalId() == UnderOffentlich || after.internalId() == UnderPrivat))
        start = (after.internalId() == UnderOffentlich ? 0 : publicCount) + after.row() + 1;
    else if (groupAt(after) == TopicRows::Privat)
        start = publicCount;
    // A full round of total steps ends on the starting note itself, so it is found again when it
    // is the only one marked.
    for (int step = 0; step < total; ++step) {
        const Note note = noteOf((start + step) % total);
        if (m_rows.at(note.group, note.row).marked)
            return noteIndex(note);
    }
    return {};
}

} // namespace zettlix
