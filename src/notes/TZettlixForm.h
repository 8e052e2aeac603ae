#pragma once

#include "Events.h"
#include "OpenEdit.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class QAction;
class QFrame;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;
class QModelIndex;
class QTreeView;

namespace zettlix {

class BinMarksModel;
class BinSpokenModel;
class Drafts;
class IniFile;
class TreeSearch;
struct Draft;
struct NoteVersion;
class Session;
class TDataTopik;
class DatasetTableModel;

// The notes window: a toolbar, the main menu, the page "Zettlix" with the topic tree and
// the note text, the page "Papierkorb" with the recycle bin, and a status bar that shows
// the hint of the control under the mouse. It wires the widgets to the handlers; the
// topic list and the command state do the work.
class TZettlixForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TZettlixForm(QWidget* owner = nullptr);
    ~TZettlixForm() override;

    // Shows the window and returns when it has been closed (or the program ends). The
    // tray icon stays usable meanwhile.
    void ShowModal();

    // Handlers of the window.
    void ShowHint(QObject* sender);
    void ZettlixPageControlChange(QObject* sender);
    void BeendenMenuItemClick(QObject* sender);
    void UeberMenuItemClick(QObject* sender);
    void AktualisierenAlleMenuItemClick(QObject* sender);
    void TopicsTreeViewChange(QObject* sender);
    void NeuZettlix(QObject* sender);
    void OptionMenuItemClick(QObject* sender);
    // The note commands and the recycle bin.
    void AendernZettlix(QObject* sender);
    void SpeichernZettlix(QObject* sender);
    void AbbrechenZettlix(QObject* sender);
    void NotizMemoExit(QObject* sender);
    void TopicsTreeViewEditing(QObject* sender, const QModelIndex& node, bool& allowEdit);
    void TopicsTreeViewEdited(QObject* sender, const QModelIndex& node, QString& text);
    void AendernNotizMenuItemClick(QObject* sender);
    void AktualisierenMenuItemClick(QObject* sender);
    void LoeschenZettlix(QObject* sender);
    void WiederherstellenZettlix(QObject* sender);
    void AktualisierenPapierMenuItemClick(QObject* sender);
    // Moves to the next note, or bin row, that another user changed and the user has not
    // looked at: the keyboard's way through the marks.
    void NaechsteAenderungClick(QObject* sender);
    void PapierkorbDBGridRowChanged(int row);
    // Searching the notes: the field above the tree, and the next or previous note found.
    void SuchenClick(QObject* sender);
    void WeitersuchenClick(QObject* sender);
    void ZuruecksuchenClick(QObject* sender);
    // The chosen note's history, where a version may be brought back.
    void VerlaufClick(QObject* sender);
    // The notes purged from the bin that the user may bring back.
    void GeloeschteClick(QObject* sender);
    // Before a command that would end an open edit of a note's text: an edit with typed
    // words ends only as the user says (saved, or thrown away). False when the user
    // keeps editing; the command then does nothing. Throws when a save is refused.
    bool SettleEdit();
    // Makes a note the current node, found by its whole key; false when not listed.
    bool SelectNote(const TDataTopik& note);
    // The program ends unasked (a logout, the end of the desktop session): what the user
    // typed into an open edit or a new note is kept as a draft, offered back the next time
    // the window opens or that note is edited. The open edit then ends unasked.
    void KeepDraft();
    void EndUnasked();
    // The settings of the window as it stands now (or stood last, where it can no longer
    // be asked).
    void WriteSettings();
    void StandOnChosenBinRow();
    bool PapierkorbDBGridEditing(int row);

