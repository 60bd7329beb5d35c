#version 130
#include "lidar_record.glsl"
#include "splat_main.glsl"
