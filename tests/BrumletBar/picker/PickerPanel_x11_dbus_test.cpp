// The real program under Xvfb with a fake bm beside it, driven as a user
// would: the pick shortcut and a later start's brumlet://pick open the picker
// panel at its place with the search field taking the typing, Escape, the
// shortcut and another window taking the focus close it, and a close hands
// activation back to the window that was active before. The test plays the
// window manager's part where one is needed: it publishes the active window
// and the work area on the root window and watches for activation requests.
#include "tests/BrumletBar/rig/AppTestRig.hpp"

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/BrumletBar/rig/Background.hpp"
#include "tests/BrumletBar/rig/StatusNotifierHost.hpp"
#include "tests/support/fake_bm.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_test::waitFor;

std::string xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return brumlet_test::run(argv).out;
}

/// The picker panel's window while it is shown; 0 otherwise.
unsigned long shownPanel() {
  const std::string out = xdotool({"search", "--onlyvisible", "--name", "^Brumlet picker$"});
  return out.empty() ? 0 : std::stoul(out);
}

/// The test's own X client: a window standing for the application the user
/// works in, and the window manager's root properties and messages.
class Desktop {
 public:
  Desktop() : c_(xcb_connect(nullptr, nullptr)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    activeAtom_ = atom("_NET_ACTIVE_WINDOW");
    user_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, user_, root_, 10, 10, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_map_window(c_, user_);
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, activeAtom_, XCB_ATOM_WINDOW, 32, 1, &user_);
    // A panel bar along the bottom 25 pixels of the 1440×900 screen.
    const std::uint32_t workArea[] = {0, 0, 1440, 875};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32, 4, workArea);
    xcb_flush(c_);
  }
  ~Desktop() { xcb_disconnect(c_); }

  std::uint32_t user() const { return user_; }

  /// The windows named by activation requests received so far.
  const std::vector<std::uint32_t>& requests() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == activeAtom_) requests_.push_back(message->window);
      }
      std::free(event);
    }
    return requests_;
  }

 private:
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
  }

  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  xcb_window_t user_ = 0;
  xcb_atom_t activeAtom_ = 0;
  std::vector<std::uint32_t> requests_;
};

/// BrumletBar copied into a folder of its own with a fake bm beside it that
/// knows one terminal with two finished commands.
class Installed {
 public:
  Installed() : bm_(dir_.path()) {
    fs::copy_file(std::string(BRUMLET_BIN_DIR) + "/BrumletBar", program());
    fs::permissions(program(), fs::perms::owner_all);
    reply({"--json", "sessions", "--all"}, R"([{"id":"a","short_id":"a","pid":42,"started_at_ms":1,"running":[]}])");
    reply({"--json", "--list", "60", "--global"},
          R"([{"id":6,"session":"a","cmd":"make test","cwd":"/w","status":"completed","status_text":"exit 0",)"
          R"("exit_code":0,"started_at_ms":6000,"ended_at_ms":6500,"bytes":12,"has_output":true},)"
          R"({"id":5,"session":"a","cmd":"git status","cwd":"/w","status":"completed","status_text":"exit 0",)"
          R"("exit_code":0,"started_at_ms":5000,"ended_at_ms":5500,"bytes":12,"has_output":true}])");
    for (const auto& [id, cmd] : {std::pair{"6", "make test"}, std::pair{"5", "git status"}}) {
      reply({"--json", "--id", id, "--mode", "smart"},
            std::string(R"({"id":)") + id + R"(,"session":"a","cmd":")" + cmd +
                R"(","cwd":"/w","status":"completed","status_text":"exit 0","exit_code":0,"started_at_ms":5000,)"
                R"("ended_at_ms":5500,"bytes":12,"has_output":true,"text":"out","markdown":"markdown of )" + id +
                R"("})");
    }
  }
  std::string program() const { return (dir_.path() / "BrumletBar").string(); }
  void reply(const brumlet_test::FakeBmTool::Argv& argv, const std::string& out) {
    brumlet_test::FakeBmTool::Answer answer;
    answer.out = out;
    bm_.answer(argv, answer);
  }
  bool ran(const brumlet_test::FakeBmTool::Argv& argv) const {
    for (const auto& run : bm_.runs())
      if (run == argv) return true;
    return false;
  }
  int runs(const brumlet_test::FakeBmTool::Argv& argv) const {
    int n = 0;
    for (const auto& run : bm_.runs()) n += run == argv;
    return n;
  }

 private:
  brumlet_test::TempDir dir_;
  brumlet_test::FakeBmTool bm_;
};

/// The clipboard's text, as another application pasting would get it.
std::string clipboard() { return brumlet_test::run({"xclip", "-o", "-selection", "clipboard"}).out; }

