#include "BrumletBar/settings/SettingsPage.hpp"

#include <QCoreApplication>

namespace BrumletBar::settings {
namespace {

constexpr std::array kPages{SettingsPage::general, SettingsPage::island,  SettingsPage::shortcuts,
                            SettingsPage::recording, SettingsPage::agents, SettingsPage::guide,
                            SettingsPage::about};
static_assert(kPages.size() == pageCount);

// The context is the one lupdate gives a tr() in this namespace.
QString tr(const char* text) { return QCoreApplication::translate("BrumletBar::settings", text); }

}  // namespace

std::span<const SettingsPage> allPages() { return kPages; }

QString rawValue(SettingsPage page) {
  switch (page) {
    case SettingsPage::general: return QStringLiteral("general");
    case SettingsPage::island: return QStringLiteral("island");
    case SettingsPage::shortcuts: return QStringLiteral("shortcuts");
    case SettingsPage::recording: return QStringLiteral("recording");
    case SettingsPage::agents: return QStringLiteral("agents");
    case SettingsPage::guide: return QStringLiteral("guide");
    case SettingsPage::about: return QStringLiteral("about");
  }
  return {};
}

std::optional<SettingsPage> pageFromRaw(const QString& raw) {
  for (SettingsPage page : kPages) {
    if (rawValue(page) == raw) return page;
  }
  return std::nullopt;
}

int pageNumber(SettingsPage page) {
  for (std::size_t i = 0; i < kPages.size(); ++i) {
    if (kPages[i] == page) return static_cast<int>(i) + 1;
  }
  return 0;
}

QString pageTitle(SettingsPage page) {
  switch (page) {
    case SettingsPage::general: return tr("General");
    case SettingsPage::island: return tr("Appearance");
    case SettingsPage::shortcuts: return tr("Shortcuts");
    case SettingsPage::recording: return tr("Recording");
    case SettingsPage::agents: return tr("Agents");
    case SettingsPage::guide: return tr("Guide");
    case SettingsPage::about: return tr("About");
  }
  return {};
}

QString pageSubtitle(SettingsPage page) {
  switch (page) {
    case SettingsPage::general: return tr("Brumlet at a glance, and how it starts.");
    case SettingsPage::island:
      return tr("At the notch, floating anywhere, on the side of the screen, or in the menu bar.");
    case SettingsPage::shortcuts: return tr("Copy and pick from any app, without switching to a terminal.");
    case SettingsPage::recording: return tr("What Brumlet keeps, for how long, and how to stop it.");
    case SettingsPage::agents: return tr("Let coding agents read what ran in your terminals.");
    case SettingsPage::guide:
      return tr("How Brumlet is used, every key it answers to, and the bm commands worth knowing.");
    case SettingsPage::about: return tr("Version, updates and where to find help.");
  }
  return {};
}

QString pageIcon(SettingsPage page) {
  switch (page) {
    case SettingsPage::general: return QStringLiteral("gearshape.fill");
    case SettingsPage::island: return QStringLiteral("capsule.tophalf.filled");
    case SettingsPage::shortcuts: return QStringLiteral("command");
    case SettingsPage::recording: return QStringLiteral("record.circle.fill");
    case SettingsPage::agents: return QStringLiteral("sparkles");
    case SettingsPage::guide: return QStringLiteral("book.fill");
    case SettingsPage::about: return QStringLiteral("info.circle.fill");
  }
  return {};
}

std::span<const PageGroup> pageGroups() {
  static const std::array<PageGroup, 3> groups{
      PageGroup{{}, std::span(kPages).subspan(0, 3)},
      PageGroup{tr("Data"), std::span(kPages).subspan(3, 2)},
      PageGroup{tr("Brumlet"), std::span(kPages).subspan(5, 2)},
  };
  return groups;
}

}  // namespace BrumletBar::settings
