#version 450
#extension GL_EXT_samplerless_texture_functions : require

// Lays the old frame over the new one: each pixel's old texel, loaded
// without a sampler, times the opacity. One triangle covers the window.

#ifdef VERTEX_SHADER
void main()
{
    const float x = float((gl_VertexIndex * 2) & 2) * 2.0 - 1.0;
    const float y = float(gl_VertexIndex & 2) * 2.0 - 1.0;
    gl_Position = vec4(x, y, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT_SHADER
layout(set = 0, binding = 0) uniform texture2D old_frame;
layout(set = 0, binding = 1) uniform Opacity {
    vec4 opacity;
};
layout(location = 0) out vec4 color;

void main()
{
    color = texelFetch(old_frame, ivec2(gl_FragCoord.xy), 0) * opacity;
}
#endif
