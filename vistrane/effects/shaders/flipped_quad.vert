#version 130
#define FLIP_V
#include "placed_quad.glsl"
