#version 450

// Fills a rectangle (left, bottom, right, top in clip space) with a colour,
// both from a uniform block; six vertices from the vertex index.

layout(set = 0, binding = 0) uniform Block {
    vec4 color;
    vec4 rect;
} block;

#ifdef VERTEX_SHADER
void main()
{
    const int corners[6] = int[6](0, 1, 2, 0, 2, 3);
    const int corner = corners[gl_VertexIndex];
    const float x = (corner == 1 || corner == 2) ? block.rect.z : block.rect.x;
    const float y = (corner >= 2) ? block.rect.w : block.rect.y;
    gl_Position = vec4(x, y, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT_SHADER
layout(location = 0) out vec4 color;

void main()
{
    color = block.color;
}
#endif
