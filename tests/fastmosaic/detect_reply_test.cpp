/*
 * Builds replies byte by byte and checks what ReadDetectReply makes of them: a resolution with its
 * index, a mosaic mode and a model row, or nothing at all. Accepted replies then go to
 * SpliceDevice::Apply, which lays them over what the device already holds. A code without an entry
 * leaves the earlier value standing, so in those tests the order of the replies decides the
 * result.
 */
#include "fastmosaic/detect_reply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "link/commands.h"
#include "tests/support/scripted_port.h"

namespace tarvik {
namespace {

using testing::ReplyBytes;

// An identity reply with the resolution code in byte 3, the mosaic mode in byte 5 and the
// model code in byte 6.
DeviceFrame IdentityReply(std::uint8_t resolution, std::uint8_t mode, std::uint8_t model,
                          std::uint8_t kind = command::kIdentityQuery) {
  const std::vector<std::uint8_t> bytes = ReplyBytes(1, kind, {resolution, 32, mode, model});
  // The frame starts as zeros, so bytes the reply does not cover are defined. std::copy checks no
  // bounds, so the reply must not be longer than the frame.
  DeviceFrame frame{};
  std::copy(bytes.begin(), bytes.end(), frame.begin());
  return frame;
}

DeviceFrame BusyIdentityReply() {
  // Nine 0xFF bytes fill the payload, bytes 3 to 11, up to the check byte.
  const std::vector<std::uint8_t> bytes =
      ReplyBytes(1, command::kIdentityQuery, std::vector<std::uint8_t>(9, 0xFF));
  DeviceFrame frame{};
  std::copy(bytes.begin(), bytes.end(), frame.begin());
  return frame;
}

TEST(DetectReplyTest, ResolutionCodesAndModelCodes) {
  struct Case {
    std::uint8_t resolution_code;
    std::uint8_t model_code;
    std::optional<Resolution> resolution;
    int index;
    std::optional<int> model_row;
  };
  // Model codes 1 to 4 give rows 0 to 3, while 0, 5 and 255 give no row. An unknown resolution
  // code still yields index 0, the same as 1024 x 768, so the index alone cannot tell the two
  // apart.
  const Case cases[] = {
      {0, 1, Resolution{1024, 768}, 0, 0},
      {1, 2, Resolution{1024, 768}, 0, 1},
      {2, 3, Resolution{1280, 1024}, 1, 2},
      {3, 4, Resolution{1280, 1024}, 1, 3},
      {4, 0, Resolution{1600, 1200}, 2, {}},
      {5, 5, Resolution{1920, 1080}, 3, {}},
      {6, 255, Resolution{1920, 1080}, 3, {}},
      {7, 2, std::nullopt, 0, 1},
      {255, 4, std::nullopt, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.resolution_code));
    const std::optional<DetectedDevice> device =
        ReadDetectReply(TransactResult::Replied, IdentityReply(c.resolution_code, 1, c.model_code));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->resolution, c.resolution);
    EXPECT_EQ(device->resolution_index, c.index);
    EXPECT_EQ(device->model_row, c.model_row);
    EXPECT_EQ(device->mosaic_mode, 1);
  }
}

TEST(DetectReplyTest, OnlyAGoodIdentityReplyCounts) {
  DeviceFrame bad_check = IdentityReply(5, 0, 2);
  // Flipping one bit makes the check byte wrong whatever it was and leaves the rest of a good
  // reply intact.
  bad_check[kCheckByte] ^= 0x01;
  struct Case {
    const char* name;
    TransactResult result;
    DeviceFrame reply;
  };
  // The first two rows carry a well-formed reply, so the transact result alone has to refuse them.
  const Case cases[] = {
      {"no reply", TransactResult::NoReply, IdentityReply(5, 0, 2)},
      {"not written", TransactResult::NotWritten, IdentityReply(5, 0, 2)},
      {"wrong check byte", TransactResult::Replied, bad_check},
      {"status reply", TransactResult::Replied, IdentityReply(5, 0, 2, command::kStatusQuery)},
      {"handshake reply", TransactResult::Replied, IdentityReply(5, 0, 2, command::kHandshake)},
      // A busy device reports nothing: its 0xFF would be taken for mosaic mode 255.
      {"busy reply", TransactResult::Replied, BusyIdentityReply()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ReadDetectReply(c.result, c.reply));
  }
}

TEST(DetectReplyTest, DeviceKeepsWhatAReplyDoesNotName) {
  SpliceDevice device;
  EXPECT_EQ(device.resolution, (Resolution{1024, 768}));
  EXPECT_EQ(device.max_outputs, 4);
  EXPECT_FALSE(device.detected);

  device.Apply(*ReadDetectReply(TransactResult::Replied, IdentityReply(5, 2, 2)));
  EXPECT_EQ(device.resolution, (Resolution{1920, 1080}));
  EXPECT_EQ(device.max_outputs, 8);
  EXPECT_EQ(device.mosaic_mode, 2);
  EXPECT_TRUE(device.detected);

  // A mode without a button is still the device's mode, for the frames that carry it.
  device.Apply(*ReadDetectReply(TransactResult::Replied, IdentityReply(9, 7, 6)));
  // Resolution code 9 and model code 6 have no entry, so 1920 x 1080 and 8 outputs stay from the
  // reply before.
  EXPECT_EQ(device.resolution, (Resolution{1920, 1080}));
  EXPECT_EQ(device.max_outputs, 8);
  EXPECT_EQ(device.mosaic_mode, 7);

  device.Apply(*ReadDetectReply(TransactResult::Replied, IdentityReply(4, 0, 4)));
  EXPECT_EQ(device.resolution, (Resolution{1600, 1200}));
  EXPECT_EQ(device.max_outputs, 16);
}

TEST(DetectReplyTest, AnUnknownModelFirstLeavesTheOutputsOfTheSmallestModel) {
  SpliceDevice device;
  device.Apply(*ReadDetectReply(TransactResult::Replied, IdentityReply(0, 0, 0)));
  EXPECT_TRUE(device.detected);
  EXPECT_EQ(device.max_outputs, 4);
}

}  // namespace
}  // namespace tarvik
