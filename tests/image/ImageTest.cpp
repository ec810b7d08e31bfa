#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/image/Image.h"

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
  std::string error;
  ASSERT_TRUE(engine::Image::SavePng(image, path, &error)) << error;
  const std::optional<engine::Image> back = engine::Image::Load(path, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->Width, 3);
  EXPECT_EQ(back->Height, 2);
  EXPECT_EQ(back->Rgba, image.Rgba);
  EXPECT_EQ(back->Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(back->Pixel(2, 1), 0x5A646E78u);
  EXPECT_EQ(back->Pixel(3, 0), 0u);  // outside
}

TEST_F(ImageTest, FailuresNameTheFile) {
  std::string error;
  const std::string missing = (dir / "missing.png").string();
  EXPECT_FALSE(engine::Image::Load(missing, &error));
  EXPECT_EQ(error.rfind("cannot read image '" + missing + "': ", 0), 0u) << error;

  const std::string garbage = (dir / "garbage.png").string();
  std::ofstream(garbage) << "not a picture";
  EXPECT_FALSE(engine::Image::Load(garbage, &error));
  EXPECT_NE(error.find(garbage), std::string::npos);

  engine::Image empty;
  EXPECT_FALSE(engine::Image::SavePng(empty, (dir / "empty.png").string(), &error));
  EXPECT_NE(error.find("empty"), std::string::npos);

  engine::Image one;
  one.Width = one.Height = 1;
  one.Rgba = {1, 2, 3, 4};
  const std::string unwritable = (dir / "no-such-folder" / "x.png").string();
  EXPECT_FALSE(engine::Image::SavePng(one, unwritable, &error));
  EXPECT_EQ(error.rfind("cannot write image '" + unwritable + "'", 0), 0u) << error;
}

}  // namespace
