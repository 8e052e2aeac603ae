#pragma once

#include <QObject>

#include <memory>

class QDBusServiceWatcher;
class QSocketNotifier;

namespace zettlix {

// The notification areas the desktop offers: a StatusNotifierItem host on the session
// bus (KDE Plasma, Xfce, GNOME's AppIndicator extension, most Wayland sessions) and an
// XEmbed tray on the X display. It answers which are there now and says when one
// appears; both are told by the bus and the X server, nothing is polled.
class TrayHosts : public QObject
{
    Q_OBJECT

public:
    explicit TrayHosts(QObject* parent = nullptr);
    ~TrayHosts() override;
    TrayHosts(const TrayHosts&) = delete;
    TrayHosts& operator=(const TrayHosts&) = delete;

    // A StatusNotifierWatcher with a host registered: what Qt asks before it puts an
    // icon on that path.
    bool statusNotifierHost() const;
    // Whether this is an X display at all, and whether a tray owns its selection.
    bool onX() const;
    bool xembedTray() const;

Q_SIGNALS:
    void statusNotifierHostAppeared();
    void xembedTrayAppeared();

private:
    struct XWatch;

    void readXEvents();

    QDBusServiceWatcher* m_busWatch = nullptr;
    std::unique_ptr<XWatch> m_x;
    QSocketNotifier* m_xNotifier = nullptr;
};

} // namespace zettlix
