#version 130
#include "lidar_record.glsl"
#include "point_main.glsl"
