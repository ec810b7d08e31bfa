/*
 * Draws into renderbuffers of its own and hands the picture on, either to the window or as an
 * image. Create builds the framebuffers, Bind directs drawing into them, and CopyToWindow or
 * ReadPixels takes the result. A nonzero samples_ means a second, single-sampled framebuffer
 * exists, and both ways out first resolve the picture into it. Every step works on the current GL
 * context, destruction included.
 */
#include "engine/render/RenderTarget.h"

#include "engine/render/Gl.h"

#include <algorithm>

#include "engine/render/Screenshot.h"

namespace engine {

Result<std::unique_ptr<RenderTarget>> RenderTarget::Create(int width, int height, int samples) {
  if (width <= 0 || height <= 0)
    return Failure{"render target size " + std::to_string(width) + "x" + std::to_string(height) +
                   " is not positive"};
  std::unique_ptr<RenderTarget> self(new RenderTarget());
  self->width_ = width;
  self->height_ = height;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // With a limit of 8, asking for 4 gives 4 and asking for 16 gives 8.
  self->samples_ = samples > 1 ? std::min(samples, static_cast<int>(maxSamples)) : 0;
  // A limit of 1 would leave one sample here; folding it to 0 keeps samples_ either 0 or at least
  // 2, so it can serve as the multisampling flag.
  if (self->samples_ <= 1) self->samples_ = 0;

  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glGenFramebuffers(1, &self->drawFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, self->drawFramebuffer_);
  glGenRenderbuffers(1, &self->color_);
  glBindRenderbuffer(GL_RENDERBUFFER, self->color_);
  // Zero samples gives ordinary single-sampled storage, so the same call serves both cases. Color
  // and depth must use the same count or the framebuffer is incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, self->samples_, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, self->color_);
  glGenRenderbuffers(1, &self->depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, self->depth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, self->samples_, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, self->depth_);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);

  if (status == GL_FRAMEBUFFER_COMPLETE && self->samples_) {
    glGenFramebuffers(1, &self->resolveFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, self->resolveFramebuffer_);
    glGenRenderbuffers(1, &self->resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, self->resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, self->resolveColor_);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  // Returning here destroys self, whose destructor deletes whatever GL objects were made so far.
  if (status != GL_FRAMEBUFFER_COMPLETE)
    return Failure{"render target " + std::to_string(width) + "x" + std::to_string(height) +
                   " is incomplete (GL status " + std::to_string(status) + ")"};
  return self;
}

RenderTarget::~RenderTarget() {
  const GLuint renderbuffers[] = {color_, depth_, resolveColor_};
  const GLuint framebuffers[] = {drawFramebuffer_, resolveFramebuffer_};
  // Names still 0 were never generated, as with the resolve pair when there is no multisampling.
  for (GLuint r : renderbuffers)
    if (r) glDeleteRenderbuffers(1, &r);
  for (GLuint f : framebuffers)
    if (f) glDeleteFramebuffers(1, &f);
}

void RenderTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
  glViewport(0, 0, width_, height_);
}

void RenderTarget::BindWindow() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void RenderTarget::CopyToWindow() const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer_);
  if (samples_) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    // Resolving needs source and destination rectangles of equal size, so this blit cannot also
    // scale.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer_);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Image RenderTarget::ReadPixels() const {
  // glReadPixels cannot read a multisampled framebuffer, so the samples are resolved first and the
  // read binding moved to the result.
  if (samples_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer_);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer_);
  }
  Image image = Screenshot::ReadFramebuffer(width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
  return image;
}

}  // namespace engine
