#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/image/Image.h"
#include "support/ErrorOf.h"

namespace {

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("herd-image-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(ImageTest, PngKeepsSizeAndPixelsRowsFromTheTop) {
  engine::Image image;
  image.Width = 3;
  image.Height = 2;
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
  EXPECT_EQ(back->Pixel(2, 1), 0x5A646E78u);
  EXPECT_EQ(back->Pixel(3, 0), 0u);  // outside
}

TEST_F(ImageTest, FailuresNameTheFile) {
  using herd::test::ErrorOf;
  const std::string missing = (dir / "missing.png").string();
  std::string error = ErrorOf(engine::Image::Load(missing));
  EXPECT_EQ(error.rfind("cannot read image '" + missing + "': ", 0), 0u) << error;

  const std::string garbage = (dir / "garbage.png").string();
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

}  // namespace
