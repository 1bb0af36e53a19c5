// The application's appearance against a fake desktop portal on the test's
// private session bus (on a bus connection of its own, so every call really
// travels through the bus daemon): the user's choice, the portal's colour
// scheme followed live, the forms its answer may take, no portal at all, and
// the overlays staying dark.
#include "BrumletBar/appearance/AppAppearance.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QStyle>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrumletBar/overlay/HUD.hpp"
#include "BrumletBar/overlay/OverlayPanel.hpp"
#include "BrumletBar/widgets/FakeScreens.hpp"
#include "BrumletBar/widgets/Motion.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/Defaults.hpp"
#include "BrumletKit/FakeMainQueue.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/rig/Spin.hpp"

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
// The two appearance and desktop namespaces are the `space` half of a setting's address; joined to
// a key with a slash they index FakePortal::values, as in
// "org.freedesktop.appearance/color-scheme".
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kDesktopInterface = QStringLiteral("org.gnome.desktop.interface");

using brumlet_test::settle;
using brumlet_test::spinUntil;

}  // namespace

// The portal's Settings interface with values the test sets; a missing value
// is answered with the portal's not-found error.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  // The connection is opened under name_, not the parameter, which has been moved from by then.
  // This relies on name_ being declared before bus_, because members are initialised in
  // declaration order.
  explicit FakePortal(QString connectionName)
      : name_(std::move(connectionName)), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {}
  ~FakePortal() override { stop(); }

  // The object goes up before the service name is claimed, so whoever sees the name appear can
  // already call Read. If the object cannot be registered, the name is not requested.
  bool start() { return bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && bus_.registerService(kService); }
  // Runs its steps once, whether called directly or by the destructor, and returns only when the
  // name has left the bus.
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    bus_.unregisterObject(kPath);
    bus_.unregisterService(kService);
    // A named connection stays open while a QDBusConnection still refers to it, so the member lets
    // go of its reference before the name is disconnected.
    bus_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name_);
    // The test's own session connection asks the bus daemon until the name is gone. Without this
    // wait, a following step meant to run without a portal could still find the old one
    // registered.
    EXPECT_TRUE(spinUntil([] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kService); }));
  }

  // Stores the value before announcing it, so a Read that follows the signal gives the same
  // answer. The signal carries the value in a single variant, whatever wrapTwice says, and leaves
  // on the connection that owns the service name.
  void change(const QString& space, const QString& key, const QVariant& value) {
    values[space + u'/' + key] = value;
    auto signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    signal << space << key << QVariant::fromValue(QDBusVariant(value));
    bus_.send(signal);
  }

  /// Answers of Read, by "namespace/key".
  QMap<QString, QVariant> values;
  /// Read's answer wrapped in a second variant, as some portals send it.
  bool wrapTwice = true;
  // Counts each Read that arrives, including those answered with the not-found error.
  int reads = 0;

 public Q_SLOTS:
  // QtDBus fills in the trailing message parameter itself; a caller sends just the namespace and
  // the key. The message is needed to build an error reply.
  QDBusVariant Read(const QString& space, const QString& key, const QDBusMessage& message) {
    ++reads;
    const auto found = values.constFind(space + u'/' + key);
    if (found == values.constEnd()) {
      // Marking the reply as delayed keeps QtDBus from sending the return value as a normal
      // answer. The error sent by hand is then the one reply, and the empty variant returned below
      // goes nowhere.
      message.setDelayedReply(true);
      bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         QStringLiteral("Requested setting not found")));
      return {};
    }
    // For a stored uint 1, the wrapped form is a variant holding a variant holding 1; the other
    // form is a variant holding 1 directly.
    return wrapTwice ? QDBusVariant(QVariant::fromValue(QDBusVariant(*found))) : QDBusVariant(*found);
  }

 private:
  QString name_;
  QDBusConnection bus_;
  bool stopped_ = false;
};

namespace {

using BrumletBar::AppAppearance;
using BrumletBar::NamedColors;
using BrumletKit::AppearanceChoice;
using Scheme = NamedColors::Scheme;

// Gives the scheme as text, so a failed comparison prints "dark" or "light" instead of raw enum
// bytes.
const char* nameOf(Scheme s) { return s == Scheme::Dark ? "dark" : "light"; }

class AppAppearanceTest : public testing::Test {
 protected:
  // Each portal gets a fresh connection name, fake-portal-1 first, because connectToBus with a
  // name already in use returns the existing connection instead of opening another.
  static QString nextName() {
    static int count = 0;
    return QStringLiteral("fake-portal-%1").arg(++count);
  }

