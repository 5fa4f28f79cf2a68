#version 450
#extension GL_EXT_samplerless_texture_functions : require

// Images that land texel for pixel on a rectangle of whole window pixels at
// their own size: each pixel loads its texel, without a sampler. The quad's
// texture coordinates carry the rectangle's left and top in window pixels.

#ifdef VERTEX_SHADER
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;
layout(location = 0) flat out ivec2 origin;

void main()
{
    gl_Position = vec4(position, 1.0);
    origin = ivec2(tex_coords);
}
#endif

#ifdef FRAGMENT_SHADER
layout(set = 0, binding = 0) uniform texture2D t_texture;
layout(location = 0) flat in ivec2 origin;
layout(location = 0) out vec4 color;

void main()
{
    // Pixel centres lie half a pixel inside the rectangle's edges, so the
    // texel is always inside the image.
    color = texelFetch(t_texture, ivec2(gl_FragCoord.xy) - origin, 0);
}
#endif
