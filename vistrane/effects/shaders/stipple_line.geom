#version 330
#define STIPPLE
#include "line_quad.glsl"
