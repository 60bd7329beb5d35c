#version 330
#include "copy_texture.glsl"
