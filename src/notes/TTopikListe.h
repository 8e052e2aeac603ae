#pragma once

#include "TDataTopik.h"
#include "TopicMarks.h"
#include "TopicSource.h"

#include <QCoreApplication>
#include <QIcon>

#include <functional>
#include <memory>

class QModelIndex;
class QPlainTextEdit;
class QTreeView;

namespace zettlix {

class TopicsModel;

// The topic tree beside the note text: fills the tree with the notes the user may see
// (Rebuild) and shows the selected note's text (ShowSelected). A rebuild reads only the
// notes changed since the last one where the database can tell which; the tree ends the
// same either way.
class TTopikListe
{
    Q_DECLARE_TR_FUNCTIONS(TTopikListe)

public:
    enum Picture
    {
        RootPicture = 0,
        NotePicture = 1,
        PrivatPicture = 2,
        OffentlichPicture = 3,
    };

    // attachChangeHandler(false) detaches the tree's change handler, (true) attaches it.
    explicit TTopikListe(std::function<void(bool)> attachChangeHandler = {});
    ~TTopikListe();
    TTopikListe(const TTopikListe&) = delete;
    TTopikListe& operator=(const TTopikListe&) = delete;

    // Shows Model().
    QTreeView* TreeView = nullptr;
    QPlainTextEdit* Memo = nullptr;
    // Called after every rebuild.
    std::function<void()> Rebuilt;
    // Other users' changes the user has not looked at yet.
    TopicMarks Marks;

    TopicsModel& Model() const { return *m_model; }
    void Rebuild();
    // Reads every note anew, whatever changed.
    void RebuildAll();
    void ShowSelected();
    // Shows a note's text, found by its whole key; NotizQuery stays open on it.
    void ShowNote(const TDataTopik& note);
    // Whether the last rebuild read only the notes changed.
    bool LastRebuildWasPartial() const { return m_partial; }

    // The record of a node of this tree, made for it (DataTopik points to it until the
    // next call), or null.
    TDataTopik* RecordOf(const QModelIndex& node);
    static QIcon TopicsImage(Picture picture);

private:
    bool rebuildChanged(const QString& user);

    std::function<void(bool)> m_attachChangeHandler;
    std::unique_ptr<TopicsModel> m_model;
    TopicSource m_source;
    TDataTopik m_record;
    bool m_partial = false;
};

// The program-wide topic list of the notes window.
extern TTopikListe* TopikListe;

} // namespace zettlix
