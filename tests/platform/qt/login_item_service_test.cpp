/*
 * Runs a login item service against autostart folders inside a temporary directory. The status
 * follows from the files alone: the user's entry decides first, then the system folders in their
 * order. Registering writes the user's entry; unregistering removes it, or writes a hiding one
 * where a system entry would otherwise still start the program. The tests read the files back
 * through DesktopEntry, so they cover the text on disk as well as the reported status.
 */
#include "platform/qt/login_item_service.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/qt/desktop_entry.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using brumlet_platform::DesktopEntry;
using brumlet_platform::LoginItemService;
using Status = LoginItemService::Status;

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps the bytes as
// they are for exact comparison.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets its own directory. The config folder is not created up front, so a test can tell
// whether the service wrote anything.
class LoginItemTest : public testing::Test {
 protected:
  LoginItemService service(const fs::path& program = "/usr/bin/BrumletBar") const {
    return LoginItemService({dir / "config", {dir / "xdg1", dir / "xdg2"}, program});
  }
  fs::path userFile() const { return dir / "config/autostart/dev.brumlet.app.desktop"; }
  // The default is the last folder searched, which leaves xdg1 free to override it.
  fs::path systemFile(const char* which = "xdg2") const {
    return dir / which / "autostart/dev.brumlet.app.desktop";
  }
  // The extra text lands inside the Desktop Entry group and needs its own line break at the end.
  void writeSystemEntry(const char* which, const std::string& extra = "") const {
    fs::create_directories(systemFile(which).parent_path());
    brumlet_test::write_file(systemFile(which),
                             "[Desktop Entry]\nType=Application\nName=Brumlet\nExec=/usr/bin/BrumletBar\n" + extra);
  }
  brumlet_test::TempDir dir;
};

TEST_F(LoginItemTest, RegisterAndUnregisterTheUsersEntry) {
  auto item = service();
  EXPECT_EQ(item.status(), Status::notRegistered);
  // Never registered: no error, and nothing written.
  ASSERT_TRUE(item.unregister());
  EXPECT_FALSE(fs::exists(dir / "config"));

  ASSERT_TRUE(item.registerItem());
  EXPECT_EQ(item.status(), Status::enabled);
  const auto entry = DesktopEntry::parse(readAll(userFile()));
  EXPECT_EQ(entry.string("Desktop Entry", "Type"), "Application");
  EXPECT_EQ(entry.string("Desktop Entry", "Exec"), "/usr/bin/BrumletBar");
  EXPECT_EQ(entry.boolean("Desktop Entry", "Hidden"), std::nullopt);
  // Written under a temporary name and renamed: nothing else is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(userFile().parent_path()), fs::directory_iterator()), 1);

  ASSERT_TRUE(item.registerItem());  // again: still one entry
  ASSERT_TRUE(item.unregister());
  EXPECT_EQ(item.status(), Status::notRegistered);
  EXPECT_FALSE(fs::exists(userFile()));
}

