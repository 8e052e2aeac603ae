/*
 * Watches for two kinds of tray at once and answers whether each is present. The constructor sets
 * up a session bus half and an X half, and either may stay unset, which its query then reports as
 * false. Bus signals lead to statusNotifierHostAppeared(); X events wake a socket notifier, and
 * readXEvents() turns them into xembedTrayAppeared(). The queries ask the bus or the X server anew
 * on each call, so no presence is cached.
 */
#include "TrayHosts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

namespace zettlix {

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Waits for the server's answer and gives XCB_ATOM_NONE on failure. The 0 lets the server create a
// missing atom, so a tray's selection has its atom even before a tray has run.
xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

// A connection of our own to the X server, listening on the root window for the
// MANAGER message a tray sends when it takes the selection.
struct TrayHosts::XWatch
{
    // The deleter also releases a connection that failed to open, since xcb_connect() returns an
    // object even then.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection{nullptr,
                                                                            &xcb_disconnect};
    xcb_window_t root = 0;
    xcb_atom_t manager = XCB_ATOM_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;
};

TrayHosts::TrayHosts(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_busWatch = new QDBusServiceWatcher(WatcherService, bus,
                                             QDBusServiceWatcher::WatchForRegistration, this);
        // The watcher comes up first and takes its host a moment later.
        connect(m_busWatch, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            if (statusNotifierHost())
                Q_EMIT statusNotifierHostAppeared();
        });
        // Covers a host that registers while the watcher is already running; the lambda above
        // covers a watcher that has its host by the time it is asked. Both may fire for one host,
        // so a receiver must bear a repeated signal.
        bus.connect(WatcherService, QStringLiteral("/StatusNotifierWatcher"), WatcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this,
                    SIGNAL(statusNotifierHostAppeared()));
    }

    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Kept local until everything has succeeded: each early return below closes the connection and
    // leaves m_x null.
    auto x = std::make_unique<XWatch>();
    int screen = 0;
    x->connection.reset(xcb_connect(nullptr, &screen));
    if (xcb_connection_has_error(x->connection.get()))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x->connection.get()));
    // Walks to the screen number that xcb_connect() filled in. rem counts the screens left, so 0
    // after the loop means that there is no such screen.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return;
    x->root = it.data->root;
    x->manager = internAtom(x->connection.get(), "MANAGER");
    // The selection's name carries the screen number: "_NET_SYSTEM_TRAY_S0" on screen 0.
    x->selection = internAtom(x->connection.get(), "_NET_SYSTEM_TRAY_S" + std::to_string(screen));
    // A new tray announces itself to the clients that selected StructureNotify on the root window;
    // without this mask no MANAGER message arrives.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x->connection.get(), x->root, XCB_CW_EVENT_MASK, &mask);
    // xcb buffers requests, so without the flush the mask might not reach the server before the
    // event loop waits.
    xcb_flush(x->connection.get());
    m_xNotifier = new QSocketNotifier(xcb_get_file_descriptor(x->connection.get()),
                                      QSocketNotifier::Read, this);
    connect(m_xNotifier, &QSocketNotifier::activated, this, [this] { readXEvents(); });
    m_x = std::move(x);
}

TrayHosts::~TrayHosts() = default;

bool TrayHosts::statusNotifierHost() const
{
    if (!m_busWatch)
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asked first, so that the property is read only from a watcher that is on the bus. A failed
    // read gives an invalid value, which toBool() turns into false.
    if (!bus.interface() || !bus.interface()->isServiceRegistered(WatcherService))
        return false;
    QDBusInterface watcher(WatcherService, QStringLiteral("/StatusNotifierWatcher"), WatcherService,
                           bus);
    return watcher.property("IsStatusNotifierHostRegistered").toBool();
}

// False also under the xcb platform if the watch could not be set up.
bool TrayHosts::onX() const
{
    return m_x != nullptr;
}

bool TrayHosts::xembedTray() const
{
    if (!m_x)
        return false;
    xcb_connection_t* connection = m_x->connection.get();
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection,
                                      xcb_get_selection_owner(connection, m_x->selection), nullptr),
        &std::free);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

void TrayHosts::readXEvents()
{
    bool appeared = false;
    // Empties the queue, because one activation may stand for several events. They lead to at most
    // one signal, sent after the last event is freed.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_x->connection.get())) {
        // The top bit marks an event sent by another client, as MANAGER is: 161 & 0x7f is 33, the
        // client message type.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            appeared = appeared ||
                       (message->type == m_x->manager && message->data.data32[1] == m_x->selection);
        }
        std::free(event);
    }
    // A broken connection can leave its socket readable, which would wake the notifier over and
    // over.
    if (xcb_connection_has_error(m_x->connection.get()))
        m_xNotifier->setEnabled(false);
    if (appeared)
        Q_EMIT xembedTrayAppeared();
}

} // namespace zettlix
