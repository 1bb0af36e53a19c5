/*
 * Lays out the shortcuts page as three panels: recorders for the two global shortcuts, the switch
 * for exact window matching, and the legend of panel keys. The recorders and the switch work on
 * one settings store, chosen at the start of the constructor, so a caller that passes its own
 * store redirects them all together.
 */
#include "BrumletBar/settings/ShortcutsPage.hpp"

#include <QVBoxLayout>

#include "BrumletBar/desktop/WindowMatch.hpp"
#include "BrumletBar/settings/KeyLegend.hpp"
#include "BrumletBar/settings/Surfaces.hpp"
#include "BrumletKit/AppSettings.hpp"
#include "BrumletKit/Defaults.hpp"

namespace BrumletBar::settings {

namespace ShortcutSettings = BrumletKit::ShortcutSettings;
using Color = BrumletBar::NamedColors::Color;

ShortcutsPage::ShortcutsPage(RecorderStores stores, QWidget* parent) : QWidget(parent) {
  // Falls back to the standard store when none is given, and writes the choice back into `stores`.
  // The recorders below receive that copy, so they can't end up on a different store from the
  // switch.
  BrumletKit::Defaults& defaults = stores.defaults ? *stores.defaults : BrumletKit::Defaults::standard();
  stores.defaults = &defaults;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kPanelSpacing);

  // A grab takes the combination from every application, and the desktop's
  // own shortcuts are grabs too.
  auto* global = new Panel(tr("Global shortcuts"),
                           Text::plain(tr("These work in every app and take the shortcut from it: avoid ones your "
                                          "other apps or your desktop use (Ctrl+Alt+T opens a terminal on many "
                                          "desktops, for example).")));
  // Each recorder gets its setting's name and fallback from the same ShortcutSettings entry, so
  // the two can't drift apart.
  copy_ = new HotKeyRecorder(QStringLiteral("doc.on.clipboard.fill"), Color::Blue,
                             Text::plain(tr("Copy latest output")),
                             Text::plain(tr("From the terminal in front, or the newest command anywhere.")),
                             ShortcutSettings::copy.name(), ShortcutSettings::copy.fallback, stores);
  pick_ = new HotKeyRecorder(QStringLiteral("rectangle.stack.fill"), Color::Indigo, Text::plain(tr("Pick a command")),
                             Text::plain(tr("Opens the island or the panel with every terminal.")),
                             ShortcutSettings::pick.name(), ShortcutSettings::pick.fallback, stores);
  global->addRow(copy_);
  global->addRow(pick_);

  // What the process-tree match of WindowMatch can tell, and what it can't.
  auto* which = new Panel(tr("Which terminal the copy shortcut uses"));
  // Both lambdas refer to the store itself, not to a local of this constructor, so they stay valid
  // after it returns; the store must outlive the page.
  precise_ = new ToggleRow(
      QStringLiteral("macwindow.on.rectangle"), Color::Teal, Text::plain(tr("Copy from the exact window in front")),
      Text::plain(tr("Tells terminal windows apart when the terminal runs one process per window or tells its "
                     "shells their window (WINDOWID). Others use the most recently active window.")),
      Binding<bool>{[&defaults] { return WindowMatch::isOn(defaults); },
                    [&defaults](bool on) { defaults.set(BrumletKit::preciseWindows, on); }});
  which->addRow(precise_);

  auto* legend = new Panel(tr("In the panel"),
                           Text::inlineMarkdown(tr("Clicks, keys at the shell prompt and the `bm` commands are on "
                                                   "the Guide page.")));
  keys_ = new PanelKeyRows;
  legend->addRow(keys_);

  // The order of this list is both the order on screen and the order in panels_.
  for (Panel* panel : {global, which, legend}) {
    column->addWidget(panel);
    panels_ << panel;
  }
  // Takes up the spare height, so the panels keep their own and stay at the top.
  column->addStretch(1);
}

}  // namespace BrumletBar::settings
