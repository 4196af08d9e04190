/*
 * Keeps the book of open connections and the gate through which late callbacks reach them. A
 * session registers, counts as waiting until Proven and as untold until Told, and leaves both sets
 * at Unregister at the latest. The gate and the book have a mutex each, and no method here holds
 * both at once. The book has only weak pointers, so it keeps no session alive.
 */
#include "remote/server_core.h"

#include <chrono>
#include <utility>

namespace tarvik::remote {

ServerCore::ServerCore(Control& control_, EventFeed& feed_, Clock& clock, RefusalSink refused_,
                       double per_second, double burst)
    : control(control_),
      feed(feed_),
      refused(std::move(refused_)),
      requests(clock, per_second, burst),
      refusals(clock, per_second, burst) {}

void ServerCore::Deliver(const std::function<void()>& deliver) {
  // The lock is held while `deliver` runs, so Close returns only after a delivery under way.
  // `deliver` must not call back into Open, Close, Deliver or Register, which take the same mutex.
  std::lock_guard lock(gate_mutex_);
  if (open_) deliver();
}

void ServerCore::Open() {
  std::lock_guard lock(gate_mutex_);
  open_ = true;
}

void ServerCore::Close() {
  std::lock_guard lock(gate_mutex_);
  open_ = false;
}

std::uint64_t ServerCore::Register(const std::shared_ptr<Session>& session) {
  std::shared_ptr<Session> evicted;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(book_mutex_);
    id = next_id_++;
    sessions_.emplace(id, session);
    if (waiting_.size() >= kMostWaiting) {
      // Ids only rise, so the smallest in the ordered set is the longest waiting. The evicted
      // session stays in sessions_ and untold_ until it unregisters.
      const auto oldest = waiting_.begin();
      evicted = sessions_[*oldest].lock();
      waiting_.erase(oldest);
    }
    waiting_.insert(id);
    untold_.insert(id);
  }
  // Shut down outside the book's lock, which Unregister and Told need.
  if (evicted) evicted->Shutdown();
  // Stop shuts down the sessions it finds: one that comes in after is shut down here.
  bool open = false;
  {
    std::lock_guard lock(gate_mutex_);
    open = open_;
  }
  if (!open) session->Shutdown();
  return id;
}

void ServerCore::Unregister(std::uint64_t id) {
  {
    std::lock_guard lock(book_mutex_);
    sessions_.erase(id);
    waiting_.erase(id);
    untold_.erase(id);
  }
  book_changed_.notify_all();
}

void ServerCore::Told(std::uint64_t id) {
  {
    std::lock_guard lock(book_mutex_);
    untold_.erase(id);
  }
  book_changed_.notify_all();
}

void ServerCore::Proven(std::uint64_t id) {
  std::lock_guard lock(book_mutex_);
  waiting_.erase(id);
}

int ServerCore::Connections() const {
  std::lock_guard lock(book_mutex_);
  return static_cast<int>(sessions_.size());
}

std::vector<std::shared_ptr<Session>> ServerCore::Sessions() const {
  std::vector<std::shared_ptr<Session>> open;
  std::lock_guard lock(book_mutex_);
  for (const auto& [id, session] : sessions_) {
    if (std::shared_ptr<Session> alive = session.lock()) open.push_back(std::move(alive));
  }
  return open;
}

bool ServerCore::WaitUntilTold(int wait_ms) {
  std::unique_lock lock(book_mutex_);
  // False when the time runs out with sessions still untold.
  return book_changed_.wait_for(lock, std::chrono::milliseconds(wait_ms),
                                [this] { return untold_.empty(); });
}

bool ServerCore::TakeSocketPlace(bool admitted, int most) {
  std::lock_guard lock(book_mutex_);
  // Checked and counted under one lock, so two sockets cannot both take the last place.
  int& count = admitted ? admitted_sockets_ : waiting_sockets_;
  if (count >= most) return false;
  ++count;
  return true;
}

bool ServerCore::AdmitWaitingSocket(int most) {
  std::lock_guard lock(book_mutex_);
  // A refused socket keeps its waiting place, to be freed with `admitted` false.
  if (admitted_sockets_ >= most) return false;
  --waiting_sockets_;
  ++admitted_sockets_;
  return true;
}

void ServerCore::FreeSocketPlace(bool admitted) {
  std::lock_guard lock(book_mutex_);
  --(admitted ? admitted_sockets_ : waiting_sockets_);
}

int ServerCore::EventSockets() const {
  std::lock_guard lock(book_mutex_);
  return waiting_sockets_ + admitted_sockets_;
}

}  // namespace tarvik::remote
