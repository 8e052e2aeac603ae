#pragma once

#include <exception>
#include <functional>

class QObject;

namespace zettlix {

// Event handlers of the application object. A component that needs one saves the
// handler it finds, installs its own, calls the saved one from it and puts it back
// when it goes away.
using NotifyEvent = std::function<void(QObject* sender)>;
using IdleEvent = std::function<void(QObject* sender, bool& done)>;
using ExceptionEvent = std::function<void(QObject* sender, const std::exception& e)>;

} // namespace zettlix
