#version 450

// One triangle over the window that adds no colour of its own: the
// pipeline's blend constant scales what is there.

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
