#version 330
#include "screen_quad.glsl"
