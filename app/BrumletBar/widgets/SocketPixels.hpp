#pragma once

namespace BrumletBar {

// Held around the construction of the QApplication: the X connection it opens
// sends the windows' pixels over its socket instead of through shared memory.
// With shared memory, Qt waits for the X server before it paints again over
// pixels it sent that way, so a light pulsing in one place paid an X round
// trip, and a second wake-up, every frame; and a window grown for an opening
// first waited for a new shared segment. This program's windows are small
// and local, where the socket costs a fraction of a millisecond per picture.
// A choice the user made in the environment stands, and nothing this program
// starts inherits ours.
class SocketPixels {
 public:
  SocketPixels();
  ~SocketPixels();
  SocketPixels(const SocketPixels&) = delete;
  SocketPixels& operator=(const SocketPixels&) = delete;

  // The application exists: its connection has read the choice.
  void applicationMade();

  static constexpr const char* kVariable = "QT_XCB_NO_MITSHM";

 private:
  bool ours_;
};

}  // namespace BrumletBar