TEST_F(LoginItemTest, ExecStartsExactlyThisProgram) {
  // Two escapings add up in the file. For /opt/$HOME, quoting turns $ into \$ and value escaping
  // doubles the backslash, giving \\$. One backslash in the path becomes two, then four. A percent
  // sign is doubled but needs no quotes.
  const struct {
    const char* path;
    const char* line;  // as the file holds it
  } cases[] = {
      {"/opt/my apps/BrumletBar", R"(Exec="/opt/my apps/BrumletBar")"},
      {"/opt/say \"hi\"/BrumletBar", R"(Exec="/opt/say \\"hi\\"/BrumletBar")"},
      {"/opt/`tick`/BrumletBar", R"(Exec="/opt/\\`tick\\`/BrumletBar")"},
      {"/opt/$HOME/BrumletBar", R"(Exec="/opt/\\$HOME/BrumletBar")"},
      {"/opt/back\\slash/BrumletBar", R"(Exec="/opt/back\\\\slash/BrumletBar")"},
      {"/opt/100%/BrumletBar", "Exec=/opt/100%%/BrumletBar"},
      {"/opt/ünï ✓/BrumletBar", R"(Exec="/opt/ünï ✓/BrumletBar")"},
  };
  for (const auto& c : cases) {
    auto item = service(c.path);
    ASSERT_TRUE(item.registerItem()) << c.path;
    EXPECT_EQ(item.status(), Status::enabled);
    const std::string text = readAll(userFile());
    // The line breaks on both sides make sure the whole line matches, not a part of a longer one.
    EXPECT_NE(text.find(std::string("\n") + c.line + "\n"), std::string::npos) << text;
    // The layers come off in reverse order: string undoes the value escaping, then splitExec the
    // quoting.
    const auto exec = DesktopEntry::parse(text).string("Desktop Entry", "Exec");
    ASSERT_TRUE(exec) << c.path;
    EXPECT_EQ(DesktopEntry::splitExec(*exec), std::vector<std::string>{c.path}) << *exec;
  }

  // A line break in the path cannot start a line of its own.
  auto item = service("/opt/x\nHidden=true\n[Other]/BrumletBar");
  ASSERT_TRUE(item.registerItem());
  EXPECT_EQ(item.status(), Status::enabled);
  const auto entry = DesktopEntry::parse(readAll(userFile()));
  EXPECT_EQ(entry.groups(), std::vector<std::string>{"Desktop Entry"});
  // With its line breaks written as they are, the path would have added a Hidden key and switched
  // the item off.
  EXPECT_EQ(entry.raw("Desktop Entry", "Hidden"), std::nullopt);
  EXPECT_EQ(DesktopEntry::splitExec(*entry.string("Desktop Entry", "Exec")),
            std::vector<std::string>{"/opt/x\nHidden=true\n[Other]/BrumletBar"});
}

TEST_F(LoginItemTest, ASystemEntryIsHiddenNotTouched) {
  writeSystemEntry("xdg2");
  const std::string system = readAll(systemFile());
  auto item = service();
  EXPECT_EQ(item.status(), Status::enabled);

  // Removing the user's file would not be enough here, since the system entry would count again. A
  // user entry with Hidden=true masks it instead.
  ASSERT_TRUE(item.unregister());
  EXPECT_EQ(item.status(), Status::notRegistered);
  EXPECT_EQ(DesktopEntry::parse(readAll(userFile())).boolean("Desktop Entry", "Hidden"), true);
  EXPECT_EQ(readAll(systemFile()), system);
  ASSERT_TRUE(item.unregister());  // already off: unchanged
  EXPECT_EQ(item.status(), Status::notRegistered);

  ASSERT_TRUE(item.registerItem());  // on again over the hiding entry
  EXPECT_EQ(item.status(), Status::enabled);
  EXPECT_EQ(readAll(systemFile()), system);

  // The first system folder that has the entry decides.
  writeSystemEntry("xdg1", "Hidden=true\n");
  // Without a user entry the system folders decide: the hidden entry in xdg1 wins over the visible
  // one in xdg2.
  fs::remove(userFile());
  EXPECT_EQ(item.status(), Status::notRegistered);
  // The item is already off, so no hiding entry is written for the user.
  ASSERT_TRUE(item.unregister());
  EXPECT_FALSE(fs::exists(userFile()));
}

TEST_F(LoginItemTest, FailuresAreReadableAndChangeNothing) {
  // A file where the autostart folder belongs stops root as well.
  fs::create_directories(dir / "config");
  brumlet_test::write_file(dir / "config/autostart", "in the way");
  auto item = service();
  auto registered = item.registerItem();
  ASSERT_FALSE(registered);
  EXPECT_EQ(registered.error().text,
            "cannot create folder " + (dir / "config/autostart").string() + ": Not a directory");
  // A plain file in place of the folder counts as having no user entry, not as an error.
  EXPECT_EQ(item.status(), Status::notRegistered);

  writeSystemEntry("xdg2");
  EXPECT_EQ(item.status(), Status::enabled);
  // Switching off a system entry means writing a hiding one, so it meets the same blocked folder,
  // and the item stays enabled.
  auto unregistered = item.unregister();
  ASSERT_FALSE(unregistered);
  EXPECT_TRUE(unregistered.error().text.starts_with("cannot create folder ")) << unregistered.error().text;
  EXPECT_EQ(item.status(), Status::enabled);
  EXPECT_EQ(readAll(dir / "config/autostart"), "in the way");

  // The folder is still blocked, yet the error names the program path: an empty path is refused
  // before any folder is created.
  auto unknown = service("").registerItem();
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text, "the path of this program is unknown");
}

}  // namespace
