// Which URLs of the application's scheme are commands, and which are not.
#include "BrumletKit/AppCommand.hpp"

#include <gtest/gtest.h>

namespace {

using namespace BrumletKit;
using C = AppCommand;

// Flattens a parse result into one string, so a table row states kind, id and mode together and a
// mismatch prints readably. An empty optional becomes "nothing"; a Copy with id 42 and mode errors
// becomes "copy 42 errors".
std::string describe(const std::optional<AppCommand>& c) {
  if (!c) return "nothing";
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The branches are chosen by type at compile time, and the last one catches whatever is
        // left. An alternative added to the variant would therefore read as "settings" until it
        // gets a branch of its own.
        if constexpr (std::is_same_v<T, C::CopyLatest>) return "copyLatest " + v.mode.rawValue().toStdString();
        else if constexpr (std::is_same_v<T, C::Copy>)
          return "copy " + std::to_string(v.id) + " " + v.mode.rawValue().toStdString();
        else if constexpr (std::is_same_v<T, C::Pick>) return "pick";
        else if constexpr (std::is_same_v<T, C::Setup>) return "setup";
        else return "settings";
      },
      c->value());
}

// Scheme, command word, parameter names and mode values match in any case. Without a mode the
// result is smart, but a mode that is present and unknown or empty refuses the whole copy. An id
// must be a positive decimal number that fits a signed 64-bit integer: 9223372036854775807 passes
// and one more is refused. Of two ids the first counts. The other commands ignore their
// parameters, so even id=0 does no harm to pick.
TEST(AppCommand, UrlsAndTheCommandsTheyGive) {
  struct Case {
    const char* url;
    const char* expected;
  } const cases[] = {
      {"brumlet://copy", "copyLatest smart"},
      {"BRUMLET://COPY?MODE=full", "copyLatest full"},
      {"brumlet://copy?mode=FULL", "copyLatest full"},
      {"brumlet://copy?id=42&mode=errors", "copy 42 errors"},
      {"brumlet://copy?ID=42", "copy 42 smart"},
      {"brumlet://copy?id=+42", "copy 42 smart"},
      {"brumlet://copy?id=9223372036854775807", "copy 9223372036854775807 smart"},
      {"brumlet://copy?id=0", "nothing"},
      {"brumlet://copy?id=-3", "nothing"},
      {"brumlet://copy?id=4a", "nothing"},
      {"brumlet://copy?id=%204", "nothing"},
      {"brumlet://copy?id=", "nothing"},
      {"brumlet://copy?id=9223372036854775808", "nothing"},
      {"brumlet://copy?id", "copyLatest smart"},  // no "=": no value, skipped
      {"brumlet://copy?id=5&id=7", "copy 5 smart"},
      {"brumlet://copy?mode=loud", "nothing"},
      {"brumlet://copy?id=42&mode=loud", "nothing"},
      {"brumlet://copy?mode=", "nothing"},
      {"brumlet://copy?mode=errors&other=1#id=3", "copyLatest errors"},
      {"brumlet:copy", "copyLatest smart"},
      {"brumlet:/pick/", "pick"},
      {"brumlet://pick/", "pick"},
      {"brumlet://pick?id=0&mode=loud", "pick"},
      {"brumlet://setup?x=1", "setup"},
      {"brumlet://Settings?mode=full", "settings"},
      {"brumlet://paste", "nothing"},
      {"brumlet://", "nothing"},
      {"brumlet:", "nothing"},
      {"brumlet:///copy", "nothing"},  // an empty host is a host: the word is empty
      {"https://copy", "nothing"},
      {"copy", "nothing"},
  };
  // The rows share one test, so the URL is added to the message to tell which of them failed.
  for (const auto& c : cases) EXPECT_EQ(describe(AppCommand::fromUrl(QUrl(QString::fromUtf8(c.url)))), c.expected) << c.url;
}

TEST(AppCommand, EqualWhenCaseAndPayloadAre) {
  EXPECT_EQ(AppCommand(C::Copy{42, OutputMode::errors}), AppCommand(C::Copy{42, OutputMode::errors}));
  EXPECT_NE(AppCommand(C::Copy{42, OutputMode::errors}), AppCommand(C::Copy{42, OutputMode::full}));
  // Different alternatives are unequal whatever they carry.
  EXPECT_NE(AppCommand(C::CopyLatest{OutputMode::smart}), AppCommand(C::Pick{}));
  EXPECT_STREQ(AppCommand::scheme, "brumlet");
}

}  // namespace
