/*
 * Saves and loads PNG pictures in a temporary folder to check that pixels survive the round trip
 * and that failures come back as messages naming the file. Each test gets a folder of its own,
 * made before it and removed after it. The last test lowers the process's file size limit for a
 * moment to make a write fail partway.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>

#include <filesystem>
#include <fstream>

#include "engine/image/Image.h"
#include "support/ErrorOf.h"

namespace {

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes that run at the same time out of each
    // other's folders.
    dir = std::filesystem::temp_directory_path() /
          ("herd-image-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  // GoogleTest also calls this after a failed assertion, so the folder goes away then too.
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(ImageTest, PngKeepsSizeAndPixelsRowsFromTheTop) {
  engine::Image image;
  image.Width = 3;
  image.Height = 2;
  // Four bytes per pixel, top row first: 3 × 2 × 4 = 24. The second row has partial alpha, so
  // scaling colours by alpha would change its bytes.
  image.Rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  const std::string path = (dir / "small.png").string();
  const engine::Result<void> saved = engine::Image::SavePng(image, path);
  ASSERT_TRUE(saved) << saved.Error();
  const engine::Result<engine::Image> back = engine::Image::Load(path);
  ASSERT_TRUE(back) << back.Error();
  EXPECT_EQ(back->Width, 3);
  EXPECT_EQ(back->Height, 2);
  EXPECT_EQ(back->Rgba, image.Rgba);
  EXPECT_EQ(back->Pixel(0, 0), 0xFF0000FFu);
  // Pixel packs red into the highest byte and alpha into the lowest. Pixel (2, 1) starts at byte
  // (1 × 3 + 2) × 4 = 20, and 90, 100, 110, 120 is 5A 64 6E 78 in hex.
  EXPECT_EQ(back->Pixel(2, 1), 0x5A646E78u);
  EXPECT_EQ(back->Pixel(3, 0), 0u);  // outside
}

TEST_F(ImageTest, FailuresNameTheFile) {
  using herd::test::ErrorOf;
  const std::string missing = (dir / "missing.png").string();
  std::string error = ErrorOf(engine::Image::Load(missing));
  // Searching backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves the reason after it open.
  EXPECT_EQ(error.rfind("cannot read image '" + missing + "': ", 0), 0u) << error;

  const std::string garbage = (dir / "garbage.png").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before Load
  // reads it.
  std::ofstream(garbage) << "not a picture";
  error = ErrorOf(engine::Image::Load(garbage));
  EXPECT_EQ(error.rfind("cannot read image '" + garbage + "': ", 0), 0u) << error;

  engine::Image empty;
  EXPECT_EQ(ErrorOf(engine::Image::SavePng(empty, (dir / "empty.png").string())),
            "cannot write image '" + (dir / "empty.png").string() + "': the picture is empty or malformed");

  engine::Image one;
  one.Width = one.Height = 1;
  one.Rgba = {1, 2, 3, 4};
  const std::string unwritable = (dir / "no-such-folder" / "x.png").string();
  error = ErrorOf(engine::Image::SavePng(one, unwritable));
  EXPECT_EQ(error.rfind("cannot write image '" + unwritable + "'", 0), 0u) << error;
}

// A full disk, as the process sees it: writes past a size limit fail (EFBIG), or /dev/full.
TEST_F(ImageTest, AWriteThatRunsOutOfRoomFailsAndLeavesNoCutOffFile) {
  engine::Image noise;
  noise.Width = noise.Height = 64;
  noise.Rgba.resize(64 * 64 * 4);
  uint32_t x = 12345;  // noise does not compress below the limit
  // Takes the top byte of each step because the low bits of such a generator repeat quickly. The
  // fixed seed gives the same 16384 bytes on each run, four times the limit set below.
  for (auto& byte : noise.Rgba) byte = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);

  const std::string path = (dir / "cut.png").string();
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Going over the limit raises SIGXFSZ, which by default ends the process; when it is ignored,
  // the write fails with EFBIG instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered, because an ordinary process can raise that again up to the
  // hard limit.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const engine::Result<void> saved = engine::Image::SavePng(noise, path);
  ::setrlimit(RLIMIT_FSIZE, &before);
  // Limit and handler are both restored before the result is checked, since a failing ASSERT
  // leaves the test at once and later tests share this process.
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.Error(), "cannot write image '" + path + "': " + std::strerror(EFBIG));
  EXPECT_FALSE(std::filesystem::exists(path));

  // Writes to this device fail with ENOSPC; systems that lack it skip this part.
  if (std::filesystem::exists("/dev/full")) {
    const engine::Result<void> full = engine::Image::SavePng(noise, "/dev/full");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.Error(), std::string("cannot write image '/dev/full': ") + std::strerror(ENOSPC));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));  // a device is never removed
  }
}

}  // namespace
