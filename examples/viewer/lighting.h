#pragma once

#include <vistrane/render/hardware_renderer.h>
#include <vistrane/scene/viewport.h>

/// Lights what is in the viewport's deferred target and draws it, over the viewport's background, into the bound
/// framebuffer. False when the renderer lacks the program.
bool drawLitPicture(Calvenor::Vistrane::Engine::alHardwareRenderer& renderer,
                    const Calvenor::Vistrane::Engine::alViewport& viewport);
