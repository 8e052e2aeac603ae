#pragma once

#include "GridPicture.h"

namespace zettlix {

// The two pictures of the tray icon. The program draws them at whatever size a panel
// asks for; zettlix-art writes them out as the 32 pixel files of the resources.

// A spiral-bound note pad: the icon at rest ("Anfang").
GridPicture notePadPicture();
// A framed portrait, fully opaque: the icon blinks to it on another user's change ("Ende").
GridPicture portraitPicture();

} // namespace zettlix
