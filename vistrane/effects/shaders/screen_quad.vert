#version 130
#include "screen_quad.glsl"
