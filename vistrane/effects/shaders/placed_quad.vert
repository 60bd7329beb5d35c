#version 130
#include "placed_quad.glsl"
