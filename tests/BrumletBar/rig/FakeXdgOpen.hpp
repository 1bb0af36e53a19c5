// A stand-in xdg-open first on PATH while it lives: it notes what it was
// asked to open, one argument a line, says `complaint` on its standard
// error as the real one does when nothing can open the address, and ends
// with the status given. What the application hands the desktop is thus
// seen without opening anything on the machine. Main thread only.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace brumlet_test {

class FakeXdgOpen {
 public:
  explicit FakeXdgOpen(int status = 0, const std::string& complaint = "") : path_(qgetenv("PATH")) {
    write_file(bin_ / "xdg-open",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + (bin_ / "opened").string() +
                   "'\n[ -n '" + complaint + "' ] && echo '" + complaint + "' >&2\nexit " + std::to_string(status) +
                   "\n",
               0755);
    qputenv("PATH", QByteArray::fromStdString(bin_.path().string()) + ":/usr/bin:/bin");
  }
  ~FakeXdgOpen() { qputenv("PATH", path_); }
  FakeXdgOpen(const FakeXdgOpen&) = delete;
  FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

  /// Every argument it was given so far, in order.
  QStringList opened() const {
    QFile file(QString::fromStdString((bin_ / "opened").string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    lines.removeLast();  // after the last newline
    return lines;
  }

 private:
  TempDir bin_;
  QByteArray path_;
};

}  // namespace brumlet_test
