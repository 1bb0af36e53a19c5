// The confirmation asked before something is deleted for good (a command
// forgotten, every recording erased): a warning kept on top of other
// windows, its texts plain (they may quote recorded text), the destructive
// button and Cancel, which Return and Escape both choose. Tests replace the
// modal run with a hook that answers for the user.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include <QString>

class QMessageBox;

namespace BrumletBar {

/// Answers a confirmation in place of the user: whether the destructive
/// button was chosen.
using ConfirmHook = std::function<bool(QMessageBox& alert)>;

/// The alert: `text`, then `informative`, both plain; `action` is the
/// destructive button.
std::unique_ptr<QMessageBox> destructiveAlert(const QString& text, const QString& informative, const QString& action);

/// Whether the user chose `alert`'s destructive button: `hook` answers when
/// set, else the alert runs modally, raised and activated (a tray
/// application has no window in front).
bool confirmDestructive(QMessageBox& alert, const ConfirmHook& hook);

}  // namespace BrumletBar
