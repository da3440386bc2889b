// Ctrl-C during a scan: while a ScanInterrupt lives, the first SIGINT only
// asks the scan to stop (it keeps and prints what it found); a second one
// ends the process as usual. In: nothing; out: Requested(), and a descriptor
// that turns readable at the request, for a thread waiting in poll(). One
// ScanInterrupt at a time per process; construct and destroy it on the main
// thread, ask it from any thread.
#pragma once

namespace klyra::cli {

class ScanInterrupt {
 public:
  // Raises AudioFileError when the wake pipe cannot be made.
  ScanInterrupt();
  // Puts SIGINT's earlier action back.
  ~ScanInterrupt();
  ScanInterrupt(const ScanInterrupt&) = delete;
  ScanInterrupt& operator=(const ScanInterrupt&) = delete;

  bool Requested() const;
  // Readable once a stop was asked; owned by the ScanInterrupt.
  int WakeDescriptor() const { return wake_[0]; }

 private:
  int wake_[2] = {-1, -1};
};

}  // namespace klyra::cli
