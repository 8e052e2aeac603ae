#include "TaskMainForm.h"

#include "AboutBox.h"
#include "Application.h"
#include "Dispatch.h"
#include "GridIconEngine.h"
#include "IniFile.h"
#include "NotesWindowProvider.h"
#include "SeenChanges.h"
#include "Session.h"
#include "TAenderungThread.h"
#include "TrayHosts.h"
#include "TrayPictures.h"
#include "UserName.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace zettlix {

TTaskMainForm* TaskMainForm = nullptr;

namespace {

const QString TrayTip = QStringLiteral("Zettlix");
constexpr int FirstWatcherRetryMs = 1000;
constexpr int LongestWatcherRetryMs = 60000;
constexpr int TrayGraceMs = 1500;

void reportNoTray()
{
    std::fprintf(stderr, "zettlix: this desktop has no notification area (system tray) yet; "
                         "Zettlix keeps running and its icon appears as soon as a tray host "
                         "starts (on GNOME, install the AppIndicator extension)\n");
}

} // namespace

TTaskMainForm::TTaskMainForm(QObject* parent)
    : QObject(parent), m_rechtsPopupMenu(std::make_unique<QMenu>()),
      m_aenderungTimer(new QTimer(this)), m_endeImage(GridIconEngine::icon(portraitPicture())),
      m_anfangImage(GridIconEngine::icon(notePadPicture()))
{
    setObjectName(QStringLiteral("TaskMainForm"));
    m_rechtsPopupMenu->setObjectName(QStringLiteral("RechtsPopupMenu"));
    m_aboutMenuItem = m_rechtsPopupMenu->addAction(tr("&Über ..."));
    m_aboutMenuItem->setObjectName(QStringLiteral("AboutMenuItem"));
    m_rechtsPopupMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    m_beendenMenuItem = m_rechtsPopupMenu->addAction(tr("&Beenden"));
    m_beendenMenuItem->setObjectName(QStringLiteral("BeendenMenuItem"));
    connect(m_aboutMenuItem, &QAction::triggered, this,
            dispatch(this, [this] { AboutMenuItemClick(m_aboutMenuItem); }));
    connect(m_beendenMenuItem, &QAction::triggered, this,
            dispatch(this, [this] { BeendenMenuItemClick(m_beendenMenuItem); }));

    m_watcherRetry = new QTimer(this);
    m_watcherRetry->setSingleShot(true);
    connect(m_watcherRetry, &QTimer::timeout, this, [this] { RetryWatcher(); });

    m_trayGrace = new QTimer(this);
    m_trayGrace->setSingleShot(true);
    m_trayGrace->setInterval(TrayGraceMs);
    // A tray that has come and gone again within the grace is no tray to dock in.
    connect(m_trayGrace, &QTimer::timeout, this, dispatch(this, [this] {
                if (m_trayHosts->xembedTray() || m_trayHosts->statusNotifierHost())
                    CreateTrayIcon();
            }));

    // What was seen is written a while after it changed, with the changes that follow.
    m_saveSeen = new QTimer(this);
    m_saveSeen->setSingleShot(true);
    m_saveSeen->setInterval(10000);
    connect(m_saveSeen, &QTimer::timeout, this, [this] {
        if (m_seen)
            m_seen->save();
    });

    m_aenderungTimer->setObjectName(QStringLiteral("AenderungTimer"));
    m_aenderungTimer->setInterval(500);
    connect(m_aenderungTimer, &QTimer::timeout, this,
            dispatch(this, [this] { AenderungTimerTimer(m_aenderungTimer); }));

    TaskMainForm = this;
    dispatch(this, [this] { FormCreate(); })();
}

TTaskMainForm::~TTaskMainForm()
{
    dispatch(this, [this] { FormDestroy(); })();
    TaskMainForm = nullptr;
}

