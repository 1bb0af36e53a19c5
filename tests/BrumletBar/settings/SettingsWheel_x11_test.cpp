// The mouse wheel over the real settings window on an X server: real wheel
// notches (buttons 4 and 5 through XTEST, as a mouse sends them) over every
// slider, picker and stepper of every page. Without the keyboard focus in
// the control, a notch scrolls the page and stores nothing; with it, the
// notch changes the control's value.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "BrumletKit/AppSettings.hpp"
#include "BrumletBar/settings/AppLanguage.hpp"
#include "BrumletBar/settings/Controls.hpp"
#include "BrumletBar/settings/ExtraTerminals.hpp"
#include "BrumletBar/settings/GeneralPage.hpp"
#include "BrumletBar/settings/SettingsRoot.hpp"
#include "BrumletBar/settings/SettingsSidebar.hpp"
#include "BrumletBar/settings/SettingsWindow.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/PresentationMode.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"
#include "tests/BrumletBar/rig/XEvents.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace BrumletBar::settings {
namespace {

using brumlet_test::spinUntil;

enum class Notch { up = 4, down = 5 };

/// Moves the pointer to `global` (X's own pointer, as a mouse moves it).
void pointAt(QPoint global) {
  // xdotool waits for a move that never comes when the pointer is there already.
  if (QCursor::pos() == global) return;
  const auto moved =
      brumlet_test::run({"xdotool", "mousemove", "--sync", std::to_string(global.x()), std::to_string(global.y())});
  ASSERT_EQ(moved.status, 0) << moved.err;
}

void turn(Notch notch) {
  const auto clicked = brumlet_test::run({"xdotool", "click", std::to_string(static_cast<int>(notch))});
  ASSERT_EQ(clicked.status, 0) << clicked.err;
}

/// One control the wheel could change, and how to read and focus it.
struct Control {
  QPointer<QWidget> widget;
  std::string name;
  std::function<int()> value;
  int min = 0;
  int max = 0;
  /// The notch that makes `value` larger.
  Notch larger = Notch::up;
  std::function<void()> focus;
};

/// Counts the wheel events that reach a widget.
class WheelsReaching : public QObject {
 public:
  explicit WheelsReaching(QWidget& widget) { widget.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    count += event->type() == QEvent::Wheel;
    return false;
  }
};

std::vector<Control> controlsOf(QWidget& page) {
  std::vector<Control> out;
  for (QWidget* w : page.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&page) || !w->isEnabled()) continue;
    if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
      out.push_back({slider, "slider " + slider->accessibleName().toStdString(), [slider] { return slider->value(); },
                     slider->minimum(), slider->maximum(), Notch::up, [slider] { slider->setFocus(); }});
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      out.push_back({combo, "picker " + combo->accessibleName().toStdString(), [combo] { return combo->currentIndex(); },
                     0, combo->count() - 1, Notch::down, [combo] { combo->setFocus(); }});
    } else if (auto* segments = qobject_cast<SegmentedPicker*>(w)) {
      out.push_back({segments, "segments " + segments->accessibleName().toStdString(),
                     [segments] { return segments->selected(); }, 0, int(segments->segments().size()) - 1,
                     Notch::down, [segments] { segments->segments().constFirst()->setFocus(); }});
    } else if (auto* stepper = qobject_cast<Stepper*>(w)) {
      out.push_back({stepper, "stepper " + stepper->accessibleName().toStdString(),
                     [stepper] { return stepper->value(); }, BrumletKit::NotifySetting::afterSeconds.lower,
                     BrumletKit::NotifySetting::afterSeconds.upper, Notch::up,
                     [stepper] { (stepper->plus()->isEnabled() ? stepper->plus() : stepper->minus())->setFocus(); }});
    }
  }
  return out;
}

class SettingsWheel : public testing::Test {
 protected:
  void SetUp() override {
    Motion::setAnimationsEnabled(false);
    // Choosing a language relaunches Brumlet: here it only says so.
    savedLanguage_ = AppLanguage::system();
    brumlet_test::write_file(translations_.path() / "brumlet_de.qm", "", 0644);
    AppLanguage::System& language = AppLanguage::system();
    language.translations = QString::fromStdString(translations_.path().string());
    language.defaults = nullptr;
    language.launch = [this](const QString&, const QStringList&) {
      ++relaunches_;
      return true;
    };
    language.quit = [] {};
    language.alert = [](QMessageBox&) {};
  }
  void TearDown() override {
    AppLanguage::system() = savedLanguage_;
    Motion::setAnimationsEnabled(true);
  }

  brumlet_test::TempDir translations_;
  AppLanguage::System savedLanguage_;
  int relaunches_ = 0;
};

