#version 330
#include "line_quad.glsl"
