// What the setup tests share: the kit's fake bm taught to answer each
// command of the setup flow from files of its own and to log every run, a
// gate that holds a command until the test opens it, and the checks bm
// doctor reports in the flow's cases.
#pragma once

#include <QStringList>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/BrumletKit/FakeBm.hpp"
#include "tests/support/temp_dir.hpp"

namespace brumlet_test {

class SetupBm : public FakeBm {
 public:
  /// Commands as the files name them: "doctor", "dry" (setup --dry-run),
  /// "apply" (setup --yes).
  SetupBm() {
    script(
        "d=$(dirname \"$0\")\n"
        "printf '%s\\n' \"$*\" >> \"$d/log\"\n"
        "case \"$*\" in\n"
        "  *doctor*) k=doctor ;;\n"
        "  *--dry-run*) k=dry ;;\n"
        "  *--yes*) k=apply ;;\n"
        "  *) k=other ;;\n"
        "esac\n"
        // A gated command waits for the test to remove its gate (the client
        // ends every run after its own deadline anyway).
        "while [ -f \"$d/$k.gate\" ]; do sleep 0.02; done\n"
        "[ -f \"$d/$k.err\" ] && cat \"$d/$k.err\" >&2\n"
        "[ -f \"$d/$k.out\" ] && cat \"$d/$k.out\"\n"
        "exit $(cat \"$d/$k.status\" 2>/dev/null || echo 0)\n");
    answer("doctor", kAllOk);
    answer("dry", "~/.bashrc: new file with\n  at the top:\n    # >>> brumlet >>>\n");
    answer("apply", "~/.bashrc: written\n");
  }

  /// What `command` prints and its exit status from now on.
  void answer(const std::string& command, const std::string& out, int status = 0, const std::string& err = "") {
    write_file(path(command + ".out"), out);
    write_file(path(command + ".err"), err);
    write_file(path(command + ".status"), std::to_string(status));
  }
  void hold(const std::string& command) { write_file(path(command + ".gate"), ""); }
  void release(const std::string& command) { std::filesystem::remove(path(command + ".gate")); }

  /// Every run so far, one line of arguments each.
  QStringList log() const {
    std::ifstream in(path("log"));
    std::ostringstream text;
    text << in.rdbuf();
    return QString::fromStdString(text.str()).split(u'\n', Qt::SkipEmptyParts);
  }
  qsizetype runs(const QString& part) const {
    qsizetype n = 0;
    for (const QString& line : log()) n += line.contains(part);
    return n;
  }

  static constexpr const char* kAllOk =
      R"([{"id":"rc","level":"ok","what":"~/.bashrc starts Brumlet's recorder"},)"
      R"({"id":"recording","level":"ok","what":"the last command was recorded 2 minutes ago"}])";
  static constexpr const char* kMissing =
      R"([{"id":"rc","level":"fail","what":"~/.bashrc does not start Brumlet's recorder","fix":"run bm setup"},)"
      R"({"id":"recording","level":"fail","what":"nothing recorded yet","fix":"open a new terminal"}])";
  static constexpr const char* kAwaiting =
      R"([{"id":"rc","level":"ok","what":"~/.bashrc starts Brumlet's recorder"},)"
      R"({"id":"recording","level":"fail","what":"nothing recorded yet","fix":"open a new terminal"}])";
  static constexpr const char* kOutdated =
      R"([{"id":"rc","level":"ok","what":"~/.bashrc starts Brumlet's recorder"},)"
      R"({"id":"rc_version","level":"warn","what":"~/.bashrc has an older setup","fix":"run bm setup"}])";
  static constexpr const char* kUnsupportedShell =
      R"([{"id":"rc","level":"warn","what":"your shell (tcsh) is not supported"}])";
};

}  // namespace brumlet_test