  // With nullopt the colour scheme stays out of the values, so Read answers it with the not-found
  // error. The assignment destroys any earlier portal before the new one claims the service name,
  // and the value is in place before the portal can be reached.
  FakePortal& startPortal(std::optional<QVariant> scheme) {
    portal_ = std::make_unique<FakePortal>(nextName());
    if (scheme) portal_->values[kAppearance + QStringLiteral("/color-scheme")] = *scheme;
    EXPECT_TRUE(portal_->start());
    return *portal_;
  }
  void stopPortal() { portal_.reset(); }

  /// Applies dark, then system, and waits for the portal's answer.
  static void followTheSystemAfterDark() {
    // Starting from dark means that a light result afterwards must come from following the system,
    // not from a scheme left over from an earlier case.
    AppAppearance::apply(AppearanceChoice::dark);
    ASSERT_EQ(AppAppearance::scheme(), Scheme::Dark);
    AppAppearance::apply(AppearanceChoice::system);
    settle(QDBusConnection::sessionBus());
  }

  // The appearance and the reduced-motion flag are static state shared by the whole process, so
  // both are put back for the next test, after the portal has gone.
  void TearDown() override {
    stopPortal();
    AppAppearance::apply(AppearanceChoice::light);
    BrumletBar::Motion::setReducedMotion(false);
  }

  std::unique_ptr<FakePortal> portal_;
};

TEST_F(AppAppearanceTest, FollowsThePortalsSchemeLiveUntilAChoiceIsForced) {
  // The colour scheme travels as an unsigned number: in this test 1 must give dark and 2 must give
  // light.
  FakePortal& portal = startPortal(QVariant::fromValue(uint(1)));
  AppAppearance::apply(AppearanceChoice::system);
  ASSERT_TRUE(spinUntil([] { return AppAppearance::scheme() == Scheme::Dark; }));

  // The desktop switches to light: the application follows at once.
  portal.change(kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(uint(2)));
  ASSERT_TRUE(spinUntil([] { return AppAppearance::scheme() == Scheme::Light; }));

  // A forced choice wins over the desktop; going back to the system follows it again.
  AppAppearance::apply(AppearanceChoice::dark);
  // Checked without spinning the event loop: a forced choice has to take effect inside apply
  // itself.
  EXPECT_EQ(AppAppearance::scheme(), Scheme::Dark);
  AppAppearance::apply(AppearanceChoice::system);
  // Light comes from the 2 signalled earlier. It is expected at once, so the last known portal
  // value must have been kept while dark was forced.
  EXPECT_EQ(AppAppearance::scheme(), Scheme::Light);

  // Changes while a choice is forced are remembered, not shown.
  AppAppearance::apply(AppearanceChoice::light);
  portal.change(kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(uint(1)));
  // Lets the signal arrive before the check; otherwise light could be seen merely because the
  // change had not been delivered yet.
  settle(QDBusConnection::sessionBus());
  EXPECT_EQ(AppAppearance::scheme(), Scheme::Light);
  AppAppearance::apply(AppearanceChoice::system);
  EXPECT_EQ(AppAppearance::scheme(), Scheme::Dark);
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
}

TEST_F(AppAppearanceTest, TheAnswersFormDecidesAndAnythingElseIsLight) {
  struct Case {
    const char* name;
    bool portal;
    QVariant value;  ///< invalid: the portal does not know the setting
    bool wrapTwice;
    Scheme expected;
  };
  // Only an unsigned 1 gives dark, wrapped once or twice. The text "1" and the flag true would
  // both convert to the number 1, so these rows require the value's type to be checked before it
  // is read.
  const std::vector<Case> cases = {
      {"dark, wrapped twice", true, QVariant::fromValue(uint(1)), true, Scheme::Dark},
      {"dark, wrapped once", true, QVariant::fromValue(uint(1)), false, Scheme::Dark},
      {"no preference", true, QVariant::fromValue(uint(0)), true, Scheme::Light},
      {"light", true, QVariant::fromValue(uint(2)), true, Scheme::Light},
      {"an unknown number", true, QVariant::fromValue(uint(7)), true, Scheme::Light},
      {"a text", true, QVariant(QStringLiteral("1")), true, Scheme::Light},
      {"a flag", true, QVariant(true), false, Scheme::Light},
      {"not offered", true, QVariant(), true, Scheme::Light},
      {"no portal", false, QVariant(), true, Scheme::Light},
  };
  // Nothing here is an error worth a word in the log.
  static std::vector<std::string> complaints;
  // A message handler is a plain function pointer, so its lambda cannot capture and the list has
  // to be static. Clearing it keeps a repeated run in the same process from seeing old entries.
  complaints.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
    if (type != QtDebugMsg && type != QtInfoMsg) complaints.push_back(m.toStdString());
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.portal) {
      // An invalid value becomes nullopt, which makes the portal answer with an error rather than
      // send an empty variant.
      FakePortal& portal = startPortal(c.value.isValid() ? std::optional(c.value) : std::nullopt);
      portal.wrapTwice = c.wrapTwice;
      followTheSystemAfterDark();
      // Shows that the portal was really asked; a light result alone would not tell an answer from
      // silence.
      EXPECT_GE(portal.reads, 1);
    } else {
      followTheSystemAfterDark();
    }
    EXPECT_STREQ(nameOf(AppAppearance::scheme()), nameOf(c.expected));
    // Ends the portal inside the loop, so the "no portal" row starts with the service name free.
    stopPortal();
  }
  qInstallMessageHandler(previous);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(complaints.empty()) << complaints.front();
}

