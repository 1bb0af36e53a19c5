#include "BrumletBar/AppDelegate.hpp"

#include <QCoreApplication>
#include <QDir>

#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/MainQueue.hpp"

namespace BrumletBar {

AppDelegate::AppDelegate(Parts parts, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      defaults_(parts_.defaults ? parts_.defaults : &BrumletKit::Defaults::standard()),
      queue_(parts_.queue ? parts_.queue : &BrumletKit::MainQueue::main()) {}

AppDelegate::AppDelegate() : AppDelegate(Parts{}) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::registerDefaults(BrumletKit::Defaults&) {}

void AppDelegate::applicationDidFinishLaunching() {
  hud_ = std::move(parts_.hud);
  bm_ = parts_.locate ? parts_.locate()
                      : BrumletKit::BmClient::locate(QCoreApplication::applicationDirPath(), QDir::homePath());
  if (!bm_) return;
  if (parts_.makePicker) picker_ = parts_.makePicker(*this);
  if (parts_.makeIsland) island_ = parts_.makeIsland(*this);
  if (parts_.makeEdge) edge_ = parts_.makeEdge(*this);
  applyMode(BrumletKit::PresentationMode::load(*defaults_, parts_.hasNotch && parts_.hasNotch()));
  if (parts_.makeOnboarding) onboarding_ = parts_.makeOnboarding(*bm_);
}

bool AppDelegate::applicationShouldHandleReopen() { return false; }

void AppDelegate::applyMode(BrumletKit::PresentationMode mode) { mode_ = mode; }

void AppDelegate::registerHotKeys() {}

void AppDelegate::observeSettings() {}

Presenter* AppDelegate::presenter() const {
  switch (mode_) {
    case BrumletKit::PresentationMode::island:
    case BrumletKit::PresentationMode::floating:
      return island_.get();
    case BrumletKit::PresentationMode::edge:
      return edge_.get();
    case BrumletKit::PresentationMode::menuBar:
      return nullptr;
  }
  return nullptr;
}

}  // namespace BrumletBar
