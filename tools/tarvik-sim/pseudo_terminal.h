#pragma once

#include <memory>
#include <string>

namespace tarvik::sim {

// The device's end of the line: a pseudo-terminal master whose slave the
// client opens as if it were a serial port.
class PseudoTerminal {
 public:
  // Opens the master and keeps the slave open in raw mode, so that no line
  // discipline touches the bytes and a client that closes and reopens the
  // slave does not hang up the line. With a link_path, that path becomes a
  // symbolic link to the slave (an older link there is replaced).
  // Returns nullptr with a one-line reason in error.
  static std::unique_ptr<PseudoTerminal> Open(const std::string& link_path, std::string& error);

  // Closes both ends, which the client sees as a hang-up, and removes the link.
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  // Bytes sent to the client that it has not read yet; -1 when unknown.
  int UnreadByClient() const;

  // Readable when a program opens or closes the slave.
  int opens_and_closes() const { return watch_; }
  // Takes the opens and closes since the last call. A client may set the slave's exclusive mode,
  // which the terminal keeps for as long as this end stays open, also after the client was killed:
  // then no open but root's gets through. Once the last client has closed the slave, nobody holds
  // the mode on purpose any more, and it is cleared: true when that was done now.
  bool TakeOpensAndCloses();

 private:
  PseudoTerminal() = default;
  bool OpenMaster(std::string& error);
  bool OpenRawSlave(std::string& error);
  bool WatchSlave(std::string& error);
  bool MakeLink(const std::string& link_path, std::string& error);
  // Reads the events waiting on the watch; true when a close was among them.
  bool TakeEvents();

  int master_ = -1;
  int slave_ = -1;
  int watch_ = -1;
  std::string slave_path_;
  std::string link_path_;  // set once the link exists
};

}  // namespace tarvik::sim
