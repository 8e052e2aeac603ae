#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace zettlix {

// Works out what shows the difference of two texts on a thread of the pool, so that the
// window never waits for long texts: of the differences asked, only the last is told,
// and one overtaken before it starts is not worked out at all.
class BackgroundDifference : public QObject
{
public:
    using Work = std::function<QString(const QString& before, const QString& after)>;

    // work runs on another thread: it must use nothing but its arguments.
    explicit BackgroundDifference(Work work, QObject* parent = nullptr);
    ~BackgroundDifference() override;

    void compare(const QString& before, const QString& after);
    // No result of what was asked so far will come.
    void forget();

    // Told on this object's thread with the last difference asked.
    std::function<void(const QString& shown)> onCompared;

private:
    Work m_work;
    std::shared_ptr<std::atomic<quint64>> m_latest;
};

} // namespace zettlix
