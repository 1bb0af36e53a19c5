// Showing a file or folder to the user in the desktop's file manager: the
// item selected in its folder through org.freedesktop.FileManager1 when a
// file manager answers on the session bus, else the folder that holds it
// opened by the desktop's default handler (Opener). The bus call
// is asynchronous: nothing here blocks. When neither answers, the caller
// hears of it and says so where the user looks (Qt itself would only write
// to standard error).
//
// Main thread only.
#pragma once

#include <functional>

#include <QString>

class QObject;

namespace BrumletBar::FileManager {

/// Shows `path` selected in its folder; `path` need not exist yet. Once the
/// desktop has answered, `answered` hears whether the item or its folder is
/// shown (false: no file manager answered and no folder opened), on the main
/// thread, unless `context` is gone by then.
void reveal(const QString& path, const QObject* context = nullptr, std::function<void(bool shown)> answered = {});

}  // namespace BrumletBar::FileManager
