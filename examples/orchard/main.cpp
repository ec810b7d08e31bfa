// A minimal game on Herd's toolkit: one scene, one component of its own, one pooled object and a
// seeded draw, run headless for two seconds of fixed frames. It prints one line, the same on
// every run.
#include <cstdio>
#include <exception>

#include <herd/engine/Application.h>
#include <herd/engine/GameObject.h>

#include "Orchard.h"

int main(int argc, char** argv) {
  try {
    engine::AppConfig config;
    config.contentDir = argc > 1 ? argv[1] : ORCHARD_CONTENT_DIR;
    engine::Application app(config);
    app.LoadSceneNow(0);
    app.RunFrames(120);
    engine::GameObject* tree = engine::GameObject::Find("Tree");
    const Orchard* orchard = tree ? tree->GetComponent<Orchard>() : nullptr;
    if (!orchard) {
      std::fprintf(stderr, "orchard: the scene has no Tree with an Orchard\n");
      return 1;
    }
    std::printf("orchard: %d apples dropped, %d from the pool again, draws summing to %.1f\n", orchard->Dropped(),
                orchard->Reused(), orchard->DrawSum());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orchard: %s\n", e.what());
    return 1;
  }
}