// The message panel follows the choice, at once while it shows; an overlay
// kept dark (the island's look) stays dark whatever is chosen.
TEST_F(AppAppearanceTest, OverlaysFollowTheChoiceUnlessKeptDark) {
  AppAppearance::apply(AppearanceChoice::light);
  ASSERT_EQ(AppAppearance::scheme(), Scheme::Light);
  QLineEdit field;
  EXPECT_EQ(NamedColors::schemeOf(field.palette()), Scheme::Light);

  BrumletBar::Motion::setAnimationsEnabled(false);
  BrumletKit::FakeMainQueue queue;
  BrumletBar::FakeScreens screens{{{QStringLiteral("P"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), 1.0, true}}};
  auto defaults = BrumletKit::Defaults::inMemory();
  BrumletBar::HUD hud(queue, &screens, defaults.get());
  hud.show(QStringLiteral("Copied"), false, 1.2);
  // The same panel object is kept through the scheme changes below, so it has to change in place
  // rather than be made anew.
  BrumletBar::OverlayPanel& panel = *hud.panel();
  BrumletBar::OverlayPanel keptDark;
  EXPECT_EQ(NamedColors::schemeOf(panel.palette()), Scheme::Light);
  EXPECT_EQ(NamedColors::schemeOf(keptDark.palette()), Scheme::Dark);
  // Grabs the panel, saves the picture and returns the lightness, from 0 to 1, of one point
  // halfway across and 3.5 below the top edge; a panel 200 wide is sampled at x 100. The palette
  // checks alone would not show that the new colours are painted.
  const auto ground = [&panel](const char* name) {
    const QImage image = BrumletBar::Render::grab(panel);
    brumlet_test::saveArtifact(image, name);
    return BrumletBar::Render::pixel(image, {panel.width() / 2.0, 3.5}).lightnessF();
  };
  EXPECT_GT(ground("hud_under_light_scheme"), 0.8);

  AppAppearance::apply(AppearanceChoice::dark);
  EXPECT_EQ(NamedColors::schemeOf(panel.palette()), Scheme::Dark);
  EXPECT_LT(ground("hud_under_dark_scheme"), 0.2);
  AppAppearance::apply(AppearanceChoice::light);
  EXPECT_EQ(NamedColors::schemeOf(panel.palette()), Scheme::Light);
  EXPECT_EQ(NamedColors::schemeOf(keptDark.palette()), Scheme::Dark);
  // TearDown resets reduced motion but not this switch, so the test turns animations on again
  // itself.
  BrumletBar::Motion::setAnimationsEnabled(true);
}

TEST_F(AppAppearanceTest, TheDesktopsAnimationSwitchFeedsReducedMotion) {
  // The switch has the opposite sense of the flag it feeds: enable-animations false must turn
  // reduced motion on, and the later change to true must turn it off. Going to light first makes
  // the system choice a real change whatever was set before.
  FakePortal& portal = startPortal(QVariant::fromValue(uint(0)));
  portal.values[kDesktopInterface + QStringLiteral("/enable-animations")] = false;
  AppAppearance::apply(AppearanceChoice::light);
  AppAppearance::apply(AppearanceChoice::system);
  ASSERT_TRUE(spinUntil([] { return BrumletBar::Motion::reducedMotion(); }));
  portal.change(kDesktopInterface, QStringLiteral("enable-animations"), true);
  ASSERT_TRUE(spinUntil([] { return !BrumletBar::Motion::reducedMotion(); }));
}

TEST(AppAppearanceLabels, NameTheThreeChoices) {
  EXPECT_EQ(AppAppearance::label(AppearanceChoice::system), QStringLiteral("Follow the system"));
  EXPECT_EQ(AppAppearance::label(AppearanceChoice::light), QStringLiteral("Light"));
  EXPECT_EQ(AppAppearance::label(AppearanceChoice::dark), QStringLiteral("Dark"));
}

}  // namespace

#include "AppAppearance_dbus_test.moc"
