#version 130
#include "terrestrial_record.glsl"
#include "preview_main.glsl"
