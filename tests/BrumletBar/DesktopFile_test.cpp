// The desktop entry shipped with the application: the desktop starts the
// program with a brumlet: link, and the entry's file name is the identity
// the bus name and the notifications use.
#include <fstream>
#include <sstream>
#include <string>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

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
  // The icon is the application's own, installed beside the entry; the
  // notifications carry the same.
  EXPECT_EQ(entry.string(group, "Icon"), id);
  EXPECT_EQ(entry.string(group, "Icon"), BrumletBar::Notifier::kIcon);
}

TEST(DesktopFile, TheApplicationIconDraws) {
  const QString path = QStringLiteral(BRUMLET_SOURCE_DIR "/app/BrumletBar/dev.brumlet.app.svg");
  QSvgRenderer svg(path);
  ASSERT_TRUE(svg.isValid());
  EXPECT_EQ(svg.defaultSize(), QSize(128, 128));
  for (const int size : {128, 32}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    brumlet_test::saveArtifact(image, "icon-" + std::to_string(size));
    const auto at = [&](double x, double y) { return image.pixelColor(int(x * size / 128), int(y * size / 128)); };
    EXPECT_EQ(at(2, 2).alpha(), 0) << "transparent corner";
    EXPECT_EQ(at(14, 80).name(), QStringLiteral("#27303f")) << "the window";
    EXPECT_EQ(at(110, 70).name(), QStringLiteral("#f2a93b")) << "the copy";
  }
}

}  // namespace
