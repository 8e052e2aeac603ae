#pragma once

#include "NoteVersion.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

namespace zettlix {

class BackgroundDifference;

// A note's history: its versions, newest first, with author and time; the one chosen
// beside what changed from it to the note as it is now, word by word, the removed and
// the added words in colour and, for those who do not see it, in brackets. A version
// may be brought back as a new save.
class TVerlaufForm : public QDialog
{
    Q_OBJECT

public:
    struct Source
    {
        // The versions, newest first, and the note's text as it is stored now.
        std::function<std::vector<NoteVersion>()> versions;
        std::function<QString()> current;
        // Stores the version's text over the one shown as current; throws, storing
        // nothing, where that changed meanwhile.
        std::function<void(const NoteVersion& version, const QString& shownCurrent)> restore;
        // Of a note with changes the user had not seen: the version they last saw, which
        // the history opens on, so that one difference shows all that changed since.
        std::function<std::optional<qint64>(const std::vector<NoteVersion>& versions)> lastSeen;
    };

    TVerlaufForm(const QString& betref, Source source, QWidget* owner = nullptr);

    QTreeWidget* FassungenList;
    QTextBrowser* FassungMemo;
    QTextBrowser* UnterschiedMemo;
    QPushButton* WiederherstellenButton;
    QPushButton* SchliessenButton;

    static QString kindText(NoteVersion::Kind kind);
    // The difference as rich text, readable as plain text too.
    static QString differenceHtml(const QString& before, const QString& after);
    // Texts shorter than this together are compared at once; longer ones on another
    // thread, the window meanwhile saying so.
    static constexpr qsizetype ComparedAtOnce = 20000;

private:
    void reload();
    void showChosen();
    void restoreChosen();

    BackgroundDifference* m_difference;
    Source m_source;
    std::vector<NoteVersion> m_versions;
    QString m_current;
    std::optional<qint64> m_lastSeen;
};

} // namespace zettlix