void TTaskMainForm::FormCreate()
{
    ReadOptions();

    m_trayHosts = new TrayHosts(this);
    connect(m_trayHosts, &TrayHosts::statusNotifierHostAppeared, this,
            dispatch(this, [this] { TrayHostAppeared(true); }));
    connect(m_trayHosts, &TrayHosts::xembedTrayAppeared, this,
            dispatch(this, [this] { TrayHostAppeared(false); }));
    if (!m_trayHosts->onX() || m_trayHosts->statusNotifierHost() || m_trayHosts->xembedTray())
        CreateTrayIcon();
    else
        reportNoTray();

    m_notesOpen = false;
    m_aboutOpen = false;

    // Without a database the program runs on, without change notification until the
    // database can be reached (a server that starts later, a share mounted later); the
    // error goes to the standard display once.
    try {
        StartWatcher();
    } catch (...) {
        m_watcherRetryMs = FirstWatcherRetryMs;
        m_watcherRetry->start(m_watcherRetryMs);
        throw;
    }
}

void TTaskMainForm::TrayHostAppeared(bool statusNotifier)
{
    if (!m_trayIcon) {
        if (statusNotifier)
            CreateTrayIcon();
        else
            m_trayGrace->start();
        return;
    }
    // Qt puts the icon on one path per run: a panel of the other kind alone cannot show it.
    const bool otherPathAlone = statusNotifier
                                    ? !m_onStatusNotifierPath && !m_trayHosts->xembedTray()
                                    : m_onStatusNotifierPath && !m_trayHosts->statusNotifierHost();
    if (otherPathAlone)
        std::fprintf(stderr,
                     "zettlix: the desktop's notification area is now of the other kind (%s), "
                     "where this running Zettlix cannot show its icon; start Zettlix again\n",
                     statusNotifier ? "StatusNotifierItem" : "XEmbed");
}

void TTaskMainForm::CreateTrayIcon()
{
    m_trayGrace->stop();
    if (m_trayIcon)
        return;
    // Qt asks the bus the same question when it makes the icon, and keeps its answer.
    m_onStatusNotifierPath = m_trayHosts->statusNotifierHost();
    m_trayIcon = std::make_unique<QSystemTrayIcon>(m_iconData == Picture::Anfang ? m_anfangImage
                                                                                 : m_endeImage);
    m_trayIcon->setToolTip(TrayTip);
    // Such a host shows the exported menu on a right click and never reports one; an
    // XEmbed tray reports it, and the form pops the menu up itself, once.
    if (m_onStatusNotifierPath)
        m_trayIcon->setContextMenu(m_rechtsPopupMenu.get());
    // Queued: the notes window runs its own loop, and a host's Activate call waits for
    // its answer until the handler returns.
    connect(
        m_trayIcon.get(), &QSystemTrayIcon::activated, this,
        dispatch(this, [this](QSystemTrayIcon::ActivationReason reason) { WMTrayIcon(reason); }),
        Qt::QueuedConnection);
    if (!m_trayHosts->onX() && !m_onStatusNotifierPath && !QSystemTrayIcon::isSystemTrayAvailable())
        reportNoTray();
    m_trayIcon->show();
}

void TTaskMainForm::StartWatcher()
{
    auto session = Session::forAlias(QStringLiteral("Zettlix"));
    // Other users' changes are marked from the first start on this database.
    if (!m_seen)
        m_seen = std::make_unique<SeenChanges>(session->location(), CurrentUserName());
    m_seen->begin(*session);
    auto* watcher = new TAenderungThread(std::move(session));
    m_watcher = watcher;
    watcher->OnChange = [this](QObject* sender) { NotifyChange(sender); };
    watcher->Resume();
}

void TTaskMainForm::RetryWatcher()
{
    try {
        StartWatcher();
    } catch (const std::exception&) {
        m_watcherRetryMs = std::min(2 * m_watcherRetryMs, LongestWatcherRetryMs);
        m_watcherRetry->start(m_watcherRetryMs);
    }
}

void TTaskMainForm::FormDestroy()
{
    if (m_seen)
        m_seen->save();
    m_watcherRetry->stop();
    if (m_watcher)
        m_watcher->Terminate();
    if (m_trayIcon)
        m_trayIcon->hide();
    m_trayIcon.reset();
}

