// Places a vertex of the unit sphere. A ball is only moved and scaled, so its normals hold in the world as they are.

uniform mat4 WVP, World;
uniform bool OrthographicMode;
uniform vec3 Eye, ViewDir;

in vec3 vertexIn;
in vec3 normalIn;
smooth out vec3 normalW;
smooth out vec3 viewW; // Towards the eye.

void placeVertex(float inflation) {
    vec4 position = vec4(vertexIn + inflation * normalIn, 1.0);
    viewW = OrthographicMode ? -ViewDir : normalize(Eye - (World * position).xyz);
    normalW = normalIn;
    gl_Position = WVP * position;
}
