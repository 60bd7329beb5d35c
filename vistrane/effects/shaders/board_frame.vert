#version 130
#include "placed_shape.glsl"
