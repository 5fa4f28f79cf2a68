#version 450

// The digit fade: mixes the glyph being left with the glyph coming in, each
// placed at its own rectangle of window pixels, over the quad of both.

#ifdef VERTEX_SHADER
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;

void main()
{
    gl_Position = vec4(position, 1.0);
}
#endif

#ifdef FRAGMENT_SHADER
layout(set = 0, binding = 0) uniform texture2D from_texture;
layout(set = 0, binding = 1) uniform texture2D to_texture;
layout(set = 0, binding = 2) uniform sampler glyph_sampler;
layout(set = 1, binding = 0) uniform Fade {
    vec4 from_rect; // left, top, width, height in window pixels
    vec4 to_rect;
    float progress;
} fade;
layout(location = 0) out vec4 color;

vec4 glyph_texel(texture2D glyph, vec4 rect)
{
    const vec2 uv = (gl_FragCoord.xy - rect.xy) / rect.zw;
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
        return vec4(0.0);
    return textureLod(sampler2D(glyph, glyph_sampler), uv, 0.0);
}

void main()
{
    // Premultiplied texels: a transparent one adds no colour to the mix.
    color = mix(glyph_texel(from_texture, fade.from_rect), glyph_texel(to_texture, fade.to_rect), fade.progress);
}
#endif
