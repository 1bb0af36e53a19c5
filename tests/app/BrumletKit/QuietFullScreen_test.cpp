/*
 * Tests the rules that decide whether a quiet application, such as a video player or a game, fills
 * the screen. An application is judged by its identifier or category, and the area to fill is the
 * display without its top strip. The window check takes that area, a list of windows from front to
 * back, the caller's own process id and a test for quiet processes. Two small boolean rules then
 * settle when to hide and when to go on checking.
 */
#include "BrumletKit/QuietFullScreen.hpp"

#include <gtest/gtest.h>

#include "tests/app/BrumletKit/QtPrinting.hpp"

namespace {

using namespace BrumletKit;
using QuietFullScreen::Window;

TEST(QuietFullScreen, QuietByExactIdentifierOrByCategoryInAnyCase) {
  // Either value is enough: firefox is on the quiet side only through its category. Identifiers
  // must match in case as well, categories need not, but a category must match as a whole, so
  // AudioVideo is not Video.
  struct Case {
    std::optional<QString> bundleID, category;
    bool quiet;
  } const cases[] = {
      {"org.videolan.vlc", std::nullopt, true},
      {"org.VideoLAN.vlc", std::nullopt, false},
      {"mpv", std::nullopt, true},
      {"celluloid", std::nullopt, true},
      {"soffice.bin", std::nullopt, true},  // slide shows
      {"soffice", std::nullopt, false},      // the launcher script, never a window's owner
      {"MPV", std::nullopt, false},
      {"com.example.app", "Public.App-Category.Video", true},
      {std::nullopt, "public.app-category.action-games", true},
      {std::nullopt, "public.app-category.games", true},
      {std::nullopt, "public.app-category.developer-tools", false},
      {std::nullopt, "app-category.action-games", false},
      {"firefox", "Video", true},
      {std::nullopt, "Game", true},
      {std::nullopt, "AudioVideo", false},
      {std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QuietFullScreen::isQuiet(c.bundleID, c.category), c.quiet)
        << c.bundleID.value_or("-").toStdString() << " " << c.category.value_or("-").toStdString();
}

TEST(QuietFullScreen, FullScreenAreaLeavesOutTheTopStrip) {
  const QRectF display(0, 0, 1512, 982);
  // The two strip heights are not added: 982 - 32 = 950. The second is used when the first is 0,
  // giving 982 - 24 = 958, and negative heights count as none.
  EXPECT_EQ(QuietFullScreen::fullScreenArea(display, 32, 24), QRectF(0, 32, 1512, 950));
  EXPECT_EQ(QuietFullScreen::fullScreenArea(display, 0, 24), QRectF(0, 24, 1512, 958));
  EXPECT_EQ(QuietFullScreen::fullScreenArea(display, 0, 0), display);
  EXPECT_EQ(QuietFullScreen::fullScreenArea(display, -5, -5), display);
  // A strip taller than the display is capped at its height, so the area becomes empty at the
  // bottom edge instead of getting a negative height.
  const QRectF none = QuietFullScreen::fullScreenArea(display, 2000, 0);
  EXPECT_EQ(none.height(), 0);
  EXPECT_EQ(none.top(), 982);
}

TEST(QuietFullScreen, AQuietWindowMustCoverTheAreaWithNothingNormalInFront) {
  const QRectF area(0, 32, 1512, 950);
  constexpr std::int32_t own = 1, player = 2, editor = 3;
  const auto quiet = [](std::int32_t pid) { return pid == player; };
  const Window video{player, 0, area, 1};
  // Two points on each side are tolerated as a full cover; three are too many.
  const Window almost{player, 0, area.adjusted(2, 2, -2, -2), 1};
  const Window tooSmall{player, 0, area.adjusted(3, 3, -3, -3), 1};
  const Window smallPlayer{player, 0, QRectF(100, 100, 300, 200), 1};
  const Window normalInFront{editor, 0, QRectF(200, 200, 400, 300), 1};
  const Window normalElsewhere{editor, 0, QRectF(0, 0, 400, 20), 1};  // in the top strip only
  const Window floatingPanel{editor, 8, QRectF(200, 200, 400, 300), 1};
  // It has the same frame and layer as normalInFront, so only the process id makes the difference.
  const Window ownOverlay{own, 0, QRectF(200, 200, 400, 300), 1};
  const Window invisible{editor, 0, area, 0};
  const Window desktopBelow{editor, -1, area, 1};

  struct Case {
    const char* name;
    std::vector<Window> windows;
    bool watched;
  } const cases[] = {
      {"exactly the area", {video}, true},
      {"2 points smaller each side", {almost}, true},
      {"3 points smaller each side", {tooSmall}, false},
      {"normal window in front", {normalInFront, video}, false},
      {"normal window outside the area", {normalElsewhere, video}, true},
      {"floating panel in front", {floatingPanel, video}, true},
      {"own overlay skipped", {ownOverlay, video}, true},
      {"invisible and desktop windows skipped", {invisible, desktopBelow, video}, true},
      {"own small window before its full-screen one", {smallPlayer, video}, true},
      {"behind a normal window", {video, normalInFront}, true},
      {"no windows", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(QuietFullScreen::isWatched(area, c.windows, own, quiet), c.watched) << c.name;
  // An area without height is never watched, although the video window would cover it.
  EXPECT_FALSE(QuietFullScreen::isWatched(QuietFullScreen::fullScreenArea(area, 2000, 0), {video}, own, quiet));
}

TEST(QuietFullScreen, HidesAndKeepsChecking) {
  for (bool a : {false, true})
    for (bool b : {false, true}) {
      // A true third argument prevents hiding whatever the others say; otherwise both must hold.
      // Checking goes on only if the first argument and at least one of the others are true.
      EXPECT_FALSE(QuietFullScreen::hides(a, b, true));
      EXPECT_EQ(QuietFullScreen::hides(a, b, false), a && b);
      EXPECT_FALSE(QuietFullScreen::keepsChecking(false, a, b));
      EXPECT_EQ(QuietFullScreen::keepsChecking(true, a, b), a || b);
    }
}

}  // namespace
