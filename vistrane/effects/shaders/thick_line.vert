#version 330
#include "placed_shape.glsl"
