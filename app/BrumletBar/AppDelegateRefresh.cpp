// The delegate's refresh after store changes, finished-command notifications,
// forget and the application's URL commands.
#include "BrumletBar/AppDelegate.hpp"

#include <variant>

namespace BrumletBar {

using BrumletKit::AppCommand;

void AppDelegate::refresh() {}
void AppDelegate::show(const BrumletKit::MenuState&, const std::optional<QString>&) {}
void AppDelegate::announce(const QList<BrumletKit::CommandInfo>&) {}
void AppDelegate::forget(const BrumletKit::CommandInfo&) {}

void AppDelegate::application(const QList<QUrl>& urls) {
  for (const QUrl& url : urls) {
    const std::optional<AppCommand> command = AppCommand::fromUrl(url);
    if (!command) continue;
    // Before the client exists the command waits for the end of start-up,
    // and for ever when the tool is missing.
    if (!bm_) {
      pendingCommands_.append(*command);
    } else {
      perform(*command);
    }
  }
}

void AppDelegate::perform(const AppCommand& command) {
  if (!bm_) return;
  struct Visit {
    AppDelegate& self;
    void operator()(const AppCommand::CopyLatest& c) const {
      // The newest command anywhere: a URL has no front window to follow.
      self.copy(std::nullopt, [bm = *self.bm_, mode = c.mode](QObject* context,
                                                              BrumletKit::BmClient::Done<BrumletKit::CommandInfo> done) {
        bm.latest(mode, context, std::move(done));
      });
    }
    void operator()(const AppCommand::Copy& c) const { self.copy(c.id, c.mode); }
    void operator()(const AppCommand::Pick&) const { self.pick(); }
    void operator()(const AppCommand::Setup&) const { self.showSetup(); }
    void operator()(const AppCommand::Settings&) const { self.showSettings(); }
  };
  std::visit(Visit{*this}, command.value());
}

}  // namespace BrumletBar
