#version 130
#include "terrestrial_record.glsl"
#include "point_main.glsl"
