#pragma once
#include "engine/render/SceneRenderer.h"
#include "render/GlTestContext.h"
#include "support/AppFixture.h"

namespace herd::test {

/// An application on the temporary content folder whose render step draws offscreen into the
/// shared 160x120 window, without multisampling, so pixels can be checked exactly. Skips when
/// there is no display or GL.
class OffscreenAppTest : public AppTest {
 protected:
  void SetUp() override {
    HERD_REQUIRE_GL();
    AppTest::SetUp();
    StartApp();
    engine::SceneRendererOptions options;
    options.Offscreen = true;
    options.OffscreenSamples = 0;
    renderer = &app->GetService<engine::SceneRenderer>();
    const engine::Result<void> attached = renderer->Attach(*SharedGlWindow(), options);
    ASSERT_TRUE(attached) << attached.Error();
  }

  engine::SceneRenderer* renderer = nullptr;
};

}  // namespace herd::test
