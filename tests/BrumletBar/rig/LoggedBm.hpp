// A bm that logs each run's arguments on one line and hands over to the real
// bm: a test over the real tool learns which questions the application asked.
//
// Not shared between threads.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace brumlet_test {

class LoggedBm {
 public:
  /// Writes the script `bm` into `folder` (made when missing), handing over to `bin`/bm.
  LoggedBm(std::filesystem::path folder, const std::string& bin) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    write_file(tool(), "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/runs\"\nexec " + bin + "/bm \"$@\"\n",
               0755);
  }

  std::filesystem::path tool() const { return folder_ / "bm"; }
  /// Every run so far, one line of arguments each.
  std::string runs() const {
    std::ifstream in(folder_ / "runs", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace brumlet_test
