#pragma once

namespace zettlix {

enum class Cursor
{
    Default,
    HourGlass,
};

// The screen cursor: set, not stacked, so that one reset after a failed operation
// always brings the default cursor back.
class ScreenCursor
{
public:
    ScreenCursor() = default;
    ~ScreenCursor();
    ScreenCursor(const ScreenCursor&) = delete;
    ScreenCursor& operator=(const ScreenCursor&) = delete;

    void set(Cursor cursor);
    Cursor current() const { return m_current; }
    int changes() const { return m_changes; }

private:
    Cursor m_current = Cursor::Default;
    int m_changes = 0;
};

} // namespace zettlix