TEST_F(SettingsWheel, ANotchScrollsThePageUnlessTheControlHasTheFocusThenItChangesIt) {
  ExtraTerminals terminals(BrumletKit::BmClient(u"/nonexistent/bm"_qs), nullptr, nullptr);
  SettingsWindow window(terminals);
  window.show(u"/nonexistent/bm"_qs, SettingsPage::general);
  QWidget* top = window.window();
  // The smallest window: every page with controls runs taller than it.
  top->resize(top->minimumSize());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  SettingsRoot* root = window.root();
  QScrollBar* bar = root->scrollArea()->verticalScrollBar();
  WheelsReaching scrollArea(*root->scrollArea()->viewport());
  BrumletKit::Defaults& defaults = BrumletKit::Defaults::standard();

  struct View {
    SettingsPage page;
    const char* presentation;  ///< the Appearance page's sections: the side dock has a picker of its own
  };
  QStringList seen;
  for (const View view : {View{SettingsPage::general, nullptr}, View{SettingsPage::island, "panel"},
                          View{SettingsPage::island, "edge"}, View{SettingsPage::shortcuts, nullptr},
                          View{SettingsPage::recording, nullptr}, View{SettingsPage::agents, nullptr},
                          View{SettingsPage::guide, nullptr}, View{SettingsPage::about, nullptr}}) {
    if (view.presentation) defaults.set(u"presentationMode"_qs, QString::fromLatin1(view.presentation));
    window.selection().setPage(view.page);
    QCoreApplication::processEvents();
    SCOPED_TRACE(rawValue(view.page).toStdString() + (view.presentation ? std::string(" ") + view.presentation : ""));
    // Looked up afresh each time: a change may rebuild a section (the dock's
    // side does), whose controls come back in the same order.
    for (std::size_t i = 0;; ++i) {
      QCoreApplication::processEvents();
      const std::vector<Control> controls = controlsOf(*root->content());
      if (i >= controls.size()) break;
      const Control& control = controls[i];
      SCOPED_TRACE(control.name);
      seen << QString::fromStdString(control.name);

      // Focus elsewhere: the notch scrolls and changes nothing.
      root->sidebar()->setFocus();
      root->scrollArea()->ensureWidgetVisible(control.widget, 0, 60);
      QCoreApplication::processEvents();
      const int scrolled = bar->value();
      const int reached = scrollArea.count;
      const int value = control.value();
      const int relaunched = relaunches_;
      QSignalSpy stored(&defaults, &BrumletKit::Defaults::changed);
      pointAt(control.widget->mapToGlobal(control.widget->rect().center()));
      turn(scrolled < bar->maximum() ? Notch::down : Notch::up);
      EXPECT_TRUE(spinUntil([&] { return scrollArea.count > reached; }, 5000)) << "the page did not get the notch";
      // (The Agents page fits the window: there is nothing to scroll.)
      if (bar->maximum() > 0) {
        EXPECT_NE(bar->value(), scrolled) << "the page did not scroll";
      }
      // The rest of the notch's events, and what they posted, have been handled.
      ASSERT_TRUE(brumlet_test::xEventsHandled());
      ASSERT_TRUE(control.widget);
      EXPECT_EQ(control.value(), value);
      EXPECT_EQ(stored.count(), 0) << stored.value(0).value(0).toString().toStdString();
      EXPECT_EQ(relaunches_, relaunched);

      // Focused: the notch changes the control, and the page stays.
      control.focus();
      ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != root->sidebar(); }, 5000));
      root->scrollArea()->ensureWidgetVisible(control.widget, 0, 60);
      QCoreApplication::processEvents();
      const int still = bar->value();
      const int before = scrollArea.count;
      const bool upward = control.value() < control.max;
      const Notch larger = control.larger;
      const Notch smaller = larger == Notch::up ? Notch::down : Notch::up;
      pointAt(control.widget->mapToGlobal(control.widget->rect().center()));
      turn(upward ? larger : smaller);
      EXPECT_TRUE(spinUntil([&] { return !control.widget || control.value() != value; }, 5000))
          << "the focused control did not change";
      EXPECT_EQ(bar->value(), still);
      EXPECT_EQ(scrollArea.count, before) << "the control let the notch through as well";
    }
  }
  // The language and notification delay, the theme, two delays and two
  // sizes, the side, and the agents' client: the page sweep found them all.
  EXPECT_EQ(seen.size(), 2 + 5 + 6 + 1) << seen.join(u", "_qs).toStdString();
  EXPECT_EQ(relaunches_, 1) << "the language chosen with the focus relaunches once";
}

}  // namespace
}  // namespace BrumletBar::settings
