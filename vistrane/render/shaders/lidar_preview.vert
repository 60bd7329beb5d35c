#version 130
#include "lidar_record.glsl"
#include "preview_main.glsl"