uint owner() {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  if (!bus->isServiceRegistered(QStringLiteral("dev.brumlet.app"))) return 0;
  return bus->servicePid(QStringLiteral("dev.brumlet.app")).value();
}

const brumlet_test::FakeBmTool::Argv kSessions{"--json", "sessions", "--all"};

/// The program running beside the test's desktop, the panel opened by a
/// later start's brumlet://pick (by then the running one has finished
/// starting, shortcuts included) and its load in.
/// Menu-bar mode with a tray host to show the item, set up before the
/// program starts: the pick then opens the picker panel, not an overlay.
struct MenuBarDesk {
  MenuBarDesk() {
    EXPECT_TRUE(host.start());
    const auto folder = brumlet_test::appDirs().configHome / "brumlet";
    std::filesystem::create_directories(folder);
    brumlet_test::write_file(folder / "BrumletBar.ini", "[General]\npresentationMode=menuBar\n");
  }
  brumlet_test::StatusNotifierHost host;
};

class PickerPanel : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    ASSERT_GT(running.pid(), 0);
    ASSERT_TRUE(waitFor([&] { return owner() == uint(running.pid()); }));
    ASSERT_EQ(brumlet_test::run({app.program(), "brumlet://pick"}).status, 0);
    ASSERT_TRUE(waitFor([] { return shownPanel() != 0; }));
    ASSERT_TRUE(waitFor([&] { return app.ran({"--json", "--id", "6", "--mode", "smart"}); }))
        << "the load selects the newest command and previews it";
  }

  Desktop desktop;
  MenuBarDesk menuBar;
  Installed app;
  brumlet_test::Background running{{app.program()}};
};

TEST_F(PickerPanel, OpensWhereItShouldTakesTheTypingAndClosesEveryWay) {
  const std::string geometry = xdotool({"getwindowgeometry", std::to_string(shownPanel())});
  // y-up: visible frame x 0, y 25, 1440×875 → panel x 240, y 262.5; its top
  // 77.5 below the screen's rounds to 78.
  EXPECT_NE(geometry.find("Position: 240,78"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 960x560"), std::string::npos) << geometry;

  // The field has the keyboard: typing filters down to "git status", whose
  // preview is then asked for.
  xdotool({"type", "--delay", "30", "git"});
  EXPECT_TRUE(waitFor([&] { return app.ran({"--json", "--id", "5", "--mode", "smart"}); }));

  // Escape closes and hands activation back to the window active before.
  xdotool({"key", "Escape"});
  EXPECT_TRUE(waitFor([] { return shownPanel() == 0; }));
  EXPECT_TRUE(waitFor([&] { return !desktop.requests().empty(); }));
  EXPECT_EQ(desktop.requests(), std::vector<std::uint32_t>{desktop.user()});

  // The shortcut opens it (loading afresh) and, while open, closes it.
  const int loads = app.runs(kSessions);
  xdotool({"key", "ctrl+alt+super+l"});
  ASSERT_TRUE(waitFor([] { return shownPanel() != 0; }));
  EXPECT_TRUE(waitFor([&] { return app.runs(kSessions) == loads + 1; }));
  xdotool({"key", "ctrl+alt+super+l"});
  EXPECT_TRUE(waitFor([] { return shownPanel() == 0; }));

  // Another window taking the focus (a click elsewhere) hides it.
  xdotool({"key", "ctrl+alt+super+l"});
  ASSERT_TRUE(waitFor([] { return shownPanel() != 0; }));
  const unsigned long panel = shownPanel();
  ASSERT_TRUE(waitFor([&] { return xdotool({"getwindowfocus"}).find(std::to_string(panel)) == 0; }))
      << "the panel takes the keyboard";
  xdotool({"windowfocus", std::to_string(desktop.user())});
  EXPECT_TRUE(waitFor([] { return shownPanel() == 0; }));
}

TEST_F(PickerPanel, ReturnCopiesTheChosenCommandClosesAndHandsTheKeyboardBack) {
  xdotool({"type", "--delay", "30", "git"});
  ASSERT_TRUE(waitFor([&] { return app.runs({"--json", "--id", "5", "--mode", "smart"}) >= 1; }));
  xdotool({"key", "Return"});
  EXPECT_TRUE(waitFor([] { return shownPanel() == 0; }));
  EXPECT_TRUE(waitFor([] { return clipboard() == "markdown of 5"; })) << clipboard();
  EXPECT_TRUE(waitFor([&] { return !desktop.requests().empty(); }));
  EXPECT_EQ(desktop.requests(), std::vector<std::uint32_t>{desktop.user()});
}

}  // namespace
