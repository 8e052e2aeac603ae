/*
 * Holds a user's unsaved notes in memory and mirrors them in one JSON file, named after the
 * database and the user. The constructor loads the file; after that the list in memory leads, and
 * each change writes the whole list again. Draft::sameNote() decides which drafts replace each
 * other. A failed write does not throw: it is logged and kept for error().
 */
#include "Drafts.h"

#include "DatabaseLocation.h"
#include "StateFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zettlix {

namespace {

// Far more than anyone types between two saves; a larger file is no state of ours.
constexpr qint64 LargestDraftsFile = 64 << 20;

// The keys are the file format and must match those in fromJson(); a renamed key would read back
// as empty from existing files. The time is stored in UTC and in whole seconds.
QJsonObject toJson(const Draft& draft)
{
    return {{QStringLiteral("new"), draft.isNew},
            {QStringLiteral("zeitmarke"), draft.zeitmarke},
            {QStringLiteral("absender"), draft.absender},
            {QStringLiteral("betref"), draft.betref},
            {QStringLiteral("privat"), draft.privat},
            {QStringLiteral("base"), draft.base},
            {QStringLiteral("text"), draft.text},
            {QStringLiteral("saved"), draft.savedAt.toUTC().toString(Qt::ISODate)}};
}

// A missing key or a value of another type gives false, an empty string or an invalid time, so an
// incomplete object still becomes a draft.
Draft fromJson(const QJsonObject& object)
{
    Draft draft;
    draft.isNew = object.value(QLatin1String("new")).toBool();
    draft.zeitmarke = object.value(QLatin1String("zeitmarke")).toString();
    draft.absender = object.value(QLatin1String("absender")).toString();
    draft.betref = object.value(QLatin1String("betref")).toString();
    draft.privat = object.value(QLatin1String("privat")).toBool();
    draft.base = object.value(QLatin1String("base")).toString();
    draft.text = object.value(QLatin1String("text")).toString();
    draft.savedAt =
        QDateTime::fromString(object.value(QLatin1String("saved")).toString(), Qt::ISODate);
    return draft;
}

} // namespace

// For a new note betref is left out, as it may change while the user types: two new drafts with
// equal zeitmarke and absender but betref "A" and "B" are the same note. The text is not compared
// in either case.
bool Draft::sameNote(const Draft& other) const
{
    return isNew == other.isNew && zeitmarke == other.zeitmarke && absender == other.absender &&
           (isNew || betref == other.betref);
}

Drafts::Drafts(const DatabaseLocation& location, const QString& user)
    : m_fileName(location.stateFileName(QStringLiteral("drafts"), user))
{
    load();
}

std::optional<Draft> Drafts::ofNote(const QString& zeitmarke, const QString& absender,
                                    const QString& betref) const
{
    // Drafts of new notes are passed over, even if all three values match.
    for (const Draft& draft : m_drafts)
        if (!draft.isNew && draft.zeitmarke == zeitmarke && draft.absender == absender &&
            draft.betref == betref)
            return draft;
    return std::nullopt;
}

void Drafts::keep(const Draft& draft)
{
    // Removing first keeps one draft per note and puts the latest at the end. The argument must
    // not be an element of all(), since it would be gone before the append.
    drop(draft);
    m_drafts.append(draft);
    save();
}

void Drafts::drop(const Draft& draft)
{
    const qsizetype before = m_drafts.size();
    m_drafts.removeIf([&draft](const Draft& kept) { return kept.sameNote(draft); });
    // Dropping a draft that is not there leaves the file untouched.
    if (m_drafts.size() != before)
        save();
}

void Drafts::load()
{
    const PlainFile file = StateFolder::read(m_fileName, LargestDraftsFile);
    // Either case ends at the next test with an empty list; the status only selects the reason
    // given.
    if (file.status == PlainFile::Status::NotAFile || file.status == PlainFile::Status::TooLarge)
        StateFolder::setAside(m_fileName, file.status == PlainFile::Status::TooLarge
                                              ? QStringLiteral("is too large")
                                              : QStringLiteral("is no file"));
    if (file.status != PlainFile::Status::Read)
        return;
    // Content that is not a JSON array yields an empty one, and elements that are not objects are
    // skipped.
    for (const QJsonValue& value : QJsonDocument::fromJson(file.content).array())
        if (value.isObject())
            m_drafts.append(fromJson(value.toObject()));
}

void Drafts::save()
{
    // With no drafts left the file goes away instead of holding an empty array, and an earlier
    // error no longer matters.
    if (m_drafts.isEmpty()) {
        StateFolder::remove(m_fileName);
        m_error.clear();
        return;
    }
    QJsonArray drafts;
    for (const Draft& draft : std::as_const(m_drafts))
        drafts.append(toJson(draft));
    // An empty result means success and so clears an earlier error. After a failure the list stays
    // in memory, and the next save() tries all of it again.
    m_error = StateFolder::write(m_fileName, QJsonDocument(drafts).toJson(QJsonDocument::Compact));
    if (!m_error.isEmpty())
        qWarning("Zettlix cannot keep the draft in %s: %s",
                 qPrintable(StateFolder::filePath(m_fileName)), qPrintable(m_error));
}

} // namespace zettlix
