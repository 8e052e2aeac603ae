#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class QMenu;
class QTimer;

namespace zettlix {

class NotesWindowProvider;
class SeenChanges;
class TAenderungThread;
class TrayHosts;

// The tray form: never shown, it owns the icon in the notification area, lets it blink
// on a notified change, opens the notes window on a left click and pops up its menu
// (About, quit) on a right click. Destroying it ends the program's presence.
class TTaskMainForm : public QObject
{
    Q_OBJECT

public:
    enum class Picture
    {
        Anfang,
        Ende,
    };

    explicit TTaskMainForm(QObject* parent = nullptr);
    ~TTaskMainForm() override;
    TTaskMainForm(const TTaskMainForm&) = delete;
    TTaskMainForm& operator=(const TTaskMainForm&) = delete;

    void ReadOptions();
    QString CurrentUserName() const;

    // Single-instance guards of the About dialog and the notes window.
    bool AboutOpen() const { return m_aboutOpen; }
    void SetAboutOpen(bool open) { m_aboutOpen = open; }
    bool NotesOpen() const { return m_notesOpen; }
    bool MessageBoxEnabled() const { return m_messageBoxEnabled; }
    // Where ShowNotes gets the notes window from.
    void SetNotesWindowProvider(std::unique_ptr<NotesWindowProvider> provider);

    // The change watcher; empty when it could not be created, or once it has ended.
    TAenderungThread* Watcher() const;
    // What the user has seen of other users' changes; kept up to date as changes are
    // announced. Empty until the database has been reached.
    SeenChanges* Seen() const;

    // Handlers; each runs through the dispatcher when bound to an event.
    void WMTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void ShowNotes(QObject* sender);
    void ShowTrayMenu();
    void NotifyChange(QObject* sender);
    void AenderungTimerTimer(QObject* sender);
    void AboutMenuItemClick(QObject* sender);
    void BeendenMenuItemClick(QObject* sender);
    // The session ends the program unasked (a signal at logout): it ends as on
    // "Beenden", keeping what the user typed without asking.
    void EndSession();
    // The display went away: what can still be kept is kept.
    void LastWords();

    // The components, for those who watch the form. The icon is there once the desktop
    // has a notification area.
    bool HasTrayIcon() const { return m_trayIcon != nullptr; }
    QSystemTrayIcon& TrayIcon() const { return *m_trayIcon; }
    // Whether the icon went to a StatusNotifierItem host, which shows the exported menu
    // itself, or to an XEmbed tray, where the form pops up its menu.
    bool OnStatusNotifierPath() const { return m_onStatusNotifierPath; }
    QMenu& RechtsPopupMenu() const { return *m_rechtsPopupMenu; }
    QAction& AboutMenuItem() const { return *m_aboutMenuItem; }
    QAction& BeendenMenuItem() const { return *m_beendenMenuItem; }
    QTimer& AenderungTimer() const { return *m_aenderungTimer; }
    // The picture the icon shows now.
    Picture ShownPicture() const { return m_iconData; }

private:
    void FormCreate();
    void FormDestroy();
    void StartWatcher();
    void RetryWatcher();
    void RefreshSeen();
    void TrayHostAppeared(bool statusNotifier);
    void CreateTrayIcon();
    void setPicture(Picture picture);

    std::unique_ptr<QMenu> m_rechtsPopupMenu;
    QAction* m_aboutMenuItem = nullptr;
    QAction* m_beendenMenuItem = nullptr;
    QTimer* m_aenderungTimer = nullptr;
    QIcon m_endeImage;
    QIcon m_anfangImage;
    bool m_aboutOpen = false;
    bool m_notesOpen = false;
    bool m_messageBoxEnabled = false;
    Picture m_iconData = Picture::Anfang;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    bool m_onStatusNotifierPath = false;
    TrayHosts* m_trayHosts = nullptr;
    // An XEmbed tray that appears gives a StatusNotifierItem host of the same panel a
    // moment to come up: Qt chooses the path once, when the first icon is made.
    QTimer* m_trayGrace = nullptr;
    QPointer<TAenderungThread> m_watcher;
    // Without a database at start, the watcher is tried again, less often each time.
    QTimer* m_watcherRetry = nullptr;
    int m_watcherRetryMs = 0;
    std::unique_ptr<NotesWindowProvider> m_notesWindow;
    std::unique_ptr<SeenChanges> m_seen;
    QTimer* m_saveSeen = nullptr;
};

// The program-wide reference to the one tray form; empty before and after its life.
extern TTaskMainForm* TaskMainForm;

} // namespace zettlix
