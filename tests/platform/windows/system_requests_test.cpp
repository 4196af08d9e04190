#include "platform/system_requests.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/reload_event.h"

namespace tarvik {
namespace {

// Another program asks for a reload by the process's number; each setting of the event is one
// reload. (Wine gives a test program no console to send a break to.)
TEST(SystemRequestsTest, EachSettingOfTheProcesssReloadEventIsOneReload) {
  SystemRequests requests;
  const HANDLE reload =
      OpenEventW(EVENT_MODIFY_STATE, FALSE, ReloadEventName(GetCurrentProcessId()).c_str());
  ASSERT_NE(reload, nullptr) << GetLastError();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(SetEvent(reload));
    const SystemRequest request = requests.Next();
    EXPECT_EQ(request.kind, SystemRequest::Kind::kReload) << round;
  }
  CloseHandle(reload);
  EXPECT_EQ(
      OpenEventW(EVENT_MODIFY_STATE, FALSE, ReloadEventName(GetCurrentProcessId() + 4).c_str()),
      nullptr)
      << "another process's event is not this one's";
}

}  // namespace
}  // namespace tarvik
