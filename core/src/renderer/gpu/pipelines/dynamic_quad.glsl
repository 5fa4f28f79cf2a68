#version 450

// Turning parts: the quad stays where it is and the image turns about the
// pivot inside it.

#ifdef VERTEX_SHADER
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;
layout(location = 0) out vec2 uv;

layout(set = 1, binding = 0) uniform Transform {
    mat4 matrix;
    // x, y: the pivot in texture coordinates; z: the image's width / height.
    vec4 pivot;
} transform;

void main()
{
    gl_Position = vec4(position, 1.0);
    const float aspect = transform.pivot.z;
    // Turning in square units keeps a non-square image from shearing.
    const vec2 offset = vec2((tex_coords.x - transform.pivot.x) * aspect, tex_coords.y - transform.pivot.y);
    // The row-vector product: x = m0 * ox + m1 * oy, y = m4 * ox + m5 * oy,
    // which with the renderer's matrix turns the image clockwise on screen.
    const vec2 turned = offset * mat2(transform.matrix[0].xy, transform.matrix[1].xy);
    uv = vec2(turned.x / aspect, turned.y) + transform.pivot.xy;
}
#endif

#ifdef FRAGMENT_SHADER
layout(set = 0, binding = 0) uniform texture2D t_texture;
layout(set = 0, binding = 1) uniform sampler t_sampler;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;

void main()
{
    // Outside the image shows nothing rather than its smeared edge.
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
        color = vec4(0.0);
    else
        color = texture(sampler2D(t_texture, t_sampler), uv);
}
#endif
