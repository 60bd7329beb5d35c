#version 330
#include "placed_quad.glsl"
