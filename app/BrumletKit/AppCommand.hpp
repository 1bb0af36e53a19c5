// A command given to the application as a URL of its own scheme
// ("brumlet://copy?id=42&mode=errors", "brumlet://pick"). Parsing accepts
// exactly the documented words and parameters and gives nothing for anything
// else. A plain value; pure; any thread.
#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <variant>

#include "BrumletKit/OutputMode.hpp"

namespace BrumletKit {

class AppCommand {
 public:
  /// Copy the newest command's output.
  struct CopyLatest {
    OutputMode mode = OutputMode::smart;
    friend bool operator==(const CopyLatest&, const CopyLatest&) = default;
  };
  /// Copy the output of the command with this id (at least 1).
  struct Copy {
    std::int64_t id = 1;
    OutputMode mode = OutputMode::smart;
    friend bool operator==(const Copy&, const Copy&) = default;
  };
  struct Pick {
    friend bool operator==(const Pick&, const Pick&) = default;
  };
  struct Setup {
    friend bool operator==(const Setup&, const Setup&) = default;
  };
  struct Settings {
    friend bool operator==(const Settings&, const Settings&) = default;
  };
  using Value = std::variant<CopyLatest, Copy, Pick, Setup, Settings>;

  /// The URL scheme the application answers to.
  static constexpr const char* scheme = "brumlet";

  AppCommand(Value value) : value_(value) {}

  /// The command a URL asks for, or nothing when it is not one.
  static std::optional<AppCommand> fromUrl(const QUrl& url);

  const Value& value() const { return value_; }
  friend bool operator==(const AppCommand&, const AppCommand&) = default;

 private:
  Value value_;
};

}  // namespace BrumletKit
