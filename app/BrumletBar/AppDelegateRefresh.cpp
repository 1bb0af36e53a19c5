// The delegate's refresh after store changes, finished-command notifications,
// forget and the application's URL commands.
#include "BrumletBar/AppDelegate.hpp"

namespace BrumletBar {

void AppDelegate::refresh() {}
void AppDelegate::show(const BrumletKit::MenuState&, const std::optional<QString>&) {}
void AppDelegate::announce(const QList<BrumletKit::CommandInfo>&) {}
void AppDelegate::forget(const BrumletKit::CommandInfo&) {}
void AppDelegate::application(const QList<QUrl>&) {}
void AppDelegate::perform(const BrumletKit::AppCommand&) {}

}  // namespace BrumletBar
