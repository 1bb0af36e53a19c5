// Showing a file or folder to the user in the desktop's file manager: the
// item selected in its folder through org.freedesktop.FileManager1 when a
// file manager answers on the session bus, else the folder that holds it
// opened by the desktop's default handler (Opener). The bus call
// is asynchronous: nothing here blocks.
//
// Main thread only.
#pragma once

#include <QString>

namespace BrumletBar::FileManager {

/// Shows `path` selected in its folder; `path` need not exist yet.
void reveal(const QString& path);

}  // namespace BrumletBar::FileManager
