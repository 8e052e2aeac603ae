/*
 * Filters the topic tree by the words typed in the search field. A change of the text reaches
 * typed(), which hands it to a background search made on first use. The answer comes back to
 * found(), which checks that it still fits the field and passes it to showFilter(), or parks it in
 * m_pending while a caption editor is open. showFilter() sets the model's filter, then puts the
 * current node, the focus, the count and the word marks right. setDatabase() has to come before
 * the first search.
 */
#include "TreeSearch.h"

#include "BackgroundSearch.h"
#include "DateTimeText.h"
#include "Exception.h"
#include "NoteKey.h"
#include "NoteSearch.h"
#include "SearchTerms.h"
#include "TextFold.h"
#include "TopicsModel.h"

#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTreeView>

#include <algorithm>

namespace zettlix {

namespace {

// textToDateTime() throws when the time stamp does not parse; such a note has no key, and
// showFilter() then adds nothing for it.
std::optional<quint64> keyOf(const TDataTopik& note)
{
    try {
        return NoteKey::of(TopicRows::secondsOf(textToDateTime(note.Zeitmarke)), note.Absender,
                           note.Betref);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

} // namespace

TreeSearch::TreeSearch(const Parts& parts, TopicsModel& model)
    : QObject(parts.field), m_parts(parts), m_model(model)
{
    m_parts.field->hide();
    m_parts.count->hide();
    m_parts.field->installEventFilter(this);
    connect(m_parts.field, &QLineEdit::textChanged, this, &TreeSearch::typed);
    connect(m_parts.field, &QLineEdit::returnPressed, this, [this] { step(true); });
    // A result does not end a caption being typed in the tree; it shows when the editor
    // closes.
    connect(
        m_parts.tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this] {
            // The exchange empties m_pending before the filter is applied, so a result is shown
            // once. The connection is queued: this runs from the event loop, after the slots that
            // closeEditor calls directly.
            if (m_pending)
                showFilter(std::exchange(m_pending, std::nullopt));
        },
        Qt::QueuedConnection);
}

TreeSearch::~TreeSearch() = default;

void TreeSearch::setDatabase(const DatabaseLocation& location, const QString& user)
{
    m_location = location;
    m_user = user;
    // The search object was made with the old location and user; without it, typed() builds a new
    // one. Nothing is searched again until repeat() or the next change of the text.
    m_search.reset();
}

bool TreeSearch::active() const
{
    return m_parts.field->isVisible() && !m_parts.field->text().isEmpty();
}

void TreeSearch::open()
{
    m_parts.field->show();
    m_parts.field->setFocus(Qt::ShortcutFocusReason);
    m_parts.field->selectAll();
}

void TreeSearch::close()
{
    // Read before hide(), because a hidden widget loses the focus. clear() lifts the filter by way
    // of textChanged and typed().
    const bool hadFocus = m_parts.field->hasFocus();
    m_parts.field->clear();
    m_parts.field->hide();
    if (hadFocus)
        m_parts.tree->setFocus(Qt::OtherFocusReason);
}

void TreeSearch::repeat()
{
    if (active())
        typed(m_parts.field->text());
}

void TreeSearch::typed(const QString& text)
{
    const QStringList terms = SearchTerms::parse(text).terms();
    // One or two letters are in nearly every note and in no index: the search starts with
    // the third.
    const bool tooShort = std::none_of(terms.begin(), terms.end(), &NoteSearch::indexable);
    if (tooShort) {
        // The connection stays for the letters that follow, unless the field is empty.
        if (m_search)
            terms.isEmpty() ? m_search->stop() : m_search->forget();
        // A parked result belongs to the earlier text; left here, it would bring that filter back
        // when the caption editor closes.
        m_pending.reset();
        showFilter(std::nullopt);
        if (!terms.isEmpty()) {
            // Set after showFilter(), which hides the count label when no filter is on.
            m_parts.count->setText(tr("Ab 3 Zeichen wird gesucht"));
            m_parts.count->show();
        }
        return;
    }
    if (!m_search) {
        // One more than MostShown, so that found() can tell a full list from an overfull one: 2000
        // keys are all shown, 2001 set m_more.
        m_search = std::make_unique<BackgroundSearch>(m_location, m_user, MostShown + 1);
        connect(m_search.get(), &BackgroundSearch::found, this, &TreeSearch::found);
        connect(m_search.get(), &BackgroundSearch::failed, this,
                [this](const QString&, const QString& message) {
                    if (onFailed)
                        onFailed(message);
                });
    }
    m_search->search(text);
}

void TreeSearch::found(const QString& typed, const QList<quint64>& keys)
{
    // A result of text no longer in the field: the field was emptied meanwhile.
    if (typed != m_parts.field->text())
        return;
    m_more = keys.size() > MostShown;
    // The editor of a caption lives on the tree's viewport while it is open.
    const auto* editor =
        m_parts.tree->viewport()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (editor && editor->isVisible()) {
        m_pending = keys;
        return;
    }
    showFilter(keys);
}

// No value for keys means the whole tree; an empty list is a filter without hits. The chosen
// record is read before the filter changes and looked up again after it, since a node's index need
// not be the same under the new filter.
void TreeSearch::showFilter(std::optional<QList<quint64>> keys)
{
    if (!keys && !m_model.filtered()) {
        showCount();
        return;
    }
    std::optional<TopicFilter::Keys> kept;
    if (keys) {
        // The cut comes before the edited note is added, so that note is kept even when it lies
        // past the limit or does not match.
        kept.emplace(keys->begin(), keys->begin() + std::min<qsizetype>(keys->size(), MostShown));
        if (const std::optional<TDataTopik> edited = editedNote ? editedNote() : std::nullopt)
            if (const std::optional<quint64> key = keyOf(*edited))
                kept->insert(*key);
    }
    // The note chosen stays chosen where the tree still lists it, and is not looked at
    // anew: its mark, its text and an edit of it stay as they are.
    const TDataTopik chosen = m_model.recordOf(m_parts.tree->currentIndex());
    const bool hadFocus = m_parts.tree->hasFocus();
    if (attachChangeHandler)
        attachChangeHandler(false);
    m_model.setFilter(std::move(kept));
    m_parts.tree->expandAll();
    QModelIndex current = chosen.IsFixedNode() ? QModelIndex() : m_model.find(chosen);
    if (!current.isValid()) {
        current = m_model.rootIndex();
        // While a note is being edited, the text pane holds the user's unfinished words and must
        // not be emptied.
        if (!editedNote || !editedNote())
            m_parts.memo->clear();
    }
    m_parts.tree->setCurrentIndex(current);
    m_parts.tree->scrollTo(current);
    if (attachChangeHandler)
        attachChangeHandler(true);
    if (hadFocus)
        m_parts.tree->setFocus(Qt::OtherFocusReason);
    showCount();
    markWords();
}

void TreeSearch::showCount()
{
    if (!m_model.filtered()) {
        m_parts.count->hide();
        return;
    }
    const int count = m_model.shownNotes();
    m_parts.count->setText(count == 0 ? tr("Keine Treffer")
                           : m_more   ? tr("Mehr als %1 Treffer, die ersten gezeigt").arg(MostShown)
                                      : tr("%n Treffer", nullptr, count));
    m_parts.count->show();
}

void TreeSearch::step(bool forward)
{
    if (!active()) {
        open();
        return;
    }
    // The notes in the tree's order: the public ones, then the private ones.
    QList<QModelIndex> notes;
    for (const TopicRows::Group group : {TopicRows::Offentlich, TopicRows::Privat}) {
        const QModelIndex parent = m_model.groupIndex(group);
        for (int row = 0; parent.isValid() && row < m_model.rowCount(parent); ++row)
            notes << m_model.index(row, 0, parent);
    }
    if (notes.isEmpty())
        return;
    const qsizetype at = notes.indexOf(m_parts.tree->currentIndex());
    // With the root or a group current, at is -1 and the step starts at the first or the last
    // note. Otherwise it wraps: among 5 notes, back from 0 gives (0 + 4) % 5 = 4, forward from 4
    // gives 5 % 5 = 0.
    const qsizetype next = at < 0 ? (forward ? 0 : notes.size() - 1)
                                  : (at + (forward ? 1 : notes.size() - 1)) % notes.size();
    // The change handler stays attached here, unlike in showFilter(): a step counts as the user
    // choosing the note.
    m_parts.tree->setCurrentIndex(notes[next]);
    m_parts.tree->scrollTo(notes[next]);
}

void TreeSearch::markWords()
{
    QList<QTextEdit::ExtraSelection> marks;
    if (m_model.filtered() && active()) {
        const QStringList terms = SearchTerms::parse(m_parts.field->text()).terms();
        QTextDocument* document = m_parts.memo->document();
        QTextCharFormat format;
        format.setBackground(QColor(255, 221, 51));
        format.setForeground(Qt::black);
        for (QTextBlock block = document->begin(); block.isValid() && marks.size() < MostMarks;
             block = block.next()) {
            std::vector<qsizetype> origins;
            const QString folded = TextFold::fold(block.text(), origins);
            for (const QString& term : terms)
                for (qsizetype at = folded.indexOf(term); at >= 0 && marks.size() < MostMarks;
                     at = folded.indexOf(term, at + term.size())) {
                    // A match is a place in the folded text; origins leads back to the block's own
                    // positions. A term of 5 characters found at 10 is marked from origins[10] up
                    // to and including origins[14]. The search goes on behind the match, so marks
                    // of one term do not overlap.
                    QTextCursor cursor(document);
                    cursor.setPosition(block.position() + int(origins[std::size_t(at)]));
                    cursor.setPosition(block.position() +
                                           int(origins[std::size_t(at + term.size() - 1)]) + 1,
                                       QTextCursor::KeepAnchor);
                    marks << QTextEdit::ExtraSelection{cursor, format};
                }
        }
    }
    m_parts.memo->setExtraSelections(marks);
}

bool TreeSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parts.field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zettlix
