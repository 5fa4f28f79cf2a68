#version 450

// One triangle over the whole target, from the vertex index alone; outputs
// nothing of its own, so that blending with a constant scales the target.

#ifdef VERTEX_SHADER
void main()
{
    const float x = float((gl_VertexIndex * 2) & 2) * 2.0 - 1.0;
    const float y = float(gl_VertexIndex & 2) * 2.0 - 1.0;
    gl_Position = vec4(x, y, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT_SHADER
layout(location = 0) out vec4 color;

void main()
{
    color = vec4(0.0);
}
#endif
