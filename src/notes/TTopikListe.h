#pragma once

#include "TopicMarks.h"

#include <QCoreApplication>
#include <QIcon>
#include <QTreeWidgetItem>

#include <array>
#include <functional>

class QPlainTextEdit;
class QTreeWidget;

namespace zettlix {

class TDataTopik;

// The topic tree beside the note text: fills the tree with the notes the user may see
// (Rebuild) and shows the selected note's text (ShowSelected). It owns the records of
// the nodes it made.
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

    QTreeWidget* TreeView = nullptr;
    QPlainTextEdit* Memo = nullptr;
    // Other users' changes the user has not looked at yet.
    TopicMarks Marks;

    void Rebuild();
    void ShowSelected();

    // The record of a node of this tree, or null.
    static TDataTopik* RecordOf(QTreeWidgetItem* node);
    static QIcon TopicsImage(Picture picture);

private:
    void AddTopik(QTreeWidgetItem* node, const QString& betref, const QString& zeitmarke,
                  const QString& absender);
    void Clear();

    std::function<void(bool)> m_attachChangeHandler;
};

// The program-wide topic list of the notes window.
extern TTopikListe* TopikListe;

} // namespace zettlix
