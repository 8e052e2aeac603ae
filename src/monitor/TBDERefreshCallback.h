#pragma once

#include "Session.h"

#include <memory>

namespace zettlix {

class TSelfRefreshTable;

// Ties one self-refreshing table to the engine's table-changed notification. A
// registration made later for the same table is called first; destroying this object
// ends the registration.
class TBDERefreshCallback
{
public:
    explicit TBDERefreshCallback(TSelfRefreshTable& table);
    TBDERefreshCallback(const TBDERefreshCallback&) = delete;
    TBDERefreshCallback& operator=(const TBDERefreshCallback&) = delete;

private:
    std::unique_ptr<Session::TableWatch> m_watch;
};

} // namespace zettlix
