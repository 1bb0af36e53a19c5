// What a settings page's view is built from. Each page's row in the page
// table (SettingsPage.cpp) holds its factory. The root builds a fresh view at
// every selection and deletes the old one, so each page's own state starts
// afresh.
#pragma once

#include <QString>

#include "BrumletBar/settings/SettingsActions.hpp"
#include "BrumletBar/settings/SettingsPage.hpp"

class QWidget;

namespace BrumletKit {
class OverviewModel;
}

namespace BrumletBar::settings {

class ExtraTerminals;

/// What the root hands its pages. The models outlive every page view; a
/// page that runs bm passes itself as the context of each run, so an answer
/// that arrives after a switch deleted the page is dropped.
struct PageInputs {
  QString bmPath;
  ExtraTerminals& extraTerminals;
  BrumletKit::OverviewModel& overview;
  SettingsActions actions;
};

/// A new view for `page` (owned by `parent`); an empty widget for a page
/// that has no view yet.
QWidget* makePageContent(SettingsPage page, const PageInputs& inputs, QWidget* parent);

}  // namespace BrumletBar::settings
