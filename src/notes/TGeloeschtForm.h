#pragma once

#include "PurgedNotes.h"

#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QTextBrowser;
class QTreeWidget;

namespace zettlix {

// The notes purged from the bin that the user may bring back: subject, sender, when and
// by whom purged, and the text of the one chosen. "Zurückholen" brings it back under its
// key, as it went to the bin.
class TGeloeschtForm : public QDialog
{
    Q_OBJECT

public:
    struct Source
    {
        std::function<std::vector<PurgedNote>()> notes;
        // Whether the note came back; it tells the user why not.
        std::function<bool(const PurgedNote& note)> bringBack;
    };

    explicit TGeloeschtForm(Source source, QWidget* owner = nullptr);

    QTreeWidget* NotizenList;
    QTextBrowser* NotizMemo;
    QPushButton* ZurueckholenButton;
    QPushButton* SchliessenButton;

private:
    void reload();
    void showChosen();
    void bringBackChosen();

    Source m_source;
    std::vector<PurgedNote> m_notes;
};

} // namespace zettlix
