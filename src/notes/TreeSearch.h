#pragma once

#include "DatabaseLocation.h"
#include "TDataTopik.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeView;

namespace zettlix {

class BackgroundSearch;
class TopicsModel;

// The search field above the topic tree. While it holds a search, the tree lists only the
// notes that hold every term, under their groups, and the status bar their count; Enter
// and F3 go to the next of them, Shift+F3 back, and the text pane marks the words found.
// Esc, or an empty field, brings the whole tree back with the same note chosen.
class TreeSearch : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        QLineEdit* field;
        QTreeView* tree;
        QPlainTextEdit* memo;
        QLabel* count;
    };
    // The model is the tree's; the session a search uses is made from location, for user.
    TreeSearch(const Parts& parts, TopicsModel& model);
    ~TreeSearch() override;

    // The search runs on the database at location, as user.
    void setDatabase(const DatabaseLocation& location, const QString& user);
    // While the tree changes a node without the user, the window must not take it for a
    // choice of the user's: attach(false) before, attach(true) after.
    std::function<void(bool)> attachChangeHandler;
    // The note whose text is being edited: it stays in the tree whatever is searched.
    std::function<std::optional<TDataTopik>()> editedNote;
    // A search could not be run.
    std::function<void(const QString&)> onFailed;

    // A tree of more notes than this helps nobody: the first ones show, and the count says
    // there are more.
    static constexpr int MostShown = 2000;
    // Words marked in a note's text: as many as a page shows and more, and no more than
    // the text pane paints without a wait.
    static constexpr int MostMarks = 1000;

    bool active() const;
    // Ctrl+F: the field shows, with the keys in it.
    void open();
    // Esc: the whole tree, the field hidden, the keys in the tree.
    void close();
    // The tree was read anew: the same search again.
    void repeat();
    // Enter, F3 and Shift+F3.
    void step(bool forward);
    // Marks the words found in the text pane, or nothing while no search is on.
    void markWords();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typed(const QString& text);
    void found(const QString& typed, const QList<quint64>& keys);
    void showFilter(std::optional<QList<quint64>> keys);
    void showCount();

    Parts m_parts;
    TopicsModel& m_model;
    DatabaseLocation m_location;
    QString m_user;
    std::unique_ptr<BackgroundSearch> m_search;
    bool m_more = false; // the search found more than MostShown
    // A result that came while a caption was being typed in the tree: shown after.
    std::optional<QList<quint64>> m_pending;
};

} // namespace zettlix