    // The components.
    QMenu* DateiMenuItem;
    QAction* NeuMenuItem;
    QAction* SpeichernMenuItem;
    QAction* OptionMenuItem;
    QAction* BeendenMenuItem;
    QMenu* BearbeitenMenuItem;
    QAction* AendernMenuItem;
    QAction* AbbrechenMenuItem;
    QAction* LoeschenMenuItem;
    QAction* WiederherstellenMenuItem;
    QAction* AktualisierenAlleMenuItem;
    QAction* NaechsteAenderungMenuItem;
    QAction* SuchenMenuItem;
    QAction* WeitersuchenMenuItem;
    QAction* ZuruecksuchenMenuItem;
    QAction* VerlaufMenuItem;
    QAction* GeloeschteMenuItem;
    QMenu* HilfeMenuItem;
    QAction* UeberMenuItem;
    QMenu* ZettlixPopupMenu;
    QAction* LoeschenNotizMenuItem;
    QAction* AendernNotizMenuItem;
    QAction* AktualisierenMenuItem;
    QAction* VerlaufNotizMenuItem;
    QMenu* PapierkorbPopupMenu;
    QAction* LoeschenPapierMenuItem;
    QAction* WiederherstellenPapierMenuItem;
    QAction* GeloeschtePapierMenuItem;
    QAction* AktualisierenPapierMenuItem;
    QFrame* MenuBevel;
    QFrame* MenuPanel;
    QFrame* PanelBevel;
    QToolButton* NeuButton;
    QToolButton* SpeichernButton;
    QToolButton* AendernButton;
    QToolButton* AbbrechenButton;
    QToolButton* LoeschenButton;
    QToolButton* WiederButton;
    QTabWidget* ZettlixPageControl;
    QWidget* ZettlixTabSheet;
    QWidget* PapierKorbTabSheet;
    QWidget* TopicsPanel; // the search field above the tree
    QLineEdit* SuchenEdit;
    QTreeView* TopicsTreeView;
    QSplitter* ZettlixGrabBar;
    QPlainTextEdit* NotizMemo;
    QTableView* PapierkorbDBGrid;
    QStatusBar* HilfeStatusBar;
    QLabel* MarksLabel;   // how many notes others changed that the user has not looked at
    QLabel* TrefferLabel; // how many notes a search found

    // The splitter's x position: the width of the tree.
    int GrabBarPosition() const;
    void SetGrabBarPosition(int x);

Q_SIGNALS:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void createMenus();
    void createToolbar(QWidget* parent);
    void createPages();
    void createPageKeys();
    void attachTreeChangeHandler(bool attached);
    // Shows the marks of other users' changes: their count, and the bin's marks.
    void showMarks();
    void fitOuterSize();
    void correctOuterSize();
    void rememberOuterGeometry();
    void saveMemo();
    // Starts the row's edit again after an outage; true when the typed text is stored.
    bool resumeStoredEdit();
    void OfferDrafts();
    // Asks whether to carry on with a draft; true when an edit or a dialog took it up.
    bool offerDraft(const Draft& draft);
    void resumeDraft(const Draft& draft);
    // The new-note dialog, empty or with a draft's words; true when the note was written.
    bool newNote(const Draft* draft);
    Drafts& drafts();
    std::optional<Draft> draftOf(const TDataTopik& note);
    void saveTypedText();
    void discardEdit();
    QSize availableSize() const;
    bool onNotesPage() const;
    void enableForPage();
    void showCurrentBinRow();
    void putGridOnBinRow();
    // Makes the search index where the database has none, once a window.
    void ensureSearchIndex();
    // Whether the database keeps versions; tells the user where it does not.
    bool historyKept(Session& session);
    // Zettlix.ini may say how long the database keeps versions; where it may not, the
    // database keeps its own and the log says why.
    void keepHistoryAsSet(const IniFile& settings);
    // Stores a version's text over the text shown as current, unless that changed.
    void restoreVersion(const TDataTopik& note, const NoteVersion& version,
                        const QString& shownCurrent);

    NotifyEvent m_savedOnHint;
    QMetaObject::Connection m_treeChange;
    QObject* m_memoExitFilter = nullptr;
    std::unique_ptr<DatasetTableModel> m_binModel;
    std::unique_ptr<BinMarksModel> m_binMarks;
    std::unique_ptr<BinSpokenModel> m_binSpoken;
    TreeSearch* m_treeSearch = nullptr;
    bool m_searchIndexChecked = false;
    OpenEdit m_edit;
    std::unique_ptr<Drafts> m_drafts;
    bool m_offeringDraft = false;
    QSize m_outerSize;
    QPoint m_storedPlace;
    QRect m_shownOuter;
};

// The program-wide reference to the notes window while it exists.
extern TZettlixForm* ZettlixForm;

} // namespace zettlix
