#version 130
#include "copy_texture.glsl"
