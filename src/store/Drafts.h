#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zettlix {

struct DatabaseLocation;

// What a user had typed when the program ended without being asked (a logout, the end
// of the desktop session): an edit of a note's text, or a new note not yet written.
struct Draft
{
    bool isNew = false;
    QString zeitmarke; // the note's time stamp, as stored: "yyyy-MM-dd HH:mm:ss"
    QString absender;
    QString betref;
    bool privat = false; // of a new note
    QString base;        // of an edit: the note's text when the edit began
    QString text;        // what was typed
    QDateTime savedAt;

    bool sameNote(const Draft& other) const;
};

// The user's drafts of one database, kept in the user's state folder (which only the
// user may read) until they are saved or thrown away.
class Drafts
{
public:
    Drafts(const DatabaseLocation& location, const QString& user);

    const QList<Draft>& all() const { return m_drafts; }
    // The draft of an edit of this note, if any.
    std::optional<Draft> ofNote(const QString& zeitmarke, const QString& absender,
                                const QString& betref) const;
    // Replaces a draft of the same note (or the new note of the same time stamp).
    void keep(const Draft& draft);
    void drop(const Draft& draft);
    // What went wrong at the last write, or nothing.
    QString error() const { return m_error; }

private:
    void load();
    void save();

    QString m_fileName;
    QList<Draft> m_drafts;
    QString m_error;
};

} // namespace zettlix