void TTaskMainForm::ReadOptions()
{
    m_messageBoxEnabled = IniFile(SettingsFileName.toString()).read(SettingsKeys::MessageBox);
}

TAenderungThread* TTaskMainForm::Watcher() const
{
    return m_watcher;
}

QString TTaskMainForm::CurrentUserName() const
{
    return currentLoginName();
}

void TTaskMainForm::WMTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        ShowNotes(this);
        break;
    case QSystemTrayIcon::Context:
        ShowTrayMenu();
        break;
    default:
        break;
    }
}

void TTaskMainForm::SetNotesWindowProvider(std::unique_ptr<NotesWindowProvider> provider)
{
    m_notesWindow = std::move(provider);
}

void TTaskMainForm::ShowNotes(QObject*)
{
    m_aenderungTimer->stop();
    setPicture(Picture::Anfang);
    if (!m_notesWindow)
        return;
    if (m_notesOpen) {
        m_notesWindow->Focus();
        return;
    }
    m_notesOpen = true;
    const auto cleanUp = qScopeGuard([this] { m_notesOpen = false; });
    m_notesWindow->Open(*this);
}

void TTaskMainForm::ShowTrayMenu()
{
    const QPoint mouse = QCursor::pos();
    QPoint at(mouse.x(), mouse.y() - 20);
    // On a panel at the top of the screen there is no room above the mouse: the screen
    // would push the menu down over the icon, where a second click lands on "Über ...".
    // It opens below the icon instead.
    const QScreen* screen = QGuiApplication::screenAt(mouse);
    if (screen && at.y() < screen->geometry().top()) {
        const QRect icon = m_trayIcon ? m_trayIcon->geometry() : QRect();
        at.setY(icon.contains(mouse) ? icon.bottom() + 1 : mouse.y() + 1);
    }
    m_rechtsPopupMenu->popup(at);
    m_rechtsPopupMenu->activateWindow();
}

void TTaskMainForm::NotifyChange(QObject*)
{
    // What changed is read now, while the user does not wait for it: a program that wrote
    // 300,000 notes leaves as many entries, and the notes window opens without reading them.
    QTimer::singleShot(0, this, [this] { RefreshSeen(); });
    if (!m_aenderungTimer->isActive())
        m_aenderungTimer->start();
    if (m_messageBoxEnabled)
        Application::instance()->messageBox(tr("Änderungen in Zettlix ... !"), tr("Änderungen ..."),
                                            MessageFlags::Ok | MessageFlags::IconInformation);
}

SeenChanges* TTaskMainForm::Seen() const
{
    return m_seen.get();
}

void TTaskMainForm::RefreshSeen()
{
    if (!m_seen)
        return;
    // Like the rest of the watching, it fails silently: the window reads again when it
    // opens.
    try {
        m_seen->refresh(*Session::forAlias(QStringLiteral("Zettlix")));
    } catch (const std::exception&) {
        return;
    }
    m_saveSeen->start();
}

void TTaskMainForm::AenderungTimerTimer(QObject*)
{
    setPicture(m_iconData == Picture::Anfang ? Picture::Ende : Picture::Anfang);
}

void TTaskMainForm::AboutMenuItemClick(QObject*)
{
    TAboutBox::Execute(nullptr);
}

void TTaskMainForm::BeendenMenuItemClick(QObject*)
{
    // Asks every window to close first (the notes window asks about an open edit and may
    // stay); then every event loop of the main thread ends, open modal windows return
    // first, and their owners free them on the way out.
    QCoreApplication::quit();
}

void TTaskMainForm::EndSession()
{
    if (m_notesWindow)
        m_notesWindow->EndUnasked();
    // Every loop ends, no window is asked: the words are kept already.
    QCoreApplication::exit(0);
}

void TTaskMainForm::LastWords()
{
    if (m_notesWindow)
        m_notesWindow->LastWords();
}

void TTaskMainForm::setPicture(Picture picture)
{
    m_iconData = picture;
    if (m_trayIcon)
        m_trayIcon->setIcon(picture == Picture::Anfang ? m_anfangImage : m_endeImage);
}

} // namespace zettlix
