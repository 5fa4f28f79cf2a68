#version 450

// Still images: the texture on the quad as it lies.

#ifdef VERTEX_SHADER
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;
layout(location = 0) out vec2 uv;

void main()
{
    gl_Position = vec4(position, 1.0);
    uv = tex_coords;
}
#endif

#ifdef FRAGMENT_SHADER
layout(set = 0, binding = 0) uniform texture2D t_texture;
layout(set = 0, binding = 1) uniform sampler t_sampler;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;

void main()
{
    color = texture(sampler2D(t_texture, t_sampler), uv);
}
#endif
