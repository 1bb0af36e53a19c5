// The desktop entry shipped with the application: the desktop starts the
// program with a brumlet: link, and the entry's file name is the identity
// the bus name and the notifications use.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/notifications/Notifier.hpp"
#include "BrumletBar/SingleInstance.hpp"
#include "platform/qt/desktop_entry.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"

namespace {

using brumlet_platform::DesktopEntry;

TEST(DesktopFile, OpensBrumletLinksWithTheProgramUnderTheApplicationsIdentity) {
  const std::string id = BrumletBar::SingleInstance::kServiceName;
  EXPECT_EQ(id, BrumletBar::Notifier::kDesktopId);
  std::ifstream in(std::string(BRUMLET_SOURCE_DIR) + "/app/BrumletBar/" + id + ".desktop");
  ASSERT_TRUE(in) << "no desktop entry named after " << id;
  std::ostringstream text;
  text << in.rdbuf();
  const DesktopEntry entry = DesktopEntry::parse(text.str());
  const char* group = "Desktop Entry";
  EXPECT_EQ(entry.string(group, "Type"), "Application");
  EXPECT_EQ(entry.string(group, "Name"), "Brumlet");
  // %u: one link per start, which a running application then receives.
  EXPECT_EQ(entry.string(group, "Exec"), "BrumletBar %u");
  EXPECT_EQ(entry.list(group, "MimeType"), std::vector<std::string>{"x-scheme-handler/brumlet"});
  EXPECT_EQ(entry.boolean(group, "Terminal"), false);
  // The notifications carry the same icon.
  EXPECT_EQ(entry.string(group, "Icon"), BrumletBar::Notifier::kIcon);
}

}  // namespace
