#version 130
#include "terrestrial_record.glsl"
#include "splat_main.glsl"
